// The printed debit note: one DEBIT-NOTE-RECORD (layouts/fee_records.h) as
// twenty lines of 135 characters carrying the note twice side by side, the
// note on the left and its copy on the right, three notes to a page.  The
// maintenance-fee notes and the deposit-insurance notes share the form and
// differ in the columns the copies begin at, the wording of the charge, the
// amount's picture and the note number; each printer states its `Layout`.
//
// The note, relative to the first column of each copy (offsets from 0;
// the right copy is three columns narrower on line 4):
//
//   line  offset  content
//   1-3           blank
//   4        +0   institution name (44 on the left, the first 43 on the
//                 right); "RUC :" at +46 (+43 right); the common area's
//                 taxpayer number, first 11 characters, at +52 (+49 right)
//   5       +30   "PRACTICAS" in practice mode; "FECHA :" at +42; the
//                 note's date at +50 as dd/mm/yyyy, a leading zero of the
//                 day printed as a blank
//   6             "NOTA CARGO :" and the note number, at the layout's
//                 offsets
//   7        +0   "Sr.(s)"
//   8, 9     +0   holder name, holder address (40 each)
//   10       +0   "CUENTA :"; office at +9, "-", product at +13, "-",
//                 currency at +17, "-", the last five digits of the account
//                 number at +21, "-", check character at +27; product
//                 description (30) at +28
//   11-12         blank
//   13       +0   "Sirvanse tomar nota que  en la fecha hemos registrado  en
//                 su" on the left, "Sirvance ..." on the right
//   14       +0   the layout's charge text; currency symbol at +40; the
//                 amount in the layout's picture, ending at +59
//   15            blank
//   16       +0   "SON :"; characters 1-54 of the words at +6
//   17       +6   characters 55-100 of the words
//   18            blank
//   19       +0   60 "-"
//   20            blank
//
// The amount in words: SCONR17 gives the words with asterisks where the
// currency name belongs; `fill_currency_name` replaces them in order by
// the note's currency name (all 20 characters, its blanks included) and
// any further asterisk by a blank.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "layouts/common_area.h"
#include "layouts/decimal.h"
#include "layouts/fields.h"

namespace vq::note_print {

inline constexpr std::size_t kLineWidth = 135;
inline constexpr int kLinesPerNote = 20;
inline constexpr int kNotesPerPage = 3;
inline constexpr std::size_t kWordsWidth = 100;
inline constexpr std::size_t kCurrencyNameWidth = 20;

struct Layout {
    std::size_t left_column;            // first column of the left copy, from 1
    std::size_t right_column;           // first column of the right copy
    std::string_view charge_text;       // line 14
    std::string_view amount_picture;    // edited amount, ending at +59
    std::size_t note_label_offset[2];   // "NOTA CARGO :", left and right copy
    std::size_t note_number_offset[2];  // the note number, left and right copy
};

// What one note prints besides the DEBIT-NOTE-RECORD itself.
struct Heading {
    std::string_view institution_name;  // 44
    std::string_view taxpayer_number;   // the first 11 characters print
    bool practice = false;
    std::string_view note_number;       // as printed
};

using Lines = std::array<std::string, kLinesPerNote>;

// The twenty lines of the note of `note`, with `words` (100 characters,
// already filled) as the amount in words.
Lines note_lines(const Layout& layout, const Heading& heading, fld::CBytes note, std::string_view words);

// The amount in words of a note: SCONR17 with the common area, the absolute
// value of `amount` as 15 digits, the 100-character words field, a status
// preset to "99" (not read afterwards) and, when `currency_code` is not
// empty, the 3-digit currency code; SCONR17 is cancelled after the call.
// The words come back with the currency name filled in.
std::string amount_in_words(ca::CommonArea c, const Decimal& amount, std::string_view currency_code,
                            std::string_view currency_name);

// The asterisks of `words` replaced in order by the characters of the
// 20-character currency name, later ones by blanks.
void fill_currency_name(std::string& words, std::string_view currency_name);

// A note date as the notes print it (" 5/03/2024").
std::string note_date(std::string_view yyyymmdd);

}  // namespace vq::note_print

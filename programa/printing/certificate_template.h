// The certificate template: the installation's text file that gives the
// wording and layout of the deposit certificate, and its interpreter.
//
// A template record (line-sequential, up to 250 characters, read as its
// first 250 when longer) is one of:
//   * a format line: "[" in column 1 and "]" in column 4, columns 2-3 a
//     two-position number (a leading blank allowed, "[ 5]" is 05).  It is
//     not printed; its number becomes the format code of the lines after
//     it.  Columns 2-3 that are not such a number leave the code as it was.
//   * a blank line, printed as a blank line;
//   * a text line: columns 1-200 are copied into a 300-character print
//     line, each keyword replaced by its value.
//
// Keywords, in the order they are tested at a "{":
//     keyword          span  value
//     {MANCOMUNADOS}     15  the co-holder lines (below)
//     {IDENTI}            9  holder identification, first 8 characters
//     {TITULAR}          41  holder name (40)
//     {C}                 4  office code of the operation (3)
//     {OFICINA}          26  office name of the operation (25)
//     {CUENTA}           21  OOO-PPP-CCC-NNNNNN-K (20)
//     {APERTURA}         11  opening date dd/mm/yyyy, day's zero blank
//     {PL}                5  term in days, ZZZ9
//     {TIPOCUENTA}       12  INDIVIDUAL, MANCOMUNADA, ASOCIATIVA,
//                            MENOR EDAD, SOLIDARIA (11)
//     {PI}                5  interest period, ZZZ9; "   0" for 9999
//     {PAGOINTERES}      15  "Adelantado" for 9999, else "Al Vencimiento"
//     {DEPOSITO}         21  operation amount, 20-character amount edit
//     {MONEDA}           21  currency name (20), asked for each time
//     {TASAIN}            9  account rate ZZ9.99999
//     {VENCIMIE}         11  maturity date dd/mm/yyyy, day's zero blank
//     {MONTOINTERES}     15  certificate interest, 14-character edit
//     {MONTOFINAL}       21  certificate final amount, 20-character edit
//     {DOMICILIO}        41  holder address (40)
//     {MONTOLETR}       101  amount in words (100)
// A keyword replaces its span, counted from its brace, by its value; the
// value is one column narrower than the span (as wide as it for
// {TASAIN}), so the rest of the line moves one column left.  After a
// keyword the keywords later in the table are tested at the last column
// of its span, so one written there is replaced as well (the chain rule).
// A "{" that starts no keyword (a keyword in small letters, say) is
// dropped and what follows it is copied as text.  Values that would run
// past column 300 are cut there.
//
// Amount edits: digits grouped by "," with a point and two decimals,
// right-aligned; 13 integer positions in the 20-character edit, 9 in the
// 14-character one; a zero amount prints blank, no sign is printed.  An
// amount (or a rate) with more integer digits than its edit holds is not
// cut: the interpretation names it in `lost`, and the certificate is not
// printed.
//
// {MANCOMUNADOS} (k the column of its brace): without the co-holder record
// the template line is not printed.  With it, each co-holder name that is
// not blank prints a line of its own: the output built so far, then from
// column k+1 the name and 60 blanks; after the first such line the rest of
// the template line is dropped and each further name prints on an
// otherwise blank line.  When all eight names are blank the line prints
// without the keyword's span.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "layouts/decimal.h"
#include "layouts/fields.h"

namespace vq::certificate_template {

inline constexpr std::size_t kRecordSize = 250;
inline constexpr std::size_t kLineSize = 300;
inline constexpr std::size_t kInterpretedColumns = 200;

// What the keywords print.
struct Values {
    fld::CBytes account;  // ACCOUNT-RECORD
    fld::CBytes block;    // OPERATION-BLOCK: the office and the deposited amount
    Decimal interest;     // the certificate interest
    Decimal final_amount;
    std::string_view words;  // the amount in words, 100 characters
    bool co_holders_found = false;
    std::array<std::string, 8> co_holders;  // 40 characters each
    // The currency name for {MONEDA}, 20 characters.
    std::function<std::string()> currency_name;
};

// One line to print, with the format code in force for it.
struct Line {
    std::string text;  // 300 characters
    std::string format_code;
};

struct Document {
    std::vector<Line> lines;
    // When not empty: the keyword whose amount does not fit its edit and
    // the amount; nothing of the document may be printed.
    std::string lost;
};

// The document of the template `records`, starting from `format_code`.
Document interpret(const std::vector<std::string>& records, const Values& values, std::string_view format_code);

}  // namespace vq::certificate_template

/*
 * Builds the twenty text lines of a printed note and the wording of its amount. The lines start as
 * blanks, and one routine then lays the same fields over them twice, through a writer that shifts
 * each offset to the first column of the left or the right copy. The wording comes from a called
 * program, and the asterisks in it are then replaced by the currency name. A caller obtains the
 * words first and passes them in with the layout, the heading and the record.
 */
#include "procedures/note_print.h"

#include <algorithm>
#include <cstring>

#include "layouts/edited.h"
#include "layouts/fee_records.h"
#include "platform/host/runtime.h"

namespace vq::note_print {
namespace {

constexpr std::string_view kRequestLeft = "Sirvanse tomar nota que  en la fecha hemos registrado  en su";
constexpr std::string_view kRequestRight = "Sirvance tomar nota que  en la fecha hemos registrado  en su";
constexpr std::size_t kAmountEnd = 59;  // the amount's last position, from the copy's first column

// The values index the two-element offset arrays of `Layout`, so left must stay 0 and right 1.
enum Copy { kLeft = 0, kRight = 1 };

// Puts texts on every line of one copy, at offsets from its first column.
class CopyWriter {
public:
    // Columns count from 1 and string positions from 0: a first column of 70 gives origin 69, and
    // offset 59 then lands on position 128.
    CopyWriter(Lines& lines, std::size_t first_column) : lines_(lines), origin_(first_column - 1) {}
    void put(int line, std::size_t offset, std::string_view text) {
        std::string& l = lines_[static_cast<std::size_t>(line - 1)];
        const std::size_t at = origin_ + offset;
        // This test must precede the subtraction below, which would wrap for a position past the
        // end. Text running over the end is cut, and equal lengths are exchanged, so a line keeps
        // its width.
        if (at >= l.size()) return;
        const std::size_t n = std::min(text.size(), l.size() - at);
        l.replace(at, n, text.substr(0, n));
    }

private:
    Lines& lines_;
    std::size_t origin_;
};

void put_copy(CopyWriter w, Copy copy, const Layout& layout, const Heading& heading, fld::CBytes note,
              std::string_view words) {
    using namespace debit_note;
    const std::string_view name = heading.institution_name.substr(0, copy == kLeft ? 44 : 43);
    w.put(4, 0, name);
    w.put(4, copy == kLeft ? 46 : 43, "RUC :");
    w.put(4, copy == kLeft ? 52 : 49, heading.taxpayer_number.substr(0, 11));
    if (heading.practice) w.put(5, 30, "PRACTICAS");
    w.put(5, 42, "FECHA :");
    w.put(5, 50, note_date(date.get(note)));
    w.put(6, layout.note_label_offset[copy], "NOTA CARGO :");
    w.put(6, layout.note_number_offset[copy], heading.note_number);
    w.put(7, 0, "Sr.(s)");
    w.put(8, 0, holder_name.get(note));
    w.put(9, 0, holder_address.get(note));
    w.put(10, 0, "CUENTA :");
    w.put(10, 9, office.get(note));
    w.put(10, 12, "-");
    w.put(10, 13, product.get(note));
    w.put(10, 16, "-");
    w.put(10, 17, currency.get(note));
    w.put(10, 20, "-");
    w.put(10, 21, account_number.get(note).substr(2, 5));
    w.put(10, 26, "-");
    w.put(10, 27, check_character.get(note));
    w.put(10, 28, product_description.get(note));
    w.put(13, 0, copy == kLeft ? kRequestLeft : kRequestRight);
    w.put(14, 0, layout.charge_text);
    w.put(14, 40, currency_symbol.get(note));
    const std::string figures = edit::numeric(amount.get(note), layout.amount_picture);
    // Right-aligns the figures: 18 characters start at +42 and end at +59.
    w.put(14, kAmountEnd + 1 - figures.size(), figures);
    w.put(16, 0, "SON :");
    w.put(16, 6, words.substr(0, 54));
    w.put(17, 6, words.substr(54, 46));
    w.put(19, 0, std::string(60, '-'));
}

}  // namespace

Lines note_lines(const Layout& layout, const Heading& heading, fld::CBytes note, std::string_view words) {
    Lines lines;
    for (std::string& l : lines) l.assign(kLineWidth, ' ');
    std::string w(words.substr(0, kWordsWidth));
    // The padding matters: the second line of words is cut from position 54, and `substr` throws
    // when the text is shorter than that.
    w.resize(kWordsWidth, ' ');
    put_copy(CopyWriter(lines, layout.left_column), kLeft, layout, heading, note, w);
    put_copy(CopyWriter(lines, layout.right_column), kRight, layout, heading, note, w);
    return lines;
}

void fill_currency_name(std::string& words, std::string_view currency_name) {
    std::string name(currency_name.substr(0, kCurrencyNameWidth));
    name.resize(kCurrencyNameWidth, ' ');
    std::size_t used = 0;
    for (std::size_t i = 0; i < words.size() && i < kWordsWidth; ++i) {
        if (words[i] != '*') continue;
        // Twenty-two asterisks with the name SOLES take its five letters, then its fifteen padding
        // blanks, then two more blanks.
        words[i] = used < name.size() ? name[used++] : ' ';
    }
}

std::string amount_in_words(ca::CommonArea c, const Decimal& amount, std::string_view currency_code,
                            std::string_view currency_name) {
    std::uint8_t digits[15];
    fld::display_set(fld::Bytes(digits, sizeof digits), amount.abs(), 2, false);
    std::uint8_t words[kWordsWidth];
    std::memset(words, ' ', sizeof words);
    std::uint8_t status[2] = {'9', '9'};
    // Filled with blanks first, so a one-character code arrives with two blanks after it; a longer
    // code is cut to three.
    std::uint8_t code[3] = {' ', ' ', ' '};
    if (!currency_code.empty())
        std::memcpy(code, currency_code.data(), std::min<std::size_t>(3, currency_code.size()));
    if (currency_code.empty())
        host::call("SCONR17", {c.area(), call_args::area(digits), call_args::area(words), call_args::area(status)});
    else
        host::call("SCONR17", {c.area(), call_args::area(digits), call_args::area(words), call_args::area(status), call_args::area(code)});
    host::cancel("SCONR17");
    std::string text(reinterpret_cast<const char*>(words), sizeof words);
    fill_currency_name(text, currency_name);
    return text;
}

std::string note_date(std::string_view yyyymmdd) { return edit::date_slashed(yyyymmdd, true); }

}  // namespace vq::note_print

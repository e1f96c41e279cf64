// Edited fields: numbers and dates as reports, listings and vouchers print
// them, by a picture written the way the layouts write it.
//
// Numeric pictures (one character per printed position):
//   9      a digit, always shown
//   Z      a digit; a leading zero prints as a blank
//   *      a digit; a leading zero prints as "*" (check protection)
//   -      a run of two or more is a floating sign: the first "-" is the
//          sign's place only, each further one a digit suppressed like Z;
//          the sign prints "-" just left of the first digit shown (blank
//          when the value is not below zero).  A single "-" at either end
//          is a fixed sign position.
//   ,  /  B  0
//          insertion characters (B prints a blank); inside the leading
//          zeros they print as the suppression fill.
//   .      the decimal point; zero suppression never passes it.
// A picture without any "9" prints entirely blank for a zero value ("*"
// pictures all asterisks but the point).  The value is cut to the
// picture's decimals and, like a move into a shorter field, loses the
// high-order digits that do not fit; the absolute value prints unless the
// picture has a sign position.
//
//     numeric(Decimal::parse("-1234.56"), "---,---,---.--") == "     -1,234.56"
//     numeric(Decimal::parse("0"), "Z,ZZZ,ZZZ")           == "         "
//     numeric(Decimal::integer(5032024), "ZZ/ZZ/ZZZZ")   == " 5/03/2024"
//
// A picture holding any other character is a fault of the calling code and
// prints as it stands, each unknown character copied.
#pragma once

#include <string>
#include <string_view>

#include "layouts/decimal.h"

namespace vq::edit {

std::string numeric(const Decimal& value, std::string_view picture);
inline std::string numeric(std::int64_t value, std::string_view picture) {
    return numeric(Decimal::integer(value), picture);
}

// Whether the integer part of `value` (sign aside) fits `positions`
// integer digit positions of a picture: a document that must not print a
// value cut short tests it before it edits.
bool integer_fits(const Decimal& value, int positions);
// The digit positions of a picture before its point (a floating sign's
// first "-" is no digit): 8 for "---,---,---.--".
int integer_positions(std::string_view picture);

// A total of a report or listing, edited by `picture`: a total whose
// integer digits do not fit the picture is never printed cut; it throws
// FieldOverflow (layouts/overflow.h) naming `total` and the picture.
std::string total(const Decimal& value, std::string_view picture, std::string_view total);

// A YYYYMMDD text printed dd/mm/yyyy, character by character, as the
// programs build it; with `blank_day_zero` a leading "0" of the day prints
// as a blank (" 5/03/2024").  Characters that are not digits print as
// they stand, so a date field of blanks prints blanks and slashes.
std::string date_slashed(std::string_view yyyymmdd, bool blank_day_zero);

// A print line of a fixed width, blanks until texts are put at their
// columns (counted from 0); a text that would pass the width is cut there.
// `at` and `rule` count columns from 1, as the printed forms number them.
class PrintLine {
public:
    explicit PrintLine(std::size_t width) : text_(width, ' ') {}
    PrintLine& put(std::size_t column, std::string_view text);
    PrintLine& fill(std::size_t from, std::size_t to_inclusive, char c);
    PrintLine& at(std::size_t column, std::string_view text) { return column == 0 ? *this : put(column - 1, text); }
    PrintLine& rule(std::size_t from, std::size_t to, char c) { return from == 0 ? *this : fill(from - 1, to - 1, c); }
    const std::string& text() const { return text_; }
    operator std::string_view() const { return text_; }

private:
    std::string text_;
};

}  // namespace vq::edit

/*
 * Edits numbers and dates into printed text and places texts on fixed-width lines. numeric passes
 * over the picture twice: first to class each position and count digits, then to lay out the
 * digits and suppress leading zeros. total tests the integer digits before it calls numeric,
 * because numeric drops high-order digits silently.
 */
#include "layouts/edited.h"

#include <algorithm>

#include "layouts/overflow.h"

namespace vq::edit {

namespace {

bool is_insertion(char p) {
    return p == ',' || p == '/' || p == 'B' || p == '0';
}

}  // namespace

std::string numeric(const Decimal& value, std::string_view picture) {
    const std::size_t minus_count = static_cast<std::size_t>(std::count(picture.begin(), picture.end(), '-'));
    const bool floating = minus_count >= 2;
    const std::size_t first_minus = picture.find('-');

    // Which positions take a digit, and how many lie after the point.
    std::string kind(picture.size(), ' ');  // 'd' digit, 's' floating sign place, 'f' fixed sign
    int digits = 0, decimals = 0;
    bool after_point = false, has_nine = false;
    for (std::size_t i = 0; i < picture.size(); ++i) {
        const char p = picture[i];
        if (p == '.') after_point = true;
        bool digit = p == '9' || p == 'Z' || p == '*';
        if (p == '-') {
            if (!floating)
                kind[i] = 'f';
            else if (i == first_minus)
                kind[i] = 's';
            else
                digit = true;
        }
        if (p == '9') has_nine = true;
        if (digit) {
            kind[i] = 'd';
            ++digits;
            if (after_point) ++decimals;
        }
    }

    // Tested after the cut, so -0.004 with two decimals counts as zero and shows no minus sign.
    const bool negative = value.rescale(decimals, Round::Cut).is_negative();
    int128 units = value.rescale(decimals, Round::Cut).abs().units();
    // High-order digits beyond the picture's are lost, as in a move.
    if (digits < 38) units %= pow10_128(digits);
    std::string shown(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0 && units > 0; --i, units /= 10)
        shown[static_cast<std::size_t>(i)] = static_cast<char>('0' + static_cast<int>(units % 10));

    const bool check_protected = picture.find('*') != std::string_view::npos;
    const bool zero = shown.find_first_not_of('0') == std::string::npos;
    std::string out(picture.size(), ' ');
    // Zero is judged on the digits kept: 1000 by "ZZZ" keeps 000 and prints blank.
    if (zero && !has_nine) {
        if (check_protected)
            for (std::size_t i = 0; i < picture.size(); ++i) out[i] = picture[i] == '.' ? '.' : '*';
        return out;
    }

    const char fill = check_protected ? '*' : ' ';
    // Stays false while leading zeros are suppressed. A nonzero digit, a '9' position or the point
    // sets it, and from then on zeros and insertions print: 0.05 by "ZZ.ZZ" gives "  .05".
    bool significant = false;
    std::size_t next_digit = 0;
    std::size_t sign_place = floating ? first_minus : std::string::npos;
    for (std::size_t i = 0; i < picture.size(); ++i) {
        const char p = picture[i];
        if (kind[i] == 'd') {
            const char d = shown[next_digit++];
            if (!significant && d == '0' && p != '9') {
                out[i] = fill;
                // The sign place follows each suppressed position and so ends just left of the
                // first character kept: -5 by "---9" moves it to 1, then 2, giving "  -5".
                if (floating && i > first_minus) sign_place = i;
            } else {
                significant = true;
                out[i] = d;
            }
        } else if (kind[i] == 's') {
            out[i] = ' ';
        } else if (kind[i] == 'f') {
            out[i] = negative ? '-' : ' ';
        } else if (p == '.') {
            significant = true;
            out[i] = '.';
        } else if (is_insertion(p)) {
            if (!significant) {
                out[i] = fill;
                if (floating && i > first_minus) sign_place = i;
            } else {
                out[i] = p == 'B' ? ' ' : p;
            }
        } else {
            out[i] = p;
        }
    }
    if (floating && negative) out[sign_place] = '-';
    return out;
}

std::string date_slashed(std::string_view yyyymmdd, bool blank_day_zero) {
    std::string d(yyyymmdd.substr(0, std::min<std::size_t>(8, yyyymmdd.size())));
    // Short text is padded so that the substr calls below stay in range; "2024" gives "  /
    // /2024".
    d.resize(8, ' ');
    std::string out = d.substr(6, 2) + "/" + d.substr(4, 2) + "/" + d.substr(0, 4);
    if (blank_day_zero && out[0] == '0') out[0] = ' ';
    return out;
}

PrintLine& PrintLine::put(std::size_t column, std::string_view text) {
    if (column >= text_.size()) return *this;
    // Replaces as many characters as it writes, so the width holds: "ABC" at column 8 of a width
    // of 10 stores "AB".
    text_.replace(column, std::min(text.size(), text_.size() - column), text.substr(0, text_.size() - column));
    return *this;
}

PrintLine& PrintLine::fill(std::size_t from, std::size_t to_inclusive, char c) {
    for (std::size_t i = from; i <= to_inclusive && i < text_.size(); ++i) text_[i] = c;
    return *this;
}

// Positions outside 0-38 give false before pow10_128 could throw. With 3 positions 999.99 fits and
// 1000 does not.
bool integer_fits(const Decimal& value, int positions) {
    return positions >= 0 && positions <= 38 && value.abs() < Decimal(pow10_128(positions), 0);
}

// Must class positions as numeric does, or total would test a different width from the one
// printed.
int integer_positions(std::string_view picture) {
    const bool floating = std::count(picture.begin(), picture.end(), '-') >= 2;
    const std::size_t first_minus = picture.find('-');
    int positions = 0;
    for (std::size_t i = 0; i < picture.size() && picture[i] != '.'; ++i) {
        const char p = picture[i];
        if (p == '9' || p == 'Z' || p == '*' || (p == '-' && floating && i != first_minus)) ++positions;
    }
    return positions;
}

std::string total(const Decimal& value, std::string_view picture, std::string_view total) {
    // 12345 by "ZZZ9" has 4 positions and throws, where numeric would print 2345. Extra decimals
    // are still cut.
    if (!integer_fits(value, integer_positions(picture)))
        throw FieldOverflow(std::string(total) + " (" + std::string(picture) + ")", value);
    return numeric(value, picture);
}

}  // namespace vq::edit

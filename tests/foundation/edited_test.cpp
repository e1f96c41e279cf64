#include <gtest/gtest.h>

#include "layouts/decimal.h"
#include "layouts/edited.h"
#include "layouts/overflow.h"

using namespace vq;

namespace {

struct NumericCase {
    const char* value;
    const char* picture;
    const char* expected;
};

TEST(Edited, NumericPictures) {
    const NumericCase cases[] = {
        // Zero suppression, insertion commas blanked inside the leading zeros.
        {"1234567", "Z,ZZZ,ZZZ", "1,234,567"},
        {"1234", "Z,ZZZ,ZZZ", "    1,234"},
        {"0", "Z,ZZZ,ZZZ", "         "},
        {"0", "Z,ZZZ,ZZZ,ZZZ,ZZ9", "                0"},
        {"9999999999999.99", "Z,ZZZ,ZZZ,ZZZ,ZZ9", "9,999,999,999,999"},  // decimals not shown: cut
        // All-Z with decimals: blank for zero, suppression stops at the point.
        {"0", "Z,ZZZ,ZZZ,ZZZ,ZZZ.ZZ", "                    "},
        {"0.05", "Z,ZZZ,ZZZ,ZZZ,ZZZ.ZZ", "                 .05"},
        {"1234.5", "Z,ZZZ,ZZZ,ZZZ,ZZZ.ZZ", "            1,234.50"},
        // Floating minus: the sign just left of the first digit shown.
        {"-1234.56", "---,---,---.--", "     -1,234.56"},
        {"1234.56", "---,---,---.--", "      1,234.56"},
        {"-0.5", "---,---,---.--", "          -.50"},
        {"0", "---,---,---.--", "              "},
        {"-12345678.9", "---,---,---.--", "-12,345,678.90"},
        {"-123", "---,---", "   -123"},
        {"-1234", "---,---", " -1,234"},
        {"-1.5", "----,---.--", "      -1.50"},
        // A move loses the high-order digits that do not fit.
        {"123456789.01", "----,---.--", " 456,789.01"},
        {"1.239", "ZZ9.99", "  1.23"},
        // Dates and slashes.
        {"5032024", "ZZ/ZZ/ZZZZ", " 5/03/2024"},
        {"31122026", "ZZ/ZZ/ZZZZ", "31/12/2026"},
        {"0", "ZZ/ZZ/ZZZZ", "          "},
        // Fixed sign positions, check protection, blank insertion.
        {"-12", "ZZ9-", " 12-"},
        {"12", "-ZZ9", "  12"},
        {"12.5", "**,**9.99", "****12.50"},
        {"0", "**,***.**", "******.**"},
        {"123456", "999B999", "123 456"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(edit::numeric(Decimal::parse(c.value), c.picture), c.expected) << c.value << " as " << c.picture;
}

// A total is edited only when its integer digits fit the picture's.
TEST(Edited, ATotalThatDoesNotFitItsPictureIsRefused) {
    const struct {
        const char* picture;
        int positions;
        const char* largest;  // the largest total it prints
    } cases[] = {
        {"---,---,---.--", 8, "-99999999.99"}, {"ZZZZ,ZZZ.ZZ", 7, "9999999.99"},
        {"Z,ZZZ,ZZZ,ZZZ,ZZ9.99", 13, "9999999999999.99"}, {"ZZ9", 3, "999"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(edit::integer_positions(c.picture), c.positions) << c.picture;
        const Decimal largest = Decimal::parse(c.largest);
        EXPECT_EQ(edit::total(largest, c.picture, "t"), edit::numeric(largest, c.picture)) << c.picture;
        const Decimal cent(1, largest.scale());  // one unit of its last digit
        const Decimal past = largest.is_negative() ? largest - cent : largest + cent;
        try {
            edit::total(past, c.picture, "listing.total");
            ADD_FAILURE() << past.str() << " printed in " << c.picture;
        } catch (const FieldOverflow& e) {
            EXPECT_EQ(e.field(), std::string("listing.total (") + c.picture + ")");
            EXPECT_EQ(e.value(), past);
        }
    }
}

TEST(Edited, DatesBuiltCharacterByCharacter) {
    EXPECT_EQ(edit::date_slashed("20240305", true), " 5/03/2024");
    EXPECT_EQ(edit::date_slashed("20240305", false), "05/03/2024");
    EXPECT_EQ(edit::date_slashed("20241231", true), "31/12/2024");
    EXPECT_EQ(edit::date_slashed("        ", true), "  /  /    ");
    EXPECT_EQ(edit::date_slashed("2024", true), "  /  /2024");  // a short text is padded, never read past
}

}  // namespace

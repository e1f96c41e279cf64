/*
 * Checks how decimal values turn into the bytes of fixed-width records and back: packed, display,
 * binary and text fields, and the exact arithmetic beneath them. Two layers behave differently on
 * a value that is too large: the bare setters cut its high-order digits, while the field objects
 * refuse it by throwing and leave the record as it was. The bare getters return a defined value
 * even for bad bytes and report validity through a separate flag.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/decimal.h"
#include "layouts/fields.h"
#include "layouts/overflow.h"

using namespace vq;
using namespace vq::fld;

namespace {

// High nibble first, so a packed field prints its digits in reading order with the sign as the
// last character.
std::string hex(CBytes b) {
    static const char* d = "0123456789ABCDEF";
    std::string out;
    for (auto x : b) {
        if (!out.empty()) out += ' ';
        out += d[x >> 4];
        out += d[x & 15];
    }
    return out;
}

struct PackedCase {
    const char* value;
    // Width in storage: n bytes hold 2n-1 digits, as the last nibble is the sign. Eight bytes give
    // 15 digits.
    std::size_t bytes;
    int scale;
    bool is_signed;
    const char* expected_hex;
};

TEST(Packed, EncodesAsTheRecordsHoldIt) {
    const PackedCase cases[] = {
        {"0", 4, 0, false, "00 00 00 0F"},
        {"99999999", 5, 0, false, "09 99 99 99 9F"},
        {"1234", 3, 0, false, "01 23 4F"},
        {"123.45", 8, 2, true, "00 00 00 00 00 12 34 5C"},
        {"-123.45", 8, 2, true, "00 00 00 00 00 12 34 5D"},
        {"-123.45", 8, 2, false, "00 00 00 00 00 12 34 5F"},  // unsigned keeps the magnitude
        {"12.349", 8, 2, true, "00 00 00 00 00 01 23 4C"},   // cut to the field's decimals
        {"-0.001", 4, 2, true, "00 00 00 0C"},               // a cut to zero is positive zero
        {"123456", 2, 0, false, "45 6F"},                    // high-order digits cut
    };
    for (const auto& c : cases) {
        // The 0xEE filler would show up in the hex if the setter left a leading byte unwritten
        // instead of zeroing it.
        std::vector<std::uint8_t> buf(c.bytes, 0xEE);
        packed_set(buf, Decimal::parse(c.value), c.scale, c.is_signed);
        EXPECT_EQ(hex(buf), c.expected_hex) << c.value << " in " << c.bytes << " bytes";
    }
}

TEST(Packed, ReadsEverySignNibble) {
    const std::pair<std::uint8_t, int> signs[] = {{0xA, 1}, {0xC, 1}, {0xE, 1}, {0xF, 1}, {0xB, -1}, {0xD, -1}};
    for (auto [nibble, sign] : signs) {
        // The digit nibbles are 0, 0, 1, 2, 3 and the last nibble is the sign under test, so only
        // the sign of 123 changes from row to row.
        std::uint8_t b[3] = {0x00, 0x12, static_cast<std::uint8_t>(0x30 | nibble)};
        bool valid = false;
        Decimal v = packed_get(CBytes(b, 3), 0, &valid);
        EXPECT_TRUE(valid);
        EXPECT_EQ(v, Decimal::integer(123 * sign)) << "sign nibble " << int(nibble);
    }
}

TEST(Packed, InvalidBytesDecodeToADefinedValue) {
    std::uint8_t blanks[4] = {' ', ' ', ' ', ' '};  // 0x20: digit 2, digit 0 ... and a 0 sign
    bool valid = true;
    Decimal v = packed_get(CBytes(blanks, 4), 2, &valid);
    EXPECT_FALSE(valid);
    // The seven digit nibbles 2020202 are all decimal and are kept with two decimals, giving
    // 20202.02. The sign nibble 0 is what makes the field invalid, and the value is then read as
    // positive.
    EXPECT_EQ(v.str(), "20202.02");
    // Here the sign nibble C is good, but the digit nibbles F, A and B are not decimal and each
    // counts as zero.
    std::uint8_t bad[2] = {0xFA, 0xBC};
    v = packed_get(CBytes(bad, 2), 0, &valid);
    EXPECT_FALSE(valid);
    EXPECT_EQ(v, Decimal::integer(0));
}

// A negative value in a signed field replaces its last digit d with the character 'p' + d: -5 ends
// in u, -120 in p and -9.99 in y. Positive values keep plain digits, and an unsigned field drops
// the sign.
TEST(Display, SignInTheLastDigit) {
    const struct {
        const char* value;
        int scale;
        bool is_signed;
        const char* expected;
    } cases[] = {
        {"-5", 0, true, "00u"},   {"5", 0, true, "005"},     {"-120", 0, true, "12p"},
        {"-9.99", 2, true, "99y"}, {"-5", 0, false, "005"},  {"0", 0, true, "000"},
        {"1234", 0, false, "234"},
    };
    for (const auto& c : cases) {
        std::uint8_t buf[3];
        display_set(Bytes(buf, 3), Decimal::parse(c.value), c.scale, c.is_signed);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), c.expected) << c.value;
        // Reading back can only match where nothing was lost on writing, which leaves out 1234,
        // cut to 234, and a negative value in an unsigned field.
        if (std::string(c.value) != "1234" && (c.is_signed || c.value[0] != '-')) {
            EXPECT_EQ(display_get(CBytes(buf, 3), c.scale, c.is_signed, nullptr), Decimal::parse(c.value)) << c.value;
        }
    }
}

TEST(Display, NonDigitsAreReportedNotTrusted) {
    std::uint8_t buf[4] = {'1', ' ', 'A', '2'};
    bool valid = true;
    // A character that is not a digit counts as zero but keeps its place, so the 1 stays in the
    // thousands.
    EXPECT_EQ(display_get(CBytes(buf, 4), 0, false, &valid), Decimal::integer(1002));
    EXPECT_FALSE(valid);
    // The letter u would be a negative 5 in a signed field. Read as unsigned it is just a
    // non-digit, so the result is 10 and not -15.
    std::uint8_t signed_in_unsigned[2] = {'1', 'u'};
    EXPECT_EQ(display_get(CBytes(signed_in_unsigned, 2), 0, false, &valid), Decimal::integer(10));
    EXPECT_FALSE(valid);
}

// The field writer stores a value whose integer digits fit, decimals cut,
// and refuses any other: the field keeps its bytes and the error names the
// field and, in a record that begins with an ACCOUNT-KEY, the account.
TEST(FieldWriter, StoresWhatFitsAndRefusesHighOrderDigits) {
    // Fields of a layout that begins with the ACCOUNT-KEY.
    static constexpr Packed<21, 8, 2, true> balance{"hold.test_balance"};  // S9(13)V99
    // Each field starts where the one before ends: 21+8=29, 29+3=32, 32+4=36, 36+3=39, the size of
    // the record below. Changing a width means moving the later offsets and that size.
    static constexpr Packed<29, 3, 0, false> count{"hold.test_count"};     // 9(5)
    static constexpr Digits<32, 4, 2> rate{"hold.test_rate"};              // 9(2)V99
    static constexpr SignedDigits<36, 3> days{"hold.test_days"};           // S9(3)
    struct Case {
        const char* value;
        int field;  // 0 balance, 1 count, 2 rate, 3 days
        bool fits;
    } cases[] = {
        {"9999999999999.99", 0, true},   {"-9999999999999.99", 0, true}, {"9999999999999.999", 0, true},
        {"10000000000000.00", 0, false}, {"-10000000000000", 0, false},  {"99999", 1, true},
        {"100000", 1, false},            {"99.999", 2, true},            {"100", 2, false},
        {"-999", 3, true},               {"-1000", 3, false},            {"1000", 3, false},
    };
    for (const Case& c : cases) {
        Record<39> r;
        std::memcpy(r.bytes, "000100100200000012347", 21);  // the ACCOUNT-KEY
        balance.set(r, Decimal::parse("1.00"));
        count.set(r, std::int64_t{7});
        rate.set(r, Decimal::parse("1.5"));
        days.set(r, std::int64_t{-3});
        // Taken after every field holds a valid value, so a refused store can be compared with the
        // whole record, neighbouring fields included.
        const std::vector<std::uint8_t> before(r.bytes, r.bytes + r.size);
        const Decimal v = Decimal::parse(c.value);
        // Generic because the four fields are of different types; fits() and set() must agree for
        // each of them.
        auto check = [&](const auto& field) {
            EXPECT_EQ(field.fits(v), c.fits) << c.value;
            if (c.fits) {
                field.set(r, v);
                // Extra decimals do not count against the fit: 99.999 goes into 9(2)V99 and reads
                // back as 99.99.
                EXPECT_EQ(field.get(r), v.rescale(field.scale, Round::Cut)) << c.value;
                return;
            }
            try {
                field.set(r, v);
                ADD_FAILURE() << c.value << " was stored";
            } catch (const FieldOverflow& e) {
                // The error carries the value as it was given, not one already cut to the field.
                EXPECT_EQ(e.value(), v);
                // The key splits as 4+3+3+3+7+1 characters; the account is shown without the first
                // four.
                EXPECT_EQ(e.account(), "001-002-000-0001234-7") << c.value;
                EXPECT_NE(std::string(e.what()).find("no cabe en el campo hold.test_"), std::string::npos) << e.what();
            }
            EXPECT_EQ(std::vector<std::uint8_t>(r.bytes, r.bytes + r.size), before) << c.value << ": the record changed";
        };
        switch (c.field) {
            case 0: check(balance); break;
            case 1: check(count); break;
            case 2: check(rate); break;
            default: check(days); break;
        }
    }
}

TEST(FieldWriter, TheMessageNamesFieldPictureAndAccount) {
    account::Record a;
    std::memcpy(a.bytes, "000100100100000000019", 21);
    try {
        // Fourteen integer digits against the picture's thirteen.
        account::balance.set(a, Decimal::parse("10000000000049.99"));
        FAIL() << "stored";
    } catch (const FieldOverflow& e) {
        EXPECT_STREQ(e.what(),
                     "el importe 10000000000049.99 no cabe en el campo account.balance (S9(13)V9(2)) de la "
                     "cuenta 001-001-000-0000001-9");
    }
    // A record of a layout that does not begin with the ACCOUNT-KEY names
    // none, whatever its first bytes hold; a field without a name is named
    // by its place.
    static constexpr Packed<21, 8, 2, true> line_amount{"journal_record.test_amount"};
    // Same offset, width and scale as the balance in the test above, whose error does name an
    // account; the field's name is what sets them apart.
    try {
        line_amount.set(a, Decimal::parse("10000000000000"));
        FAIL() << "stored";
    } catch (const FieldOverflow& e) {
        EXPECT_EQ(e.account(), "");
    }
    Record<16> line;
    line.fill('0');
    // The message works out the rest from the template arguments: 8 bytes make 15 digits, 2 of
    // them decimals, and position 8 is the offset counted from zero.
    static constexpr Packed<8, 8, 2, true> unnamed{};
    try {
        unnamed.set(line, Decimal::parse("-10000000000000"));
        FAIL() << "stored";
    } catch (const FieldOverflow& e) {
        EXPECT_STREQ(e.what(),
                     "el importe -10000000000000 no cabe en el campo de 15 digitos en la posicion 8 (S9(13)V9(2))");
    }
}

TEST(Binary, LowByteFirstAndHighByteFirst) {
    std::uint8_t b[2];
    // The last argument chooses the order: true puts the high byte first, false the low byte.
    bin2_set(Bytes(b, 2), 8, true);
    EXPECT_EQ(b[0], 0x00);
    EXPECT_EQ(b[1], 0x08);
    bin2_set(Bytes(b, 2), 0x0150, false);
    EXPECT_EQ(b[0], 0x50);
    EXPECT_EQ(b[1], 0x01);
    EXPECT_EQ(bin2_get(CBytes(b, 2), false), 0x150);
    bin2_set(Bytes(b, 2), -1, false);
    // The 16 bits are read as signed, so this must not come back as 65535.
    EXPECT_EQ(bin2_get(CBytes(b, 2), false), -1);
}

TEST(TextField, PadsCutsAndComparesTheWholeWidth) {
    Record<10> r;
    Text<2, 5> f;
    f.set(r, "ABCDEFG");
    // Nothing filled the record beforehand, so the blanks around the field also show that a new
    // one starts out blank.
    EXPECT_EQ(r.view(), "  ABCDE   ");
    f.set(r, "AB");
    EXPECT_EQ(f.get(r), "AB   ");
    EXPECT_TRUE(f.equals(r, "AB"));
    // The shorter text is compared as if padded to five characters, so a difference in the last
    // position counts.
    EXPECT_FALSE(f.equals(r, "AB  X"));
    EXPECT_EQ(f.str(r), "AB");
}

TEST(Names, UpperCaseTouchesOnlyTheAsciiLettersAndANameLosesItsPadding) {
    const struct {
        std::string text;
        std::string upper_case;  // the bytes as they stand, letters raised
        std::string name;        // as names are compared
    } cases[] = {
        {"c:\\varq\\oahoa02.dat", "C:\\VARQ\\OAHOA02.DAT", "C:\\VARQ\\OAHOA02.DAT"},
        {"Oahor05   ", "OAHOR05   ", "OAHOR05"},
        {std::string("opera04 \0\0", 10), std::string("OPERA04 \0\0", 10), "OPERA04"},
        {"a\xc3\xb1o z{@`", "A\xc3\xb1O Z{@`", "A\xc3\xb1O Z{@`"},  // bytes past ASCII, neighbours of a-z
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(upper_case(c.text), c.upper_case) << c.text;
        // Unlike upper_case, which keeps the length, this also drops trailing blanks and nulls.
        // The row with nulls gives its length explicitly, since a plain literal would end at the
        // first one.
        EXPECT_EQ(upper(c.text), c.name) << c.text;
    }
    static_assert(upper_case('a') == 'A' && upper_case('z') == 'Z' && upper_case('`') == '`' && upper_case('{') == '{');
}

TEST(DecimalRounding, CutAndHalfAwayFromZero) {
    const struct {
        const char* value;
        int scale;
        Round rule;
        const char* expected;
    } cases[] = {
        {"0.005", 2, Round::HalfAway, "0.01"},   {"-0.005", 2, Round::HalfAway, "-0.01"},
        {"0.0049", 2, Round::HalfAway, "0.00"},  {"-0.0049", 2, Round::HalfAway, "0.00"},
        {"12.3450", 2, Round::HalfAway, "12.35"}, {"12.3449", 2, Round::HalfAway, "12.34"},
        {"0.009", 2, Round::Cut, "0.00"},        {"-0.009", 2, Round::Cut, "0.00"},
        {"1.5", 0, Round::HalfAway, "2"},        {"-2.5", 0, Round::HalfAway, "-3"},
        {"7", 3, Round::Cut, "7.000"},
    };
    // Comparing text rather than values also checks the number of decimals and that a negative
    // value reduced to zero loses its sign: -0.0049 gives 0.00.
    for (const auto& c : cases) {
        EXPECT_EQ(Decimal::parse(c.value).rescale(c.scale, c.rule).str(), c.expected) << c.value;
    }
}

TEST(DecimalArithmetic, ExactProductsAndStatedDivisions) {
    Decimal amount = Decimal::parse("999999999999999.99");
    Decimal rate = Decimal::parse("12.3456789012");
    Decimal p = amount * rate;  // passes 18 digits: needs the 128-bit count
    // The scales add up, 2+10=12 decimals, and nothing is rounded: 29 digits in all, more than 64
    // bits can count.
    EXPECT_EQ(p.str(), "12345678901199999.876543210988");
    EXPECT_EQ(Decimal::divide(Decimal::integer(1), Decimal::integer(3), 4, Round::Cut).str(), "0.3333");
    EXPECT_EQ(Decimal::divide(Decimal::integer(2), Decimal::integer(3), 4, Round::HalfAway).str(), "0.6667");
    EXPECT_EQ(Decimal::divide(Decimal::integer(-2), Decimal::integer(3), 4, Round::HalfAway).str(), "-0.6667");
    // A default Decimal is zero, so this is a division by zero.
    EXPECT_THROW(Decimal::divide(Decimal::integer(1), Decimal(), 2, Round::Cut), std::domain_error);
    // Equality goes by value, not by the number of decimals held.
    EXPECT_TRUE(Decimal::parse("1.50") == Decimal::parse("1.5"));
    EXPECT_LT(Decimal::parse("-0.01"), Decimal());
}

}  // namespace

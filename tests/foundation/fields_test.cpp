#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "layouts/decimal.h"
#include "layouts/fields.h"

using namespace vq;
using namespace vq::fld;

namespace {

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
        std::vector<std::uint8_t> buf(c.bytes, 0xEE);
        packed_set(buf, Decimal::parse(c.value), c.scale, c.is_signed);
        EXPECT_EQ(hex(buf), c.expected_hex) << c.value << " in " << c.bytes << " bytes";
    }
}

TEST(Packed, ReadsEverySignNibble) {
    const std::pair<std::uint8_t, int> signs[] = {{0xA, 1}, {0xC, 1}, {0xE, 1}, {0xF, 1}, {0xB, -1}, {0xD, -1}};
    for (auto [nibble, sign] : signs) {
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
    EXPECT_EQ(v.str(), "20202.02");
    std::uint8_t bad[2] = {0xFA, 0xBC};
    v = packed_get(CBytes(bad, 2), 0, &valid);
    EXPECT_FALSE(valid);
    EXPECT_EQ(v, Decimal::integer(0));
}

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
        if (std::string(c.value) != "1234" && (c.is_signed || c.value[0] != '-')) {
            EXPECT_EQ(display_get(CBytes(buf, 3), c.scale, c.is_signed, nullptr), Decimal::parse(c.value)) << c.value;
        }
    }
}

TEST(Display, NonDigitsAreReportedNotTrusted) {
    std::uint8_t buf[4] = {'1', ' ', 'A', '2'};
    bool valid = true;
    EXPECT_EQ(display_get(CBytes(buf, 4), 0, false, &valid), Decimal::integer(1002));
    EXPECT_FALSE(valid);
    std::uint8_t signed_in_unsigned[2] = {'1', 'u'};
    EXPECT_EQ(display_get(CBytes(signed_in_unsigned, 2), 0, false, &valid), Decimal::integer(10));
    EXPECT_FALSE(valid);
}

TEST(Binary, LowByteFirstAndHighByteFirst) {
    std::uint8_t b[2];
    bin2_set(Bytes(b, 2), 8, true);
    EXPECT_EQ(b[0], 0x00);
    EXPECT_EQ(b[1], 0x08);
    bin2_set(Bytes(b, 2), 0x0150, false);
    EXPECT_EQ(b[0], 0x50);
    EXPECT_EQ(b[1], 0x01);
    EXPECT_EQ(bin2_get(CBytes(b, 2), false), 0x150);
    bin2_set(Bytes(b, 2), -1, false);
    EXPECT_EQ(bin2_get(CBytes(b, 2), false), -1);
}

TEST(TextField, PadsCutsAndComparesTheWholeWidth) {
    Record<10> r;
    Text<2, 5> f;
    f.set(r, "ABCDEFG");
    EXPECT_EQ(r.view(), "  ABCDE   ");
    f.set(r, "AB");
    EXPECT_EQ(f.get(r), "AB   ");
    EXPECT_TRUE(f.equals(r, "AB"));
    EXPECT_FALSE(f.equals(r, "AB  X"));
    EXPECT_EQ(f.str(r), "AB");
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
    for (const auto& c : cases) {
        EXPECT_EQ(Decimal::parse(c.value).rescale(c.scale, c.rule).str(), c.expected) << c.value;
    }
}

TEST(DecimalArithmetic, ExactProductsAndStatedDivisions) {
    Decimal amount = Decimal::parse("999999999999999.99");
    Decimal rate = Decimal::parse("12.3456789012");
    Decimal p = amount * rate;  // passes 18 digits: needs the 128-bit count
    EXPECT_EQ(p.str(), "12345678901199999.876543210988");
    EXPECT_EQ(Decimal::divide(Decimal::integer(1), Decimal::integer(3), 4, Round::Cut).str(), "0.3333");
    EXPECT_EQ(Decimal::divide(Decimal::integer(2), Decimal::integer(3), 4, Round::HalfAway).str(), "0.6667");
    EXPECT_EQ(Decimal::divide(Decimal::integer(-2), Decimal::integer(3), 4, Round::HalfAway).str(), "-0.6667");
    EXPECT_THROW(Decimal::divide(Decimal::integer(1), Decimal(), 2, Round::Cut), std::domain_error);
    EXPECT_TRUE(Decimal::parse("1.50") == Decimal::parse("1.5"));
    EXPECT_LT(Decimal::parse("-0.01"), Decimal());
}

}  // namespace

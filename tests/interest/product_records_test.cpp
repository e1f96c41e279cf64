/*
 * Writes values through the typed field accessors of the product, class and rate records, then
 * compares the raw bytes at fixed offsets. A moved field, a changed width or a different digit
 * encoding therefore fails here even if set and get still agree with each other. Packed values
 * hold two digits per byte and end in a sign half-byte, F for the values written here; day counts
 * and dates are plain digit text. Each test builds its own records, so the order of the tests does
 * not matter.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "layouts/decimal.h"
#include "layouts/product_records.h"

using namespace vq;

namespace {

TEST(ProductRecords, FieldsSitAtTheirStoredOffsets) {
    product::Record p;
    product::key.set(p, "0001101604");
    product::base_rate.set(p, Decimal::parse("5.0000"));
    // Tiers are numbered from 1, and the span refers to p itself, so the write lands in p.bytes.
    product::tier_field::rate.set(product::tier(p.span(), 2), Decimal::parse("5.00000"));
    product::tier_field::upper_bound.set(product::tier(p.span(), 60), Decimal::parse("123.45"));
    product::day_base.set(p, 360);
    product::first_tier_limit.set(p, 99999999);
    product::second_tier_limit.set(p, 99999999);

    EXPECT_EQ(product::product_code.get(p), "101");
    EXPECT_EQ(product::currency_code.get(p), "604");
    // Base rate 0050000 in 4 packed bytes at offset 10.
    const std::uint8_t base[4] = {0x00, 0x50, 0x00, 0x0F};
    EXPECT_EQ(std::memcmp(p.bytes + 10, base, 4), 0);
    // Tier 2's rate 000500000 at 18 + 30 + 20.
    const std::uint8_t tier_rate[5] = {0x00, 0x05, 0x00, 0x00, 0x0F};
    EXPECT_EQ(std::memcmp(p.bytes + 68, tier_rate, 5), 0);
    // Tier 60's upper bound ends right before the minimum term.
    EXPECT_EQ(p.bytes[18 + 59 * 30 + 15], 0x5F);
    // Day counts are zero-filled to four characters: 360 is stored as 0360, right up against the
    // date at 2130.
    EXPECT_EQ(std::string_view(reinterpret_cast<char*>(p.bytes + 2126), 4), "0360");
    EXPECT_TRUE(product::tiers_by_position(p));

    // The fields the engine reads by offset: kind 14, minimum term 1818,
    // day-base date 2130, first-day flag 2138, positional-rate flag 2139,
    // the limits' 99,999,999 packed at 2145 and 2150.
    product::calculation_kind.set(p, "9");
    product::minimum_term_days.set(p, 30);
    product::day_base_date.set(p, 20200101);
    product::first_day_flag.set(p, "S");
    product::positional_rate_flag.set(p, "N");
    EXPECT_EQ(p.bytes[14], '9');
    EXPECT_EQ(std::string_view(reinterpret_cast<char*>(p.bytes + 1818), 4), "0030");
    // One ten-byte view covers three adjoining fields: eight digits of date, then the two flags.
    EXPECT_EQ(std::string_view(reinterpret_cast<char*>(p.bytes + 2130), 10), "20200101SN");
    const std::uint8_t nines[5] = {0x09, 0x99, 0x99, 0x99, 0x9F};
    EXPECT_EQ(std::memcmp(p.bytes + 2145, nines, 5), 0);
    EXPECT_EQ(std::memcmp(p.bytes + 2150, nines, 5), 0);

    // The same 99,999,999 with a signed-positive nibble is not the rule.
    p.bytes[2154] = 0x9C;
    // Byte 2154 is the last of the second limit (2150 + 4), so its digits still read 99,999,999
    // and just the sign half-byte differs. A check on decoded numbers alone would still return
    // true.
    EXPECT_FALSE(product::tiers_by_position(p));
}

// The two rates keep four and five decimals, 50000 and 500000 as stored digits, so equality has to
// go by value and not by scale.
TEST(ProductRecords, BaseRateAndTierRateAreTheSamePercentage) {
    product::Record p;
    product::base_rate.set(p, Decimal::parse("5.0000"));
    product::tier_field::rate.set(product::tier(p.span(), 1), Decimal::parse("5.00000"));
    EXPECT_EQ(product::base_rate.get(p), product::tier_field::rate.get(product::tier(p.span(), 1)));
}

TEST(ProductRecords, ClassAndRateRecordOffsets) {
    product_class::Record k;
    product_class::key.set(k, "0001101");
    product_class::product_class.set(k, "02");
    product_class::rate_product.set(k, "201");
    EXPECT_EQ(k.view().substr(37, 2), "02");
    EXPECT_EQ(k.view().substr(53, 3), "201");

    rate::Record r;
    // The key is 21 characters followed by the eight-digit date, which puts the date at 21 and the
    // first tier at 29.
    rate::key0.set(r, "000110160400100000000" "20240105");
    rate::tier_field::rate.set(rate::tier(r.span(), 10), Decimal::parse("1.23456"));
    EXPECT_EQ(rate::account_number.get(r), "0000000");
    EXPECT_EQ(rate::date_from.num(r), 20240105);
    const std::uint8_t tier_rate[5] = {0x00, 0x01, 0x23, 0x45, 0x6F};
    // Rate tiers are 21 bytes apart, so tier 10's rate starts at 29 + 189 + 16 = 234.
    EXPECT_EQ(std::memcmp(r.bytes + 29 + 9 * 21 + 16, tier_rate, 5), 0);
    // Tier 1's bounds at 29 and 37; the date at 21, the office at 10.
    rate::tier_field::lower_bound.set(rate::tier(r.span(), 1), Decimal::parse("0.01"));
    rate::tier_field::upper_bound.set(rate::tier(r.span(), 1), Decimal::parse("123.45"));
    const std::uint8_t lower[8] = {0, 0, 0, 0, 0, 0, 0x00, 0x1F};
    const std::uint8_t upper[8] = {0, 0, 0, 0, 0, 0x12, 0x34, 0x5F};
    EXPECT_EQ(std::memcmp(r.bytes + 29, lower, 8), 0);
    EXPECT_EQ(std::memcmp(r.bytes + 37, upper, 8), 0);
    EXPECT_EQ(rate::office_code.get(r), "001");
    EXPECT_EQ(std::string_view(reinterpret_cast<char*>(r.bytes + 21), 8), "20240105");
}

}  // namespace

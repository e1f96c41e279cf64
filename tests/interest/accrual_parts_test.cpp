// The parts the two accrual routines share: day stepping, period start,
// movement codes, the product's tiers and the tier choice.
#include <gtest/gtest.h>

#include "layouts/product_records.h"
#include "programa/interest/accrual_walk.h"
#include "programa/interest/day_rate_table.h"

using namespace vq;
using namespace vq::interest;

namespace {

TEST(AccrualDay, StepsByTheGregorianCalendar) {
    struct Case {
        AccrualDay from;
        const char* next;
    } cases[] = {
        {{2024, 2, 28}, "20240229"}, {{2023, 2, 28}, "20230301"}, {{2023, 12, 31}, "20240101"},
        {{2024, 3, 0}, "20240301"},  {{2100, 2, 28}, "21000301"}, {{2000, 2, 28}, "20000229"},
        {{2024, 4, 30}, "20240501"},
    };
    for (auto c : cases) {
        AccrualDay d = c.from;
        d.step();
        EXPECT_EQ(d.text(), c.next) << c.from.text();
    }
    EXPECT_EQ((AccrualDay{2024, 3, 0}.row()), 1);
    EXPECT_EQ((AccrualDay{2024, 3, 17}.row()), 17);
}

TEST(AccrualDay, PeriodStartsOnDayZeroOrTheFixedTermStart) {
    EXPECT_EQ(period_start("20240315", "20200101", false)->text(), "20240300");
    EXPECT_EQ(period_start("20240315", "20240110", true)->text(), "20240110");
    // No calendar to walk on: the call earns nothing.
    EXPECT_FALSE(period_start("20240315", "00000000", true));
    EXPECT_FALSE(period_start("20241315", "20200101", false));
    EXPECT_FALSE(period_start("20240315", "20240132", true));
}

TEST(MovementCodes, OnlyTheCreditListRaisesTheBalance) {
    for (const char* code : {"01", "05", "21", "22", "25", "27"}) EXPECT_TRUE(is_credit_code(code)) << code;
    for (const char* code : {"02", "06", "26", "29", "30", "99", "  "}) EXPECT_FALSE(is_credit_code(code)) << code;
}

void set_tier(product::Record& p, int n, const char* lower, const char* upper, const char* rate) {
    auto t = product::tier(p.span(), n);
    product::tier_field::lower_bound.set(t, Decimal::parse(lower));
    product::tier_field::upper_bound.set(t, Decimal::parse(upper));
    product::tier_field::rate.set(t, Decimal::parse(rate));
}

// The tier choice as a rate in units of 0.00001 %, -1 when none qualifies,
// for a balance of `units` at `scale` decimals.
std::int64_t chosen(const DayRateTable& table, TierRule rule, int row, std::int64_t units, int scale) {
    const auto rate = choose_tier(table, rule, row, TierBalance(Decimal(units, scale)));
    return rate ? rate->units() : -1;
}

product::Record zero_tiers() {
    product::Record p;
    for (int n = 1; n <= 60; ++n) set_tier(p, n, "0", "0", "0");
    product::base_rate.set(p, Decimal::parse("5.0000"));
    product::first_tier_limit.set(p, 0);
    product::second_tier_limit.set(p, 0);
    return p;
}

TEST(ProductTiers, AProductWithoutTiersEarnsItsBaseRateFromOneCent) {
    product::Record p = zero_tiers();
    TierRow row = product_tiers(p);
    for (const auto& t : row) {
        EXPECT_EQ(t.lower.units(), 1);
        EXPECT_EQ(t.upper.units(), 999999999999999);
        EXPECT_EQ(t.rate.units(), 500000);  // 5.00000 %
    }
    DayRateTable table;
    table.rows.fill(row);
    EXPECT_EQ(chosen(table, {}, 1, 1 * 100, 4), 500000);  // 0.01 at 4 decimals
    EXPECT_EQ(chosen(table, {}, 1, 0, 4), -1);            // zero balance: no tier
    EXPECT_EQ(chosen(table, {}, 31, -100, 2), -1);        // overdraft: no tier

    // A product with a tier 1 of its own keeps its tiers.
    set_tier(p, 1, "0", "1000", "1.00000");
    EXPECT_EQ(product_tiers(p)[0].rate.units(), 100000);
    EXPECT_EQ(product_tiers(p)[1].rate.units(), 0);
}

TEST(TierChoice, BalanceAndPositionalRules) {
    product::Record p = zero_tiers();
    set_tier(p, 1, "0.01", "1000.00", "1.00000");
    set_tier(p, 2, "500.00", "5000.00", "2.00000");  // overlaps tier 1
    set_tier(p, 3, "5000.01", "99999.99", "3.00000");
    set_tier(p, 4, "0", "0", "0.00010");
    DayRateTable table;
    table.rows.fill(product_tiers(p));

    struct Case {
        std::int64_t balance;
        int scale;
        std::int64_t rate;
    } cases[] = {
        {100000, 2, 100000},     // 1,000.00, the upper bound, is in tier 1
        {10000000, 4, 100000},   // the same balance held with 4 decimals
        {10000001, 4, 200000},   // 1,000.0001 falls into tier 2
        {60000, 2, 100000},      // 600.00: tiers 1 and 2 overlap, tier 1 wins
        {500001, 2, 300000},     // 5,000.01
        {10000000, 2, -1},       // 100,000.00: above every tier
    };
    for (auto c : cases) EXPECT_EQ(chosen(table, {}, 10, c.balance, c.scale), c.rate) << c.balance;

    // Positional rule only with both limits 99,999,999 (sign F): the
    // highest tier above 0.00010 % wins whatever the balance.
    EXPECT_FALSE(tier_rule_of(p).by_position);
    product::first_tier_limit.set(p, 99999999);
    EXPECT_FALSE(tier_rule_of(p).by_position);
    product::second_tier_limit.set(p, 99999999);
    ASSERT_TRUE(tier_rule_of(p).by_position);
    EXPECT_EQ(chosen(table, tier_rule_of(p), 1, 0, 4), 300000);
    // With no tier above 0.00010 % nothing is chosen.
    product::Record q = zero_tiers();
    set_tier(q, 1, "1", "2", "0.00010");
    set_tier(q, 2, "3", "4", "0.00005");
    table.rows.fill(product_tiers(q));
    EXPECT_EQ(chosen(table, {true}, 1, 0, 4), -1);
}

}  // namespace

// The working-item type: moves that cut as the original's fields do, exact
// sums, the floating-point product moved into a field, and comparisons.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <type_traits>

#include "layouts/fixed.h"

using namespace vq;

namespace {

using Balance = Fixed<17, 4>;
using Interest = Fixed<15, 4>;
using Count = Fixed<4, 0>;

// Conversions that cannot lose a digit are implicit; the others are moves
// written out.
static_assert(std::is_convertible_v<Fixed<15, 2>, Fixed<17, 4>>);
static_assert(!std::is_convertible_v<Fixed<17, 4>, Fixed<15, 2>>);
static_assert(!std::is_convertible_v<Fixed<9, 5>, Fixed<8, 5>>);
static_assert(!std::is_convertible_v<Decimal, Fixed<15, 2>>);
static_assert(std::is_convertible_v<Fixed<15, 2>, Decimal>);
// A sum has the larger scale and one integer digit more.
static_assert(std::is_same_v<decltype(Fixed<17, 4>() + Fixed<15, 2>()), Fixed<18, 4>>);
static_assert(std::is_same_v<decltype(Fixed<15, 4>() - Fixed<4, 4>()), Fixed<16, 4>>);
static_assert(sizeof(Fixed<17, 4>) == sizeof(std::int64_t));

TEST(FixedMoves, CutDecimalsTowardZeroAndHighOrderDigitsKeepingTheSign) {
    struct Case {
        const char* value;
        const char* into_3_1;  // a field of 3 digits, 1 decimal
    } cases[] = {
        {"12.39", "12.3"}, {"-12.39", "-12.3"}, {"1234.5", "34.5"}, {"-1234.56", "-34.5"},
        {"0.09", "0.0"},   {"99.9", "99.9"},    {"100", "0.0"},     {"7", "7.0"},
    };
    for (const Case& c : cases) {
        Fixed<3, 1> f;
        f = Decimal::parse(c.value);
        EXPECT_EQ(f.str(), c.into_3_1) << c.value;
        // The same move from another item of a larger scale.
        const Fixed<8, 2> wide(Decimal::parse(c.value));
        f = wide;
        EXPECT_EQ(f.str(), c.into_3_1) << c.value << " from an item";
    }
    // Growing the scale cuts the high-order digits first: nothing overflows.
    Fixed<18, 0> big(Decimal::parse("999999999999999999"));
    Fixed<18, 4> scaled;
    scaled = big;
    EXPECT_EQ(scaled.str(), "99999999999999.0000");
    EXPECT_EQ(Amount::from_units(1234567890123456789).str(), "5678901234567.89");
}

TEST(FixedArithmetic, SumsAreExactUntilAssigned) {
    Fixed<3, 0> counter(Decimal::integer(999));
    const auto sum = counter + Fixed<1, 0>::from_units(1);
    EXPECT_EQ(sum.str(), "1000");
    counter = sum;  // the move into 3 digits
    EXPECT_EQ(counter.str(), "0");

    const Balance balance(Decimal::parse("10000.1234"));
    const Amount credit(Decimal::parse("0.01"));
    const Balance after(balance + credit);
    EXPECT_EQ(after.str(), "10000.1334");
    EXPECT_EQ(Balance(balance - credit).str(), "10000.1134");
    EXPECT_EQ((-credit).str(), "-0.01");
}

TEST(FixedArithmetic, AFloatingPointProductIsCutWhereItIsMoved) {
    // 10,000.00 at 5 % effective over 365 days: the day's interest 1.3368.
    const Amount balance(Decimal::parse("10000.00"));
    const double factor = std::pow(1.05, 1.0 / 365) - 1.0;
    Interest day_interest;
    day_interest = balance * factor;
    EXPECT_EQ(day_interest.str(), "1.3368");
    // The count is brought to the receiving scale before the product: the
    // same figures into 2 decimals cut, never round.
    Amount in_cents(balance * factor);
    EXPECT_EQ(in_cents.str(), "1.33");
    EXPECT_EQ(Amount(balance * -factor).str(), "-1.33");
    // High-order digits are cut, and a product that is not finite moves as 0.
    EXPECT_EQ(Count(Count::from_units(2500) * 10.0).str(), "5000");
    EXPECT_EQ(Count(Count::from_units(2500) * 4.0).str(), "0");
    EXPECT_TRUE(Interest(balance * std::numeric_limits<double>::infinity()).is_zero());
    EXPECT_TRUE(Interest(balance * std::nan("")).is_zero());
}

TEST(FixedArithmetic, ComparisonsAcrossScalesAndThePercentAsAFraction) {
    const Amount bound(Decimal::parse("1000.00"));
    EXPECT_TRUE(bound == Balance(Decimal::parse("1000.0000")));
    EXPECT_TRUE(bound < Balance(Decimal::parse("1000.0001")));
    EXPECT_TRUE(Balance(Decimal::parse("999.9999")) < bound);
    EXPECT_TRUE(bound == Decimal::parse("1000"));

    // 5.00000 % as a fraction with the rate's digits: 0.0500000, formed
    // exactly as 1 + r / 100 is in the daily factor.
    const Fixed<9, 5> rate(Decimal::parse("5.00000"));
    EXPECT_EQ(rate.per_cent().str(), "0.0500000");
    const auto growth = Fixed<1, 0>::from_units(1) + rate.per_cent();
    EXPECT_EQ(growth.str(), "1.0500000");
    EXPECT_EQ(growth.to_double(), 10500000 / 1e7);
}

TEST(DecimalChecks, NegationAndAbsOverflowLikeSumsAndProducts) {
    const int128 lowest = static_cast<int128>(static_cast<unsigned __int128>(1) << 127);
    const Decimal d(lowest, 0);
    EXPECT_THROW(-d, std::overflow_error);
    EXPECT_THROW(d.abs(), std::overflow_error);
    EXPECT_THROW(Decimal::integer(0) - d, std::overflow_error);
    EXPECT_EQ((-Decimal::parse("1.50")).str(), "-1.50");
    EXPECT_EQ(Decimal::parse("-1.50").abs().str(), "1.50");
}

TEST(DecimalChecks, EqualValuesOfDifferentScalesAreEquivalentNotIdentical) {
    const Decimal a = Decimal::parse("1.0"), b = Decimal::parse("1.00");
    static_assert(std::is_same_v<decltype(a <=> b), std::weak_ordering>);
    EXPECT_TRUE(a == b);
    EXPECT_NE(a.str(), b.str());
    // The product's scale stops at 30 decimals, cut toward zero.
    const Decimal p = Decimal::parse("0.0000000000000001") * Decimal::parse("-0.0000000000000009");
    EXPECT_EQ(p.scale(), Decimal::kMaxScale);
    EXPECT_TRUE(p.is_zero());
}

}  // namespace

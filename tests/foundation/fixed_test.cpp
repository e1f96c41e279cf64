// The working-item type: moves that cut decimals as the original's fields
// do and refuse integer digits that do not fit, exact sums, the
// floating-point product moved into a field, and comparisons.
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
using Tenths = Fixed<3, 1>;  // 99.9 at most
using Wide = Fixed<18, 4>;
using Whole = Fixed<18, 0>;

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

TEST(FixedMoves, CutDecimalsTowardZeroAndRefuseHighOrderDigitsThatDoNotFit) {
    struct Case {
        const char* value;
        const char* into_3_1;  // a field of 3 digits, 1 decimal; nullptr: refused
        const char* cut;       // the move that cuts on purpose (Fixed::cut)
    } cases[] = {
        {"12.39", "12.3", "12.3"}, {"-12.39", "-12.3", "-12.3"}, {"0.09", "0.0", "0.0"},
        {"99.9", "99.9", "99.9"},  {"-99.99", "-99.9", "-99.9"}, {"7", "7.0", "7.0"},
        {"1234.5", nullptr, "34.5"}, {"-1234.56", nullptr, "-34.5"}, {"100", nullptr, "0.0"},
        {"-100", nullptr, "0.0"},
    };
    for (const Case& c : cases) {
        const Decimal v = Decimal::parse(c.value);
        const Fixed<8, 2> wide(v);
        Fixed<3, 1> f(Decimal::parse("1.5"));
        if (c.into_3_1 != nullptr) {
            f = v;
            EXPECT_EQ(f.str(), c.into_3_1) << c.value;
            f = wide;  // the same move from another item of a larger scale
            EXPECT_EQ(f.str(), c.into_3_1) << c.value << " from an item";
        } else {
            EXPECT_THROW(f = v, FieldOverflow) << c.value;
            EXPECT_THROW(f = wide, FieldOverflow) << c.value << " from an item";
            EXPECT_EQ(f.str(), "1.5") << "a refused move leaves the item as it was";
        }
        EXPECT_EQ(Tenths::cut(v).str(), c.cut) << c.value;
        EXPECT_EQ(Tenths::cut(wide).str(), c.cut) << c.value << " from an item";
    }
    // Growing the scale: what fits moves, what does not is refused before
    // the shift could overflow.
    Fixed<18, 4> scaled;
    scaled = Fixed<18, 0>(Decimal::parse("99999999999999"));
    EXPECT_EQ(scaled.str(), "99999999999999.0000");
    const Whole largest(Decimal::parse("999999999999999999"));
    EXPECT_THROW(scaled = largest, FieldOverflow);
    EXPECT_EQ(Wide::cut(largest).str(), "99999999999999.0000");
    EXPECT_EQ(Amount::from_units(999999999999999).str(), "9999999999999.99");
    EXPECT_THROW(Amount::from_units(1000000000000000), FieldOverflow);
    EXPECT_THROW(Amount::from_units(-1000000000000000), FieldOverflow);
}

TEST(FixedMoves, ARefusedMoveNamesTheItemAndTheValue) {
    // The largest balance of the records plus one cent.
    const Amount largest(Decimal::parse("9999999999999.99"));
    const auto sum = largest + Amount::from_units(1);
    try {
        const Amount balance(sum);
        FAIL() << "moved " << balance.str();
    } catch (const FieldOverflow& e) {
        EXPECT_EQ(e.value(), Decimal::parse("10000000000000.00"));
        EXPECT_STREQ(e.what(), "el importe 10000000000000.00 no cabe en el campo S9(13)V9(2) de trabajo");
        EXPECT_EQ(FieldOverflow(e.in_account("001-001-000-0000001-9")).what(),
                  std::string(e.what()) + " de la cuenta 001-001-000-0000001-9");
    }
    // Below the smallest value as well.
    const Amount smallest(Decimal::parse("-9999999999999.99"));
    EXPECT_THROW(Amount(smallest - Amount::from_units(1)), FieldOverflow);
    EXPECT_EQ(Amount(smallest + Amount::from_units(1)).str(), "-9999999999999.98");
}

TEST(FixedArithmetic, SumsAreExactUntilAssigned) {
    Fixed<3, 0> counter(Decimal::integer(999));
    const auto sum = counter + Fixed<1, 0>::from_units(1);
    EXPECT_EQ(sum.str(), "1000");
    EXPECT_THROW(counter = sum, FieldOverflow);  // the move into 3 digits
    EXPECT_EQ(counter.str(), "999");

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
    // A product whose integer digits do not fit is refused; one that is
    // not finite moves as 0.
    EXPECT_EQ(Count(Count::from_units(2500) * 3.9999).str(), "9999");
    EXPECT_THROW(Count(Count::from_units(2500) * 4.0), FieldOverflow);
    EXPECT_THROW(Count(Count::from_units(2500) * -4.0), FieldOverflow);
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

// The fixed-term methods on the figures of a 10,000.00 deposit at 5 %.
#include <gtest/gtest.h>

#include <vector>

#include "layouts/dates.h"
#include "programa/interest/OAHOR209.h"

using namespace vq;
using namespace vq::fixed_term;

namespace {

const Decimal kCapital = Decimal::parse("10000.00");
// 500000 units come out as the fraction 0.05, so one unit is a ten-millionth, and the factor
// methods below take 0.05 and not 5.
const double kFivePercent = rate_fraction(term::RateWork::from_units(500000));  // rate work field 00500000

// `from` must be a real date written as yyyymmdd, because the parsed value is dereferenced without
// a test. The calendar does the carry: 20240430 plus 1 gives 20240501.
std::int64_t plus_days(std::int64_t from, int days) {
    return dates::as_number(dates::add_days(*dates::from_yyyymmdd(from), days));
}

// A day-by-day walk at 5 % that records the days it accrued.
struct Accrued {
    DayWalkResult result;
    std::vector<std::int64_t> days;
};
// Each call starts a new list, so a test can walk the same DayWalk twice, or change it in between,
// without days left from the earlier walk. A day enters the list when walk_days asks for its rate,
// which is how the tests see the path the walk took.
Accrued walk(const DayWalk& w) {
    Accrued a;
    DayWalkHooks hooks;
    hooks.rate_for_day = [&](std::int64_t day) {
        a.days.push_back(day);
        return kFivePercent;
    };
    hooks.add_days = plus_days;
    a.result = walk_days(w, kCapital, 365, hooks);
    return a;
}

}  // namespace

TEST(FixedTermArithmetic, RateWorkFieldIsAFraction) { EXPECT_DOUBLE_EQ(kFivePercent, 0.05); }

TEST(FixedTermArithmetic, ClosedFormulaOverANinetyDayRow) {
    // Compounding 0.05/365 a day over 90 days gives (1 + 0.05/365)^90 - 1 = 0.0124042, or 124.042
    // on the capital, where simple interest would give 123.29. Rounding and cutting agree on this
    // figure.
    const double f = closed_factor(kFivePercent, 365, 90);
    EXPECT_EQ(capital_times(kCapital, f, Variant::kInterest), Decimal::parse("124.04"));
    EXPECT_EQ(capital_times(kCapital, f, Variant::kProvision), Decimal::parse("124.04"));
}

TEST(FixedTermArithmetic, WholeTermOnEitherSideOfSeptember2000) {
    struct Case {
        std::int64_t term_start;
        Variant variant;
        const char* expected;
    } cases[] = {
        {20000901, Variant::kInterest, "469.82"},   // discount form
        {20240115, Variant::kInterest, "469.82"},
        {20000831, Variant::kInterest, "492.98"},   // growth form
        {19990101, Variant::kInterest, "492.98"},
        {20240115, Variant::kProvision, "469.82"},  // 469.823... cut
    };
    for (const Case& c : cases) {
        // The growth figure matches 1.05^(360/365) - 1 = 0.0492985, and the discount figure 1 -
        // 1.05^(-360/365) = 0.0469823. The starts 20000831 and 20000901 pin the change of form to
        // the day.
        const double f = whole_term_factor(kFivePercent, 365, 360, c.term_start);
        EXPECT_EQ(capital_times(kCapital, f, c.variant).str(), c.expected) << "term start " << c.term_start;
    }
}

TEST(FixedTermArithmetic, RoundingRuleOfEachVariant) {
    EXPECT_EQ(amount(469.825, Variant::kInterest).str(), "469.83");
    EXPECT_EQ(amount(469.825, Variant::kProvision).str(), "469.82");
    // Below zero the nearest cent is -1.01. Adding half a cent and then cutting towards zero would
    // give -1.00.
    EXPECT_EQ(amount(-1.005001, Variant::kInterest).str(), "-1.01");
    // A double that falls a hair short of a whole cent must still count as that cent; a plain cut
    // would give 4.00.
    EXPECT_EQ(amount(4.0099999999999, Variant::kProvision).str(), "4.01");
}

TEST(FixedTermArithmetic, DayByDayThreeDaysInterestAgainstProvision) {
    DayWalk w;
    w.start = 20240301;
    w.end = 20240304;
    w.process_date = 20241231;
    w.first_day_counts = true;
    w.row_counter = 2;
    Accrued interest = walk(w);
    // One day is 10000 x (1.05^(1/365) - 1) = 1.3368. Rounded daily, that is three times 1.34;
    // summed first, it is 4.0104, which the provision cuts to 4.01.
    EXPECT_EQ(interest.result.interest.str(), "4.02");  // 1.34 a day, each day rounded
    EXPECT_EQ(interest.days, (std::vector<std::int64_t>{20240301, 20240302, 20240303}));
    w.variant = Variant::kProvision;
    EXPECT_EQ(walk(w).result.interest.str(), "4.01");  // accumulated unrounded, then cut
}

TEST(FixedTermArithmetic, DaysAccruedByAThirtyDayRow) {
    struct Case {
        const char* what;
        bool first_day_counts;
        std::int64_t row_counter;
        std::size_t days;
        std::int64_t first_day, last_day;
    } cases[] = {
        {"first row counted, no 'S' flag", false, 1, 30, 20240402, 20240501},
        {"first row counted, 'S' flag", true, 1, 31, 20240401, 20240501},
        {"later row", true, 2, 30, 20240401, 20240430},
    };
    // The first row accrues its end date 20240501, while a later row stops the day before. Without
    // the flag the first row skips its start date and so still has 30 days; with it, both ends
    // count and there are 31. The process date lies far beyond the row, so it does not shorten any
    // case.
    for (const Case& c : cases) {
        DayWalk w;
        w.start = 20240401;
        w.end = 20240501;
        w.process_date = 20241231;
        w.first_day_counts = c.first_day_counts;
        w.row_counter = c.row_counter;
        Accrued a = walk(w);
        ASSERT_EQ(a.days.size(), c.days) << c.what;
        EXPECT_EQ(a.days.front(), c.first_day) << c.what;
        EXPECT_EQ(a.days.back(), c.last_day) << c.what;
        EXPECT_FALSE(a.result.stalled);
    }
}

TEST(FixedTermArithmetic, SettlementModeStepsTheWholeTerm) {
    // Mode "18" with the term equal to the period: a 90-day row ended.
    DayWalk w;
    w.start = 20240101;
    w.end = 20240331;
    w.process_date = 20241231;
    w.row_counter = 1;
    // A step of 90 days leads from 20240101 straight to the end date 20240331, which a first row
    // accrues. The walk therefore visits one day and earns one daily amount, 1.34, not ninety.
    // When the first day counts too, 20240101 is visited before the step, which makes two.
    w.step_days = 90;
    w.first_day_counts = false;
    EXPECT_EQ(walk(w).days.size(), 1u);
    EXPECT_EQ(walk(w).result.interest.str(), "1.34");
    w.first_day_counts = true;
    EXPECT_EQ(walk(w).days.size(), 2u);
}

TEST(FixedTermArithmetic, CancellationRunningRowAccruesThroughTheProcessDate) {
    DayWalk w;
    w.start = 20240401;
    w.end = 20240501;
    w.process_date = 20240410;
    w.first_day_counts = true;
    w.row_counter = 2;
    w.cancellation = true;
    Accrued a = walk(w);
    // 20240401 to 20240410 is ten days with both ends counted; the end date 20240501 plays no
    // part.
    ASSERT_EQ(a.days.size(), 10u);
    EXPECT_EQ(a.days.back(), 20240410);
}

TEST(FixedTermArithmetic, ProvisionOfARowThatEndedBeforeTheProcessDate) {
    // The provision starts such a row from its due date: at most that day.
    DayWalk w;
    w.start = 20240501;  // the due date as from date
    w.end = 20240501;
    w.process_date = 20240521;
    w.variant = Variant::kProvision;
    w.row_counter = 2;
    w.first_day_counts = true;
    // Start and end coincide, yet that one day is accrued even for a later row, and the walk does
    // not run on to 20240521.
    EXPECT_EQ(walk(w).days, (std::vector<std::int64_t>{20240501}));
    w.row_counter = 1;
    // Without its first day the walk would have to begin on 20240502, past the end date, so
    // nothing accrues.
    w.first_day_counts = false;
    EXPECT_TRUE(walk(w).days.empty());
}

TEST(FixedTermArithmetic, ADateRoutineThatDoesNotMoveEndsTheWalk) {
    DayWalk w;
    w.start = 20240401;
    w.end = 20240501;
    w.process_date = 20241231;
    w.first_day_counts = true;
    w.row_counter = 2;
    DayWalkHooks hooks;
    int lookups = 0;
    hooks.rate_for_day = [&](std::int64_t) {
        ++lookups;
        return kFivePercent;
    };
    hooks.add_days = [](std::int64_t, int) { return std::int64_t{0}; };  // routine missing
    // The start date is accrued before the first step, hence one lookup. The step then returns 0,
    // which never passes the end date, so the walk has to notice the lack of progress itself or it
    // would loop for ever.
    EXPECT_TRUE(walk_days(w, kCapital, 365, hooks).stalled);
    EXPECT_EQ(lookups, 1);
}

TEST(FixedTermArithmetic, EarlyCancellationSpread) {
    // Rows paid 30.00 and 50.00, then two pending rows; the accrual gave 100.00.
    Spread s;
    s.remaining = Decimal::parse("100.00");
    s.set = true;
    // spread_row lowers s.remaining on each call, so the order matters, and a braced list
    // guarantees evaluation from left to right. The balance goes 100, 70, 20, 0: the first pending
    // row takes all that is left and the second gets nothing.
    const Decimal rows[] = {
        spread_row(s, false, Decimal::parse("30.00")),
        spread_row(s, false, Decimal::parse("50.00")),
        spread_row(s, true, Decimal::parse("0.00")),
        spread_row(s, true, Decimal::parse("0.00")),
    };
    EXPECT_EQ(rows[0].str(), "30.00");
    EXPECT_EQ(rows[1].str(), "50.00");
    EXPECT_EQ(rows[2].str(), "20.00");
    EXPECT_EQ(rows[3].str(), "0.00");
    EXPECT_EQ((rows[0] + rows[1] + rows[2] + rows[3]).str(), "100.00");
    // A paid row paid more than is left takes only what is left.
    Spread t;
    t.remaining = Decimal::parse("10.00");
    EXPECT_EQ(spread_row(t, false, Decimal::parse("30.00")).str(), "10.00");
    EXPECT_TRUE(t.remaining.is_zero());
}

TEST(FixedTermArithmetic, EqualShares) {
    const double f = equal_share_factor(kFivePercent, 365, 360, 20240115);
    const Decimal whole = capital_times(kCapital, f, Variant::kInterest);
    EXPECT_EQ(whole.str(), "492.98");
    // Four shares of 123.24 make 492.96, two cents under the whole, since each share is cut and
    // not rounded.
    EXPECT_EQ(equal_share(whole, 360, 90).str(), "123.24");  // 123.245 cut
    EXPECT_EQ(equal_share_factor(kFivePercent, 365, 360, 20000831), 0.0);
    struct Count {
        // The count is the whole-number quotient but at least 1, so a period longer than the term
        // gives one share. A period of 0 gives one share per day instead of dividing by zero.
        int term, period, n;
    } counts[] = {{360, 90, 4}, {360, 0, 360}, {60, 90, 1}, {360, 9999, 1}};
    for (const Count& c : counts) EXPECT_EQ(share_count(c.term, c.period), c.n) << c.term << "/" << c.period;
    // A cancellation's running row: the share per day of the period, times the days run.
    EXPECT_EQ(running_share(Decimal::parse("123.24"), 90, 10).str(), "13.60");
}

TEST(FixedTermArithmetic, UnusableDayBaseGivesZero) {
    // A day base of 0 would be a divisor, so each factor method answers 0.0, which yields no
    // interest instead of an infinite or undefined amount.
    EXPECT_EQ(closed_factor(kFivePercent, 0, 90), 0.0);
    EXPECT_EQ(daily_factor(kFivePercent, 0), 0.0);
    EXPECT_EQ(whole_term_factor(kFivePercent, 0, 360, 20240115), 0.0);
    EXPECT_EQ(equal_share_factor(kFivePercent, 0, 360, 20240115), 0.0);
}

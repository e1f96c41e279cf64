/*
 * Tests the two date routines with tables of cases: SCONR30 counts the days between two dates, and
 * SCONR38 adds days to a date. Both are called by name with fixed-width text fields and write
 * their answer into a field of the caller. They differ in date order and in how they treat bad
 * input: SCONR30 answers with a number and leaves the error flag alone, while SCONR38 sets it.
 */
#include <gtest/gtest.h>

#include "layouts/common_area.h"
#include "helpers.h"
#include "platform/host/runtime.h"
#include "testkit/testkit.h"

using namespace vq;

namespace {

struct DaysCase {
    const char* from;
    const char* to;
    const char* days;
};

// The span from 19991231 to 20261231 is 27 years of 365 days, 9855, plus the 7 leap days from 2000
// to 2024, which gives 9862.
TEST(SCONR30, CountsThePlainDifferenceOfCalendarDays) {
    const DaysCase cases[] = {
        {"20260101", "20260101", "0000"},
        {"20260101", "20260102", "0001"},
        {"20260101", "20260401", "0090"},  // a 90-day term row
        {"20240228", "20240301", "0002"},  // leap year
        {"20230228", "20230301", "0001"},
        {"20000228", "20000301", "0002"},  // divisible by 400
        {"21000228", "21000301", "0001"},  // divisible by 100 only
        {"20251231", "20261231", "0365"},
        {"19991231", "20261231", "9862"},
        {"19000101", "20261231", "9999"},  // more than four digits: the top
        {"20261231", "20260101", "0000"},  // backwards
        {"00000000", "20261231", "9999"},  // an account that never moved: the longest gap
        {"20260230", "20261231", "0000"},  // not a date
    };
    testkit::HostFixture fx;
    for (const auto& k : cases) {
        Field<8> from(k.from), to(k.to);
        // Filled beforehand, so an answer of "0000" must have been written by the routine.
        Field<4> days("9999");
        host::call("SCONR30", {fx.ca().area(), call_args::area(from.b), call_args::area(to.b), call_args::area(days.b)});
        EXPECT_EQ(days.str(), k.days) << k.from << " -> " << k.to;
        EXPECT_TRUE(ca::ok(fx.ca())) << k.from << " -> " << k.to;
    }
}

TEST(SCONR30, AcceptsTheModeItem) {
    testkit::HostFixture fx;
    Field<8> from("20260115"), to("20260415");
    Field<4> days;
    // The fifth argument is optional: the table above calls without it. From 15 January to 15
    // April there are 16, 28, 31 and 15 days, 90 in all.
    Field<1> mode("2");
    host::call("SCONR30", {fx.ca().area(), call_args::area(from.b), call_args::area(to.b), call_args::area(days.b), call_args::area(mode.b)});
    EXPECT_EQ(days.str(), "0090");
}

struct AddCase {
    const char* date;  // DDMMYYYY
    const char* days;
    const char* result;
};

// Adding 9999 days to 01011999 uses 9862 days to reach 01012026, and the remaining 137 lead to
// 18052026. From 31012026, 28 of the 30 days reach the end of February and 2 more give 02032026.
TEST(SCONR38, AddsDaysToADayMonthYearDate) {
    const AddCase cases[] = {
        {"01012026", "0000", "01012026"},
        {"01012026", "0001", "02012026"},
        {"31122026", "0001", "01012027"},
        {"28022024", "0001", "29022024"},
        {"28022025", "0001", "01032025"},
        {"15012026", "0090", "15042026"},
        {"31012026", "0030", "02032026"},
        {"01012026", "0365", "01012027"},
        {"29022024", "0365", "28022025"},
        {"01011999", "9999", "18052026"},
    };
    testkit::HostFixture fx;
    for (const auto& k : cases) {
        Field<8> date(k.date), result("00000000");
        Field<4> days(k.days);
        Field<1> mode("2");
        host::call("SCONR38", {fx.ca().area(), call_args::area(date.b), call_args::area(result.b), call_args::area(days.b), call_args::area(mode.b)});
        EXPECT_EQ(result.str(), k.result) << k.date << " + " << k.days;
        EXPECT_TRUE(ca::ok(fx.ca())) << k.date << " + " << k.days;
    }
}

TEST(SCONR38, RefusesADateThatIsNotADate) {
    const char* bad[] = {"00000000", "31022026", "01132026", "0101202A"};
    for (const char* d : bad) {
        // A new fixture for each date gives a clean error flag, so one refusal cannot hide that
        // the next date was accepted.
        testkit::HostFixture fx;
        // The zero date, which SCONR30 accepts, is refused here. The old result is overwritten
        // with zeros, so no stale date is left behind.
        Field<8> date(d), result("12345678");
        Field<4> days("0001");
        Field<1> mode("2");
        host::call("SCONR38", {fx.ca().area(), call_args::area(date.b), call_args::area(result.b), call_args::area(days.b), call_args::area(mode.b)});
        EXPECT_EQ(result.str(), "00000000") << d;
        EXPECT_FALSE(ca::ok(fx.ca())) << d;
        EXPECT_NE(ca::message_text.str(fx.ca()).find("SCONR38"), std::string::npos) << d;
    }
}

}  // namespace

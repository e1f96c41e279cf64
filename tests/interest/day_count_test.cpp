// OAHOR11: the day count, one table of cases.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "layouts/product_records.h"
#include "platform/host/runtime.h"
#include "testkit/testkit.h"

using namespace vq;

namespace {

struct DayCountCase {
    const char* product_class;
    const char* from;
    const char* to;
    const char* days;
    const char* from_after;  // the from-date as the call leaves it
    const char* to_after;
};

struct Outcome {
    std::string days, from, to;
};

Outcome count(testkit::HostFixture& f, const DayCountCase& k) {
    product::Record p;
    product_class::Record cls;
    product_class::product_class.set(cls, k.product_class);
    char from[8], to[8], days[4] = {'9', '9', '9', '9'};
    std::memcpy(from, k.from, 8);
    std::memcpy(to, k.to, 8);
    host::call("OAHOR11", {f.session->area(), call_args::area(p.bytes), call_args::area(cls.bytes), call_args::area(from),
                           call_args::area(to), call_args::area(days)});
    host::cancel("OAHOR11");
    return {std::string(days, 4), std::string(from, 8), std::string(to, 8)};
}

TEST(DayCount, CalendarWalkAndItsEdges) {
    const DayCountCase cases[] = {
        // within one month every class counts both days
        {"05", "20240305", "20240320", "0016", "20240305", "20240320"},
        {"01", "20240305", "20240320", "0016", "20240305", "20240320"},
        // across months: "01", "03", "04" count the from-day as well
        {"01", "20240315", "20240410", "0027", "20240415", "20240410"},
        {"03", "20240315", "20240410", "0027", "20240415", "20240410"},
        {"05", "20240315", "20240410", "0026", "20240415", "20240410"},
        // February by the from-year
        {"05", "20240215", "20240310", "0024", "20240315", "20240310"},
        {"05", "20230215", "20230310", "0023", "20230315", "20230310"},
        // across a year end the from-date comes back on the 1st
        {"01", "20231215", "20240110", "0027", "20240101", "20240110"},
        {"05", "20231215", "20240110", "0026", "20240101", "20240110"},
        {"05", "20220101", "20240101", "0730", "20240101", "20240101"},
        {"01", "20220101", "20240101", "0731", "20240101", "20240101"},
        // an earlier month of the same year runs on through December
        {"05", "20241015", "20240310", "0147", "20240315", "20240310"},
        // equal dates, and unusable to-dates replaced by the from-date
        {"05", "20240305", "20240305", "0000", "20240305", "20240305"},
        {"05", "20240305", "00000000", "0000", "20240305", "20240305"},
        {"05", "20240305", "20241301", "0000", "20240305", "20240305"},
        // sound answers where the walk could not end or would index out
        // of range: month 00, no real date, an earlier year, earlier in
        // the same month, a from-date that is no date
        {"05", "20240305", "20240010", "0000", "20240305", "20240305"},
        {"05", "20240305", "20240231", "0000", "20240305", "20240305"},
        {"05", "20240305", "2024AB10", "0000", "20240305", "20240305"},
        {"05", "20240305", "20230310", "0000", "20240305", "20230310"},
        {"05", "20240320", "20240305", "0000", "20240320", "20240305"},
        {"05", "20241305", "20240310", "0000", "20241305", "20240310"},
        // Gregorian February: 2100 is not a leap year
        {"05", "21000215", "21000310", "0023", "21000315", "21000310"},
        // class "02": the system module's count, dates unchanged
        {"02", "20240101", "20241231", "0365", "20240101", "20241231"},
        {"02", "20240101", "20240101", "0000", "20240101", "20240101"},
    };
    testkit::HostFixture f;
    for (const auto& k : cases) {
        Outcome o = count(f, k);
        EXPECT_EQ(o.days, k.days) << "class " << k.product_class << " " << k.from << " to " << k.to;
        EXPECT_EQ(o.from, k.from_after) << "class " << k.product_class << " " << k.from << " to " << k.to;
        EXPECT_EQ(o.to, k.to_after) << "class " << k.product_class << " " << k.from << " to " << k.to;
    }
}

TEST(DayCount, LeavesTheCurrentProgramNameAlone) {
    testkit::HostFixture f;
    ca::enter_program(f.ca(), "OAHOR99");
    count(f, {"05", "20240305", "20240320", "0016", "", ""});
    EXPECT_EQ(ca::current_program_name.str(f.ca()), "OAHOR99");
}

}  // namespace

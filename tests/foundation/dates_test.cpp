/*
 * Pins the calendar functions to known dates, with fixed-width digit text on the way in and out so
 * that expected values read as dates. Day arithmetic parses the text, shifts or measures the date
 * in days and compares the outcome. Month names and the ends of interest periods are checked
 * against tables of their own.
 */
#include <gtest/gtest.h>

#include "layouts/dates.h"

using namespace vq::dates;

namespace {

TEST(Dates, LeapYearsFollowTheGregorianRule) {
    const std::pair<int, bool> cases[] = {{2024, true}, {2025, false}, {2000, true}, {1900, false}, {2100, false}, {2400, true}};
    for (auto [year, leap] : cases) EXPECT_EQ(is_leap(year), leap) << year;
    // 2100 is not a leap year: the day after 28 February is 1 March.
    EXPECT_EQ(yyyymmdd(add_days(*parse_yyyymmdd("21000228"), 1)), "21000301");
    EXPECT_EQ(yyyymmdd(add_days(*parse_yyyymmdd("20240228"), 1)), "20240229");
}

TEST(Dates, DaysBetweenAndDatePlusDays) {
    const struct {
        const char* from;
        const char* to;
        long days;
    } cases[] = {
        {"20260101", "20260101", 0},  {"20260101", "20260102", 1},   {"20260131", "20260301", 29},
        {"20240101", "20250101", 366}, {"20251231", "20260101", 1},  {"20260301", "20260131", -29},
        {"19010101", "20991231", 72683},
    };
    // The two functions must undo each other, sign included: 31 January to 1 March 2026 is the 28
    // days of February plus one, 29, and the same pair reversed gives -29. The parse results are
    // dereferenced unchecked, so a row must hold real dates.
    for (const auto& c : cases) {
        auto f = *parse_yyyymmdd(c.from);
        auto t = *parse_yyyymmdd(c.to);
        EXPECT_EQ(days_between(f, t), c.days) << c.from << " to " << c.to;
        EXPECT_EQ(add_days(f, c.days), t) << c.from << " plus " << c.days;
    }
}

TEST(Dates, ParsingRefusesWhatIsNotADate) {
    for (const char* bad : {"20260230", "20261300", "20260100", "2026010", "2026O101", "00000000"})
        EXPECT_FALSE(parse_yyyymmdd(bad).has_value()) << bad;
    EXPECT_EQ(ddmmyyyy(*parse_ddmmyyyy("31122026")), "31122026");
    EXPECT_EQ(dd_mm_yyyy(*parse_yyyymmdd("20260905")), "05/09/2026");
}

TEST(Dates, MonthNamesArePaddedToNine) {
    EXPECT_EQ(month_name(1), "ENERO    ");
    EXPECT_EQ(month_name(9), "SETIEMBRE");
    EXPECT_EQ(month_name(12), "DICIEMBRE");
    EXPECT_EQ(month_name(13), "         ");
}

// The two centred forms differ only in May.
TEST(Dates, CentredMonthNames) {
    EXPECT_EQ(centred_month_name(3), "  MARZO  ");
    // Four letters leave five blanks, so one side takes the odd one: the left here, the right in
    // the title form.
    EXPECT_EQ(centred_month_name(5), "   MAYO  ");
    EXPECT_EQ(title_month_name(3), "  MARZO  ");
    EXPECT_EQ(title_month_name(5), "  MAYO   ");
    EXPECT_EQ(title_month_name(9), "SETIEMBRE");
    EXPECT_EQ(title_month_name(0), "         ");
}

}  // namespace

TEST(Dates, ThePeriodEndOfAnInterestFrequency) {
    struct Case {
        Ymd process;
        const char* frequency;
        const char* end;
    };
    // Periods are blocks of months counted from January, not from the process date: May with "04"
    // falls in May to August and ends on 31 August. "05" and blanks give the end of the process
    // month.
    const Case cases[] = {
        {{2024, 11, 15}, "03", "20241231"}, {{2024, 2, 10}, "01", "20240229"}, {{2024, 1, 31}, "02", "20240229"},
        {{2024, 3, 1}, "02", "20240430"},   {{2024, 4, 30}, "03", "20240630"}, {{2024, 5, 2}, "04", "20240831"},
        {{2024, 9, 1}, "04", "20241231"},   {{2024, 6, 30}, "06", "20240630"}, {{2024, 7, 1}, "06", "20241231"},
        {{2024, 1, 1}, "12", "20241231"},   {{2024, 9, 9}, "05", "20240930"},  {{2024, 9, 9}, "  ", "20240930"},
        {{2100, 2, 1}, "01", "21000228"},   {{2000, 2, 1}, "01", "20000229"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(yyyymmdd(period_end(k.process, k.frequency)), k.end)
            << yyyymmdd(k.process) << " " << k.frequency;
}

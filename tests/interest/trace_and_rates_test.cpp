// The interest trace as the two routines write it, and the day-rate table
// seen through the trace's rate column (one line per accrued day).
#include <gtest/gtest.h>

#include "bank_fixture.h"
#include "layouts/common_area.h"
#include "platform/host/paths.h"

#include <fstream>

using namespace vq;
using namespace vq::testbank;

namespace {

TEST(TraceFile, LineLayoutOfBothRoutines) {
    struct Case {
        const char* routine;
        char kind;
        const char* line;
    } cases[] = {
        {"OAHOR140", '9', "00/00/0000|        1,234,567.80|0005.000|0365|0,000,000.00013|              165.03|"},
        {"OAHOR141", '2', "00/00/0000|        1,234,567.80|0005.000000|0365|0,000,000.00013|              165.03|"},
    };
    for (auto c : cases) {
        Bank bank("20240301");
        bank.trace_on();
        auto p = make_product("101", c.kind, "5.0000");
        auto k = make_class("101", "01");
        auto a = make_account("101", "0001234", "20200101", "1234567.80");
        bank.insert(a);
        EXPECT_EQ(accrue(bank, c.routine, p, a, k).str(), "165.04");
        auto lines = bank.trace_lines(a, c.routine + 5);
        ASSERT_EQ(lines.size(), 1u) << c.routine;
        EXPECT_EQ(lines[0], c.line);
        EXPECT_EQ(lines[0].size(), std::string_view(c.routine) == "OAHOR140" ? 83u : 86u);
    }
}

TEST(TraceFile, NamedByTheAccountKeyOnTheSessionDrive) {
    Bank bank("20240302");
    bank.trace_on();
    auto p = make_product("101", '2', "5.0000");
    auto k = make_class("101", "01");
    auto a = make_account("101", "0001234", "20200101", "1000.00");
    bank.insert(a);
    accrue(bank, "OAHOR141", p, a, k);
    EXPECT_TRUE(bank.trace_exists(a, "141"));
    bool found = false;
    for (const auto& e : std::filesystem::recursive_directory_iterator(bank.root()))
        found = found || e.path().filename() == "001_101_001_0001234_5_141.txt";
    EXPECT_TRUE(found);
}

TEST(TraceFile, NoSwitchFileNoTrace) {
    Bank bank("20240302");
    auto p = make_product("101", '9', "5.0000");
    auto k = make_class("101", "01");
    auto a = make_account("101", "0001234", "20200101", "1000.00");
    bank.insert(a);
    accrue(bank, "OAHOR140", p, a, k);
    EXPECT_FALSE(bank.trace_exists(a, "140"));
}

TEST(TraceFile, TheSwitchFileIsLookedForOnEveryCall) {
    Bank bank("20240302");
    auto p = make_product("101", '9', "5.0000");
    auto k = make_class("101", "01");
    auto a = make_account("101", "0001234", "20200101", "1000.00");
    bank.insert(a);
    auto call_and_see = [&] {
        accrue(bank, "OAHOR140", p, a, k);
        bool traced = bank.trace_exists(a, "140");
        if (traced) std::filesystem::remove(*host::resolve_path(
            "C:\\VARQ\\exportar\\001_101_001_0001234_5_140.txt"));
        return traced;
    };
    EXPECT_FALSE(call_and_see());
    bank.trace_on();
    EXPECT_TRUE(call_and_see());
    EXPECT_TRUE(call_and_see());
    const auto switch_file = *host::resolve_path("C:\\VARQ\\externos\\trace.dat");
    std::filesystem::remove(switch_file);
    EXPECT_FALSE(call_and_see());
    // Any spelling of the name counts, as the host's file names do.
    std::ofstream(switch_file.parent_path() / "TRACE.DAT") << "S\n";
    EXPECT_TRUE(call_and_see());
}

TEST(TraceFile, DatesFollowTheStretchesBetweenMovements) {
    // Movements on the 3rd and the 10th, process date the 15th: days 00-02,
    // 03-09 and 10-14.  The first line of each stretch repeats the line
    // before it; the very first shows 00/00/0000.
    Bank bank("20240315");
    bank.trace_on();
    auto p = make_product("101", '9', "5.0000");
    auto k = make_class("101", "01");
    auto a = make_account("101", "0001234", "20200101", "1000.00");
    bank.insert(a);
    bank.insert(make_movement(a, "20240303", "01", "100.00"));
    bank.insert(make_movement(a, "20240310", "02", "50.00"));
    accrue(bank, "OAHOR140", p, a, k);
    auto lines = bank.trace_lines(a, "140");
    ASSERT_EQ(lines.size(), 15u);
    const char* dates[15] = {"00/00/0000", "01/03/2024", "02/03/2024", "02/03/2024", "04/03/2024",
                             "05/03/2024", "06/03/2024", "07/03/2024", "08/03/2024", "09/03/2024",
                             "09/03/2024", "11/03/2024", "12/03/2024", "13/03/2024", "14/03/2024"};
    for (int i = 0; i < 15; ++i) EXPECT_EQ(lines[i].substr(0, 10), dates[i]) << "line " << i + 1;
    // The balance column is the balance the day's interest was computed on:
    // 1,100.00 plus the compounded interest from the 3rd.
    EXPECT_EQ(lines[2].substr(11, 20), "            1,000.26");
    EXPECT_EQ(lines[3].substr(11, 20), "            1,100.40");
}

TEST(TraceFile, CloseFilesCallOfOahor141EmptiesTheTrace) {
    Bank bank("20240305");
    bank.trace_on();
    auto p = make_product("101", '2', "5.0000");
    auto k = make_class("101", "01");
    auto a = make_account("101", "0001234", "20200101", "1000.00");
    bank.insert(a);
    accrue(bank, "OAHOR141", p, a, k);
    ASSERT_EQ(bank.trace_lines(a, "141").size(), 5u);
    ca::set_context(bank.ca(), ca::kCloseFiles);
    accrue(bank, "OAHOR141", p, a, k);
    EXPECT_TRUE(bank.trace_exists(a, "141"));
    EXPECT_TRUE(bank.trace_lines(a, "141").empty());
    // OAHOR140 opens no trace on such a call.
    accrue(bank, "OAHOR140", p, a, k);
    EXPECT_FALSE(bank.trace_exists(a, "140"));
}

// ---------------------------------------------------------------------------
// The day-rate table, read off the rate column of OAHOR141's trace.

std::vector<std::string> rates_by_day(Bank& bank, product::Record& p, account::Record& a,
                                      product_class::Record& k) {
    accrue(bank, "OAHOR141", p, a, k);
    std::vector<std::string> out;
    for (const auto& line : bank.trace_lines(a, "141")) out.push_back(line.substr(32, 11));
    return out;
}

TEST(DayRateTable, ProductRecordsGovernFromTheirDay) {
    Bank bank("20240325");  // days 00 to 24
    bank.trace_on();
    auto p = make_product("401", '2', "9.0000");
    auto k = make_class("401", "01");
    auto a = make_account("401", "0000001", "20200101", "1000.00");
    bank.insert(a);
    auto earlier = product_rate(p, "20240115");
    rate_tier(earlier, 1, "0.01", "99999.99", "1.00000");
    auto fifth = product_rate(p, "20240305");
    rate_tier(fifth, 1, "0.01", "99999.99", "2.00000");
    auto twentieth = product_rate(p, "20240320");
    rate_tier(twentieth, 1, "0.01", "99999.99", "3.00000");
    // Another account's record between them is passed over.
    auto other_account = account_rate(make_account("401", "0000009", "20200101", "0"), "20240310");
    rate_tier(other_account, 1, "0.01", "99999.99", "8.00000");
    // A date past the month's last day ends the product's records.
    auto day_past = product_rate(p, "20240332");
    rate_tier(day_past, 1, "0.01", "99999.99", "7.00000");
    for (auto* r : {&earlier, &fifth, &twentieth, &other_account, &day_past}) bank.insert(*r);

    auto rates = rates_by_day(bank, p, a, k);
    ASSERT_EQ(rates.size(), 25u);
    for (int day = 0; day <= 24; ++day) {
        const char* expected = day < 5 ? "0001.000000" : day < 20 ? "0002.000000" : "0003.000000";
        EXPECT_EQ(rates[day], expected) << "day " << day;
    }
}

TEST(DayRateTable, AProductRecordLaterInTheProcessMonthGovernsItsDayNumbers) {
    // Process date 2024-03-02; a fixed-term period from 2024-02-26 meets
    // rows 26 to 29 and then row 1.  The product's record dated 2024-03-28,
    // after the process date but within its month, governs rows 28 to 31.
    Bank bank("20240302");
    bank.trace_on();
    auto p = make_product("404", '2', "9.0000");
    auto k = make_class("404", "02", "404");
    auto a = make_account("404", "0000001", "20240226", "1000.00");
    bank.insert(a);
    auto earlier = product_rate(p, "20240101");
    rate_tier(earlier, 1, "0.01", "99999.99", "1.00000");
    auto later = product_rate(p, "20240328");
    rate_tier(later, 1, "0.01", "99999.99", "3.00000");
    bank.insert(earlier);
    bank.insert(later);
    auto rates = rates_by_day(bank, p, a, k);
    const std::vector<std::string> expected = {"0001.000000", "0001.000000", "0003.000000", "0003.000000",
                                               "0001.000000"};  // 26, 27, 28, 29 February, 1 March
    EXPECT_EQ(rates, expected);
}

TEST(DayRateTable, ARecordOfTheMonthDatedDayZeroGivesZeroInterest) {
    // Such a record has no row to start from: the call earns nothing rather
    // than interest at the rates it was meant to change.  Dated day 00 of an
    // earlier month it governs the whole month like any earlier record.
    struct Case {
        const char* date;
        bool account_level;
        const char* interest;
    } cases[] = {
        {"20240300", false, "0.00"},
        {"20240300", true, "0.00"},
        {"20240200", false, "2.15"},  // 10,000.00 at 4 %, two days of 1.0746
    };
    for (auto c : cases) {
        for (const char* routine : {"OAHOR140", "OAHOR141"}) {
            Bank bank("20240302");
            const bool compounding = std::string_view(routine) == "OAHOR140";
            auto p = make_product("405", compounding ? '9' : '2', "9.0000");
            auto k = make_class("405", "01");
            auto a = make_account("405", "0000001", "20200101", "10000.00");
            bank.insert(a);
            auto r = c.account_level ? account_rate(a, c.date) : product_rate(p, c.date);
            rate_tier(r, 1, "0.01", "99999.99", "4.00000");
            bank.insert(r);
            EXPECT_EQ(accrue(bank, routine, p, a, k).str(), c.interest) << routine << " " << c.date;
        }
    }
}

TEST(DayRateTable, AccountRecordsReplaceTheProductsRecords) {
    struct Case {
        const char* account_record_date;
        const char* rate_on_day_10;
    } cases[] = {
        {"20240201", "0006.000000"},  // applied: the product's record is not read
        {"20240310", "0006.000000"},  // from its own day
        {"20240320", "0002.000000"},  // after the process date: not applied
    };
    for (auto c : cases) {
        Bank bank("20240315");
        bank.trace_on();
        auto p = make_product("402", '2', "9.0000");
        auto k = make_class("402", "01");
        auto a = make_account("402", "0000001", "20200101", "1000.00");
        bank.insert(a);
        auto product_level = product_rate(p, "20240101");
        rate_tier(product_level, 1, "0.01", "99999.99", "2.00000");
        auto own = account_rate(a, c.account_record_date);
        rate_tier(own, 1, "0.01", "99999.99", "6.00000");
        bank.insert(product_level);
        bank.insert(own);
        auto rates = rates_by_day(bank, p, a, k);
        ASSERT_EQ(rates.size(), 15u);
        EXPECT_EQ(rates[10], c.rate_on_day_10) << c.account_record_date;
    }
}

TEST(DayRateTable, NoTierKeepsThePreviousDaysRate) {
    // 500.00 earns 4 %; the debit on the 3rd leaves 0.00, which finds no
    // default tier, so the days after it keep 4 %.
    Bank bank("20240305");
    bank.trace_on();
    auto p = make_product("403", '2', "4.0000");
    auto k = make_class("403", "01");
    auto a = make_account("403", "0000001", "20200101", "500.00");
    bank.insert(a);
    bank.insert(make_movement(a, "20240303", "02", "500.00"));
    auto rates = rates_by_day(bank, p, a, k);
    ASSERT_EQ(rates.size(), 5u);
    for (const auto& r : rates) EXPECT_EQ(r, "0004.000000");
}

}  // namespace

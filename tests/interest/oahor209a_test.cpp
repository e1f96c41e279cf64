// OAHOR209A, reached through OAHOR209 under the context word
// "PROVISIONES": the provision of every pending row up to the process date.
#include <gtest/gtest.h>

#include "layouts/common_area.h"
#include "fixed_term_kit.h"

using namespace vq;
using namespace vq::fixedterm_kit;

namespace {

class Oahor209a : public FixedTermTest {};

TEST_F(Oahor209a, HandOverWritesNoRunLogOfItsOwn) {
    add_rows({{20240102, 20240401}, {20240401, 20240630}, {20240630, 20240928}});
    call_provision();
    // One entry: OAHOR209A's, under the name it shares with OAHOR209.
    EXPECT_EQ(run_log_names(), (std::vector<std::string>{"Oahor209"}));
    // The provision's way: the running row counts up to the process date
    // (15 days), where OAHOR209 would have stopped.
    EXPECT_EQ(interest_of(row(20240401)), "0.00") << "a finished row without rate product earns no accrual";
    EXPECT_EQ(interest_of(row(20240630)), "0.00");
    EXPECT_EQ(interest_of(row(20240928)), "20.56");
}

TEST_F(Oahor209a, DayByDayCutsWhereTheInterestRounds) {
    // The 3-day row ends on the process date and is not the first counted.
    set_process_date(20240404);
    struct Case {
        bool provision;
        const char* expected;
    } cases[] = {{false, "4.02"}, {true, "4.01"}};
    for (const Case& k : cases) {
        add_rows({{20240102, 20240401, '1', '2'}, {20240401, 20240404, '1', '2'}});
        k.provision ? call_provision() : call();
        EXPECT_EQ(interest_of(row(20240404)), k.expected) << (k.provision ? "provision" : "interest");
        delete_row(20240401);
        delete_row(20240404);
    }
}

TEST_F(Oahor209a, WholeTermIsCut) {
    account::interest_period.set(account, std::int64_t{9999});
    add_row({20240102, 20241227});
    call_provision();
    EXPECT_EQ(interest_of(row(20241227)), "469.82");
}

TEST_F(Oahor209a, PaidRowsAddToTheIncomingPaidTotal) {
    // The account has not matured; the paid row is passed over all the same.
    account::settled_amount.set(account, Decimal::parse("10.00"));
    add_rows({{20240102, 20240401, '2', '1', "30.00", "30.00"}});
    const auto before = row(20240401);
    call_provision();
    EXPECT_EQ(paid_total().str(), "40.00");
    ASSERT_TRUE(before);
    EXPECT_EQ(row(20240401)->view(), before->view());
}

TEST_F(Oahor209a, AnExistingSnapshotKeepsTheTermsRate) {
    // Snapshot written at 4.50000 %, the account now at 5.00000 %: the
    // finished row earns at 4.5 %, the running row nothing yet (no day has
    // run), the future row 0.
    set_process_date(20240401);
    add_snapshot(kAccountKey, 20240102, "4.50000");
    add_rows({{20240102, 20240401}, {20240401, 20240630}, {20240701, 20240928, '1', '1', "0.00", "3.00"}});
    call_provision();
    EXPECT_EQ(interest_of(row(20240401)), "111.56");  // 111.5698... cut
    EXPECT_EQ(interest_of(row(20240630)), "0.00");
    EXPECT_EQ(interest_of(row(20240928)), "0.00");
    EXPECT_EQ(interest().str(), "111.56");
    auto s = snapshot(kAccountKey, 20240102);
    ASSERT_TRUE(s);
    EXPECT_EQ(term::rate.get(*s).str(), "4.50000") << "the snapshot is not replaced";
    EXPECT_EQ(system_log().find("OAHOA90A"), std::string::npos) << "the refused insert is not a failure";
    EXPECT_EQ(account::account_rate.get(account).str(), "5.00000") << "the entry rate comes back";
    EXPECT_EQ(schedule::stamp_date.num(*row(20240401)), 20240401) << "stamped with the process date";
}

TEST_F(Oahor209a, FinishedRunningAndFutureRows) {
    // The finished row takes the rate product's accrual from its start to
    // the process date (30 days, 100.00); the running row its formula from
    // its start (17 days); the future row 0.
    set_process_date(20240201);
    store_products();
    add_rows({{20240102, 20240115}, {20240115, 20240215}, {20240215, 20240315, '1', '1', "0.00", "9.00"}});
    call_provision();
    EXPECT_EQ(interest_of(row(20240115)), "100.00");
    EXPECT_EQ(interest_of(row(20240215)), "23.31");
    EXPECT_EQ(interest_of(row(20240315)), "0.00");
    EXPECT_EQ(interest().str(), "123.31");
    EXPECT_EQ(product::base_rate.get(product).str(), "5.0000") << "the caller's product comes back unchanged";
}

TEST_F(Oahor209a, ClosedRowEndingTodayAfterAnAccrualEarnsNothing) {
    set_process_date(20240201);
    store_products();
    add_rows({{20240102, 20240115}, {20240115, 20240201, '1', '1', "0.00", "8.00"}});
    call_provision();
    EXPECT_EQ(interest_of(row(20240115)), "100.00");
    EXPECT_EQ(interest_of(row(20240201)), "0.00");
}

TEST_F(Oahor209a, CancellationSendsEveryPendingRowToTheSpread) {
    set_process_date(20240201);
    store_products();
    add_rows({{20240102, 20240401}, {20240401, 20240630, '1', '1', "0.00", "6.00"}});
    call_provision("03");
    EXPECT_EQ(interest_of(row(20240401)), "100.00");
    EXPECT_EQ(interest_of(row(20240630)), "0.00");
    EXPECT_EQ(interest().str(), "100.00");
}

// Day-by-day rows that ended before the process date start from their due
// date: each earns at most that day (1.33 cut), and the first row counted
// earns nothing unless the product's first-day flag is 'S'.
TEST_F(Oahor209a, DayByDayRowsThatEndedEarnAtMostTheirDueDate) {
    set_process_date(20240521);
    struct Case {
        const char* first_day_flag;
        const char* first_row;
        const char* sum;
    } cases[] = {{"N", "0.00", "1.33"}, {"S", "1.33", "2.66"}};
    for (const Case& k : cases) {
        product::first_day_flag.set(product, k.first_day_flag);
        add_rows({{20240102, 20240401, '1', '2'}, {20240401, 20240501, '1', '2'}});
        call_provision();
        EXPECT_EQ(interest_of(row(20240401)), k.first_row) << k.first_day_flag;
        EXPECT_EQ(interest_of(row(20240501)), "1.33") << k.first_day_flag;
        EXPECT_EQ(interest().str(), k.sum) << k.first_day_flag;
        delete_row(20240401);
        delete_row(20240501);
    }
}

// Mode "03" sends rows to the spread only while the maturity date is later
// than the process date: on the maturity date a row ending then takes its
// formula over its 30 days.
TEST_F(Oahor209a, CancellationOnTheMaturityDateKeepsTheFormula) {
    set_process_date(20240201);
    account::maturity_date.set(account, std::int64_t{20240201});
    store_products();
    add_rows({{20240102, 20240201}});
    call_provision("03");
    EXPECT_EQ(interest_of(row(20240201)), "41.17");  // 41.177... cut
}

}  // namespace

// OAHOR209 over a fresh data root: the rows written, the sums returned, the
// term snapshot, and the failures that end the walk.
#include <gtest/gtest.h>

#include "procedures/access_call.h"
#include "layouts/common_area.h"
#include "fixed_term_kit.h"
#include "platform/rm/btrieve.h"

using namespace vq;
using namespace vq::fixedterm_kit;

namespace {

std::size_t count(const std::string& text, const std::string& word) {
    std::size_t n = 0;
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

// Quarterly rows of the 360-day term that started on 2 January 2024.
const Row kQ1{20240102, 20240401};
const Row kQ2{20240401, 20240630};
const Row kQ3{20240630, 20240928};
const Row kQ4{20240928, 20241227};

class Oahor209 : public FixedTermTest {};

TEST_F(Oahor209, ClosedFormulaRowsUpToTheRunningRowWhichStopsTheWalk) {
    Row q3 = kQ3, q4 = kQ4;
    q3.interest = q4.interest = "7.77";
    add_rows({kQ1, kQ2, q3, q4});
    call();
    EXPECT_EQ(interest_of(row(20240401)), "124.04");  // 90 days at 5 %, day base 365
    EXPECT_EQ(interest_of(row(20240630)), "124.04");
    EXPECT_EQ(interest_of(row(20240928)), "7.77") << "the running row is not rewritten";
    EXPECT_EQ(interest_of(row(20241227)), "7.77") << "nor any row after it";
    EXPECT_EQ(interest().str(), "248.08");
    EXPECT_EQ(paid_total().str(), "0.00");
    EXPECT_EQ(account::account_rate.get(account).str(), "5.00000");
    EXPECT_TRUE(flag_ok());
    // The row carries the writer's stamp and the system date.
    auto r = row(20240401);
    ASSERT_TRUE(r);
    EXPECT_EQ(schedule::stamp_user.num(*r), 42);
    EXPECT_EQ(schedule::stamp_station.num(*r), 7);
    EXPECT_EQ(schedule::stamp_date.num(*r), 20240716);
    EXPECT_EQ(schedule::stamp_time.num(*r), 9150000);
}

TEST_F(Oahor209, AFutureRowIsRewrittenWithZero) {
    set_process_date(20240401);
    Row later{20240501, 20240730};
    later.interest = "99.99";
    add_rows({kQ1, later});
    call();
    EXPECT_EQ(interest_of(row(20240401)), "124.04");
    EXPECT_EQ(interest_of(row(20240730)), "0.00");
    EXPECT_EQ(interest().str(), "124.04");
}

TEST_F(Oahor209, NoInterestFlagWritesZeroInEveryRowReached) {
    set_process_date(20240401);
    Row q1 = kQ1, later{20240501, 20240730};
    q1.interest = later.interest = "5.00";
    add_rows({q1, later});
    account::interest_stop_flag.set(account, "S");
    call();
    EXPECT_EQ(interest_of(row(20240401)), "0.00");
    EXPECT_EQ(interest_of(row(20240730)), "0.00");
    EXPECT_EQ(interest().str(), "0.00");
}

TEST_F(Oahor209, PaidRowsOfAMaturedAccountAddToThePaidTotal) {
    account::maturity_date.set(account, std::int64_t{20240630});
    account::settled_amount.set(account, Decimal::parse("999.00"));  // cleared first
    add_rows({{20240102, 20240401, '2', '1', "30.00", "30.00"},
              {20240401, 20240501, '2', '1', "50.00", "50.00"},
              {20240501, 20240630, '1', '1'}});
    const auto before = row(20240401);
    call();
    EXPECT_EQ(paid_total().str(), "80.00");
    EXPECT_EQ(interest_of(row(20240630)), "82.52");  // 60 days
    EXPECT_EQ(interest().str(), "82.52");
    ASSERT_TRUE(before);
    EXPECT_EQ(row(20240401)->view(), before->view()) << "a paid row is not rewritten";
}

TEST_F(Oahor209, WholeTermAccountOnEitherSideOfSeptember2000) {
    struct Case {
        std::int64_t start, end;
        const char* expected;
    } cases[] = {{20240102, 20241227, "469.82"}, {19990101, 19991227, "492.98"}};
    for (const Case& k : cases) {
        account::interest_period.set(account, std::int64_t{9999});
        account::accrual_start_date.set(account, k.start);
        account::maturity_date.set(account, k.end);
        add_row({k.start, k.end});
        call();
        EXPECT_EQ(interest_of(row(k.end)), k.expected) << k.start;
        EXPECT_EQ(interest().str(), k.expected) << k.start;
        delete_row(k.end);
    }
}

TEST_F(Oahor209, DayByDayRowAddsOneCentAndThirtyFourPerDay) {
    // A closed-formula row first, so that the 3-day row is not the first
    // counted and accrues its start date and the two days after it.
    add_rows({kQ1, {20240401, 20240404, '1', '2'}});
    call();
    EXPECT_EQ(interest_of(row(20240404)), "4.02");
    EXPECT_EQ(interest().str(), "128.06");
}

TEST_F(Oahor209, DayByDayTakesTheDatedTermRateOfTheAccount) {
    // An account-level rate of 6 % from 3 April: the third day earns at 6 %.
    term::Record t;
    t.fill(0);
    term::set_key_from_account(t, kAccountKey);
    term::date.set(t, std::int64_t{20240403});
    term::rate.set(t, Decimal::parse("6.00000"));
    add_term_rate(t);
    add_rows({kQ1, {20240401, 20240404, '1', '2'}});
    call();
    // 1.34 + 1.34 + 10,002.68 x (1.06^(1/365) - 1) = 1.60
    EXPECT_EQ(interest_of(row(20240404)), "4.28");
    EXPECT_EQ(account::account_rate.get(account).str(), "5.00000") << "the entry rate comes back";
}

TEST_F(Oahor209, EqualSharesUnderTheSwitchFile) {
    create_switch_file();
    add_rows({kQ1, kQ2, kQ3, kQ4});
    call();
    EXPECT_EQ(interest_of(row(20240401)), "123.24");  // 492.98 / 4, cut
    EXPECT_EQ(interest_of(row(20240630)), "123.24");
    EXPECT_EQ(interest().str(), "246.48");
}

TEST_F(Oahor209, EqualSharesOfATermStartedBeforeSeptember2000AreZero) {
    create_switch_file();
    account::accrual_start_date.set(account, std::int64_t{20000801});
    add_rows({{20000801, 20001030, '1', '1', "0.00", "5.00"}, {20001030, 20010128, '1', '2', "0.00", "5.00"}});
    call();
    EXPECT_EQ(interest_of(row(20001030)), "0.00");
    EXPECT_EQ(interest_of(row(20010128)), "0.00");
}

TEST_F(Oahor209, EarlyCancellationSpreadsTheAccrualOverTheRows) {
    // Cancelled 30 days into a term with a 360-day minimum: the rate
    // product's accrual from the first row's start date gives 100.00.
    set_process_date(20240201);
    store_products();
    add_rows({{20240102, 20240401, '2', '1', "30.00"},
              {20240401, 20240630, '2', '1', "50.00"},
              {20240630, 20240928, '1', '1'},
              {20240928, 20241227, '1', '2'}});
    call("03");
    EXPECT_EQ(interest_of(row(20240401)), "30.00");
    EXPECT_EQ(interest_of(row(20240630)), "50.00");
    EXPECT_EQ(interest_of(row(20240928)), "20.00");
    EXPECT_EQ(interest_of(row(20241227)), "0.00");
    EXPECT_EQ(interest().str(), "100.00");
    EXPECT_EQ(account::accrual_start_date.num(account), 20240102) << "the term start comes back";
    EXPECT_EQ(account::period_opening_balance.get(account).str(), "10000.00");
    EXPECT_EQ(product::base_rate.get(product).str(), "1.0000") << "the rate product's base rate is handed back";
}

TEST_F(Oahor209, AccountWithoutRowsStillGetsItsSnapshot) {
    account::term_days.set(account, std::int64_t{180});
    call();
    EXPECT_EQ(interest().str(), "0.00");
    EXPECT_EQ(paid_total().str(), "0.00");
    auto s = snapshot(kAccountKey, 20240102);
    ASSERT_TRUE(s);
    EXPECT_EQ(term::rate.get(*s).str(), "5.00000");
    auto r1 = term::row(*s, 1);
    EXPECT_EQ(term::row_field::lower_bound.get(r1).str(), "1000.00");
    EXPECT_EQ(term::row_field::upper_bound.get(r1).str(), "20000.00");
    EXPECT_EQ(term::row_field::term_days.num(r1), 180);
    EXPECT_TRUE(term::row_field::rate.get(r1).is_zero());
    EXPECT_EQ(std::string(term::written_marker.get(*s)), "1");
    EXPECT_EQ(term::user_number.num(*s), 42);
    EXPECT_EQ(term::station_number.num(*s), 7);
    EXPECT_EQ(term::write_date.num(*s), 20240715) << "stamped with the process date";
    EXPECT_EQ(term::row(*s, 7)[0], 0) << "rows 7 to 60 of a new snapshot are zero bytes";
}

TEST_F(Oahor209, ExistingSnapshotIsReplacedKeepingRowsSevenToSixty) {
    add_snapshot(kAccountKey, 20240102, "4.50000", /*fill_row7=*/true);
    add_rows({kQ1});
    call();
    auto s = snapshot(kAccountKey, 20240102);
    ASSERT_TRUE(s);
    EXPECT_EQ(term::rate.get(*s).str(), "5.00000");
    EXPECT_EQ(term::row(*s, 7)[0], 'X');
    EXPECT_EQ(interest_of(row(20240401)), "124.04") << "the read-back gives the current rate";
}

// The snapshot is never lost and another account's never touched: a
// failed read writes nothing, a failed rewrite keeps the stored snapshot,
// and both are reported under "OAHOA90A" without stopping the interest.
TEST_F(Oahor209, SnapshotFailuresLoseNothing) {
    struct Case {
        const char* what;
        int op;
        const char* op_name;
        bool own_snapshot;
    } cases[] = {
        {"failed read", vq::rm::kGetEqual, "lectura igual", false},
        {"failed insert", vq::rm::kInsert, "insercion", false},
        {"failed rewrite", vq::rm::kUpdate, "actualizacion", true},
    };
    add_snapshot(kOtherAccountKey, 20240102, "3.00000");
    add_rows({kQ1});
    for (const Case& k : cases) {
        if (k.own_snapshot) add_snapshot(kAccountKey, 20240102, "4.50000");
        const std::size_t reports = count(system_log(), "OAHOA90A");
        rm::inject_status("OAHOA90A", k.op, 84, 1);
        call();
        rm::clear_injections();
        EXPECT_TRUE(flag_ok()) << k.what;
        EXPECT_EQ(count(system_log(), "OAHOA90A"), reports + 1) << k.what << ": one report through SCONR31";
        EXPECT_NE(system_log().find("OAHOA90A " + std::string(k.op_name) + " (" + std::to_string(k.op) + ") estado 84"),
                  std::string::npos)
            << k.what;
        auto other = snapshot(kOtherAccountKey, 20240102);
        ASSERT_TRUE(other) << k.what;
        EXPECT_EQ(term::rate.get(*other).str(), "3.00000") << k.what;
        auto own = snapshot(kAccountKey, 20240102);
        if (k.own_snapshot) {
            ASSERT_TRUE(own) << k.what;
            EXPECT_EQ(term::rate.get(*own).str(), "4.50000") << k.what;
            EXPECT_EQ(interest_of(row(20240401)), "111.57") << "the stored rate is read back";
        } else {
            EXPECT_FALSE(own) << k.what;
            EXPECT_EQ(interest_of(row(20240401)), "124.04") << k.what;
        }
    }
}

// A row that cannot be read or rewritten ends the walk with the error flag
// and a message; the rows rewritten before it keep their interest.
TEST_F(Oahor209, ScheduleFailuresAreReportedAfterThePartialWork) {
    struct Case {
        const char* what;
        int op;
        const char* q1;
        const char* sum;
    } cases[] = {
        {"read of the second row", vq::rm::kGetNext, "124.04", "124.04"},
        {"rewrite of the first row", vq::rm::kUpdate, "1.11", "0.00"},
    };
    for (const Case& k : cases) {
        Row q1 = kQ1, q2 = kQ2;
        q1.interest = q2.interest = "1.11";
        add_rows({q1, q2});
        rm::inject_status("OAHOA87", k.op, 84, 1);
        call();
        rm::clear_injections();
        EXPECT_FALSE(flag_ok()) << k.what;
        EXPECT_NE(message().find("OAHOR209"), std::string::npos) << k.what << ": " << message();
        EXPECT_NE(message().find("84"), std::string::npos) << k.what << ": " << message();
        EXPECT_EQ(interest_of(row(20240401)), k.q1) << k.what;
        EXPECT_EQ(interest_of(row(20240630)), "1.11") << k.what;
        EXPECT_EQ(interest().str(), k.sum) << k.what;
        // The next case starts from a clean account and schedule.
        ca::error_flag.set(c(), "0");
        ca::message_text.set(c(), "");
        delete_row(20240401);
        delete_row(20240630);
    }
}

// A day-by-day row whose start date is no date: the date routine cannot
// step it, so the walk ends there with the error flag instead of writing a
// row interest that covers no days; the row before it stays rewritten.
TEST_F(Oahor209, ARowTheDateRoutineCannotStepEndsTheWalkWithTheFlag) {
    Row bad{20240231, 20240430, '1', '2'};
    bad.interest = "5.55";
    add_rows({kQ1, bad});
    call();
    EXPECT_FALSE(flag_ok());
    EXPECT_NE(message().find("SCONR38"), std::string::npos) << message();
    EXPECT_EQ(interest_of(row(20240401)), "124.04");
    EXPECT_EQ(interest_of(row(20240430)), "5.55") << "the row is not rewritten";
    EXPECT_EQ(interest().str(), "124.04");
}

TEST_F(Oahor209, WritesOneRunLogEntryUnderItsName) {
    add_rows({kQ1});
    call();
    EXPECT_EQ(run_log_names(), (std::vector<std::string>{"Oahor209"}));
}

}  // namespace

namespace {

// The row-choice and method rules that hang on the call's mode, the
// product and the account, each over the rows they decide.
class Oahor209Rules : public FixedTermTest {
protected:
    void packed_work_amount(const char* value) {
        fld::Packed<0, 8, 2, true>{}.set(fld::Bytes(work_amount), Decimal::parse(value));
    }
    std::string work_amount_str() {
        return fld::Packed<0, 8, 2, true>{}.get(fld::CBytes(work_amount)).str();
    }
};

// Cancellation 99 days into the term (process date 10 April): a product
// minimum above the days run sends the first row to the spread; one equal
// to them lets the finished row take its formula but still sends the running
// day-by-day row to the spread; one below them lets that row accrue through
// the process date, while a running closed-formula row still goes to the
// spread.  The spread's accrual is the rate product's 3.3333 a
// day from the row's start: 330.00 for 99 days, 30.00 for 9.
TEST_F(Oahor209Rules, CancellationAroundTheProductMinimumTerm) {
    set_process_date(20240410);
    store_products();
    struct Case {
        int minimum_term;
        char q2_rule;
        const char* q1;
        const char* q2;
        const char* sum;
        const char* work_amount;  // zeroed by an accrual call only
    } cases[] = {
        {100, '2', "330.00", "0.00", "330.00", "0.00"},
        {99, '2', "124.04", "30.00", "154.04", "0.00"},
        {50, '2', "124.04", "13.40", "137.44", "1.23"},  // 10 days at 1.34
        {50, '1', "124.04", "30.00", "154.04", "0.00"},
    };
    for (const Case& k : cases) {
        product::minimum_term_days.set(product, std::int64_t{k.minimum_term});
        add_rows({kQ1, {20240401, 20240630, '1', k.q2_rule}});
        packed_work_amount("1.23");
        call("03");
        EXPECT_EQ(interest_of(row(20240401)), k.q1) << k.minimum_term;
        EXPECT_EQ(interest_of(row(20240630)), k.q2) << k.minimum_term;
        EXPECT_EQ(interest().str(), k.sum) << k.minimum_term;
        EXPECT_EQ(work_amount_str(), k.work_amount) << k.minimum_term;
        EXPECT_EQ(account::accrual_start_date.num(account), 20240102) << "the term start comes back";
        EXPECT_TRUE(flag_ok()) << message();
        delete_row(20240401);
        delete_row(20240630);
    }
}

// Mode "18" with the term in days equal to the interest period: one step of
// the whole term, so the ended row earns one day's interest, two with the
// product's 'S' first-day flag.
TEST_F(Oahor209Rules, SettlementModeStepsOverTheWholeTerm) {
    account::term_days.set(account, std::int64_t{90});
    struct Case {
        const char* mode;
        const char* first_day_flag;
        const char* expected;
    } cases[] = {{"18", "N", "1.34"}, {"18", "S", "2.68"}};
    for (const Case& k : cases) {
        product::first_day_flag.set(product, k.first_day_flag);
        add_rows({{20240102, 20240401, '1', '2'}});
        call(k.mode);
        EXPECT_EQ(interest_of(row(20240401)), k.expected) << k.mode << k.first_day_flag;
        delete_row(20240401);
    }
}

// The product's own day base serves a term that started after the
// product's day-base date; on that date or before, the base is 365.
TEST_F(Oahor209Rules, ProductDayBaseAfterItsDate) {
    product::day_base.set(product, std::int64_t{360});
    struct Case {
        std::int64_t day_base_date;
        const char* expected;
    } cases[] = {{20240101, "125.78"}, {20240102, "124.04"}};
    for (const Case& k : cases) {
        product::day_base_date.set(product, k.day_base_date);
        add_rows({kQ1});
        call();
        EXPECT_EQ(interest_of(row(20240401)), k.expected) << k.day_base_date;
        delete_row(20240401);
    }
}

// Equal shares of day-by-day rows: each row first looks up the dated term
// rate for its start (an account-level 6 % from 2 January, kept for the
// next row), and a cancellation's running row takes the share per day of
// the period, cut, times the 9 days it has run.
TEST_F(Oahor209Rules, EqualSharesOfDayByDayRowsTakeTheDatedRateAndTheDaysRun) {
    create_switch_file();
    set_process_date(20240410);
    product::minimum_term_days.set(product, std::int64_t{50});
    term::Record t;
    t.fill(0);
    term::set_key_from_account(t, kAccountKey);
    term::date.set(t, std::int64_t{20240102});
    term::rate.set(t, Decimal::parse("6.00000"));
    add_term_rate(t);
    add_rows({{20240102, 20240401, '1', '2'}, {20240401, 20240630, '1', '2'}});
    call("03");
    EXPECT_EQ(interest_of(row(20240401)), "147.88");  // 591.54 / 4, cut
    EXPECT_EQ(interest_of(row(20240630)), "14.76");   // 147.88 / 90 = 1.64, x 9
    EXPECT_EQ(interest().str(), "162.64");
}

// A whole-term account cancelled before the minimum term: each pending row
// keeps the accrual run from its own start date (30 and 17 days of the
// rate product's 3.3333).
TEST_F(Oahor209Rules, WholeTermCancellationKeepsEachPendingRowsAccrual) {
    set_process_date(20240201);
    store_products();
    account::interest_period.set(account, std::int64_t{9999});
    add_rows({{20240102, 20240115}, {20240115, 20241227}});
    call("03");
    EXPECT_EQ(interest_of(row(20240115)), "100.00");
    EXPECT_EQ(interest_of(row(20241227)), "56.67");
    EXPECT_EQ(interest().str(), "156.67");
}

// A paid row of a whole-term account that has not matured goes to the
// spread too: the accrual from its start fixes the amount, the row keeps
// what was paid on it and the pending row takes the rest.
TEST_F(Oahor209Rules, WholeTermCancellationSpreadsFromAPaidRow) {
    set_process_date(20240201);
    store_products();
    account::interest_period.set(account, std::int64_t{9999});
    add_rows({{20240102, 20240110, '2', '1', "30.00", "30.00"}, {20240110, 20241227}});
    call("03");
    EXPECT_EQ(interest_of(row(20240110)), "30.00");
    EXPECT_EQ(interest_of(row(20241227)), "70.00");
    EXPECT_EQ(interest().str(), "100.00");
}

// The accrual routine is the rate product's: daily compounding (OAHOR140)
// for calculation kind '9', the nominal routine (OAHOR141) otherwise.
TEST_F(Oahor209Rules, AccrualRoutineFollowsTheRateProductsKind) {
    set_process_date(20240201);
    product::calculation_kind.set(rate_product, "9");
    store_products();
    add_rows({kQ1});
    call("03");
    EXPECT_EQ(interest_of(row(20240401)), "8.29");  // 1 % compounded over 30 days
}

// Rows are the account's own: the walk ends at the next account's first row.
TEST_F(Oahor209Rules, AnotherAccountsRowsAreNotTouched) {
    add_rows({kQ1});
    Row theirs = kQ1;
    theirs.interest = "3.00";
    add_row(theirs, kOtherAccountKey);
    call();
    EXPECT_EQ(interest().str(), "124.04");
    EXPECT_EQ(interest_of(row(20240401, kOtherAccountKey)), "3.00");
}

// Boundaries of the row choice on the process date: a row starting on it is
// the running row, which ends the walk; on the maturity date itself the
// account has not matured, so a paid row is computed like any other.
TEST_F(Oahor209Rules, RowChoiceOnTheProcessDate) {
    set_process_date(20240401);
    Row starting{20240401, 20240630};
    starting.interest = "4.44";
    add_rows({kQ1, starting});
    call();
    EXPECT_EQ(interest_of(row(20240630)), "4.44");
    EXPECT_EQ(interest().str(), "124.04");

    delete_row(20240401);
    delete_row(20240630);
    account::maturity_date.set(account, std::int64_t{20240401});
    add_rows({{20240102, 20240401, '2', '1', "30.00", "30.00"}});
    call();
    EXPECT_EQ(paid_total().str(), "0.00");
    EXPECT_EQ(interest_of(row(20240401)), "124.04");
}

// The positional-rate flag of the caller's product puts the positional rule
// into the rate product's copy: its highest tier (2 %) then serves a balance
// that the amount rule places in its first tier (1 %), doubling the
// 30 days' accrual.  The caller's
// product keeps its own limits.
TEST_F(Oahor209Rules, PositionalRateFlagChoosesTheRateProductsTierByPosition) {
    set_process_date(20240201);
    auto t1 = product::tier(rate_product.span(), 1);
    product::tier_field::lower_bound.set(t1, Decimal::parse("0.01"));
    product::tier_field::upper_bound.set(t1, Decimal::parse("20000.00"));
    product::tier_field::rate.set(t1, Decimal::parse("1.00000"));
    auto t2 = product::tier(rate_product.span(), 2);
    product::tier_field::lower_bound.set(t2, Decimal::parse("20000.01"));
    product::tier_field::upper_bound.set(t2, Decimal::parse("999999999.99"));
    product::tier_field::rate.set(t2, Decimal::parse("2.00000"));
    store_products();
    struct Case {
        const char* flag;
        const char* expected;
    } cases[] = {{"N", "100.00"}, {"S", "200.00"}};
    for (const Case& k : cases) {
        product::positional_rate_flag.set(product, k.flag);
        add_rows({kQ1});
        call("03");
        EXPECT_EQ(interest_of(row(20240401)), k.expected) << k.flag;
        EXPECT_FALSE(product::tiers_by_position(product)) << "only the copy changes";
        delete_row(20240401);
    }
}

// Row states: a row is pending in state '1' or lower and closed in '2' or
// '3'.  A matured account (maturity 10 July, process date 15 July) with a
// row settled at renewal ('3', paid 30.00), a paid row ('2', paid 50.00)
// and rows in states '0' and '1':
//   * OAHOR209 passes both closed rows (paid total 30.00 + 50.00 = 80.00,
//     cleared first) and computes both pending rows by the closed formula,
//     10,000.00 x ((1 + 0.05 / 365)^d - 1) rounded: 60 days 82.5248 ->
//     82.52, 10 days 13.7071 -> 13.71; interest 96.23;
//   * OAHOR209A passes the closed rows onto the 5.00 it receives (85.00);
//     the '0' row ended before the process date, so it is the first to the
//     spread, whose accrual runs from its start, 1 May, to 14 July: 75 days
//     at the rate product's 3.3333 = 249.9975, + 0.0050 cut = 250.00; the
//     '1' row gets what is left, 0.00.
TEST_F(Oahor209Rules, MaturedAccountTakesStateZeroAsPendingAndThreeAsClosed) {
    struct Case {
        bool provision;
        const char* paid_total;
        const char* row0;
        const char* row1;
        const char* sum;
    } cases[] = {{false, "80.00", "82.52", "13.71", "96.23"}, {true, "85.00", "250.00", "0.00", "250.00"}};
    account::maturity_date.set(account, std::int64_t{20240710});
    store_products();
    for (const Case& k : cases) {
        const char* what = k.provision ? "OAHOR209A" : "OAHOR209";
        add_rows({{20240102, 20240401, '3', '1', "30.00", "30.00"},
                  {20240401, 20240501, '2', '1', "50.00", "50.00"},
                  {20240501, 20240630, '0', '1', "0.00", "9.99"},
                  {20240630, 20240710, '1', '1', "0.00", "9.99"}});
        const auto settled = row(20240401), paid = row(20240501);
        account::settled_amount.set(account, Decimal::parse("5.00"));
        k.provision ? call_provision() : call();
        EXPECT_EQ(paid_total().str(), k.paid_total) << what;
        EXPECT_EQ(interest_of(row(20240630)), k.row0) << what;
        EXPECT_EQ(interest_of(row(20240710)), k.row1) << what;
        EXPECT_EQ(interest().str(), k.sum) << what;
        ASSERT_TRUE(settled && paid);
        EXPECT_EQ(row(20240401)->view(), settled->view()) << what << ": a closed row is not rewritten";
        EXPECT_EQ(row(20240501)->view(), paid->view()) << what;
        for (std::int64_t end : {20240401, 20240501, 20240630, 20240710}) delete_row(end);
    }
}

// Row states in a cancellation before the minimum term (30 days run, the
// rate product's accrual 3.3333 a day, 100.00 for the 30 days from
// 2 January, 56.67 for the 17 from 15 January):
//   * a schedule of rows '3' (paid 30.00), '2' (paid 50.00), '0' and '1':
//     the closed rows keep what was paid on them, the '0' row is the first
//     pending row and takes the 20.00 left, the '1' row 0.00;
//   * whole term, rows '3' (paid 30.00) and '0': the closed row goes to
//     the spread as a paid row does and keeps its 30.00, the '0' row the
//     70.00 left;
//   * whole term, rows '0' and '1': each pending row keeps the accrual
//     from its own start.
TEST_F(Oahor209Rules, EarlyCancellationTakesStateZeroAsPendingAndThreeAsClosed) {
    set_process_date(20240201);
    store_products();
    struct Case {
        const char* what;
        bool whole_term;
        std::vector<Row> rows;
        std::vector<const char*> interest;
        const char* sum;
    } cases[] = {
        {"rows 3 2 0 1",
         false,
         {{20240102, 20240401, '3', '1', "30.00"},
          {20240401, 20240630, '2', '1', "50.00"},
          {20240630, 20240928, '0', '1'},
          {20240928, 20241227, '1', '2'}},
         {"30.00", "50.00", "20.00", "0.00"},
         "100.00"},
        {"whole term, rows 3 0",
         true,
         {{20240102, 20240115, '3', '1', "30.00", "30.00"}, {20240115, 20241227, '0', '1'}},
         {"30.00", "70.00"},
         "100.00"},
        {"whole term, rows 0 1", true, {{20240102, 20240115, '0', '1'}, {20240115, 20241227, '1', '1'}},
         {"100.00", "56.67"}, "156.67"},
    };
    for (const Case& k : cases) {
        account::interest_period.set(account, std::int64_t{k.whole_term ? 9999 : 90});
        for (const Row& r : k.rows) add_row(r);
        call("03");
        for (std::size_t i = 0; i < k.rows.size(); ++i)
            EXPECT_EQ(interest_of(row(k.rows[i].end)), k.interest[i]) << k.what << ", row " << i + 1;
        EXPECT_EQ(interest().str(), k.sum) << k.what;
        EXPECT_TRUE(flag_ok()) << k.what << ": " << message();
        for (const Row& r : k.rows) delete_row(r.end);
    }
}

// Under "PROVISIONES" the return code is the provision's: its run-log write
// failing gives a non-zero code, and OAHOR209 writes no entry of its own.
TEST_F(Oahor209Rules, HandOverReturnsTheProvisionsReturnCode) {
    add_rows({kQ1});
    rm::inject_status("SMENA04", rm::kInsert, rm::kIoError, 1);
    EXPECT_EQ(call_provision(), 2);
    rm::clear_injections();
    EXPECT_TRUE(run_log_names().empty());
    EXPECT_EQ(call(), 0);
    EXPECT_EQ(run_log_names().size(), 1u);
}

}  // namespace

namespace {

class Oahor209AccrualFailure : public FixedTermTest {};

// The accrual routine of a cancellation's spread cannot read its files: it
// comes back with the error flag and its message, and the walk ends there.
// The row that needed the accrual is not rewritten with a partial amount;
// the row before it stays rewritten, and the interest covers only that row.
TEST_F(Oahor209AccrualFailure, EndsTheWalkWithTheRoutinesMessage) {
    set_process_date(20240410);
    product::minimum_term_days.set(product, std::int64_t{99});
    store_products();
    for (const char* file : {"OAHOA04", "OAHOA03"}) {
        for (bool provision : {false, true}) {
            const std::string what = std::string(file) + (provision ? " provision" : " interest");
            Row q2{20240401, 20240630, '1', '2'};
            q2.interest = "6.66";
            add_rows({kQ1, q2});
            rm::inject_status(file, rm::kGetGreaterOrEqual, rm::kIoError, 1);
            provision ? call_provision("03") : call("03");
            rm::clear_injections();
            EXPECT_FALSE(flag_ok()) << what;
            EXPECT_EQ(message().rfind("OAHOR141", 0), 0u) << what << ": " << message();
            EXPECT_EQ(interest_of(row(20240630)), "6.66") << what;
            // The provision sends the first row to the spread too.
            EXPECT_EQ(interest_of(row(20240401)), provision ? "0.00" : "124.04") << what;
            EXPECT_EQ(interest().str(), provision ? "0.00" : "124.04") << what;
            EXPECT_EQ(account::accrual_start_date.num(account), 20240102) << what;
            ca::error_flag.set(c(), "0");
            ca::message_text.set(c(), "");
            delete_row(20240401);
            delete_row(20240630);
        }
    }
}

}  // namespace

// The early settlement of a fixed-term deposit's interest (operation code
// "18", step OAHOR31): the checks, the interest of the started periods as
// the engine leaves the schedule rows, the two pending rows, and the post
// through the driver.
#include <gtest/gtest.h>

#include "driver_kit.h"
#include "layouts/decimal.h"
#include "layouts/schedule_record.h"

namespace vq::driver_kit {
namespace {

Decimal dec(const char* s) { return Decimal::parse(s); }

account::Record deposit(const char* key = kFixedTermKey) { return account_of(key, "1000.00"); }

// Three periods of the fixed-term account: two due before the process date
// and the running one, with their interest paid.  The account has no rate,
// so the engine leaves every period's interest at zero, and what the step
// takes is the paid interest of the periods it counts, with its sign
// reversed.
void put_periods(Bank& bank, char first_state = '1', const char* first_paid = "1.00") {
    bank.put("OAHOA87", period_of(kFixedTermKey, "20240215", "20240101", "0.00", first_paid, first_state).span());
    bank.put("OAHOA87", period_of(kFixedTermKey, "20240415", "20240215", "0.00", "2.00").span());
    bank.put("OAHOA87", period_of(kFixedTermKey, "20240615", "20240415", "0.00", "4.00").span());
}

TEST(EarlySettlement, TheStartedPeriodsInterestInTwoRows) {
    struct Case {
        const char* what;
        bool whole_term;
        char first_state;
        const char* interest;
    } cases[] = {
        {"periods due by the process date", false, '1', "-3.00"},
        {"a settled period does not count", false, '2', "-2.00"},
        {"the whole term counts every pending period", true, '1', "-7.00"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Bank bank;
        account::Record a = deposit();
        if (k.whole_term) account::interest_period.set(a, std::int64_t{9999});
        bank.put_account(a);
        put_periods(bank, k.first_state);
        StepItems it = bank.step_items(a, "00180");
        block::batch_marker.set(it.block, "B");
        bank.call_step("OAHOR31", it);
        ASSERT_EQ(bank.flag(), "0") << bank.message();
        EXPECT_EQ(bank.calls_of("OAHOR209"), 1) << "a batch run sums once";
        const Decimal interest = dec(k.interest);
        const auto rows = bank.pending_rows();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(pending::row_type.get(rows[0]), "01");  // key order: the type follows the account
        EXPECT_EQ(pending::sub_type.get(rows[0]), "3");
        EXPECT_EQ(pending::row_type.get(rows[1]), "18");
        EXPECT_EQ(pending::sub_type.get(rows[1]), "2") << "the operation's kind digit";
        for (const pending::Record& r : rows) {
            EXPECT_EQ(pending::amount.get(r), interest);
            EXPECT_EQ(pending::operation_date.text(r), "00000000");
            EXPECT_EQ(pending::operation_reference_2.get(r), "000");
            EXPECT_EQ(pending::stamp_date.num(r), 20240516) << "the system date";
        }
        for (int slot : {2, 3, 18}) EXPECT_EQ(block::slot_amount(it.block, slot), interest) << slot;
        EXPECT_EQ(block::slot<1>.get(it.block), dec("0.00"));
        EXPECT_EQ(block::kind_digit.get(it.block), "3");
        EXPECT_EQ(block::step_status.get(it.block), "00");
        EXPECT_TRUE(bank.movements().empty()) << "the step posts nothing itself";
    }
}

// Outside a batch run the engine and the sum run again before the rows are
// written, and the rows carry the second sum; the step status stays "98".
TEST(EarlySettlement, OutsideABatchTheRowsCarryTheSecondSum) {
    Bank bank;
    account::Record a = deposit();
    account::interest_period.set(a, std::int64_t{9999});
    bank.put_account(a);
    put_periods(bank);
    int engine_calls = 0;
    bank.before_call = [&](const std::string& name, call_args::Args) {
        if (name != "OAHOR209" || ++engine_calls != 2) return;
        // The first period's paid interest grows by 0.50 between the two
        // sums.
        bank.replace("OAHOA87", period_of(kFixedTermKey, "20240215", "20240101", "0.00", "1.50").span());
    };
    StepItems it = bank.step_items(a, "00180");
    bank.call_step("OAHOR31", it);
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    EXPECT_EQ(engine_calls, 2);
    const Decimal second = dec("-7.50");
    const auto rows = bank.pending_rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(pending::amount.get(rows[0]), second);
    EXPECT_EQ(pending::amount.get(rows[1]), second);
    EXPECT_EQ(block::slot<2>.get(it.block), dec("-7.00")) << "the block keeps the first sum";
    EXPECT_EQ(block::step_status.get(it.block), "98");
}

// Negative interest alone is settled; a failed row insert is a failure,
// not a quiet end.
TEST(EarlySettlement, NegativeInterestIsSettledAndAFailedRowIsAFailure) {
    Bank bank;
    account::Record a = deposit();
    bank.put_account(a);
    bank.put("OAHOA87", period_of(kFixedTermKey, "20240415", "20240101", "0.00", "1.00").span());
    StepItems it = bank.step_items(a, "00180");
    block::batch_marker.set(it.block, "B");
    bank.call_step("OAHOR31", it);
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    const auto rows = bank.pending_rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(pending::amount.get(rows[0]), dec("-1.00")) << "nothing due, 1.00 paid";

    Bank failing;
    failing.put_account(a);
    put_periods(failing);
    StepItems again = failing.step_items(a, "00180");
    block::batch_marker.set(again.block, "B");
    rm::inject_status("OAHOA99", rm::kInsert, rm::kIoError, 1, 1);  // the second row
    failing.call_step("OAHOR31", again);
    rm::clear_injections();
    EXPECT_EQ(failing.flag(), "1");
    EXPECT_NE(failing.message().find("OAHOR31: OAHOA99 funcion 00002"), std::string::npos) << failing.message();
    EXPECT_TRUE(failing.pending_rows().empty()) << "the step called alone keeps nothing";
}

// Through the driver: what is refused leaves nothing; an accepted
// settlement is posted by the settlement and journalled.
TEST(EarlySettlement, ThroughTheDriver) {
    struct Case {
        const char* what;
        const char* key;
        const char* maturity;
        bool no_interest;
        const char* message;
    } cases[] = {
        {"maturing tomorrow", kFixedTermKey, "20240516", false, ""},
        {"maturing today", kFixedTermKey, "20240515", false, "000000273"},
        {"matured yesterday", kFixedTermKey, "20240514", false, "000000274"},
        {"a savings account", kSavingsKey, "20241115", false, "000000272"},
        {"no interest before tax", kFixedTermKey, "20241115", true, "000000277"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Bank bank;
        account::Record a = deposit(k.key);
        account::maturity_date.set(a, dec(k.maturity));
        if (k.no_interest) account::interest_stop_flag.set(a, "S");
        bank.put_account(a);
        if (!k.no_interest) put_periods(bank, '1', "-10.00");  // 8.00 to settle
        bank.post(bank.request(k.key, "00180", "0.00"));
        if (*k.message) {
            EXPECT_EQ(bank.flag(), "1");
            EXPECT_NE(bank.message().find(k.message), std::string::npos) << bank.message();
            EXPECT_TRUE(bank.movements().empty());
            EXPECT_TRUE(bank.pending_rows().empty());
            EXPECT_EQ(bank.calls_of("OAHOR04"), 0);
            continue;
        }
        ASSERT_EQ(bank.flag(), "0") << bank.message();
        const auto moves = bank.movements();
        ASSERT_FALSE(moves.empty());
        EXPECT_FALSE(bank.journal_lines().empty());
        EXPECT_EQ(bank.calls_of("OAHOR31"), 1);
    }
}

}  // namespace
}  // namespace vq::driver_kit

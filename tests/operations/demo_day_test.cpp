// A day at the demo bank's counter and its close, through the host
// command: the cash deposit and withdrawal of the README, two deposits in a
// row on an account the driver creates, and the capitalisation run on the
// process date with operations on the capitalised accounts afterwards.
#include <gtest/gtest.h>

#include <string>

#include "testkit/testkit.h"

namespace vq {
namespace {

struct DemoDay : ::testing::Test {
    void SetUp() override { ASSERT_EQ(testkit::run_host("setup --demo" + r).status, 0); }
    testkit::HostRun post(const std::string& account, const char* operation, const char* amount) const {
        return testkit::run_host("post" + r + " --account " + account + " --operation " + operation + " --amount " +
                                 amount + " --time 09300000");
    }
    static bool shows(const testkit::HostRun& run, const std::string& text) {
        return run.out.find(text) != std::string::npos;
    }
    testkit::TempDir root;
    const std::string r = " --root '" + root.path().string() + "'";
};

// The README's cash deposit and withdrawal: the tax is a debit "29" paid
// out of the account, so the deposit raises the balance by its amount less
// the tax and the withdrawal lowers it by its amount plus the tax.
TEST_F(DemoDay, TheCashDepositAndWithdrawalPayTheirTaxOutOfTheAccount) {
    const std::string account = "001-003-000-0000051-5";  // 8,528.22
    const testkit::HostRun deposit = post(account, "0001/1", "1000.00");
    EXPECT_EQ(deposit.status, 0) << deposit.err;
    EXPECT_TRUE(shows(deposit, " 01 DEPOSITO EN EFECTIVO      credit         1,000.00 ")) << deposit.out;
    EXPECT_TRUE(shows(deposit, " 29 IMP.TRANSAC.FINANCIERA    debit              0.05 ")) << deposit.out;
    EXPECT_TRUE(shows(deposit, "account   balance 9,528.17 ")) << deposit.out;
    const testkit::HostRun withdrawal = post(account, "0002/1", "250.00");
    EXPECT_EQ(withdrawal.status, 0) << withdrawal.err;
    EXPECT_TRUE(shows(withdrawal, " 02 RETIRO EN EFECTIVO        debit            250.00 ")) << withdrawal.out;
    EXPECT_TRUE(shows(withdrawal, " 29 IMP.TRANSAC.FINANCIERA    debit              0.01 ")) << withdrawal.out;
    EXPECT_TRUE(shows(withdrawal, "account   balance 9,278.16 ")) << withdrawal.out;
}

// An account the driver creates takes a second deposit in the same period.
TEST_F(DemoDay, TwoDepositsInARowOnACreatedAccountBothPost) {
    const std::string account = "001-003-000-0000999-0";  // not in the demo bank
    const testkit::HostRun first = post(account, "0001/1", "1000.00");
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_TRUE(shows(first, "account   balance 999.95 ")) << first.out;
    const testkit::HostRun second = post(account, "0001/1", "1000.00");
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(shows(second, " 01 DEPOSITO EN EFECTIVO      credit         1,000.00 ")) << second.out;
    EXPECT_TRUE(shows(second, "account   balance 1,999.90 ")) << second.out;
}

// The capitalisation run of the process date capitalises the savings
// accounts due on it; operations on them post afterwards.
TEST_F(DemoDay, AfterTheCapitalisationRunTheCapitalisedAccountsTakeOperations) {
    const testkit::HostRun overdue_tomorrow = testkit::run_host("reports balances --date 20270101" + r);
    EXPECT_EQ(overdue_tomorrow.status, 1) << overdue_tomorrow.err;
    EXPECT_NE(overdue_tomorrow.err.find("000001835"), std::string::npos) << overdue_tomorrow.err;
    const testkit::HostRun run = testkit::run_host("run OAHOR88" + r);
    ASSERT_EQ(run.status, 0) << run.err;
    const testkit::HostRun listing = testkit::run_host("reports show 2" + r);
    ASSERT_EQ(listing.status, 0) << listing.err;
    ASSERT_TRUE(shows(listing, "CAPITALIZACION DE INTERESES")) << listing.out;
    // 9,188.30 and its interest of December, 9.19.
    EXPECT_TRUE(shows(listing, "001-001-000-00002-7 VARGAS GARCIA JUAN")) << listing.out;
    EXPECT_TRUE(shows(listing, "9,188.30                      9.19              9,197.49")) << listing.out;

    const testkit::HostRun deposit = post("001-001-000-0000002-7", "0001/1", "100.00");
    EXPECT_EQ(deposit.status, 0) << deposit.err;
    EXPECT_TRUE(shows(deposit, "account   balance 9,297.49 ")) << deposit.out;
    const testkit::HostRun withdrawal = post("001-003-000-0000051-5", "0002/1", "250.00");
    EXPECT_EQ(withdrawal.status, 0) << withdrawal.err;
    EXPECT_TRUE(shows(withdrawal, " 02 RETIRO EN EFECTIVO        debit            250.00 ")) << withdrawal.out;

    // Every savings account's next capitalisation is a month on: the
    // balance listing runs through on the process date and on the next
    // day too, which stopped it before the run ("000001835").
    const testkit::HostRun balances = testkit::run_host("reports balances" + r);
    EXPECT_EQ(balances.status, 0) << balances.err;
    const testkit::HostRun next_day = testkit::run_host("reports balances --date 20270101" + r);
    EXPECT_EQ(next_day.status, 0) << next_day.err;
}

}  // namespace
}  // namespace vq

// The host command posting one operation on a fresh demo bank, as the
// teller screen does, against its expected output; and its refusals.
#include <gtest/gtest.h>

#include <string>

#include "testkit/testkit.h"

namespace vq {
namespace {

std::string fixture(const std::string& name) {
    return testkit::read_file(std::string(VARQ_FIXTURES) + "/driver/" + name);
}

TEST(PostCommand, ADepositAndAWithdrawalOnTheDemoBank) {
    testkit::TempDir root;
    const std::string r = " --root '" + root.path().string() + "'";
    ASSERT_EQ(testkit::run_host("setup --demo --accounts 20" + r).status, 0);
    const std::string account = " --account 002-001-000-0000004-3";

    testkit::HostRun deposit = testkit::run_host("post" + r + account + " --operation 0005/0 --amount 1000.00 --time 09300000");
    EXPECT_EQ(deposit.status, 0) << deposit.err;
    EXPECT_EQ(deposit.out, fixture("post_deposit.txt"));
    testkit::HostRun withdrawal =
        testkit::run_host("post" + r + account + " --operation 0004/0 --amount 250.00 --time 09310000");
    EXPECT_EQ(withdrawal.status, 0) << withdrawal.err;
    EXPECT_EQ(withdrawal.out, fixture("post_withdrawal.txt"));

    // The driver's failure: its message, and nothing kept.
    testkit::HostRun failed = testkit::run_host("post" + r + " --account 002-009-000-0000004-3 --operation 0005/0 --amount 1");
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.out.find("message   OAHOR191: OAHOA50 funcion 00005 resultado 4 en la cuenta 002-009-000-0000004-3"),
              std::string::npos)
        << failed.out;
    EXPECT_NE(failed.err.find("OAHOA50 funcion 00005 resultado 4"), std::string::npos) << failed.err;

    // Refused before anything is posted.
    struct Refusal {
        const char* arguments;
        int status;
        const char* err;
    } refusals[] = {
        {" --operation 0009/0 --amount 1", 1, "operation 0009/0 is not defined in OPERA01 (result 4)"},
        {" --operation 0005/0 --amount 1.005", 1, "the amount must be positive with at most 2 decimals"},
        {" --operation 0005/0 --amount -3", 1, "the amount must be positive"},
        {" --operation 0005/0 --amount diez", 1, "the amount 'diez' is not a number"},
        {" --operation 0005/0 --amount 1 --item 12", 1, "the item number must be 10 digits"},
        {" --operation 0005/0", 2, "--amount is required"},
    };
    for (const Refusal& k : refusals) {
        const testkit::HostRun run = testkit::run_host("post" + r + account + k.arguments);
        EXPECT_EQ(run.status, k.status) << k.arguments;
        EXPECT_NE(run.err.find(k.err), std::string::npos) << k.arguments << ": " << run.err;
    }
    // The refusals left the account as the withdrawal left it.
    testkit::HostRun again = testkit::run_host("post" + r + account + " --operation 0005/0 --amount 0.00 --time 09320000");
    EXPECT_NE(again.out.find("account   balance 6,944.63"), std::string::npos) << again.out;
}

// A deposit that would take the balance past its field is refused: exit 1
// with the driver's message naming the field and the account, and nothing
// of it kept.
TEST(PostCommand, ADepositPastTheBalanceFieldIsRefused) {
    testkit::TempDir root;
    const std::string r = " --root '" + root.path().string() + "'";
    ASSERT_EQ(testkit::run_host("setup --demo --accounts 20" + r).status, 0);
    const std::string account = " --account 002-001-000-0000004-3";
    auto balance_line = [](const std::string& out) {
        const std::size_t at = out.find("account   balance ");
        return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
    };
    const testkit::HostRun before =
        testkit::run_host("post" + r + account + " --operation 0005/0 --amount 0.00 --time 09300000");
    ASSERT_EQ(before.status, 0) << before.err;
    ASSERT_FALSE(balance_line(before.out).empty()) << before.out;
    const std::string journal_before = testkit::run_host("journal" + r).out;

    const testkit::HostRun refused =
        testkit::run_host("post" + r + account + " --operation 0005/0 --amount 9999999999999.99 --time 09310000");
    EXPECT_EQ(refused.status, 1);
    const std::string text = "no cabe en el campo account.balance (S9(13)V9(2)) de la cuenta 002-001-000-0000004-3";
    EXPECT_NE(refused.out.find(text), std::string::npos) << refused.out;
    EXPECT_NE(refused.err.find(text), std::string::npos) << refused.err;
    EXPECT_EQ(testkit::run_host("journal" + r).out, journal_before) << "no accounting entry was kept";

    const testkit::HostRun after =
        testkit::run_host("post" + r + account + " --operation 0005/0 --amount 0.00 --time 09320000");
    ASSERT_EQ(after.status, 0) << after.err;
    EXPECT_EQ(balance_line(after.out), balance_line(before.out));
}

// A fixed-term deposit's interest settled before its maturity, and another
// deposit cancelled, from the host command on the demo bank.
TEST(PostCommand, AnEarlySettlementAndACancellationOnTheDemoBank) {
    testkit::TempDir root;
    const std::string r = " --root '" + root.path().string() + "'";
    ASSERT_EQ(testkit::run_host("setup --demo --accounts 20" + r).status, 0);

    testkit::HostRun settled =
        testkit::run_host("post" + r + " --account 002-002-000-0000006-0 --operation 0018/0 --amount 0 --time 09300000");
    EXPECT_EQ(settled.status, 0) << settled.err;
    EXPECT_EQ(settled.out, fixture("post_early_settlement.txt"));

    // The cancellation's tax movement carries the time of the day, so the
    // output is compared line by line where it does not.
    testkit::HostRun cancelled =
        testkit::run_host("post" + r + " --account 002-002-000-0000008-6 --operation 0003/0 --amount 0 --time 09300000");
    EXPECT_EQ(cancelled.status, 0) << cancelled.err;
    for (const char* line : {
             "operation 0003/0 code 03 CANCELACION DE CUENTA account 002-002-000-0000008-6\nresult    return code 0, error flag 0\n",
             " 01 PAGO INTERES              credit         1,864.03  value 20261231  operation 000156\n",
             " 29 IMP.TRANSAC.FINANCIERA    debit              2.88  value 20261231  operation 000156\n",
             "  20261231 99999999 03 CANCELACION DE CUENTA     debit         57,761.15  value 20261231  operation 000156\n",
             "account   balance 0.00 held 0.00 reason-02 held 0.00 accrued interest 0.00 last operation 20261231\n",
             "IMPORTE 57,764.03 SALDO 57,764.03\n",
         })
        EXPECT_NE(cancelled.out.find(line), std::string::npos) << line << "\n" << cancelled.out;
}

}  // namespace
}  // namespace vq

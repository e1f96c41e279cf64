// The host command posting one operation on a fresh demo bank, as the
// teller screen does, against its expected output; and its refusals.
#include <gtest/gtest.h>

#include <string>

#include "driver_kit.h"
#include "platform/rm/btrieve.h"
#include "tools/jobs/account_records.h"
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

    // An operation not defined: refused before anything is posted (values
    // out of range are usage errors: tests/tools/host_command_test.cpp).
    const testkit::HostRun undefined = testkit::run_host("post" + r + account + " --operation 0009/0 --amount 1");
    EXPECT_EQ(undefined.status, 1);
    EXPECT_NE(undefined.err.find("operation 0009/0 is not defined in OPERA01 (result 4)"), std::string::npos)
        << undefined.err;
    // The refusal left the account as the withdrawal left it.
    testkit::HostRun again = testkit::run_host("post" + r + account + " --operation 0005/0 --amount 0.00 --time 09320000");
    EXPECT_NE(again.out.find("account   balance 6,944.63"), std::string::npos) << again.out;
}

// A read of the operation's definition that fails says how it failed:
// "not defined" only for a definition that is not on file; a full disk, a
// damaged file or another station holding it say so, and nothing is
// prepared to post.
TEST(PostCommand, EachFailedReadOfTheDefinitionSaysWhatItWas) {
    driver_kit::Bank bank;
    struct Case {
        int status;
        std::string message;
    } cases[] = {
        {rm::kKeyNotFound, "operation 0005/0 is not defined in OPERA01 (result 4)"},
        {rm::kIoError, "operation 0005/0: OPERA01 answers 2 reading its definition (the data could not be read or "
                       "written: a full disk or a damaged store)"},
        {rm::kNotRecordManagerFile, "OPERA01 answers 30 reading its definition (the file of operation definitions is "
                                    "damaged or not a record-manager file)"},
        {rm::kLocked, "OPERA01 answers 84 reading its definition (another station holds the file; try again)"},
        {rm::kFileNotFound, "OPERA01 answers 12 reading its definition (the file of operation definitions is not on "
                            "the data root)"},
    };
    for (const Case& c : cases) {
        rm::inject_status("opera01", rm::kGetEqual, c.status, 1);
        jobs::Posting p;
        std::string error;
        EXPECT_FALSE(jobs::prepare(bank.ca(), bank.request(driver_kit::kSavingsKey, "00050", "1.00"), p, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << c.status << ": " << error;
        rm::clear_injections();
    }
    jobs::Posting p;
    std::string error;
    EXPECT_TRUE(jobs::prepare(bank.ca(), bank.request(driver_kit::kSavingsKey, "00050", "1.00"), p, error)) << error;

    // The same for an account's product: a failed read is told from a
    // product not on file.
    bank.put_account(driver_kit::account_of(driver_kit::kSavingsKey, "500.00"));
    jobs::AccountRecords files(bank.ca());
    account::Record account;
    ASSERT_EQ(files.read(driver_kit::kSavingsKey, account), rm::kOk);
    rm::inject_status("oahoa01", rm::kGetEqual, rm::kIoError, 1);
    EXPECT_EQ(files.read_product(account), jobs::AccountRecords::Found::NoProduct);
    EXPECT_EQ(files.product_status(), rm::kIoError);
    rm::clear_injections();
    files.close();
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

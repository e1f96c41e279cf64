// The host command posting one operation on a fresh demo bank, as the
// teller screen does, against its expected output; and its refusals.
#include <gtest/gtest.h>

#include <string>

#include "driver_kit.h"
#include "layouts/account_record.h"
#include "layouts/fee_records.h"
#include "modules/savings/file_access.h"
#include "platform/host/session.h"
#include "platform/rm/btrieve.h"
#include "procedures/file_definitions.h"
#include "testkit/expected_output.h"
#include "tools/jobs/account_records.h"
#include "testkit/testkit.h"

namespace vq {
namespace {

TEST(PostCommand, ADepositAndAWithdrawalOnTheDemoBank) {
    testkit::TempDir root;
    const std::string r = " --root '" + root.path().string() + "'";
    ASSERT_EQ(testkit::run_host("setup --demo --accounts 20" + r).status, 0);
    const std::string account = " --account 002-003-000-0000009-4";

    // A cash deposit and a cash withdrawal pay their tax out of the
    // account: 7,059.79 + 1,000.00 - 0.05, then - 250.00 - 0.01.
    testkit::HostRun deposit = testkit::run_host("post" + r + account + " --operation 0001/1 --amount 1000.00 --time 09300000");
    EXPECT_EQ(deposit.status, 0) << deposit.err;
    EXPECT_EXPECTED_OUTPUT(deposit.out, "operations/post_deposit.txt");
    testkit::HostRun withdrawal =
        testkit::run_host("post" + r + account + " --operation 0002/1 --amount 250.00 --time 09310000");
    EXPECT_EQ(withdrawal.status, 0) << withdrawal.err;
    EXPECT_EXPECTED_OUTPUT(withdrawal.out, "operations/post_withdrawal.txt");

    // The driver's failure: its message, and nothing kept.
    testkit::HostRun failed = testkit::run_host("post" + r + " --account 002-009-000-0000004-3 --operation 0001/1 --amount 1");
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
    testkit::HostRun again = testkit::run_host("post" + r + account + " --operation 0001/1 --amount 0.00 --time 09320000");
    EXPECT_NE(again.out.find("account   balance 7,809.73"), std::string::npos) << again.out;
}

// A charge collected after the operation's commit fails (its debit-note
// file is gone): the operation is posted and shown, the charge stays
// queued, and the command says both, with exit status 3.
TEST(PostCommand, AChargeThatFailsAfterThePostingIsToldApartFromAFailedPosting) {
    testkit::TempDir root;
    const std::string r = " --root '" + root.path().string() + "'";
    ASSERT_EQ(testkit::run_host("setup --demo --accounts 20" + r).status, 0);
    constexpr const char* kKey = "000100200100000000043";
    auto path = [](const char* name) { return file_definitions::windows_path(*file_definitions::find_file(name), 'C'); };
    {
        host::SessionOptions so;
        so.data_root = root.path();
        host::Session session(so);
        ca::CommonArea c = session.ca();
        pending_fee::Record item;
        pending_fee::account_key.set(item, kKey);
        pending_fee::date.set(item, Decimal::parse("20261201"));
        pending_fee::fee.set(item, Decimal::parse("3.00"));
        pending_fee::stamp_marker.set(item, "1");
        pending_fee::stamp_date.set(item, Decimal::parse("20261201"));
        testkit::insert_record(c, "OAHOA62", item.span());
        savings::close_all_files(c);
        ASSERT_EQ(rm::remove(path("OAHOA35")), rm::kOk);
    }

    const testkit::HostRun run = testkit::run_host("post" + r +
                                                   " --account 002-001-000-0000004-3 --operation 0001/1 --amount 1000.00"
                                                   " --time 09300000");
    EXPECT_EQ(run.status, 3) << run.out << run.err;
    for (const char* line : {
             "result    return code 1000, error flag 1\n",
             "message   OAHOR191: operacion 000197 registrada en la cuenta 002-001-000-0000004-3; cobro no realizado: "
             "OAHOR156: OAHOA35 funcion 00002 resultado 12 en la cuenta 002-001-000-0000004-3 cargo del 01/12/2026\n",
             "\nposted    the operation is posted; the charge stays queued\nmovements\n"
             "  20261231 09300000 01 DEPOSITO EN EFECTIVO      credit         1,000.00  value 20261231  operation 000197\n",
             "account   balance 15,003.54 ",
         })
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    EXPECT_NE(run.err.find("registrada en la cuenta 002-001-000-0000004-3; cobro no realizado"), std::string::npos)
        << run.err;

    // The files agree: the operation kept, the charge still queued.
    host::SessionOptions so;
    so.data_root = root.path();
    host::Session session(so);
    ca::CommonArea c = session.ca();
    int queued = 0;
    for (const std::string& raw : testkit::records(path("OAHOA62"), pending_fee::kSize, c))
        queued += raw.compare(0, 21, kKey) == 0;
    EXPECT_EQ(queued, 1);
    for (const std::string& raw : testkit::records(path("OAHOA02"), account::kSize, c))
        if (raw.compare(0, 21, kKey) == 0) {
            EXPECT_EQ(account::balance.get(fld::CBytes(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size())),
                      Decimal::parse("15003.54"));
        }
    savings::close_all_files(c);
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
        testkit::run_host("post" + r + account + " --operation 0001/1 --amount 0.00 --time 09300000");
    ASSERT_EQ(before.status, 0) << before.err;
    ASSERT_FALSE(balance_line(before.out).empty()) << before.out;
    const std::string journal_before = testkit::run_host("journal" + r).out;

    const testkit::HostRun refused =
        testkit::run_host("post" + r + account + " --operation 0001/1 --amount 9999999999999.99 --time 09310000");
    EXPECT_EQ(refused.status, 1);
    // The journal step's ledger copy is the first to carry the new balance.
    const std::string text = "no cabe en el campo ledger_copy.balance_after (S9(13)V9(2)) de la cuenta 002-001-000-0000004-3";
    EXPECT_NE(refused.out.find(text), std::string::npos) << refused.out;
    EXPECT_NE(refused.err.find(text), std::string::npos) << refused.err;
    EXPECT_EQ(testkit::run_host("journal" + r).out, journal_before) << "no accounting entry was kept";

    const testkit::HostRun after =
        testkit::run_host("post" + r + account + " --operation 0001/1 --amount 0.00 --time 09320000");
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
        testkit::run_host("post" + r + " --account 002-002-000-0000008-6 --operation 0018/0 --amount 0 --time 09300000");
    EXPECT_EQ(settled.status, 0) << settled.err;
    EXPECT_EXPECTED_OUTPUT(settled.out, "operations/post_early_settlement.txt");

    // The cancellation's tax movement carries the time of the day, so the
    // output is compared line by line where it does not.
    testkit::HostRun cancelled =
        testkit::run_host("post" + r + " --account 001-002-000-0000002-7 --operation 0003/0 --amount 0 --time 09300000");
    EXPECT_EQ(cancelled.status, 0) << cancelled.err;
    for (const char* line : {
             "operation 0003/0 code 03 CANCELACION DE CUENTA account 001-002-000-0000002-7\nresult    return code 0, error flag 0\n",
             " 01 PAGO INTERES              credit         1,960.26  value 20261231  operation 000197\n",
             " 29 IMP.TRANSAC.FINANCIERA    debit              6.21  value 20261231  operation 000197\n",
             "  20261231 99999999 03 CANCELACION DE CUENTA     debit        124,354.05  value 20261231  operation 000197\n",
             "account   balance 0.00 held 0.00 reason-02 held 0.00 accrued interest 0.00 last operation 20261231\n",
             "IMPORTE 124,360.26 SALDO 124,360.26\n",
         })
        EXPECT_NE(cancelled.out.find(line), std::string::npos) << line << "\n" << cancelled.out;

    // The cancelled deposit takes no further operation: refused, exit 1,
    // the driver's message shown.
    testkit::HostRun after =
        testkit::run_host("post" + r + " --account 001-002-000-0000002-7 --operation 0001/1 --amount 10 --time 09310000");
    EXPECT_EQ(after.status, 1);
    const std::string why =
        "OAHOR191: la cuenta 001-002-000-0000002-7 esta cancelada (proxima capitalizacion 99999999); no admite operaciones";
    EXPECT_NE(after.out.find("result    return code 0, error flag 1\nmessage   " + why + "\n"), std::string::npos)
        << after.out;
    EXPECT_NE(after.err.find(why), std::string::npos) << after.err;
}

}  // namespace
}  // namespace vq

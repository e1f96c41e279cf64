// The programs the suite's menu and teller screen call for one account or
// one selection, reached through the host command on a demo bank, each
// shown as the person reads it and compared with its expected output.
#include <gtest/gtest.h>

#include <string>

#include "demo_kit.h"
#include "testkit/expected_output.h"

namespace vq::demo_test {
namespace {

// A savings account and a fixed-term deposit of the demo bank.
constexpr const char* kSavings = " --account 001-001-000-0000001-9";
// Starts with a space, as kSavings does, so a test can append it straight after a command name.
constexpr const char* kDeposit = " --account 001-002-000-0000005-1";

// The programs the README's table runs by name, each on the demo bank.
TEST(ProgramCommands, TheProgramsCalledByNameRunOnTheDemoBank) {
    DemoBank bank;
    const std::string savings(kSavings), deposit(kDeposit);
    // Each entry is a whole argument string. OAHOR209 and OAHOR209A are given the deposit, where
    // OAHOR140, OAHOR141 and the statements take the savings account.
    const std::string runs[] = {
        "run OAHOR140" + savings, "run OAHOR141" + savings, "run OAHOR209" + deposit, "run OAHOR209A" + deposit,
        "run OAHOR241",           "run OAHOR88",            "run OAHOR245",           "run OAHOT157A",
        "run OAHOT166A",          "run OAHOT168A",          "run OAHOR57",
        "statements" + savings + " --from 20261201",
    };
    // The runs share one bank, so each program meets whatever the earlier ones left on file.
    // EXPECT rather than ASSERT lets the loop go on after a failure, and the message names the
    // arguments that failed.
    for (const std::string& arguments : runs) {
        const testkit::HostRun r = bank.run(arguments);
        EXPECT_EQ(r.status, 0) << arguments << "\n" << r.out << r.err;
    }
}

// Refused before anything is called: a usage error, with the usage line.
TEST(ProgramCommands, BadOptionsAreUsageErrors) {
    DemoBank bank;
    // Among the faults are a required option left out (documents signature has no --account), an
    // account without its last hyphen (00000019) and a date with day 32 (20261232).
    const char* refused[] = {
        "documents opening --account 0001",
        "documents signature",
        "documents values --account 001-002-000-0000005-1",
        "clients position --account 001-001-000-00000019",
        "plan --account 1-1-1-1-1",
        "vouchers reprint --account 001-002-000-0000006-0 --posted 20261231",
        "vouchers reprint --account 001-002-000-0000006-0 --posted 20261232 --number 000001",
        "reports maturity --currencies 0001",
        "movements select --from 20261201",
        "files create OAHOA02",
        "post --account 001-001-000-0000001-9 --operation 0001/1 --amount 1 --voucher-variant 77",
    };
    for (const char* arguments : refused) {
        const testkit::HostRun r = bank.run(arguments);
        // Status 2 marks a usage error, as against 1 for a request that was understood but could
        // not be met. Standard output has to stay empty, and the newline that opens the searched
        // text requires the usage line to come after a message.
        EXPECT_EQ(r.status, 2) << arguments << "\n" << r.err;
        EXPECT_EQ(r.out, "") << arguments;
        EXPECT_NE(r.err.find("\nusage: varq-host"), std::string::npos) << arguments << "\n" << r.err;
    }
    // Looked at once, after the whole loop: a refused command that had still printed or filed a
    // report would show up here.
    EXPECT_EQ(last_print(bank), 0);
    EXPECT_TRUE(last_report(bank).number.empty());
}

// The order of the runs matters, because prints are numbered from 1 on a fresh bank: the opening
// document becomes print 1 and the card print 2.
TEST(ProgramCommands, TheOpeningDocumentAndTheSignatureCardOfAnAccount) {
    DemoBank bank;
    const testkit::HostRun opening = bank.run(std::string("documents opening") + kSavings);
    EXPECT_EQ(opening.status, 0) << opening.err;
    EXPECT_EXPECTED_OUTPUT(opening.out, "tools/documents_opening.txt");
    // The comparison with the stored print drops the first line of this output, which the print
    // itself does not hold.
    const testkit::HostRun card = bank.run(std::string("documents signature") + kSavings);
    EXPECT_EQ(card.status, 0) << card.err;
    EXPECT_EXPECTED_OUTPUT(card.out, "tools/documents_signature.txt");
    // What was shown is what was printed.
    EXPECT_EQ(bank.run("prints show 2").out, card.out.substr(card.out.find('\n') + 1));

    // The account is well formed, so it passes the option check and fails only when looked up;
    // hence status 1 and not 2. The last print staying at 2 shows that the failure came before any
    // printing.
    const testkit::HostRun missing = bank.run("documents opening --account 009-001-000-0000001-9");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("(not on file)"), std::string::npos) << missing.err;
    EXPECT_EQ(last_print(bank), 2) << "nothing printed for an account not on file";
}

TEST(ProgramCommands, TheCertificateValuesOfADepositLeaveTheAccountAsItWas) {
    DemoBank bank;
    const std::string saved = (bank.dir.path() / "accounts.txt").string();
    // ASSERT, because comparing the file's content means nothing if the export failed. The second
    // export goes to the same path, so this first content must be read into memory before then.
    ASSERT_EQ(bank.run("rm save OAHOA02 '" + saved + "'").status, 0);
    const std::string before = testkit::read_file(saved);
    const testkit::HostRun values = bank.run(std::string("documents values") + kDeposit + " --amount 10000.00");
    EXPECT_EQ(values.status, 0) << values.err;
    EXPECT_EXPECTED_OUTPUT(values.out, "tools/documents_values.txt");
    ASSERT_EQ(bank.run("rm save OAHOA02 '" + saved + "'").status, 0);
    EXPECT_EQ(testkit::read_file(saved), before) << "the account file is not rewritten";
    // In turn: a negative amount, one with three decimals, a word, and one with fourteen digits
    // before the point. All are refused as bad options, with nothing on standard output.
    for (const char* amount : {" --amount -5", " --amount 1.005", " --amount diez", " --amount 10000000000000.00"}) {
        const testkit::HostRun refused = bank.run(std::string("documents values") + kDeposit + amount);
        EXPECT_EQ(refused.status, 2) << amount;
        EXPECT_EQ(refused.out, "") << amount;
    }
}

TEST(ProgramCommands, TheSettlementVoucherOfACancellation) {
    DemoBank bank;
    const testkit::HostRun cancelled = bank.run(
        "post --account 001-002-000-0000006-0 --operation 0003/0 --amount 0 --time 09300000 --settlement-voucher");
    ASSERT_EQ(cancelled.status, 0) << cancelled.err;
    // The comparison starts at this heading, so what the command writes ahead of it is not held to
    // the expected file.
    const std::size_t at = cancelled.out.find("settlement voucher\n");
    ASSERT_NE(at, std::string::npos) << cancelled.out;
    const std::string voucher = bank.run("prints show 1").out;
    // The "== 1" line is added by the test to part the two texts, so that one expected file covers
    // both the voucher as shown and print 1 as stored.
    EXPECT_EXPECTED_OUTPUT(cancelled.out.substr(at) + "== 1\n" + voucher, "tools/settlement_voucher.txt");
}

TEST(ProgramCommands, TheMaturityReportOverTheSelectionFiles) {
    DemoBank bank;
    const testkit::HostRun every = bank.run("reports maturity --option T --offices 001");
    EXPECT_EQ(every.status, 0) << every.err;
    // The report's number goes to standard error, which keeps it out of the listing compared next.
    // It is 00000001 because this is the first report of a fresh bank.
    EXPECT_NE(every.err.find("report 00000001.1"), std::string::npos) << every.err;
    // The time of day changes from run to run, so it is masked before the comparison.
    EXPECT_EXPECTED_OUTPUT(with_time_of_day_masked(every.out), "tools/reports_maturity.txt");
    // The newline and space tie the search to the start of a line. A bare "002-" would also match
    // the product in an account such as 001-002-000-0000005-1.
    EXPECT_EQ(every.out.find("\n 002-"), std::string::npos) << "office 002 was not chosen";
    // Without an option: only the deposits matured before the process date
    // in its month, every one of them listed under "V" too.
    const testkit::HostRun month = bank.run("reports maturity");
    EXPECT_EQ(month.status, 0) << month.err;
    const testkit::HostRun matured = bank.run("reports maturity --option V");
    EXPECT_EQ(matured.status, 0) << matured.err;
    // Lengths stand in for the number of rows. The first check allows equality, since every
    // matured deposit may fall in the month; the second is strict, so option T must list more than
    // option V.
    EXPECT_LE(month.out.size(), matured.out.size());
    EXPECT_LT(matured.out.size(), every.out.size());
    EXPECT_EQ(bank.run("reports maturity --option X").status, 2);
    EXPECT_EQ(bank.run("reports maturity --offices 1").status, 2);
}

TEST(ProgramCommands, TheMovementSelectionIntoItsWorkFile) {
    DemoBank bank;
    const testkit::HostRun december = bank.run("movements select --from 20261201 --to 20261231 --offices 001,003");
    EXPECT_EQ(december.status, 0) << december.err;
    EXPECT_EXPECTED_OUTPUT(december.out, "tools/movements_select.txt");
    // The work file is emptied before each selection: a narrower one
    // holds only its own movements.
    const testkit::HostRun one_day = bank.run("movements select --from 20261220 --to 20261220 --leave-out-01");
    // The leading space in the text searched for leaves the count before it open. The dates are
    // given as 20261220 and shown as 20/12/2026.
    EXPECT_EQ(one_day.status, 0) << one_day.err;
    EXPECT_NE(one_day.out.find(" movements selected from 20/12/2026 to 20/12/2026\n"), std::string::npos);
    // The 19th lies inside the December range selected before, so a row left over from that run
    // could appear here.
    EXPECT_EQ(one_day.out.find(" 19/12/2026 "), std::string::npos) << one_day.out;
    // Two valid dates in the wrong order are not a usage error: the command selects nothing, warns
    // on standard error and ends with 0. Month 13 or a missing --from, below, does give 2.
    const testkit::HostRun backwards = bank.run("movements select --from 20261231 --to 20261201");
    EXPECT_EQ(backwards.status, 0);
    EXPECT_EQ(backwards.out, "0 movements selected from 31/12/2026 to 01/12/2026\n");
    EXPECT_NE(backwards.err.find("is after --to"), std::string::npos) << backwards.err;
    EXPECT_EQ(bank.run("movements select --from 20261301 --to 20261231").status, 2);
    EXPECT_EQ(bank.run("movements select --to 20261231").status, 2);
}

TEST(ProgramCommands, TheClientPositionOfAnAccountsHolder) {
    DemoBank bank;
    // The account serves to find its holder: the command takes the client number and document from
    // the account's record and asks OAHOR154 for that client's position.
    const testkit::HostRun position = bank.run(std::string("clients position") + kSavings);
    EXPECT_EQ(position.status, 0) << position.err;
    EXPECT_EXPECTED_OUTPUT(position.out, "tools/clients_position.txt");
}

TEST(ProgramCommands, TheInterestPlanOfADepositToItsMaturity) {
    DemoBank bank;
    const testkit::HostRun planned = bank.run(std::string("plan") + kDeposit);
    EXPECT_EQ(planned.status, 0) << planned.err;
    EXPECT_EXPECTED_OUTPUT(planned.out, "tools/plan.txt");
    // The plan file is the caller's and is never emptied: a second call
    // keeps the rows it holds and shows them once.
    const testkit::HostRun again = bank.run(std::string("plan") + kDeposit);
    // Equal output rules out both rows doubled by the second call and rows lost from the first.
    EXPECT_EQ(again.out, planned.out);
    // The path climbs out of its folder with "..". It is refused when the command runs, with
    // status 1, and not as a malformed option.
    const testkit::HostRun outside = bank.run(std::string("plan") + kDeposit + " --file 'C:\\VARQ\\..\\..\\PLAN.DAT'");
    EXPECT_EQ(outside.status, 1);
    EXPECT_NE(outside.err.find("no permitido"), std::string::npos) << outside.err;
}

// A copy of the settlement voucher, as the teller reprints it: the
// operation rebuilt from its movements, the amounts as first printed and
// the word "COPIA".
TEST(ProgramCommands, AReprintOfASettlementVoucher) {
    DemoBank bank;
    const testkit::HostRun cancelled = bank.run(
        "post --account 001-002-000-0000006-0 --operation 0003/0 --amount 0 --time 09300000 --settlement-voucher");
    ASSERT_EQ(cancelled.status, 0) << cancelled.err;
    const std::size_t at = cancelled.out.find("  operation ");
    ASSERT_NE(at, std::string::npos);
    // The text "  operation " is 12 characters long, so the six-digit number begins at offset 12
    // from where it was found.
    const std::string number = cancelled.out.substr(at + 12, 6);
    const std::string first = bank.run("prints show 1").out;
    const testkit::HostRun copy =
        bank.run("vouchers reprint --account 001-002-000-0000006-0 --posted 20261231 --number " + number +
                 " --settlement");
    EXPECT_EQ(copy.status, 0) << copy.err;
    EXPECT_NE(copy.out.find("COPIA"), std::string::npos) << copy.out;
    // The copy is not compared whole, as it also carries "COPIA". Each of these labels is taken
    // from the first voucher with the rest of its line, amount included, and must appear unchanged
    // in the copy.
    for (const char* line : {"     SALDO A PAGAR ", "     Saldo Capital ", "     Abono Interes "}) {
        const std::size_t in_first = first.find(line);
        // Must stop the test here: substr throws when given npos as its start.
        ASSERT_NE(in_first, std::string::npos) << line;
        const std::string printed = first.substr(in_first, first.find('\n', in_first) - in_first);
        EXPECT_NE(copy.out.find(printed), std::string::npos) << printed << "\n" << copy.out;
    }
    // Six digits satisfy the option check, so it is the program that refuses 999999, with status
    // 1. The two-digit number at the end fails the check itself and gives 2.
    const testkit::HostRun none =
        bank.run("vouchers reprint --account 001-002-000-0000006-0 --posted 20261231 --number 999999 --settlement");
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("OAHOR219 refuses operation 999999"), std::string::npos) << none.err;
    // Print 1 is the original voucher and print 2 the copy.
    EXPECT_EQ(last_print(bank), 2) << "nothing printed for an operation not found";
    EXPECT_EQ(bank.run("vouchers reprint --account 001-002-000-0000006-0 --posted 20261231 --number 12").status, 2);
}

TEST(ProgramCommands, ANewSavingsDataFileIsMadeButNeverOverAnExistingOne) {
    DemoBank bank;
    const testkit::HostRun made = bank.run("files create OAHOA04 --path 'C:\\VARQ\\DATOS\\NUEVO04.DAT'");
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out,
              "OAHOR01 OAHOA04 result 00\n"
              "C:\\VARQ\\DATOS\\NUEVO04.DAT record length 171 page size 1024, 5 keys\n");
    const std::string saved = (bank.dir.path() / "accounts.txt").string();
    // The content is exported before and after the refused creation, since the status and message
    // alone would not prove the existing file untouched.
    ASSERT_EQ(bank.run("rm save OAHOA02 '" + saved + "'").status, 0);
    const std::string accounts = testkit::read_file(saved);
    const testkit::HostRun over = bank.run("files create OAHOA02 --path 'C:\\VARQ\\DATOS\\OAHOA02.DAT'");
    EXPECT_EQ(over.status, 1);
    EXPECT_NE(over.err.find("already holds a file; nothing was created"), std::string::npos) << over.err;
    ASSERT_EQ(bank.run("rm save OAHOA02 '" + saved + "'").status, 0);
    EXPECT_EQ(testkit::read_file(saved), accounts);
    // An unknown file name is a bad option, status 2, unlike the occupied path above, which gives
    // 1.
    EXPECT_EQ(bank.run("files create NOSUCH --path 'C:\\X.DAT'").status, 2);
}

}  // namespace
}  // namespace vq::demo_test

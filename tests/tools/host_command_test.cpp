// The host command's own behaviour: usage errors, help, version and the
// list of callable names.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "testkit/testkit.h"

namespace vq {
namespace {

using testkit::run_host;

// Every file under a folder and its bytes, to tell whether a command
// changed anything there.
std::map<std::string, std::string> contents(const std::filesystem::path& folder) {
    // Keyed by path, so comparing two of these maps with == shows a file added, removed, renamed
    // or changed in its bytes. Times and permissions are not recorded, and a command that only
    // touches those passes as having changed nothing.
    std::map<std::string, std::string> out;
    // The iterator does not give the starting folder itself and does not follow links to folders.
    // Anything that is not a regular file gets a fixed marker in place of bytes, so an empty
    // folder left behind still shows as a difference.
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        out[e.path().string()] = e.is_regular_file() ? testkit::read_file(e.path()) : std::string("(folder)");
    return out;
}

// A value out of range, a word the command does not take or a missing
// option: status 2, the refusal and the usage line on standard error,
// nothing on standard output, and nothing of the data root changed.
TEST(HostCommand, AHostileValueIsAUsageErrorAndChangesNothing) {
    testkit::TempDir dir;
    const std::filesystem::path bank = dir.path() / "bank";
    // A complete bank, so that a case is refused for its own bad value and not for the state of
    // the root. Ten accounts is the least that --accounts takes, as the case with 5 shows.
    ASSERT_EQ(run_host("setup --demo --accounts 10 --root '" + bank.string() + "'").status, 0);
    // The leading space lets this be appended to a command; the closing quote ends the path, so
    // further options can follow.
    const std::string root = " --root '" + bank.string() + "'";
    // Never made by the test: the set-up cases name it, and it must still be absent when they have
    // all been refused.
    const std::string fresh = " --root '" + (dir.path() / "fresh").string() + "'";
    // Holds the account, the operation and the amount, so a case adds just the option under test,
    // and the refusal must name that option.
    const std::string post = "post" + root + " --account 002-001-000-0000002-7 --operation 0001/1 --amount 1.00";
    // The same request without its amount: the amount cases supply a bad one, and used alone it is
    // the case of the missing option.
    const std::string deposit = "post" + root + " --account 002-001-000-0000002-7 --operation 0001/1";
    // Still lacks --name and the codes. Cases that test the name add a good code, 001, and the
    // case that tests the code adds a good name, OFI.
    const std::string select = "selection write" + root + " --file oficinas";
    // Already holds a good --document-type, so the case that appends "--document-type 1" gives the
    // option twice, and the bad second value must still be refused.
    const std::string attach = "attachment apply" + root + " --document-type 01 --document 12345678 --amount 1.00";
    // The command also runs with no option but the root, as the demo page tests run it, so the
    // option a case adds is the one thing wrong with it.
    const std::string insure = "deposit-insurance" + root;
    // One character over the limit of 100. The parentheses matter: with braces this would be a
    // string of two characters, the one with code 101 and an X.
    const std::string long_text(101, 'X');
    struct Case {
        std::string arguments;
        std::string message;
    } cases[] = {
        {"setup" + fresh + " --demo --acounts 50", "varq-host setup: not understood: --acounts 50\n"},
        {"setup" + fresh + " --demo --accounts 5", "varq-host setup: --accounts must be a number from 10"},
        {"setup" + fresh + " --date 20240230", "varq-host setup: --date 20240230 is not a date YYYYMMDD"},
        {"setup --demo", "varq-host setup: --root is required"},
        {"frobnicate", "varq-host: not understood: frobnicate"},
        {"", "varq-host: A subcommand is required"},
        {"accrual" + root + " --list many", "varq-host accrual: --list must be a number of accounts"},
        {"accrual --root /no/such/folder", "varq-host accrual: --root /no/such/folder is not a folder"},
        {"run" + root, "varq-host run: PROGRAM is required"},
        {"run OAHOR140" + root + " --account 0001", "varq-host run: --account must be an account"},
        {"run OAHOR140" + root + " --account 001-001-000-00000A1-9", "varq-host run: --account must be an account"},
        {"run OAHOR140" + root + " --user 123456789", "varq-host run: --user must be up to 8 digits"},
        {"run OAHOR140" + root + " --user 00000000001", "varq-host run: --user must be up to 8 digits"},
        {"run OAHOR140" + root + " --institution '0 01'", "varq-host run: --institution must be a code of 4"},
        {"run OAHOR140" + root + " --description '" + long_text + "'", "--description must be up to 100"},
        {"reports show 1" + root + " --page 0", "varq-host reports show: --page must be a page number"},
        {"reports show 000000001" + root, "varq-host reports show: NUMBER must be a report number of up to 8"},
        {"rm", "varq-host rm: A subcommand is required"},
        {"rm info", "varq-host rm info: FILE is required"},

        // post: every value of the request
        {deposit + " --amount -3", "varq-host post: --amount must not be negative"},
        {deposit + " --amount 1.005", "varq-host post: --amount must have at most 2 decimals"},
        {deposit + " --amount 12345678901234", "--amount must have at most 13 digits before the decimal point"},
        {deposit + " --amount diez", "varq-host post: --amount must be a number such as 1000.00"},
        {deposit + " --amount 1e3", "varq-host post: --amount must be a number"},
        {deposit + " --amount 1.", "varq-host post: --amount must be a number"},
        {deposit, "varq-host post: --amount is required"},
        {"post" + root + " --account 002-001-000-000002-7 --operation 0001/1 --amount 1", "post: --account must be"},
        {"post" + root + " --account ../../../etc/passwd --operation 0001/1 --amount 1", "post: --account must be"},
        {"post" + root + " --account 0001002001000000000X7 --operation 0001/1 --amount 1", "post: --account must be"},
        {"post" + root + " --account 002-001-000-0000002-7 --operation 5/0 --amount 1", "--operation must be an operation"},
        {"post" + root + " --account 002-001-000-0000002-7 --operation 0005/ --amount 1", "--operation must be"},
        {post + " --time 99999999", "varq-host post: --time 99999999 is not a time of day HHMMSSCC"},
        {post + " --time 25000000", "varq-host post: --time 25000000 is not a time of day"},
        {post + " --time 0930", "varq-host post: --time 0930 is not a time of day"},
        {post + " --office ../", "varq-host post: --office must be an office of 3 digits"},
        {post + " --office 1", "varq-host post: --office must be an office of 3 digits"},
        {post + " --number 12", "varq-host post: --number must be an operation number of 6 digits"},
        {post + " --item 12", "varq-host post: --item must be an item number of 10 digits"},
        {post + " --items 1000", "varq-host post: --items must be a series size of 3 digits"},
        {post + " --detail x1", "varq-host post: --detail must be a detail code of 2 digits"},
        {post + " --reference2 ABCD", "varq-host post: --reference2 must be up to 3 characters"},
        {post + " --reference3 123456789012345678901", "varq-host post: --reference3 must be up to 20 characters"},
        {post + " --text 1234567890123456", "varq-host post: --text must be up to 15 characters"},
        {post + " --text 'A\tB'", "varq-host post: --text must not hold control characters"},
        {post + " --origin 1", "varq-host post: --origin must be one upper-case letter"},
        {post + " --operation-date 20261340", "--operation-date 20261340 is not a date YYYYMMDD"},
        {post + " --start-date 2026123", "--start-date 2026123 is not a date YYYYMMDD"},
        {post + " --date 20261232", "--date 20261232 is not a date YYYYMMDD"},
        {post + " --institution ../x", "varq-host post: --institution must be a code of 4 letters or digits"},

        // the other commands' values
        {select + " --name . 001", "--name must be a plain file name"},
        {select + " --name .. 001", "--name must be a plain file name"},
        {select + " --name ../FUERA 001", "--name must be a plain file name"},
        {select + " --name A/B 001", "--name must be a plain file name"},
        {select + " --name .OCULTO 001", "--name must be a plain file name"},
        {select + " --name '' 001", "--name must be a plain file name"},
        {select + " --name OFI 01", "must be a code of 3 letters or digits"},
        {"selection write" + root + " --file otros --name OFI 001", "--file must be oficinas, productos or monedas"},
        {"reports balances" + root + " --offices 001,02", "--offices must be codes of 3 letters or digits"},
        {"reports balances" + root + " --products 001,", "--products must be codes of 3 letters or digits"},
        {"reports balances" + root + " --option X", "--option must be S"},
        {"reports scale" + root + " --currency 0001", "--currency must be a code of 3 letters or digits"},
        {"reports scale" + root + " --title 123456789012345678901", "--title must be up to 20 characters"},
        {"reports holds" + root + " --reasons 01,00", "--reasons must be a hold reason from 01 to 99"},
        {attach + " --document-type 1", "--document-type must be a code of 2 letters or digits"},
        {"attachment apply" + root + " --document-type 01 --document '' --amount 1", "--document must be 1 to 18"},
        {"attachment apply" + root + " --document-type 01 --document 1 --amount -1", "--amount must not be negative"},
        {attach + " --expiry 20260231", "--expiry 20260231 is not a date YYYYMMDD"},
        {attach + " --text " + std::string(51, 'T'), "--text must be up to 50 characters"},
        {insure + " --rate 1000.0", "--rate must have at most 3 digits before the decimal point"},
        {insure + " --rate 1.00001", "--rate must have at most 4 decimals"},
        {insure + " --limit -5", "--limit must not be negative"},
        {insure + " --charge X", "--charge must be S or N"},
        {insure + " --kind AB", "--kind must be one letter or digit"},
        {insure + " --office 1234", "--office must be an office code of up to 3 digits"},
        {insure + " --voucher-number 1234567", "--voucher-number must be a voucher number of up to 6 digits"},
        {insure + " --counterpart " + std::string(31, '1'), "--counterpart must be 1 to 30 characters"},
        {"purge" + root + " --account 002-001-000-0000002", "varq-host purge: --account must be an account"},
        {"statements" + root + " --account 0001002001000000000027 --from 20261201", "--account must be an account"},
    };
    // Taken once, after the set-up, from the folder that holds both bank and fresh, so a folder
    // made for a refused set-up shows too. It is not taken again between cases: if one case
    // changes something, the cases after it fail as well, and the first failure is the one to look
    // at.
    const auto before = contents(dir.path());
    // Lengths are tried just past their limit, such as 16 characters for a --text of 15. Digits
    // are counted as typed, not by value: report 000000001 is report 1, but its nine digits are
    // refused where eight are allowed. Dates and times must exist as well as have the right
    // length: 20260231 has eight digits, but February has no day 31, and 25000000 has an hour of
    // 25.
    for (const auto& c : cases) {
        const testkit::HostRun r = run_host(c.arguments);
        // Status 2 is for a command line that is refused; a root whose set-up did not finish gives
        // 1 in the incomplete root tests. EXPECT rather than ASSERT, so one bad case does not hide
        // the rest of the table.
        EXPECT_EQ(r.status, 2) << c.arguments << "\n" << r.err;
        EXPECT_EQ(r.out, "") << c.arguments;
        // A search, not an equality: many of the messages in the table are only the start or the
        // middle of the full sentence, so its ending can be reworded without touching them.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.arguments << "\n" << r.err;
        // The line feed in front means the usage line starts a line of its own and cannot be the
        // first thing printed.
        EXPECT_NE(r.err.find("\nusage: varq-host"), std::string::npos) << c.arguments << "\n" << r.err;
        // Compared inside EXPECT_TRUE so that a failure prints the command and not the bytes of
        // every file in the bank.
        EXPECT_TRUE(contents(dir.path()) == before) << c.arguments << ": the data root changed";
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "fresh")) << "a refused set-up made nothing";
}

TEST(HostCommand, HelpListsEverySubcommandAndVersionNamesTheRelease) {
    const testkit::HostRun help = run_host("--help");
    EXPECT_EQ(help.status, 0);
    // Help that was asked for goes to standard output with status 0, the reverse of a usage error,
    // which leaves standard output empty.
    EXPECT_EQ(help.err, "");
    // The two spaces before and the one after tie each name to the start of a row in the command
    // list, so "run" inside a description does not count. A new command is checked only once its
    // name is added here.
    for (const char* name : {"accrual", "journal", "log", "programs", "reports", "rm", "run", "setup"})
        EXPECT_NE(help.out.find("\n  " + std::string(name) + " "), std::string::npos) << name << "\n" << help.out;

    // Works without --root, which set-up otherwise requires: --help has to be handled before the
    // required options are checked.
    const testkit::HostRun setup = run_host("setup --help");
    EXPECT_EQ(setup.status, 0);
    EXPECT_NE(setup.out.find("usage: varq-host setup [OPTIONS]"), std::string::npos) << setup.out;
    EXPECT_NE(setup.out.find("--accounts N"), std::string::npos) << setup.out;

    const testkit::HostRun version = run_host("--version");
    EXPECT_EQ(version.status, 0);
    // The whole output is compared, so nothing may be printed around the version. VARQ_VERSION is
    // fixed when the test is built, and the host command has to be built with the same value.
    EXPECT_EQ(version.out, std::string("varq-host ") + VARQ_VERSION + "\n");
}

TEST(HostCommand, ProgramsListsTheCallableNamesInOrder) {
    // No --root is given: the list of names does not depend on a bank.
    const testkit::HostRun r = run_host("programs");
    ASSERT_EQ(r.status, 0) << r.err;
    // The line feed ends each name, so OAHOR209A cannot stand in for OAHOR209.
    for (const char* name : {"OAHOR140\n", "OAHOR141\n", "OAHOR209\n", "OAHOR209A\n", "OAHOR11\n", "SCONA02\n"})
        EXPECT_NE(r.out.find(name), std::string::npos) << name;
    // Order is checked on this one pair. The loop above must have found both names for it to mean
    // anything: a missing OAHOR141 gives npos, the largest position, and the comparison would
    // still hold.
    EXPECT_LT(r.out.find("OAHOR140\n"), r.out.find("OAHOR141\n"));
}

TEST(HostCommand, RunOfAnUnknownNameIsAUsageError) {
    testkit::TempDir dir;
    // The root is an existing but empty folder, so it passes the check that it is a folder, and
    // the unknown name is refused without any bank being set up.
    const testkit::HostRun r = run_host("run NOSUCHPG --root '" + dir.path().string() + "'");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("no program named NOSUCHPG"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace vq

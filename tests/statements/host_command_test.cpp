// "varq-host statements" on the demo bank: the statements prepared and
// printed, the mailed ones listed with their batch file, and a second run
// that starts from an emptied line file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "testkit/expected_output.h"
#include "statement_kit.h"

namespace vq::stmt_test {
namespace {

// The temporary folder's name changes from run to run, so it is replaced before the text is
// compared with the stored one. The loop ends only if `shown` does not itself contain `root`,
// which must not be empty.
std::string with_root_shown_as(std::string text, const std::string& root, const std::string& shown) {
    for (std::size_t at; (at = text.find(root)) != std::string::npos;) text.replace(at, root.size(), shown);
    return text;
}

// Counts line ends, so a last line without one is not counted.
std::size_t count_lines(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

TEST(StatementsCommand, PreparesPrintsAndListsTheDemoBanksStatements) {
    testkit::TempDir dir;
    const std::string root = dir.path().string();
    const testkit::HostRun setup = testkit::run_host("setup --demo --accounts 60 --root '" + root + "'");
    ASSERT_EQ(setup.status, 0) << setup.err;

    const testkit::HostRun first = testkit::run_host("statements --root '" + root + "'");
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EXPECTED_OUTPUT(with_root_shown_as(first.out, root, "ROOT"), "statements/demo_statements.txt");
    const std::string batch = testkit::read_file(dir.path() / "ESTADO20261231" / "ESTADOS.BAT");
    EXPECT_EQ(count_lines(batch), 6u);
    // rfind with position 0 tests the beginning only; a result of 0 means the batch file starts
    // with this command.
    EXPECT_EQ(batch.rfind("C:\\VARQ\\SISTEMAS\\PROGRAMA\\MAILSEND -smtp smtp.bancodemo.pe -from estados@bancodemo.pe "
                          "-to maria.espinoza7@correo.pe -s ",
                          0),
              0u)
        << batch;

    // The line file is emptied before each run: the second report has the
    // same lines as the first, not twice as many.
    const testkit::HostRun second = testkit::run_host("statements --root '" + root + "'");
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.out.find("printed statements: report 2 "), std::string::npos) << second.out;
    // Reports are numbered in the order of the runs, so 1 and 2 are the two full runs and 3 is the
    // single account.
    const std::string report1 = testkit::run_host("reports show 1 --root '" + root + "'").out;
    const std::string report2 = testkit::run_host("reports show 2 --root '" + root + "'").out;
    // Without this lower bound, two empty reports would also pass the comparison of their line
    // counts.
    EXPECT_GT(count_lines(report1), 100u);
    EXPECT_EQ(count_lines(report2), count_lines(report1));

    // One account: prepared from its first day on, then printed.
    const testkit::HostRun one =
        testkit::run_host("statements --root '" + root + "' --account 001-001-000-0000002-7 --from 20261201");
    EXPECT_EQ(one.status, 0) << one.err;
    const std::string report3 = testkit::run_host("reports show 3 --root '" + root + "'").out;
    // The command takes the account number with seven digits, 0000002, while the report prints
    // five, 00002.
    EXPECT_NE(report3.find("No DE CUENTA : 001-001-000-00002-7"), std::string::npos) << report3;
    EXPECT_EQ(report3.find("00001-9"), std::string::npos) << "only the one account";
}

TEST(StatementsCommand, RefusesAnAccountWithoutItsFirstDayAndBadValues) {
    testkit::TempDir dir;
    const std::string root = "--root '" + dir.path().string() + "'";
    // In turn: an account without a first day, a first day without an account, a missing hyphen
    // before the last digit, an "&" among the digits, and month 13. The folder was never set up,
    // so status 2 instead of 1 shows that the arguments are refused before the bank is looked at.
    for (const std::string& args : {std::string("statements ") + root + " --account 001-001-000-0000002-7",
                                    std::string("statements ") + root + " --from 20261201",
                                    std::string("statements ") + root + " --account 001-001-000-00000027 --from 20261201",
                                    std::string("statements ") + root + " --account '001-001-000-000&002-7' --from 20261201",
                                    std::string("statements ") + root + " --account 001-001-000-0000002-7 --from 20261301"}) {
        const testkit::HostRun r = testkit::run_host(args);
        EXPECT_EQ(r.status, 2) << args << "\n" << r.err;
        EXPECT_TRUE(r.out.empty()) << args;
    }
    // With valid arguments the same empty folder gives status 1, and the message speaks of the
    // session.
    const testkit::HostRun not_set_up = testkit::run_host("statements " + root);
    EXPECT_EQ(not_set_up.status, 1);
    EXPECT_NE(not_set_up.err.find("SESION"), std::string::npos) << not_set_up.err;
}

}  // namespace
}  // namespace vq::stmt_test

// The host command's own behaviour: usage errors, help, version and the
// list of callable names.
#include <gtest/gtest.h>

#include <filesystem>

#include "testkit/testkit.h"

namespace vq {
namespace {

using testkit::run_host;

TEST(HostCommand, AUsageErrorIsRefusedOnStandardErrorWithStatusTwo) {
    testkit::TempDir dir;
    const std::string root = "'" + dir.path().string() + "'";
    const std::string fresh = "'" + (dir.path() / "fresh").string() + "'";
    struct Case {
        std::string arguments;
        std::string message;
    } cases[] = {
        {"setup --root " + fresh + " --demo --acounts 50", "varq-host setup: not understood: --acounts 50\n"},
        {"setup --root " + fresh + " --demo --accounts 5", "varq-host setup: --accounts must be a number from 10"},
        {"setup --root " + fresh + " --date 20240230", "varq-host setup: --date 20240230 is not a date YYYYMMDD"},
        {"setup --demo", "varq-host setup: --root is required"},
        {"frobnicate", "varq-host: not understood: frobnicate"},
        {"", "varq-host: A subcommand is required"},
        {"accrual --root " + root + " --list many", "varq-host accrual: --list must be a number of accounts"},
        {"accrual --root /no/such/folder", "varq-host accrual: --root /no/such/folder is not a folder"},
        {"run --root " + root, "varq-host run: PROGRAM is required"},
        {"run OAHOR140 --root " + root + " --account 0001", "varq-host run: --account must be an account"},
        {"run OAHOR140 --root " + root + " --user 123456789", "varq-host run: --user must be up to 8 digits"},
        {"reports show 1 --root " + root + " --page 0", "varq-host reports show: --page must be a page number"},
        {"rm", "varq-host rm: A subcommand is required"},
        {"rm info", "varq-host rm info: FILE is required"},
    };
    for (const auto& c : cases) {
        const testkit::HostRun r = run_host(c.arguments);
        EXPECT_EQ(r.status, 2) << c.arguments << "\n" << r.err;
        EXPECT_EQ(r.out, "") << c.arguments;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.arguments << "\n" << r.err;
        EXPECT_NE(r.err.find("\nusage: varq-host"), std::string::npos) << c.arguments << "\n" << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "fresh")) << "a refused set-up made nothing";
}

TEST(HostCommand, HelpListsEverySubcommandAndVersionNamesTheRelease) {
    const testkit::HostRun help = run_host("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    for (const char* name : {"accrual", "journal", "log", "programs", "reports", "rm", "run", "setup"})
        EXPECT_NE(help.out.find("\n  " + std::string(name) + " "), std::string::npos) << name << "\n" << help.out;

    const testkit::HostRun setup = run_host("setup --help");
    EXPECT_EQ(setup.status, 0);
    EXPECT_NE(setup.out.find("usage: varq-host setup [OPTIONS]"), std::string::npos) << setup.out;
    EXPECT_NE(setup.out.find("--accounts N"), std::string::npos) << setup.out;

    const testkit::HostRun version = run_host("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("varq-host ") + VARQ_VERSION + "\n");
}

TEST(HostCommand, ProgramsListsTheCallableNamesInOrder) {
    const testkit::HostRun r = run_host("programs");
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {"OAHOR140\n", "OAHOR141\n", "OAHOR209\n", "OAHOR209A\n", "OAHOR11\n", "SCONA02\n"})
        EXPECT_NE(r.out.find(name), std::string::npos) << name;
    EXPECT_LT(r.out.find("OAHOR140\n"), r.out.find("OAHOR141\n"));
}

TEST(HostCommand, RunOfAnUnknownNameIsAUsageError) {
    testkit::TempDir dir;
    const testkit::HostRun r = run_host("run NOSUCHPG --root '" + dir.path().string() + "'");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("no program named NOSUCHPG"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace vq

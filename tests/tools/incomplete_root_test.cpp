// A data root whose set-up did not finish: the commands refuse it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "modules/savings/setup.h"
#include "platform/host/paths.h"
#include "platform/host/session.h"
#include "platform/rm/btrieve.h"
#include "testkit/testkit.h"

namespace vq {
namespace {

// The set-up of a demo bank is killed once it has made the root's store:
// the root is incomplete, and the main job and the other commands refuse
// it with a clear message instead of running on half a bank.
TEST(IncompleteRoot, AKilledSetUpLeavesARootTheCommandsRefuse) {
    testkit::TempDir dir;
    const std::filesystem::path root = dir.path() / "bank";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int quiet = ::open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        execl(VARQ_HOST_BIN, "varq-host", "setup", "--root", root.c_str(), "--demo", "--accounts", "50000",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(root / "VARQ" / "DATOS") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(child, SIGKILL);
    int ws = 0;
    ASSERT_EQ(waitpid(child, &ws, 0), child);
    ASSERT_TRUE(WIFSIGNALED(ws)) << "the set-up ended before it could be stopped";
    EXPECT_EQ(rm::root_state(root), rm::RootState::kIncomplete);

    const std::string r = " --root '" + root.string() + "'";
    for (const std::string& command : {"accrual" + r, "run OAHOR140" + r, "log" + r, "journal" + r}) {
        const testkit::HostRun run = testkit::run_host(command);
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_NE(run.err.find("was not set up completely"), std::string::npos) << command << ":\n" << run.err;
        EXPECT_EQ(run.out, "") << command;
    }
    // The record-manager utility still looks into it, and says what it is.
    const testkit::HostRun info = testkit::run_host("rm info SCONA02" + r);
    EXPECT_NE(info.err.find("not set up completely (its set-up did not finish); showing what it holds"),
              std::string::npos)
        << info.err;
}

// A set-up that ends marks its root complete; a root with no store has no
// state, and one whose files were made one by one is complete.
TEST(IncompleteRoot, AFinishedSetUpMarksItsRootComplete) {
    testkit::TempDir dir;
    const std::filesystem::path root = dir.path() / "bank";
    EXPECT_EQ(rm::root_state(root), rm::RootState::kNone);
    host::SessionOptions so;
    so.data_root = root;
    host::Session session(so);
    savings::SetupReport report;
    std::string error;
    ASSERT_TRUE(savings::set_up_data_root(session.ca(), root, {}, report, error)) << error;
    EXPECT_EQ(rm::root_state(root), rm::RootState::kComplete);

    testkit::TempDir other;
    std::filesystem::create_directories(other.path() / "VARQ" / "DATOS");
    host::set_drive_root('T', other.path());
    ASSERT_EQ(rm::create(R"(T:\VARQ\DATOS\A.DAT)", rm::FileDefinition(10, 512).key({{1, 4}}, 2)), 0);
    EXPECT_EQ(rm::root_state(other.path()), rm::RootState::kComplete);
}

}  // namespace
}  // namespace vq

// The scoped transaction of a program: its own transaction or its caller's,
// committed only without a failure, and the run log kept through a
// rollback.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "layouts/common_area.h"
#include "layouts/system_records.h"
#include "modules/system/catalogue.h"
#include "modules/system/run_log.h"
#include "platform/rm/btrieve.h"
#include "procedures/run_frame.h"
#include "procedures/transaction_scope.h"
#include "testkit/testkit.h"

namespace vq {
namespace {

const std::string kFile = R"(C:\VARQ\DATOS\SCOPE.DAT)";

struct ScopeTest : ::testing::Test {
    testkit::HostFixture fx;
    rm::File file;
    void SetUp() override {
        ASSERT_TRUE(sys::create_system_files('C'));
        std::filesystem::create_directories(fx.root.path() / "VARQ" / "DATOS");
        ASSERT_EQ(rm::create(kFile, rm::FileSpec(8, 512).key({{1, 8}}, 0)), 0);
        ASSERT_EQ(file.open(kFile), 0);
    }
    void TearDown() override {
        while (rm::transaction_active()) rm::abort_transaction();
    }
    int put(const char* eight) {
        std::string r(eight);
        return file.insert(std::span(reinterpret_cast<std::uint8_t*>(r.data()), 8));
    }
    std::vector<std::string> stored() { return testkit::records(kFile, 8, fx.ca()); }
    // One program's call: its scope, a write, its run-log entry, the
    // error flag it ends with.
    void program(const char* name, const char* record, bool fails) {
        auto c = fx.ca();
        run::Frame frame;
        run::start_up(c, frame, name);
        tx::Scope scope(c, name);
        ASSERT_EQ(scope.status(), 0);
        ASSERT_EQ(put(record), 0);
        if (fails) ca::fail(c, std::string(name) + ": fallo de prueba");
        scope.close(c);
        run::close_down(c, frame);
    }
    std::vector<std::string> runs() {
        std::vector<std::string> names;
        sys::walk_run_log('C', [&](const run_log::Record& r) {
            names.push_back(std::string(run::program_name.get(run_log::run_record.span(r))).substr(0, 8));
        });
        return names;
    }
};

TEST_F(ScopeTest, WithNoneOpenAProgramIsItsOwnTransaction) {
    auto c = fx.ca();
    program("PROGA   ", "AAAAAAAA", false);
    EXPECT_FALSE(rm::transaction_active());
    EXPECT_EQ(stored(), std::vector<std::string>{"AAAAAAAA"});
    EXPECT_TRUE(ca::ok(c));

    program("PROGB   ", "BBBBBBBB", true);
    EXPECT_FALSE(rm::transaction_active());
    EXPECT_EQ(stored(), std::vector<std::string>{"AAAAAAAA"}) << "the failed program's write is undone";
    EXPECT_EQ(runs(), (std::vector<std::string>{"PROGA   ", "PROGB   "})) << "both runs are on record";
}

// Two programs called inside a caller's scope join it; the second fails:
// the caller, finding its flag '0' (it did not look), cannot commit, its
// flag tells why, and nothing of the three is left but the run log.
TEST_F(ScopeTest, AFailureInsideDoomsTheCallersTransaction) {
    auto c = fx.ca();
    run::Frame frame;
    run::start_up(c, frame, "CIERRE  ");
    {
        tx::Scope outer(c, "CIERRE");
        ASSERT_TRUE(outer.owner());
        ASSERT_EQ(put("00000000"), 0);
        program("PROGA   ", "AAAAAAAA", false);
        EXPECT_TRUE(rm::transaction_active()) << "a joined scope never ends the caller's transaction";
        program("PROGB   ", "BBBBBBBB", true);
        ca::error_flag.set(c, "0");
        ca::message_text.set(c, "");
        EXPECT_NE(outer.close(c), 0);
        EXPECT_FALSE(ca::ok(c));
        EXPECT_EQ(ca::message_text.str(c), "CIERRE: TRANSACCION funcion 00020 resultado 2");
    }
    run::close_down(c, frame);
    EXPECT_TRUE(stored().empty());
    EXPECT_EQ(runs(), (std::vector<std::string>{"PROGA   ", "PROGB   ", "CIERRE  "}));
}

TEST_F(ScopeTest, JoinedScopesCommitWithTheirCaller) {
    auto c = fx.ca();
    tx::Scope outer(c, "CIERRE");
    program("PROGA   ", "AAAAAAAA", false);
    program("PROGB   ", "BBBBBBBB", false);
    EXPECT_TRUE(rm::transaction_active());
    EXPECT_EQ(outer.close(c), 0);
    EXPECT_TRUE(ca::ok(c));
    EXPECT_EQ(stored(), (std::vector<std::string>{"AAAAAAAA", "BBBBBBBB"}));
}

TEST_F(ScopeTest, AnUnexpectedStatusOrAMissingCloseRollsBack) {
    auto c = fx.ca();
    {
        tx::Scope scope(c, "PROGA");
        ASSERT_EQ(put("AAAAAAAA"), 0);
        scope.fail();  // a status the program did not expect; the flag stays '0'
        EXPECT_EQ(scope.close(c), 0);
    }
    {
        tx::Scope scope(c, "PROGB");
        ASSERT_EQ(put("BBBBBBBB"), 0);
    }  // an early return: no close
    EXPECT_FALSE(rm::transaction_active());
    EXPECT_TRUE(stored().empty());

    rm::inject_status("", rm::kBeginTransaction, rm::kLocked, 1);
    tx::Scope refused(c, "PROGC");
    EXPECT_EQ(refused.status(), rm::kLocked);
    EXPECT_FALSE(refused.owner());
    EXPECT_FALSE(rm::transaction_active());
}

}  // namespace
}  // namespace vq

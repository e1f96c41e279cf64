// A program's unit of work: its own transaction or its caller's, committed
// only without a failure, a joined failure dooming the caller's, and the run
// log kept through a rollback.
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
#include "procedures/transaction.h"
#include "testkit/testkit.h"

namespace vq {
namespace {

const std::string kFile = R"(C:\VARQ\DATOS\UNIDAD.DAT)";

struct UnitTest : ::testing::Test {
    testkit::HostFixture fx;
    rm::File file;
    void SetUp() override {
        ASSERT_TRUE(sys::create_system_files('C'));
        std::filesystem::create_directories(fx.root.path() / "VARQ" / "DATOS");
        ASSERT_EQ(rm::create(kFile, rm::FileDefinition(8, 512).key({{1, 8}}, 0)), 0);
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
    // One program's call: its unit, a write, its run-log entry, the error
    // flag it ends with.
    void program(const char* name, const char* record, bool fails) {
        auto c = fx.ca();
        run::Frame frame;
        run::start_up(c, frame, name);
        tx::Unit unit;
        ASSERT_EQ(unit.begin(c), 0);
        ASSERT_EQ(put(record), 0);
        if (fails) {
            ca::fail(c, std::string(name) + ": fallo de prueba");
            unit.abort(c);
        } else {
            ASSERT_EQ(unit.commit(c), 0);
        }
        run::close_down(c, frame);
    }
    std::vector<std::string> runs() {
        std::vector<std::string> names;
        sys::walk_run_log('C', [&](const run_log::Record& r) {
            names.push_back(std::string(run_record::program_name.get(run_log::run_record.span(r))).substr(0, 8));
        });
        return names;
    }
};

TEST_F(UnitTest, WithNoneOpenAProgramIsItsOwnTransaction) {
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

// Two programs called inside a caller's transaction join it; the second
// fails: the caller, finding its flag '0' (it did not look), cannot commit,
// and nothing of the three is left but the run log.
TEST_F(UnitTest, AFailureInsideDoomsTheCallersTransaction) {
    auto c = fx.ca();
    run::Frame frame;
    run::start_up(c, frame, "CIERRE  ");
    tx::Unit outer;
    ASSERT_EQ(outer.begin(c), 0);
    ASSERT_TRUE(outer.own());
    ASSERT_EQ(put("00000000"), 0);
    program("PROGA   ", "AAAAAAAA", false);
    EXPECT_TRUE(rm::transaction_active()) << "a joined unit never ends the caller's transaction";
    program("PROGB   ", "BBBBBBBB", true);
    EXPECT_TRUE(rm::transaction_active());
    ca::error_flag.set(c, "0");
    ca::message_text.set(c, "");
    EXPECT_EQ(outer.commit(c), rm::kIoError);
    EXPECT_FALSE(rm::transaction_active());
    run::close_down(c, frame);
    EXPECT_TRUE(stored().empty());
    EXPECT_EQ(runs(), (std::vector<std::string>{"PROGA   ", "PROGB   ", "CIERRE  "}));
}

TEST_F(UnitTest, JoinedUnitsCommitWithTheirCaller) {
    auto c = fx.ca();
    tx::Unit outer;
    ASSERT_EQ(outer.begin(c), 0);
    program("PROGA   ", "AAAAAAAA", false);
    program("PROGB   ", "BBBBBBBB", false);
    EXPECT_TRUE(rm::transaction_active());
    EXPECT_EQ(outer.commit(c), 0);
    EXPECT_TRUE(ca::ok(c));
    EXPECT_EQ(stored(), (std::vector<std::string>{"AAAAAAAA", "BBBBBBBB"}));
}

TEST_F(UnitTest, ARefusedBeginOwnsNothing) {
    auto c = fx.ca();
    rm::inject_status("", rm::kBeginTransaction, rm::kLocked, 1);
    tx::Unit refused;
    EXPECT_EQ(refused.begin(c), rm::kLocked);
    EXPECT_FALSE(refused.own());
    EXPECT_FALSE(rm::transaction_active());
    EXPECT_EQ(refused.commit(c), 0) << "nothing to end";
}

}  // namespace
}  // namespace vq

// A flush hold: commits made under it reach the disk in one flush at its
// release, and only then; without one every commit is flushed before it
// answers.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdio>

#include "platform/host/paths.h"
#include "rm_kit.h"
#include "testkit/log_flushes.h"

namespace vq::rmtest {
namespace {

const std::string kFile = R"(C:\VARQ\DATOS\HELD.DAT)";

Bytes numbered(int n) {
    char key[16];
    std::snprintf(key, sizeof key, "%08d", n);
    Bytes r(32, 'x');
    std::copy(key, key + 8, r.begin());
    return r;
}

struct FlushHoldTest : RmFixture {
    testkit::LogFlushes flushes;  // before the store opens
    File f;
    void SetUp() override {
        RmFixture::SetUp();
        ASSERT_EQ(rm::create(kFile, rm::FileDefinition(32, 512).key({{1, 8}}, 0)), 0);
        ASSERT_EQ(f.open(kFile), 0);
        flushes.reset();
    }
    void TearDown() override {
        f.close();
        RmFixture::TearDown();
    }
    // Three single inserts and a transaction of two: four commits.
    void four_commits(int from) {
        for (int n = from; n < from + 3; ++n) {
            Bytes r = numbered(n);
            ASSERT_EQ(f.insert(r), 0);
        }
        ASSERT_EQ(rm::begin_transaction(), 0);
        for (int n = from + 3; n < from + 5; ++n) {
            Bytes r = numbered(n);
            ASSERT_EQ(f.insert(r), 0);
        }
        ASSERT_EQ(rm::end_transaction(), 0);
    }
};

TEST_F(FlushHoldTest, WithoutAHoldEveryCommitIsFlushedBeforeItAnswers) {
    four_commits(1);
    EXPECT_EQ(flushes.count(), 4u);
}

TEST_F(FlushHoldTest, TheCommitsUnderAHoldAreFlushedOnceAtItsRelease) {
    {
        rm::FlushHold hold;
        four_commits(1);
        EXPECT_EQ(flushes.count(), 0u);
        // Kept and seen at once, before the flush.
        Bytes r(32), key = bytes("00000005");
        EXPECT_EQ(f.get(rm::kGetEqual, r, key), 0);
        EXPECT_EQ(hold.release(), 0);
        EXPECT_EQ(flushes.count(), 1u);
        EXPECT_EQ(hold.release(), 0);  // once only
        EXPECT_EQ(flushes.count(), 1u);
    }
    EXPECT_EQ(flushes.count(), 1u);
    // After it, commits are flushed one by one again.
    four_commits(10);
    EXPECT_EQ(flushes.count(), 5u);
}

TEST_F(FlushHoldTest, NestedHoldsFlushAtTheOutermostRelease) {
    rm::FlushHold outer;
    {
        rm::FlushHold inner;
        four_commits(1);
    }
    EXPECT_EQ(flushes.count(), 0u);
    four_commits(10);
    EXPECT_EQ(outer.release(), 0);
    EXPECT_EQ(flushes.count(), 1u);
}

TEST_F(FlushHoldTest, AHoldReleasedInsideATransactionLeavesTheFlushToItsEnd) {
    rm::FlushHold hold;
    Bytes r = numbered(1);
    ASSERT_EQ(f.insert(r), 0);
    ASSERT_EQ(rm::begin_transaction(), 0);
    Bytes s = numbered(2);
    ASSERT_EQ(f.insert(s), 0);
    EXPECT_EQ(hold.release(), 0);
    EXPECT_EQ(flushes.count(), 0u);
    ASSERT_EQ(rm::end_transaction(), 0);
    EXPECT_EQ(flushes.count(), 1u);
}

TEST_F(FlushHoldTest, AStoreLetGoUnderAHoldFlushesAsItCloses) {
    // Another connection keeps the store open, as another station would:
    // closing this process's connection then folds nothing into the store.
    sqlite3* station = nullptr;
    ASSERT_EQ(sqlite3_open_v2((host.root.path() / "vq-records.db").c_str(), &station, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(station, "SELECT count(*) FROM vq_files", nullptr, nullptr, nullptr), SQLITE_OK);
    rm::FlushHold hold;
    four_commits(1);
    ASSERT_EQ(f.close(), 0);
    // Other roots push this root's store out of the few kept open.
    std::vector<testkit::TempDir> others(6);
    for (auto& o : others) {
        std::filesystem::create_directories(o.path() / "VARQ/DATOS");
        host::set_drive_root('C', o.path());
        ASSERT_EQ(rm::create(R"(C:\VARQ\DATOS\OTHER.DAT)", rm::FileDefinition(32, 512).key({{1, 8}}, 0)), 0);
    }
    host::set_drive_root('C', host.root.path());
    EXPECT_EQ(flushes.count_in(host.root.path()), 1u);
    EXPECT_EQ(hold.release(), 0);
    EXPECT_EQ(flushes.count_in(host.root.path()), 1u);
    sqlite3_close(station);
    ASSERT_EQ(f.open(kFile), 0);
    Bytes r(32), key = bytes("00000005");
    EXPECT_EQ(f.get(rm::kGetEqual, r, key), 0);
}

}  // namespace
}  // namespace vq::rmtest

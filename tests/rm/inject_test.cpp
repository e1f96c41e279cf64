// The test hook: chosen calls answer a chosen status and do nothing else.
#include <gtest/gtest.h>

#include "rm_kit.h"

namespace vq::rmtest {
namespace {

using Inject = RmFixture;

const std::string kSpool = R"(C:\VARQ\SPOOL\SPOLA01.DAT)";

// The spool's read of its control record waits out 84 with a bounded
// retry; two injected 84s are met and the third read finds the record.
TEST_F(Inject, DrivesTheLockedPathOfARetryingReader) {
    ASSERT_EQ(rm::create(kSpool, rm::FileDefinition(208, 1024).key({{1, 11}}, rm::kFlagModifiable)), 0);
    File f;
    ASSERT_EQ(f.open(kSpool), 0);
    Bytes control = padded("CTL00000000", 208);
    ASSERT_EQ(f.insert(control), 0);

    rm::inject_status("spola01", rm::kGetEqual, rm::kLocked, 2);
    std::vector<int> seen;
    Bytes area = padded("CTL00000000", 208, '?');
    for (int attempt = 0; attempt < 10; ++attempt) {
        int st = f.get_in_place(rm::kGetEqual, area);
        seen.push_back(st);
        if (st != rm::kLocked) break;
    }
    EXPECT_EQ(seen, (std::vector<int>{rm::kLocked, rm::kLocked, 0}));
    EXPECT_EQ(area, control);
}

TEST_F(Inject, InjectedCallsDoNothingAndMatchFileAndOperation) {
    const std::string other = R"(C:\VARQ\DATOS\OAHOA04.DAT)";
    ASSERT_EQ(rm::create(kSpool, rm::FileDefinition(20, 512).key({{1, 4}}, 2)), 0);
    ASSERT_EQ(rm::create(other, rm::FileDefinition(20, 512).key({{1, 4}}, 2)), 0);
    File spool, movements;
    ASSERT_EQ(spool.open(kSpool), 0);
    ASSERT_EQ(movements.open(other), 0);

    rm::inject_status("SPOLA01", rm::kInsert, rm::kDuplicateKey, 1);
    Bytes r = padded("0001", 20);
    EXPECT_EQ(movements.insert(r), 0) << "another file is not touched";
    EXPECT_EQ(spool.simple(rm::kUnlock), 0) << "another operation is not touched";
    EXPECT_EQ(spool.insert(r), rm::kDuplicateKey);
    Bytes rec(20), key = bytes("0001");
    EXPECT_EQ(spool.get(rm::kGetEqual, rec, key), rm::kKeyNotFound) << "the injected insert wrote nothing";
    EXPECT_EQ(spool.insert(r), 0) << "the count is used up";

    // Opens match the path in the key buffer; a missing file can be made
    // to open, and an existing one to be missing.
    rm::inject_status("oahoa04", rm::kOpen, rm::kFileNotFound, 1);
    File again;
    EXPECT_EQ(again.open(other), rm::kFileNotFound);
    EXPECT_EQ(again.open(other), 0);
    // An empty substring matches calls without a file.
    rm::inject_status("", rm::kBeginTransaction, rm::kLocked, 1);
    EXPECT_EQ(spool.simple(rm::kBeginTransaction), rm::kLocked);
    EXPECT_EQ(spool.simple(rm::kEndTransaction), rm::kNoTransaction) << "the injected begin began nothing";
    rm::inject_status("SPOLA01", rm::kClose, rm::kIoError, 5);
    rm::clear_injections();
    EXPECT_EQ(spool.close(), 0);
}

TEST_F(Inject, SkippedCallsAreCarriedOutBeforeTheInjectedOnes) {
    ASSERT_EQ(rm::create(kSpool, rm::FileDefinition(20, 512).key({{1, 4}}, 2)), 0);
    File spool;
    ASSERT_EQ(spool.open(kSpool), 0);
    rm::inject_status("SPOLA01", rm::kInsert, rm::kIoError, 1, 2);
    std::vector<int> seen;
    for (const char* key : {"0001", "0002", "0003", "0004"}) {
        Bytes r = padded(key, 20);
        seen.push_back(spool.insert(r));
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 0, rm::kIoError, 0}));
    Bytes rec(20), key = bytes("0003");
    EXPECT_EQ(spool.get(rm::kGetEqual, rec, key), rm::kKeyNotFound) << "the third insert wrote nothing";
}

}  // namespace
}  // namespace vq::rmtest

// The host command of the deposit-insurance fund charge on a small demo
// bank: the work file emptied before each run, the chain run to its end,
// the debit-note queue emptied as a step of its own.
#include <gtest/gtest.h>

#include <string>

#include "testkit/testkit.h"

using namespace vq;

TEST(DepositInsuranceHost, RunsTheChainAgainOverItsOwnWorkFileAndEmptiesTheQueue) {
    testkit::TempDir dir;
    const std::string root = "--root '" + dir.path().string() + "'";
    ASSERT_EQ(testkit::run_host("setup " + root + " --demo --accounts 20").status, 0);

    const testkit::HostRun first = testkit::run_host("deposit-insurance " + root);
    EXPECT_EQ(first.status, 0) << first.out << first.err;
    EXPECT_NE(first.out.find("error flag 0 voucher number 00012"), std::string::npos)
        << "numbered on from the demo's counter (120): " << first.out;
    // A second run finds the work file emptied, not the first run's records.
    const testkit::HostRun second = testkit::run_host("deposit-insurance " + root + " --charge N");
    EXPECT_EQ(second.status, 0) << second.out << second.err;

    const testkit::HostRun emptied = testkit::run_host("debit-notes-empty " + root);
    EXPECT_EQ(emptied.status, 0) << emptied.err;
    EXPECT_EQ(emptied.out.find("debit notes deleted 0\n"), std::string::npos) << "the first run queued notes";
    EXPECT_EQ(testkit::run_host("debit-notes-empty " + root).out, "debit notes deleted 0\n");

    EXPECT_EQ(testkit::run_host("deposit-insurance " + root + " --charge X").status, 2);
}

// The attachment and the purge as an operator runs them with the host
// command on a data root.
#include <gtest/gtest.h>

#include <string>

#include "holds_kit.h"
#include "modules/savings/file_access.h"
#include "testkit/testkit.h"

using namespace vq;
using namespace vq::holds_kit;

namespace {

// Each test seeds two accounts of one holder in a temporary bank, closes the files, runs a command
// line against that bank's root and checks both sides of the result. Exit status and printed text
// come back in the HostRun, while the records left behind are read through the same Bank. The
// files must be closed after seeding and before the command is run.
class CommandsTest : public ::testing::Test {
protected:
    CommandsTest() : bank({"OAHOA02", "OAHOA110", "OAHOA05", "OAHOA85", "OAHOA104", "OAHOA04"}) {}
    void SetUp() override {
        bank.insert(a);
        bank.insert(b);
        // Only A gets a record here, so a purge of A has one to count in this file besides its
        // holds.
        bank.insert("OAHOA110", a.span());
        savings::close_all_files(bank.ca());
    }
    testkit::HostRun host(const std::string& arguments) {
        // The root goes last, in single quotes, so a path with blanks stays one argument.
        return testkit::run_host(arguments + " --root '" + bank.root().string() + "'");
    }

    Bank bank;
    account::Record a = make_account("001", "001", "0000701", "01", "30000001", "1000.00");
    account::Record b = make_account("001", "003", "0000702", "01", "30000001", "250.00");
};

TEST_F(CommandsTest, AttachmentApplyAndLift) {
    testkit::HostRun r = host("attachment apply --document-type 01 --document 30000001 --amount 1100.00 "
                              "--attachment-date 20261201 --text 'RESOLUCION 7'");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("program OAHOT169A return code 0 error flag 0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("001-001-000-0000701-5"), std::string::npos) << r.out;
    // A is filled first up to its balance and B takes the rest: 1,100.00 - 1,000.00 leaves 100.00
    // held on B.
    EXPECT_NE(r.out.find("balance             1,000.00  held             1,000.00"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("balance               250.00  held               100.00"), std::string::npos) << r.out;
    EXPECT_EQ(bank.records("OAHOA104").size(), 1u);

    r = host("attachment lift --document-type 01 --document 30000001");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("balance             1,000.00  held                 0.00"), std::string::npos) << r.out;
    // One event for each of the two holds the apply placed.
    EXPECT_EQ(bank.records("OAHOA85").size(), 2u);

    r = host("attachment apply --document-type 01 --document 30000001 --amount 12,5");
    // Arguments that cannot be read end with status 2; an account that is not found ends with 1.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--amount"), std::string::npos) << r.err;
    r = host("attachment apply --document-type 01 --document 30000001 --amount 5 --expiry 20261399");
    EXPECT_EQ(r.status, 2);
}

TEST_F(CommandsTest, PurgeShowsWhatItDeleted) {
    bank.insert(make_hold(a, "01", "10.00"));
    bank.insert(make_hold(a, "01", "20.00"));
    bank.insert(make_hold(b, "01", "30.00"));
    savings::close_all_files(bank.ca());
    testkit::HostRun r = host("purge --account 001-001-000-0000701-5");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("deleted      2  OAHOA05"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("deleted      1  OAHOA110"), std::string::npos) << r.out;
    // Two holds and one OAHOA110 record make 3; B's hold and both account records must survive.
    EXPECT_NE(r.out.find("deleted      3  records in all"), std::string::npos) << r.out;
    EXPECT_EQ(bank.records("OAHOA05").size(), 1u);
    EXPECT_EQ(bank.records("OAHOA02").size(), 2u);

    r = host("purge --account 001-001-000-0000799-5");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("not on file"), std::string::npos) << r.err;
}

}  // namespace

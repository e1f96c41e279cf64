// The comparison every expected-output test goes through: a mismatch names
// the first line that differs, and VARQ_REWRITE_EXPECTED=1 rewrites the
// file instead of comparing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "testkit/expected_output.h"
#include "testkit/testkit.h"

namespace vq {
namespace {

// VARQ_REWRITE_EXPECTED set to `value` (unset when null) while it lives,
// and as it was afterwards: these tests also run while the files are being
// rewritten.
class Rewriting {
public:
    explicit Rewriting(const char* value) {
        // Copied into a string before the variable changes, since setenv and unsetenv may
        // invalidate the pointer getenv gave.
        if (const char* was = std::getenv("VARQ_REWRITE_EXPECTED")) was_ = was;
        if (value != nullptr) ::setenv("VARQ_REWRITE_EXPECTED", value, 1);
        else ::unsetenv("VARQ_REWRITE_EXPECTED");
    }
    ~Rewriting() {
        if (was_) ::setenv("VARQ_REWRITE_EXPECTED", was_->c_str(), 1);
        else ::unsetenv("VARQ_REWRITE_EXPECTED");
    }
    // A copy would put the old value back twice, the second time possibly over a newer setting.
    Rewriting(const Rewriting&) = delete;
    Rewriting& operator=(const Rewriting&) = delete;

private:
    // Empty when the variable was not set, which the destructor restores by unsetting it; a
    // variable set to an empty string is kept apart from that.
    std::optional<std::string> was_;
};

TEST(ExpectedOutput, AMismatchNamesTheFirstLineThatDiffersAndNothingIsWritten) {
    Rewriting off(nullptr);
    testkit::TempDir dir;
    const std::string file = (dir.path() / "report.txt").string();
    // The temporary stream closes at the end of the statement, so the bytes are written before the
    // first comparison reads them.
    std::ofstream(file, std::ios::binary) << "HEADING\nLINE 1\nLINE 2\n";

    EXPECT_TRUE(testkit::matches_expected_output("HEADING\nLINE 1\nLINE 2\n", file));
    const ::testing::AssertionResult r = testkit::matches_expected_output("HEADING\nLINE 1\nLINE 3\n", file);
    ASSERT_FALSE(r);
    const std::string why = r.message();
    EXPECT_NE(why.find("at line 3"), std::string::npos) << why;
    EXPECT_NE(why.find("expected \"LINE 2\""), std::string::npos) << why;
    EXPECT_NE(why.find("found    \"LINE 3\""), std::string::npos) << why;
    EXPECT_FALSE(testkit::matches_expected_output("HEADING\nLINE 1\nLINE 2", file)) << "a missing last line feed";
    EXPECT_EQ(testkit::read_file(file), "HEADING\nLINE 1\nLINE 2\n");

    // Nested inside off: destructors run in reverse order, so this one puts back the unset state
    // and off then puts back what the test run started with.
    Rewriting other("0");
    EXPECT_FALSE(testkit::matches_expected_output("OTHER\n", file)) << "only 1 rewrites";
    EXPECT_FALSE(testkit::matches_expected_output("", (dir.path() / "none.txt").string()));
}

TEST(ExpectedOutput, RewritingWritesWhatWasFound) {
    testkit::TempDir dir;
    const std::string file = (dir.path() / "report.txt").string();
    // The folder "new" does not exist yet, so the rewrite has to make it as well as the file.
    const std::string fresh = (dir.path() / "new" / "voucher.txt").string();
    std::ofstream(file, std::ios::binary) << "OLD\n";
    {
        Rewriting on("1");
        EXPECT_TRUE(testkit::rewriting_expected_outputs());
        EXPECT_TRUE(testkit::matches_expected_output("NEW\n\fPAGE 2\n", file));
        EXPECT_TRUE(testkit::matches_expected_output("VOUCHER\n", fresh));
    }
    EXPECT_EQ(testkit::read_file(file), "NEW\n\fPAGE 2\n");
    EXPECT_EQ(testkit::read_file(fresh), "VOUCHER\n");
    // The end of the block put back the value the test run started with, which may itself be 1, so
    // comparing has to be forced here.
    Rewriting off(nullptr);
    EXPECT_FALSE(testkit::rewriting_expected_outputs());
    EXPECT_TRUE(testkit::matches_expected_output("NEW\n\fPAGE 2\n", file));
}

}  // namespace
}  // namespace vq

// The main job's listing of a fixed-term account.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>

#include "fixed_term_kit.h"
#include "modules/savings/file_access.h"

using namespace vq;
using namespace vq::fixedterm_kit;

namespace {

// Runs the host through the shell and returns stdout and stderr as one string. The exit status is
// dropped and a failed popen gives an empty string, so a failed run shows only in the caller's
// text checks.
std::string run_host(const std::string& arguments) {
    const std::string command = std::string(VARQ_HOST_BIN) + " " + arguments + " 2>&1";
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    std::array<char, 4096> buf;
    while (std::fgets(buf.data(), buf.size(), p) != nullptr) out += buf.data();
    // Waits for the host to exit, so the caller can then read what it stored.
    pclose(p);
    return out;
}

class AccrualListing : public FixedTermTest {};

TEST_F(AccrualListing, ShowsTheFixedTermAccountAndTheSumOfItsRows) {
    store_products();
    store_class_and_account();
    add_rows({{20240102, 20240401}, {20240401, 20240630}, {20240630, 20240928}});
    // The host is a separate process working on the same root.
    savings::close_all_files(c());
    const std::string out = run_host("accrual --root '" + root().string() + "' --date 20240715 --list 5");
    // 248.08 is 2 x 124.04, the amount checked on one row below.
    EXPECT_NE(out.find("001-300-000-0000123-5  OAHOR209            10,000.00     5.00000           248.08"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Fixed-term accounts (interest of the schedule rows)\ncurrency 000         1 accounts"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("10,000.00 capital             248.08 interest               0.00 paid on rows"),
              std::string::npos)
        << out;
    // Read back from the files, not from the listing.
    EXPECT_EQ(interest_of(row(20240630)), "124.04") << "the rows were written by the run";
}

}  // namespace

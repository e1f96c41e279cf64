// The vouchers of a deposit posted on the demo bank through the host
// command, as a teller gets them: the teller-operation voucher and the
// narrow voucher, shown from their print files.
#include <gtest/gtest.h>

#include <string>

#include "printing_kit.h"
#include "testkit/testkit.h"

namespace vq::print_test {
namespace {

TEST(DemoVouchers, ADepositsTellerAndNarrowVouchers) {
    testkit::TempDir root;
    const std::string r = " --root '" + root.path().string() + "'";
    ASSERT_EQ(testkit::run_host("setup --demo --accounts 20" + r).status, 0);
    const testkit::HostRun post = testkit::run_host(
        "post" + r + " --account 002-001-000-0000004-3 --operation 0005/0 --amount 1000.00 --time 09300000 --vouchers");
    ASSERT_EQ(post.status, 0) << post.err;
    const std::string prints = post.out.substr(post.out.find("prints\n"));
    EXPECT_EQ(prints, fixture("demo_prints.txt"));

    const testkit::HostRun list = testkit::run_host("prints list" + r);
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, fixture("demo_prints_list.txt"));
    std::string shown;
    for (const char* n : {"1", "2", "3"}) {
        const testkit::HostRun show = testkit::run_host(std::string("prints show ") + n + r);
        EXPECT_EQ(show.status, 0) << show.err;
        shown += "== " + std::string(n) + "\n" + show.out;
    }
    EXPECT_EQ(shown, fixture("demo_vouchers.txt"));
}

}  // namespace
}  // namespace vq::print_test

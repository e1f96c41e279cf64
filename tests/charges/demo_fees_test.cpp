// The demo bank's fee data: both fee runs find work in it.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "modules/savings/file_access.h"
#include "modules/savings/setup.h"
#include "platform/host/runtime.h"
#include "testkit/testkit.h"

using namespace vq;

namespace {

TEST(DemoFees, BothFeeRunsChargeTheDemoBank) {
    testkit::HostFixture fx;
    savings::SetupOptions o;
    o.demo = true;
    o.accounts = 120;
    savings::SetupReport report;
    std::string error;
    ASSERT_TRUE(savings::set_up_data_root(fx.ca(), fx.root.path(), o, report, error)) << error;

    // The fee movements per run time ("24585800" the active-account run).
    auto charged = [&] {
        // Counts by run time, the eight characters at offset 29 of the 171-byte movement; the code
        // "26" at offset 40 picks out the fees. Movements of other codes are passed over.
        std::map<std::string, int> n;
        for (const std::string& m : testkit::records("C:\\VARQ\\DATOS\\OAHOA04.DAT", 171, fx.ca()))
            if (m.compare(40, 2, "26") == 0) ++n[m.substr(29, 8)];
        return n;
    };
    host::call("OAHOT32A", {fx.ca().area()});
    // The error flag lives in the common area, not in the program, so it can still be read after
    // the cancel.
    host::cancel("OAHOT32A");
    EXPECT_EQ(ca::error_flag.get(fx.ca()), "0") << ca::message_text.str(fx.ca());
    host::call("OAHOT35A", {fx.ca().area()});
    host::cancel("OAHOT35A");
    EXPECT_EQ(ca::error_flag.get(fx.ca()), "0") << ca::message_text.str(fx.ca());
    const auto n = charged();
    // The count is tested first because at() throws when no fee carries that run time; this way
    // the check fails with its own message.
    EXPECT_GT(n.count("24585800") ? n.at("24585800") : 0, 20) << "the active-account run charges";
    EXPECT_FALSE(testkit::records("C:\\VARQ\\DATOS\\OAHOA103.DAT", 50, fx.ca()).empty()) << "special fees";
    int blocked = 0;
    // The block switch is read straight from the raw record at offset 0x193 (403), so this line
    // depends on the account layout staying as it is.
    for (const std::string& a : testkit::records("C:\\VARQ\\DATOS\\OAHOA02.DAT", account::kSize, fx.ca()))
        if (a[0x193] == 'S') ++blocked;
    EXPECT_GT(blocked, 0) << "the dormant-account run blocks the dormant accounts it lists";
    // Closes the data files while the fixture and its temporary root still exist.
    savings::close_all_files(fx.ca());
}

}  // namespace

// The listings through the host command, on a small demo bank.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "testkit/testkit.h"

namespace {

TEST(ListingCommands, TheScaleTheBalanceListingAndASelectionFileOfTheDemoBank) {
    vq::testkit::TempDir dir;
    const std::string root = (dir.path() / "bank").string();
    ASSERT_EQ(vq::testkit::run_host("setup --root " + root + " --demo --accounts 40").status, 0);

    vq::testkit::HostRun scale = vq::testkit::run_host("reports scale --root " + root + " --title \"AL CIERRE\"");
    EXPECT_EQ(scale.status, 0) << scale.err;
    EXPECT_NE(scale.err.find("report 00000001.1"), std::string::npos) << scale.err;
    const std::string& scale_text = scale.out;
    EXPECT_EQ(scale_text, vq::testkit::run_host("reports show 1 --root " + root).out) << "it shows what it spooled";
    EXPECT_NE(scale_text.find("ESCALA DE CUANTIA  AL CIERRE"), std::string::npos) << scale_text;
    EXPECT_NE(scale_text.find("      0 A              1,000 |"), std::string::npos) << "the demo's ranges are used";
    // Its lines are wider than the width it registers: shown whole, as the
    // text copy holds them.
    EXPECT_NE(scale_text.find("\n" + std::string(77, '-') + "\n"), std::string::npos) << scale_text;
    int copied = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path() / "bank" / "VARQ" / "TEXTOS")) {
        if (!e.is_regular_file()) continue;
        std::istringstream copy(vq::testkit::read_file(e.path().string()));
        for (std::string line; std::getline(copy, line); ++copied)
            EXPECT_NE(scale_text.find(line), std::string::npos) << line;
    }
    EXPECT_GT(copied, 10) << "the scale's text copy";

    // The demo's savings accounts are current on its process date: the
    // listing runs through at the default date.
    vq::testkit::HostRun balances = vq::testkit::run_host("reports balances --root " + root + " --offices 001,002");
    EXPECT_EQ(balances.status, 0) << balances.err;
    EXPECT_NE(balances.err.find("report 00000002.1"), std::string::npos) << balances.err;
    // A day past their period end, their capitalisation is overdue, which
    // stops the listing with its message.
    vq::testkit::HostRun overdue = vq::testkit::run_host("reports balances --root " + root + " --date 20270101");
    EXPECT_EQ(overdue.status, 1) << overdue.err;
    EXPECT_NE(overdue.err.find("000001835"), std::string::npos) << overdue.err;
    const std::string& listing = balances.out;
    EXPECT_NE(listing.find("LISTADO DE SALDOS DEPOSITOS"), std::string::npos);
    EXPECT_EQ(listing.find("\n003-"), std::string::npos) << "office 003 was not chosen";
    EXPECT_NE(listing.find("\n001-"), std::string::npos);

    vq::testkit::HostRun written =
        vq::testkit::run_host("selection write --root " + root + " --file productos --name PRODS 001 002");
    EXPECT_EQ(written.status, 0) << written.out;
    EXPECT_NE(written.out.find("C:\\VARQ\\sistemas\\temp\\PRODS: 2 codes"), std::string::npos) << written.out;
    vq::testkit::HostRun refused =
        vq::testkit::run_host("selection write --root " + root + " --file productos --name ..\\\\PRODS 001");
    EXPECT_EQ(refused.status, 2) << refused.err;
    vq::testkit::HostRun bad_code = vq::testkit::run_host("reports balances --root " + root + " --products 1");
    EXPECT_EQ(bad_code.status, 2) << bad_code.err;
}

}  // namespace

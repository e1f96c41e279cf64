// A data root reached through a symbolic link (the root itself, or a
// folder above it): the commands work on the folder it leads to, while a
// link inside the root that leads out of it is still refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/rm/btrieve.h"
#include "testkit/testkit.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

TEST(LinkedRoot, EveryCommandWorksThroughALinkToTheRoot) {
    testkit::TempDir dir;
    fs::create_directories(dir.path() / "disks" / "bank");
    fs::create_directory_symlink(dir.path() / "disks", dir.path() / "drive");   // a folder above the root
    fs::create_directory_symlink(dir.path() / "disks" / "bank", dir.path() / "bank");  // the root itself
    const std::string above = " --root '" + (dir.path() / "drive" / "bank").string() + "'";
    const std::string linked = " --root '" + (dir.path() / "bank").string() + "'";

    const testkit::HostRun setup = testkit::run_host("setup --demo --accounts 10" + above);
    ASSERT_EQ(setup.status, 0) << setup.err;
    EXPECT_EQ(rm::root_state(dir.path() / "bank"), rm::RootState::kComplete);
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "disks" / "bank" / "vq-records.db"));

    struct Case {
        std::string arguments;
        std::string shown;  // a line the command's listing holds
    } cases[] = {
        {"post" + linked + " --account 002-003-000-0000005-1 --operation 0001/1 --amount 10.00 --time 09300000",
         "  20261231 09300000 01 DEPOSITO EN EFECTIVO"},
        {"post" + above + " --account 002-003-000-0000005-1 --operation 0002/1 --amount 2.50 --time 09310000",
         "  20261231 09310000 02 RETIRO EN EFECTIVO"},
        {"log" + linked, " USUARIO OPERADOR "},
        {"journal" + above, " CBTE "},
        {"accrual --list 1 --quiet" + linked, "Interest accrued as of 20261231"},
        {"reports scale" + above, "Oahot22a"},
        {"statements" + linked, "printed statements: report "},
        {"selection write --file oficinas --name OFIPRUEBA 001" + linked, ": 1 codes"},
        {"rm info OAHOA02" + linked, "records"},
    };
    for (const Case& c : cases) {
        const testkit::HostRun run = testkit::run_host(c.arguments);
        EXPECT_EQ(run.status, 0) << c.arguments << "\n" << run.err;
        EXPECT_EQ(run.err.find("not set up completely"), std::string::npos) << c.arguments << "\n" << run.err;
        EXPECT_NE(run.out.find(c.shown), std::string::npos) << c.arguments << "\n" << run.out;
    }

    // The temporary folder made a link out of the root: the selection file
    // is refused, and nothing is written where the link leads.
    testkit::TempDir outside;
    const fs::path temp = dir.path() / "disks" / "bank" / "VARQ" / "SISTEMAS" / "temp";
    fs::remove_all(temp);
    fs::create_directory_symlink(outside.path(), temp);
    const testkit::HostRun refused = testkit::run_host("selection write --file oficinas --name OFIFUERA 001" + linked);
    EXPECT_EQ(refused.status, 1) << refused.out;
    EXPECT_NE(refused.err, "");
    EXPECT_TRUE(fs::is_empty(outside.path()));

    // A store that is a link out of the root is not the root's store.
    testkit::TempDir elsewhere;
    const fs::path store = dir.path() / "disks" / "bank" / "vq-records.db";
    fs::rename(store, elsewhere.path() / "vq-records.db");
    fs::create_symlink(elsewhere.path() / "vq-records.db", store);
    const testkit::HostRun log = testkit::run_host("log" + linked);
    EXPECT_EQ(log.status, 1) << log.out;
    EXPECT_EQ(log.out, "");
}

}  // namespace
}  // namespace vq

/*
 * Checks how a file name is resolved through the catalogue into a path, a record length and a page
 * size. Entries are written to a fresh catalogue, the label is set on the frame, and the results
 * are read from the Lookup, the frame's status and the common area. Locks and read errors are
 * injected into the reads of SCONA02. The failures that end the run need a program of their own,
 * started through the host, because control does not come back to the code after the look-up.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "procedures/catalogue_lookup.h"
#include "platform/rm/btrieve.h"
#include "modules/system/catalogue.h"
#include "procs_kit.h"
#include "spool_kit.h"
#include "testkit/testkit.h"

using namespace vq;

namespace {

// A program of the test that performs one look-up, for the run's stop.
run::Frame stop_frame;
// Kept outside the program, as the frame is, so that the tests can still inspect them after the
// run has been stopped.
catalogue_lookup::Lookup stop_lookup;
bool came_back = false;
// came_back is set only if the look-up returns. Tests reset it to false before the run and expect
// it to stay so.
int look_up_program(call_args::Args args) {
    auto c = ca::from_args(args);
    stop_frame.rm.set_label("OAHOA02 ");
    catalogue_lookup::look_up(c, stop_frame, stop_lookup);
    came_back = true;
    return 0;
}
VQ_ENTRY(TSTCATLK, look_up_program)

class CatalogueLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sys::create_system_files('C'));
        // The lock wait is shared state reached by reference, so TearDown has to put the default
        // back, just as it clears the injected statuses.
        direct::lock_wait() = direct::LockWait{5, 1, 2};
        ca::current_program_name.set(fx.ca(), "OAHOR88");
    }
    void TearDown() override {
        rm::clear_injections();
        direct::lock_wait() = direct::LockWait{};
    }
    void look_up(std::string_view label) {
        frame.rm.set_label(label);
        catalogue_lookup::look_up(fx.ca(), frame, out);
    }
    // The path is a fixed field taken at its full size, so a short path comes back with its
    // trailing blanks.
    std::string path() const { return std::string(out.path, sizeof out.path); }

    testkit::HostFixture fx;
    run::Frame frame;
    catalogue_lookup::Lookup out;
};

TEST_F(CatalogueLookupTest, FoundNameGivesPathLengthAndPageSize) {
    // 44 characters: only the first 42 are upper-cased.
    const std::string stored = "c:\\varq\\spool\\carpeta\\de\\pruebas\\spola02.dat";
    ASSERT_EQ(stored.size(), 44u);
    procs_test::catalogue_entry("SPOLA02", stored, 318, 2048);
    frame.set_function(6);
    std::memcpy(frame.access_key_number, "0002", 4);
    std::memcpy(frame.access_mode, "001", 3);
    look_up("spola02 ");
    // The caller's access triple, kept in the common area across the read.
    EXPECT_EQ(ca::locate_function.text(fx.ca()), "00006");
    EXPECT_EQ(ca::locate_key_number.text(fx.ca()), "0002");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(fx.ca().data) + ca::locate_mode.offset, 3), "001");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(frame.access_key_number), 4), "0002");
    EXPECT_EQ(frame.rm.label(), "SPOLA02 ");
    // Character 42 is the d of the extension, the last one upper-cased, hence ".Dat".
    EXPECT_EQ(path(), "C:\\VARQ\\SPOOL\\CARPETA\\DE\\PRUEBAS\\SPOLA02.Dat");
    EXPECT_EQ(out.length(), 318);
    EXPECT_EQ(out.page(), 2048);
    EXPECT_EQ(frame.rm.status(), 0);
    EXPECT_EQ(frame.function(), 6) << "the caller's function is put back";
}

// An entry without a path behaves differently by run mode and by name. The first look-up fills the
// outputs, and status 21 is then planted, so that a look-up that ends early can be told from one
// that sets the status to 0.
TEST_F(CatalogueLookupTest, BlankPathAndZeroNumbers) {
    procs_test::catalogue_entry("SPOLA02", "C:\\VARQ\\SPOOL\\SPOLA02.DAT", 318);
    procs_test::catalogue_entry("SPOLA01", "", 208);
    procs_test::catalogue_entry("OAHOA03", "", 0, 0);
    ca::run_mode.set(fx.ca(), "1");
    look_up("SPOLA02 ");
    frame.rm.set_status(21);
    // Run mode 1: the look-up ends early; SPOLA01 keeps the outputs it held.
    look_up("SPOLA01 ");
    EXPECT_EQ(path().substr(0, 25), "C:\\VARQ\\SPOOL\\SPOLA02.DAT");
    EXPECT_EQ(out.length(), 318);
    EXPECT_EQ(frame.rm.status(), 21);
    look_up("OAHOA03 ");
    EXPECT_EQ(path(), std::string(44, ' ')) << "any other name is cleared first";
    EXPECT_EQ(frame.rm.status(), 21);
    // Another run mode: status 0, blank path and the entry's numbers.
    ca::run_mode.set(fx.ca(), "2");
    look_up("SPOLA01 ");
    EXPECT_EQ(frame.rm.status(), 0);
    EXPECT_EQ(path(), std::string(44, ' '));
    EXPECT_EQ(out.length(), 208);
    look_up("OAHOA03 ");
    EXPECT_EQ(out.length(), 0);
    EXPECT_EQ(out.page(), 0);
    EXPECT_EQ(frame.rm.status(), 0);
}

TEST_F(CatalogueLookupTest, NameTheCatalogueLacksGoesToSconr01AndLeavesTheStatus) {
    look_up("OAHOA77 ");
    EXPECT_EQ(frame.rm.status(), 21) << "the status item as loaded: the caller treats the file as unavailable";
    EXPECT_EQ(ca::context_word.str(fx.ca()), "");
    const auto log = procs_test::system_log(fx.root.path());
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("OAHOA77"), std::string::npos);
    EXPECT_NE(log.back().find("solicitado por OAHOR88"), std::string::npos) << log.back();
}

TEST_F(CatalogueLookupTest, LockedEntryIsReadAgain) {
    procs_test::catalogue_entry("SPOLA03", "C:\\VARQ\\SPOOL\\SPOLA03.DAT", 96);
    // Three reads find the entry locked before one gets through, and nothing of that remains in
    // the final status.
    rm::inject_status("SCONA02", rm::kGetEqual, rm::kLocked, 3);
    look_up("SPOLA03 ");
    EXPECT_EQ(frame.rm.status(), 0);
    EXPECT_EQ(out.length(), 96);
}

TEST_F(CatalogueLookupTest, CatalogueFailureStopsTheWholeRun) {
    rm::inject_status("SCONA02", rm::kGetEqual, rm::kIoError, 1);
    came_back = false;
    // The program has to run under the host, which takes the stop and hands back a return code.
    const int rc = host::run_outermost("TSTCATLK", {fx.ca().area()});
    EXPECT_FALSE(came_back);
    EXPECT_EQ(rc, 21) << "SCONR31's return code, the status item as it stood";
    EXPECT_EQ(ca::catalogue_error_marker.str(fx.ca()), "N");
    // The label now names the catalogue itself instead of OAHOA02, the file being looked up.
    EXPECT_EQ(stop_frame.rm.label(), "SCONA02 ");
    EXPECT_EQ(procs_test::reports_for(fx.root.path(), "SCONA02").size(), 1u);
}

TEST_F(CatalogueLookupTest, EndlessLockCountsAsACatalogueFailure) {
    // A hundred locked reads outlast the retries, and the result is the same stop and single
    // report as for a read error.
    rm::inject_status("SCONA02", rm::kGetEqual, rm::kLocked, 100);
    came_back = false;
    host::run_outermost("TSTCATLK", {fx.ca().area()});
    EXPECT_FALSE(came_back);
    EXPECT_EQ(procs_test::reports_for(fx.root.path(), "SCONA02").size(), 1u);
}

}  // namespace

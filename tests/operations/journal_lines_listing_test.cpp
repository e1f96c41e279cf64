// The host command's listing of the journal lines, against its expected
// output.
#include <gtest/gtest.h>

#include <string>

#include "layouts/journal_record.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "operations/journal_kit.h"
#include "testkit/expected_output.h"
#include "testkit/testkit.h"

namespace vq {
namespace {

using operations_kit::JournalCall;
using operations_kit::line_of;

TEST(JournalLinesListing, TheHostCommandListsEveryLineInTheOrderStored) {
    testkit::HostFixture f;
    testkit::copy_set_up_root(f.root.path());
    // A fixed date and time keep the run repeatable, since the listing is compared with a stored
    // text.
    host::fix_clock("20261231", "10111213");
    ca::enter_program(f.ca(), "OAHOR159");
    JournalCall j;
    j.line = line_of("05", "10000000", 10000);
    journal_record::operation_number.set(j.line, 643);
    // 110000 with two decimals is 1100.00.
    journal_record::balance_after.set(j.line, Decimal(110000, 2));
    ASSERT_EQ(j.call(f.ca(), "OPERA04", 2), 0);
    // The assignment replaces the whole record, so the operation number and balance set for the
    // first line do not carry over. The fields below turn this deposit line into a tax line.
    j.line = line_of("90", "10000001", 5);
    journal_record::group.set(j.line, "005");
    journal_record::definition_code.set(j.line, "9971");
    journal_record::second_definition_code.set(j.line, "9971");
    journal_record::description.set(j.line, "ITF - DEPOSITOS");
    journal_record::line_class.set(j.line, "1");
    journal_record::line_kind.set(j.line, "4");
    ASSERT_EQ(j.call(f.ca(), "OPERA04", 2), 0);
    // The third line goes through OCREA90 instead of OPERA04, so the listing has to cover lines
    // stored by both routines.
    j.line = line_of("02", "10000002", 250);
    journal_record::account_number.set(j.line, 99);
    journal_record::check_character.set(j.line, "K");
    ASSERT_EQ(j.call(f.ca(), "OCREA90", 2), 0);
    // The routines are cancelled and the clock released before the host command is run over the
    // same root.
    for (const char* routine : {"OPERA04", "OCREA90"}) host::cancel(routine);
    host::release_clock();

    const testkit::HostRun r = testkit::run_host("journal-lines --root '" + f.root.path().string() + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EXPECTED_OUTPUT(r.out, "operations/journal_lines.txt");
}

TEST(JournalLinesListing, ARootWithoutTheFileIsAFailure) {
    testkit::TempDir empty;
    const testkit::HostRun r = testkit::run_host("journal-lines --root '" + empty.path().string() + "'");
    // The failure must show in the exit status and on the error output, with nothing on the
    // standard output that could pass for an empty listing.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("varq-host journal-lines: the journal lines could not be read (status 12)"),
              std::string::npos)
        << r.err;
}

}  // namespace
}  // namespace vq

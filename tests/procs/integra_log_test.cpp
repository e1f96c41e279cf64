/*
 * Writes change records through the log's two paths and checks how many arrive, what their header
 * bytes hold and how failures are reported. SetUp creates an empty log file, fixes the clock and
 * fills the user, station and process date in the common area; each test then sets the selector
 * and the switches that decide which paths run. Every log object keeps its own open flags, while
 * the file block is shared, so a close through one object leaves another's flag out of date.
 * Results are read back from the log file and from the system log.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "procedures/integra_log.h"
#include "platform/host/clock.h"
#include "platform/rm/btrieve.h"
#include "procs_kit.h"
#include "testkit/testkit.h"

using namespace vq;

namespace {

constexpr const char* kLogPath = "C:\\VARQ\\DATOS\\INTEGRA.DAT";

class IntegraLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock's date and the process date set below differ, so a test can tell which of them
        // a path wrote.
        host::fix_clock("20270105", "09150077");
        std::filesystem::create_directories(fx.root.path() / "VARQ" / "DATOS");
        // The key is the first 61 bytes, the whole header including the five-digit sequence at
        // offset 46, so two records with the same user, routine, time and program need different
        // sequences.
        ASSERT_EQ(rm::create(kLogPath, rm::FileDefinition(integra::kSize, 4096).key({{1, 61}}, 0)), rm::kOk);
        auto c = fx.ca();
        ca::process_date.set(c, Decimal::parse("20261231"));
        ca::user_identification.set(c, "CAJERO01");
        ca::user_number.set(c, std::int64_t{1234});
        ca::station_number.set(c, std::int64_t{77});
    }
    void TearDown() override {
        rm::clear_injections();
        host::release_clock();
    }

    void integra5_on(std::string_view switches = "  X") {
        ca::integra5_switch_text.set(fx.ca(), "SI GRABA INTEGRA5");
        ca::integra5_module_switches.set(fx.ca(), switches);
    }
    void selector(char s) { ca::log_selector.set(fx.ca(), std::string_view(&s, 1)); }

    void write(integra::Log& log, std::string_view routine = "OAHOA02", std::string_view program = "Oahor88") {
        // Five bytes are far short of the 3500-byte image area, so the blank padding can be
        // checked too.
        const std::uint8_t image[5] = {'A', 'B', 'C', 'D', 'E'};
        integra::log_write(fx.ca(), items, log, integra::kUpdated, routine, program, image);
    }
    std::vector<std::string> logged() { return procs_test::records(kLogPath, integra::kSize, fx.ca()); }
    std::vector<std::string> reports(const std::string& label) {
        return procs_test::reports_for(fx.root.path(), label);
    }

    testkit::HostFixture fx;
    direct::Items items;
    integra::Log log;
};

std::string field(const std::string& rec, std::size_t off, std::size_t n) { return rec.substr(off, n); }

// The expected count is the sum of the two paths. Selector '1' runs the first path; the second
// needs the switch text and a switch that fits the routine, and '2' stops it even with all three
// switches set. Thus '1' with " X " logs OAHOA02 twice, and '0' logs it once.
TEST_F(IntegraLogTest, SelectorAndSwitchesDecideHowOftenARecordIsLogged) {
    struct Case {
        char selector;
        bool integra5;
        std::string switches, routine;
        std::size_t records;
    };
    const Case cases[] = {
        {'2', true, "XXX", "OAHOA02", 0},
        {'1', false, "", "OAHOA02", 1},
        {'1', true, " X ", "OAHOA02", 2},
        {'0', true, " X ", "OAHOA02", 1},
        {' ', true, " X ", "OCLIA01", 0},   // OCLI needs switch 1
        {' ', true, "X  ", "OCLIA01", 1},
        {' ', true, "  X", "OCREA10", 1},
        {'0', true, "XXX", "Oahoa03", 0},   // the caller's spelling is compared
        {'0', true, "XXX", "SMOVA05", 0},
        {'0', true, "XXX", "FCONA06", 0},
        {'0', true, "   " + std::string(10, 'X'), "OAHOA02", 0},
    };
    for (const Case& k : cases) {
        // The file is created anew so that each count starts at zero.
        ASSERT_EQ(rm::create(kLogPath, rm::FileDefinition(integra::kSize, 4096).key({{1, 61}}, 0)), rm::kOk);
        selector(k.selector);
        // Cleared first, or a case without the second path would inherit the text of the case
        // before it.
        ca::integra5_switch_text.set(fx.ca(), "");
        if (k.integra5) integra5_on(k.switches);
        integra::Log fresh;
        write(fresh, k.routine);
        // Closes the log before the next round creates the file again.
        integra::close_step(fx.ca(), items, fresh);
        EXPECT_EQ(logged().size(), k.records) << "selector '" << k.selector << "' switches '" << k.switches
                                              << "' routine " << k.routine;
    }
}

TEST_F(IntegraLogTest, BothPathsLogTheSameHeaderWithTheNextSequence) {
    selector('1');
    integra5_on(" X");
    // The second path compares the routine's spelling as it stands, so it accepts this lower-case
    // name only because the first path has already upper-cased it.
    write(log, "oahoa02", "Oahor88");
    const auto recs = logged();
    ASSERT_EQ(recs.size(), 2u);
    for (const std::string& r : recs) {
        EXPECT_EQ(field(r, 0, 18), "CAJERO01          ");
        EXPECT_EQ(field(r, 18, 10), "OAHOA02   ") << "upper-cased by the first path";
        EXPECT_EQ(field(r, 28, 16), "2027010509150077") << "system date and time";
        EXPECT_EQ(field(r, 44, 2), "01");
        EXPECT_EQ(field(r, 51, 10), "OAHOR88   ");
        EXPECT_EQ(field(r, 61, 3500), "ABCDE" + std::string(3495, ' '));
        // User 1234 and station 77 as packed decimals, two digits to a byte with F as the sign: 00
        // 00 01 23 4F and 00 00 00 07 7F. The length 10 is needed because the text holds zero
        // bytes.
        EXPECT_EQ(field(r, 3561, 10), std::string("\x00\x00\x01\x23\x4f\x00\x00\x00\x07\x7f", 10));
    }
    // Both headers are otherwise equal, so the second insert moves on to the next sequence.
    EXPECT_EQ(field(recs[0], 46, 5), "00000");
    EXPECT_EQ(field(recs[1], 46, 5), "00001");
}

TEST_F(IntegraLogTest, OnlyTheSecondPathKeepsTheCallersDateAndSpelling) {
    selector('0');
    integra5_on(" X");
    write(log, "OAHOA02", "Oahor88");
    const auto recs = logged();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(field(recs[0], 28, 8), "20261231") << "the process date";
    EXPECT_EQ(field(recs[0], 51, 10), "Oahor88   ");
}

// All three switches are set, so only the text, once too long and once in lower case, can hold the
// second path back.
TEST_F(IntegraLogTest, SwitchTextMustBeExact) {
    selector('0');
    for (std::string text : {"SI GRABA INTEGRA5 X", "si graba integra5"}) {
        ca::integra5_switch_text.set(fx.ca(), text);
        ca::integra5_module_switches.set(fx.ca(), "XXX");
        write(log);
    }
    EXPECT_TRUE(logged().empty());
}

TEST_F(IntegraLogTest, ACalleeClosingTheSharedBlockLosesNothing) {
    selector('1');
    write(log);
    // A called writing program opens the log into the same block, writes,
    // and closes it in its close-down.
    integra::Log callee;
    write(callee, "OAHOA05", "OAHOR216");
    integra::close_step(fx.ca(), items, callee);
    // The caller still believes the log open: status 3, reopen, insert.
    write(log, "OAHOA04");
    integra::close_step(fx.ca(), items, log);
    integra::close_step(fx.ca(), items, log);  // both flags '0' now: nothing to do
    EXPECT_EQ(logged().size(), 3u);
    EXPECT_TRUE(reports("INTEGRA1").empty());
    EXPECT_FALSE(log.integra1_open);
}

TEST_F(IntegraLogTest, CallerCloseAfterTheCalleeClosedCountsAsSuccess) {
    selector('0');
    integra5_on(" X");
    write(log);
    integra::Log callee;
    write(callee);
    integra::close_step(fx.ca(), items, callee);
    integra::close_step(fx.ca(), items, log);  // status 3
    EXPECT_TRUE(reports("INTEGRA5").empty());
    // The second path's reopen also covers a closed block.
    integra::Log again;
    // The flag is set by hand on a log that opened nothing, so the write goes straight to the
    // insert and has to recover from status 3.
    again.integra5_open = true;
    write(again, "OAHOA04");
    EXPECT_EQ(logged().size(), 3u);
}

TEST_F(IntegraLogTest, FailuresAreReportedAndTheWorkGoesOn) {
    selector('1');
    ca::error_flag.set(fx.ca(), "0");
    // A locked file is not retried.
    rm::inject_status("INTEGRA", rm::kInsert, rm::kLocked, 1);
    // Only one locked answer is injected, so a retry would have succeeded; the empty log shows
    // there was none.
    write(log);
    EXPECT_TRUE(logged().empty());
    ASSERT_EQ(reports("INTEGRA1").size(), 1u);
    EXPECT_NE(reports("INTEGRA1")[0].find("estado 84"), std::string::npos);
    // "Not open" that persists after the reopen: one retry, then reported.
    rm::inject_status("INTEGRA", rm::kInsert, rm::kNotOpen, 2);
    // Two answers cover the first insert and its one retry. A further try would have stored a
    // record.
    write(log);
    ASSERT_EQ(reports("INTEGRA1").size(), 2u);
    EXPECT_NE(reports("INTEGRA1")[1].find("estado 3"), std::string::npos);
    EXPECT_TRUE(logged().empty());
    EXPECT_TRUE(ca::ok(fx.ca())) << "the log never sets the error flag";
}

TEST_F(IntegraLogTest, RefusedOpenIsReportedPerPathOnEveryWrite) {
    selector('1');
    integra5_on(" X");
    // Four refusals are used up by two writes with two paths each, which leaves the third write
    // free to open the file.
    rm::inject_status("INTEGRA", rm::kOpen, rm::kIoError, 4);
    write(log);
    write(log);
    EXPECT_EQ(reports("INTEGRA1").size(), 2u);
    EXPECT_EQ(reports("INTEGRA5").size(), 2u);
    EXPECT_FALSE(log.integra1_open);
    write(log);
    EXPECT_EQ(logged().size(), 2u) << "the next write opens again";
}

TEST_F(IntegraLogTest, ExhaustedSequenceIsReportedWithStatus5) {
    selector('1');
    // Sequences 00000 to 99999 allow 100000 tries, and each is answered as a duplicate. The number
    // must then stop at 99999 and not wrap to zero.
    rm::inject_status("INTEGRA", rm::kInsert, rm::kDuplicateKey, 100000);
    write(log);
    const auto r = reports("INTEGRA1");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_NE(r[0].find("insercion (2) estado 5"), std::string::npos) << r[0];
    EXPECT_EQ(integra::sequence_number.text(log.record), "99999");
}

}  // namespace

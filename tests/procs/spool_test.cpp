/*
 * Runs reports through the spool and checks what is left in the header file SPOLA01, the lines
 * files, the copy-name file SPOLA03 and the text copy. A report is open_report, write_line for
 * each line, record_totals and close_report, in that order; open_report draws the number from the
 * control record of the run mode and makes the files. Failures are brought about by changing the
 * catalogue or the control record, or by injecting a status into a record-manager call, and are
 * then looked for in the system log. Clock, lock wait and injections are global, so the fixture
 * puts them back after each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "procedures/spool.h"
#include "platform/host/clock.h"
#include "platform/host/files.h"
#include "platform/rm/btrieve.h"
#include "procs_kit.h"
#include "spool_kit.h"

using namespace vq;
using procs_test::SpoolFixture;

namespace {

// The key is three digits of run mode and eight of report number: "00100000042" is report 42 of
// run mode 1. Number zero marks a control record.
std::string key_of(const std::string& rec) { return rec.substr(0, 11); }

class SpoolTest : public ::testing::Test, public SpoolFixture {
protected:
    void SetUp() override {
        host::fix_clock("20261219", "14050937");
        // Replaces the global lock wait for the length of a test; TearDown puts the default back.
        direct::lock_wait() = direct::LockWait{5, 1, 2};
    }
    void TearDown() override {
        // An injected status that no call has used up would otherwise be met by the next test.
        rm::clear_injections();
        direct::lock_wait() = direct::LockWait{};
        host::release_clock();
    }
    void mode(char m) { ca::run_mode.set(ca(), std::string_view(&m, 1)); }
    // Makes a whole report of 1 + lines_after_page lines. The "99" line comes first because it
    // begins the page, and lines written before a page are not stored. The totals go into the
    // header record, so they are recorded before the close.
    void one_report(int lines_after_page = 1) {
        spool::open_report(ca(), frame, report);
        spool::write_line(ca(), frame, report, "99", "PAGINA 1");
        for (int i = 0; i < lines_after_page; ++i) spool::write_line(ca(), frame, report, "01", "DETALLE");
        spool::record_totals(ca(), frame, report);
        spool::close_report(ca(), frame, report);
    }
    std::vector<std::string> spool_reports() { return procs_test::reports_for(fx.root.path(), "SPOLA01"); }
    // Changes the control record of run mode 1 in place, as another
    // workstation or an operator would.
    template <class Change>
    bool edit_control_record(Change change) {
        // Opens SPOLA01 through a position block of its own, apart from the report's, so the
        // change reaches the spool only through the file.
        rm::PositionBlock b;
        // The open takes the path from the key buffer, padded here with spaces.
        std::string path = std::string(procs_test::kHeaderPath) + std::string(40, ' ');
        auto pk = std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(path.data()), path.size());
        spool::header::Record r;
        std::uint16_t len = spool::header::kSize;
        if (rm::call(rm::kOpen, b.bytes, r.span(), len, pk, 0, ca()) != 0) return false;
        // The record area also serves as the key buffer, so the key of the control record goes
        // into its first 11 characters.
        std::memcpy(r.bytes, "00100000000", 11);
        // The update below changes the record that this read has positioned on, so it is tried
        // only after a successful read.
        bool ok = rm::call(rm::kGetEqual, b.bytes, r.span(), len, r.span(), 0, ca()) == 0;
        if (ok) {
            change(r);
            ok = rm::call(rm::kUpdate, b.bytes, r.span(), len, r.span(), 0, ca()) == 0;
        }
        // Closes after a failed read or update too; only a failed open returns without coming
        // here.
        rm::call(rm::kClose, b.bytes, r.span(), len, pk, 0, ca());
        return ok;
    }
};

TEST_F(SpoolTest, FreshSpoolGetsItsControlRecordsAndNumbersEachRunModeApart) {
    mode('1');
    one_report();
    mode('2');
    one_report();
    mode('1');
    one_report();
    const auto h = headers();
    // Two control records and three reports. The headers come back in key order, so both reports
    // of run mode 1 stand before the control record of run mode 2, although the last of them was
    // made after it.
    ASSERT_EQ(h.size(), 5u);
    EXPECT_EQ(key_of(h[0]), "00100000000");
    EXPECT_EQ(key_of(h[1]), "00100000001");
    EXPECT_EQ(key_of(h[2]), "00100000002");
    EXPECT_EQ(key_of(h[3]), "00200000000");
    EXPECT_EQ(key_of(h[4]), "00200000001");
    // The control record: spaces, zeros and numbering field "001".
    EXPECT_EQ(h[3].substr(11, 100), std::string(100, ' '));
    EXPECT_EQ(h[3].substr(138, 3), "000");
    // The numbering field "001" stands behind two zeros, where a report's header has its page
    // width; eight spaces and eight zeros follow.
    EXPECT_EQ(h[3].substr(187, 21), "00001        00000000");
    // One report was made in run mode 2, so its own counter is at 1 while run mode 1 has reached
    // 2.
    EXPECT_EQ(spool::header::report_counter.num(fld::CBytes(reinterpret_cast<const std::uint8_t*>(h[3].data()), 208)), 1);
    // A lines file is named after the report number, with the run mode as extension.
    EXPECT_EQ(lines("00000001.2").size(), 2u);
    EXPECT_EQ(lines("00000002.1").size(), 2u);
    EXPECT_EQ(copies().size(), 3u);
}

TEST_F(SpoolTest, Report42OfRunMode1WritesItsLinesFile) {
    mode('1');
    one_report();
    // Move the control record on to 41.
    ASSERT_TRUE(edit_control_record([](spool::header::Record& r) { spool::header::report_counter.set(r, std::int64_t{41}); }));
    ca::run_description.set(ca(), "SALDOS DE AHORROS");
    ca::spool_header_code.set(ca(), "ABCD");
    // Draws 41 + 1 = 42 and stores four lines, the page line and three details.
    one_report(3);
    EXPECT_TRUE(host::file_exists("C:\\VARQ\\SPOOL\\00000042.1"));
    const auto h = headers();
    ASSERT_EQ(key_of(h[2]), "00100000042");
    const std::string& r = h[2];
    EXPECT_EQ(r.substr(11, 17), "SALDOS DE AHORROS");
    EXPECT_EQ(r.substr(138, 7), "101ABCD");
    // The path takes 24 of the 42 characters; the rest is spaces.
    EXPECT_EQ(r.substr(145, 42), "C:\\VARQ\\SPOOL\\00000042.1" + std::string(18, ' '));
    // "10", the width as "080" and the program name padded to eight characters all come from
    // set_program in the fixture's constructor.
    EXPECT_EQ(r.substr(187, 21), "10080OAHOR88 00000000");
    // Date and time of the opening, station and user numbers, packed.
    EXPECT_EQ(r.substr(120, 8), std::string("\x02\x02\x61\x21\x9f\x01\x40\x5f", 8));
    EXPECT_EQ(lines("00000042.1").size(), 4u);
}

TEST_F(SpoolTest, PagePairIsChosenByWidth) {
    struct Case {
        const char* limit;
        int width;
        const char* lines_per_page;
    };
    // A width up to and including the limit takes the narrow setting of 60 lines: 80 against 0080
    // does, 81 does not. A blank limit admits no width, so even 64 gets the wide setting of 45.
    const Case cases[] = {{"0080", 80, "0060"}, {"0080", 81, "0045"}, {"    ", 64, "0045"}, {"0132", 132, "0060"}};
    for (const Case& k : cases) {
        // Copied in as text, so that a limit of four spaces can be tried as well as a number.
        std::memcpy(ca().data + ca::narrow_width_limit.offset, k.limit, 4);
        ca::narrow_lines_per_page.set(ca(), std::int64_t{60});
        ca::wide_lines_per_page.set(ca(), std::int64_t{45});
        // Zeroed in each round, so the value checked below must have been set by this open.
        ca::lines_per_page.set(ca(), std::int64_t{0});
        report.set_program("OAHOR88", "10", k.width);
        spool::open_report(ca(), frame, report);
        spool::close_report(ca(), frame, report);
        EXPECT_EQ(ca::lines_per_page.text(ca()), k.lines_per_page) << "limit '" << k.limit << "' width " << k.width;
    }
}

TEST_F(SpoolTest, TotalsCountPagesBegunAndLinesStored) {
    spool::open_report(ca(), frame, report);
    // No page has begun, so this line takes no part in the totals checked below.
    spool::write_line(ca(), frame, report, "01", "ANTES DE LA PRIMERA PAGINA");  // text copy only
    for (int page = 0; page < 3; ++page) {
        spool::write_line(ca(), frame, report, "99", "TITULO");
        // With its title each page has 50 lines, so three pages give the 150 expected in the
        // header and in the lines file.
        for (int i = 0; i < 49; ++i) spool::write_line(ca(), frame, report, "01", "LINEA");
    }
    spool::record_totals(ca(), frame, report);
    spool::close_report(ca(), frame, report);
    const auto h = headers();
    ASSERT_EQ(h.size(), 3u);
    // The records are in key order: h[0] is the control record of run mode 1, h[1] this report and
    // h[2] the control record of run mode 2.
    auto rec = fld::CBytes(reinterpret_cast<const std::uint8_t*>(h[1].data()), 208);
    EXPECT_EQ(spool::header::pages.num(rec), 3);
    EXPECT_EQ(spool::header::lines.num(rec), 150);
    EXPECT_EQ(lines("00000001.1").size(), 150u);
    EXPECT_EQ(report.page_counter, 0) << "zeroed by the close";
}

TEST_F(SpoolTest, SequenceFollowsTheCarriageControl) {
    spool::open_report(ca(), frame, report);
    spool::write_line(ca(), frame, report, "99", "A");
    spool::write_line(ca(), frame, report, "02", "B");
    spool::write_line(ca(), frame, report, "00", "C");
    // Line A has sequence 01, B has 02 and C stays at 02, so these 98 lines run from 03 to 100.
    // Two digits turn 100 into 00, which gives 101 lines in all. Carriage control "02" moves the
    // sequence on by one, not by two.
    for (int i = 0; i < 98; ++i) spool::write_line(ca(), frame, report, "01", "D");
    spool::close_report(ca(), frame, report);
    const auto l = lines("00000001.1");
    ASSERT_EQ(l.size(), 101u);
    EXPECT_EQ(l[1].substr(0, 14), "00000101000099") << "page 1, sequence 01, \"0000\", carriage control 99";
    std::vector<std::string> keys;
    for (const auto& r : l) keys.push_back(r.substr(0, 8));
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "00000102"), 2) << "a \"00\" line keeps the key of the line before";
    EXPECT_EQ(keys.front(), "00000100") << "the 100th line of a page gets sequence 00 and sorts first";
}

TEST_F(SpoolTest, NumberingField000DrawingTheSameNumberAgainEndsTheOpen) {
    // Uses up number 1, so that the second report meets its key already taken.
    one_report();
    ASSERT_TRUE(edit_control_record([](spool::header::Record& r) { spool::header::numbering_field.set(r, "000"); }));
    one_report();  // must end, not loop
    // Two control records and the one report: the duplicate key was refused, and drawing again
    // would give the same number.
    EXPECT_EQ(headers().size(), 3u) << "no second report 1";
    const auto reports = spool_reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("insercion (2) estado 5"), std::string::npos) << reports[0];
    EXPECT_EQ(copies().size(), 1u);
}

TEST_F(SpoolTest, RunModeWithoutControlRecordMakesNoReport) {
    mode('3');
    one_report();
    // The header file is made with the control records of run modes 1 and 2 even though run mode 3
    // has none; the read for it then answers 4.
    EXPECT_EQ(headers().size(), 2u);
    const auto reports = spool_reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("(5) estado 4"), std::string::npos) << reports[0];
    EXPECT_TRUE(ca::ok(ca())) << "the report program is not told";
}

TEST_F(SpoolTest, LockedControlRecordIsWaitedOutWithinABound) {
    one_report();
    // Three locked answers are fewer than the waiting allows, so the read gets through in the end
    // and the report is made without any message.
    rm::inject_status("SPOLA01", rm::kGetEqual, rm::kLocked, 3);
    one_report();
    EXPECT_EQ(headers().size(), 4u);
    EXPECT_TRUE(spool_reports().empty());
    // Fifty locked answers outlast the waiting, so no header is added and status 84 is reported
    // once.
    rm::inject_status("SPOLA01", rm::kGetEqual, rm::kLocked, 50);
    one_report();
    // Still the two control records and the two reports made before.
    EXPECT_EQ(headers().size(), 4u);
    ASSERT_EQ(spool_reports().size(), 1u);
    EXPECT_NE(spool_reports()[0].find("estado 84"), std::string::npos);
}

TEST_F(SpoolTest, CopyRecordNamesTheTextCopyUnlessSwitchedOff) {
    ca::run_description.set(ca(), "CUOTA MENSUAL DE MANTENIMIENTO");
    ca::user_number.set(ca(), std::int64_t{1234});
    one_report();
    // With the switch off there is no text file. The other user number below would show a folder
    // of its own if one were made.
    ca::text_copy_switch.set(ca(), "N");
    ca::user_number.set(ca(), std::int64_t{5678});
    one_report();
    EXPECT_FALSE(std::filesystem::exists(fx.root.path() / "VARQ" / "TEXTOS" / "00005678")) << "no folder, no file";
    ca::user_number.set(ca(), std::int64_t{1234});
    const auto c = copies();
    // The second report has a copy record too, but its path is blank.
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].substr(0, 11), "00100000001");
    // The file name is the run description with underscores for spaces, then day, month, year and
    // the time down to hundredths. The path takes 77 characters and eight spaces fill up the 85.
    EXPECT_EQ(c[0].substr(11, 85),
              "C:\\VARQ\\TEXTOS\\00001234\\CUOTA_MENSUAL_DE_MANTENIMIENTO_19_12_2026_14_05_09_37" +
                  std::string(8, ' '));
    EXPECT_EQ(c[1].substr(11), std::string(85, ' '));
    const auto folder = fx.root.path() / "VARQ" / "TEXTOS" / "00001234";
    // Counts the folder's entries: only the first report left a file here.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    EXPECT_EQ(testkit::read_file(folder / "CUOTA_MENSUAL_DE_MANTENIMIENTO_19_12_2026_14_05_09_37"),
              "PAGINA 1\nDETALLE\n");
}

TEST_F(SpoolTest, CatalogueEntriesThatDoNotFitTheSpoolAreRefused) {
    // Gives the header file the length of a line record, 318 instead of 208. The open answers 22
    // before the file is made.
    procs_test::catalogue_entry("SPOLA01", procs_test::kHeaderPath, 318);
    one_report();
    ASSERT_EQ(spool_reports().size(), 1u);
    EXPECT_NE(spool_reports()[0].find("estado 22"), std::string::npos);
    EXPECT_FALSE(host::file_exists("C:\\VARQ\\SPOOL\\SPOLA01.DAT"));

    // This path has 43 characters, one more than the 42 kept for a path in the header record, and
    // is answered with 12.
    procs_test::catalogue_entry("SPOLA01", "C:\\VARQ\\SPOOL\\MUY\\LARGA\\RUTA\\XY\\SPOLA01.DAT", 208);
    one_report();
    ASSERT_EQ(spool_reports().size(), 2u);
    EXPECT_NE(spool_reports()[1].find("estado 12"), std::string::npos);
}

TEST_F(SpoolTest, HeaderFileNameFoundWhereverItFitsThePath) {
    // "SPOLA01.DAT" starting at position 32 of the 42 characters.
    const std::string path = "C:\\VARQ\\SPOOL\\PRUEBAS\\ABCDEFGH\\SPOLA01.DAT";
    ASSERT_EQ(path.size(), 42u);
    std::filesystem::create_directories(fx.root.path() / "VARQ" / "SPOOL" / "PRUEBAS" / "ABCDEFGH");
    procs_test::catalogue_entry("SPOLA01", path, 208);
    one_report();
    EXPECT_TRUE(spool_reports().empty());
    // The lines file takes the header file's folder: only the name at the end of the path is
    // replaced.
    EXPECT_TRUE(host::file_exists("C:\\VARQ\\SPOOL\\PRUEBAS\\ABCDEFGH\\00000001.1"));
}

TEST_F(SpoolTest, BlankCataloguePathInRunMode1LeavesTheSpoolUnavailable) {
    ASSERT_EQ(frame.rm.status(), 21);
    // A blank path in run mode 1 ends the look-up without touching the
    // status item, which still holds 21 from the load.
    procs_test::catalogue_entry("SPOLA02", "", 318);
    ca::run_mode.set(ca(), "1");
    spool::open_report(ca(), frame, report);
    EXPECT_EQ(frame.rm.status(), 21);
    EXPECT_FALSE(host::file_exists("C:\\VARQ\\SPOOL\\SPOLA01.DAT"));
    // The program goes on: its lines meet a lines file that is not open.
    spool::write_line(ca(), frame, report, "99", "TITULO");
    // A single line was written to the unopened file, so there is a single report.
    EXPECT_EQ(procs_test::reports_for(fx.root.path(), "SPOLA02").size(), 1u);
    spool::close_report(ca(), frame, report);
}

}  // namespace

namespace {

TEST_F(SpoolTest, EarlyEndLeavesItsOpenFilesForTheClose) {
    one_report();
    // A failed unlock of the control record: reported under SPOLA01 with
    // the unlock operation; the header file stays open until the close.
    rm::inject_status("SPOLA01", rm::kUnlock, rm::kIoError, 1);
    // The injected status ends this open after number 2 has been drawn but before a lines file is
    // made.
    spool::open_report(ca(), frame, report);
    ASSERT_EQ(spool_reports().size(), 1u);
    EXPECT_NE(spool_reports()[0].find("desbloqueo (27) estado 2"), std::string::npos) << spool_reports()[0];
    // The open flags tell close_report what it still has to close: here the header file and
    // nothing else.
    EXPECT_TRUE(report.header_file.file.open);
    EXPECT_FALSE(report.lines_file.file.open);
    spool::write_line(ca(), frame, report, "99", "TITULO");  // meets a lines file that is not open
    spool::record_totals(ca(), frame, report);                // no header of this open: nothing
    spool::close_report(ca(), frame, report);
    EXPECT_FALSE(report.header_file.file.open);
    EXPECT_EQ(spool_reports().size(), 1u) << "only the files that were open are closed";
    EXPECT_EQ(procs_test::reports_for(fx.root.path(), "SPOLA02").size(), 1u);
    // The number was drawn and counted: the next report gets 3.
    one_report();
    // The second header in the file after the control record is number 3: number 2 was drawn and
    // lost, and is not given out again.
    EXPECT_EQ(key_of(headers()[2]), "00100000003");
}

}  // namespace

namespace {

// The definition a spool file was created with, as the record manager's
// stat gives it back: record length, page size, keys, file flags, and per
// segment its position, length and key flags.
std::vector<int> definition_of(const std::string& host_path, ca::CommonArea c) {
    rm::PositionBlock b;
    // The key buffer takes the path followed by spaces, as in edit_control_record.
    std::string path = host_path + std::string(40, ' ');
    auto pk = std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(path.data()), path.size());
    std::vector<std::uint8_t> data(400, 0);
    std::uint16_t len = static_cast<std::uint16_t>(data.size());
    // An empty result cannot equal any expected definition, so a file that does not open fails the
    // comparison.
    if (rm::call(rm::kOpen, b.bytes, data, len, pk, 0, c) != 0) return {};
    // The length is both input and output of a call, so it is set back to the whole buffer before
    // the stat.
    len = static_cast<std::uint16_t>(data.size());
    std::vector<int> out;
    if (rm::call(rm::kStat, b.bytes, data, len, pk, 0, c) == 0) {
        // Joins two bytes with the low one first: 0xD0 and 0x00 give 208.
        auto at = [&](std::size_t o) { return data[o] | (data[o + 1] << 8); };
        out = {at(0), at(2), at(4), at(10)};
        // The segment descriptions start at byte 16 and take 16 bytes each; the length returned by
        // the stat decides how many are read.
        for (std::size_t s = 16; s + 16 <= len; s += 16)
            for (std::size_t o : {0, 2, 4}) out.push_back(at(s + o));
    }
    rm::call(rm::kClose, b.bytes, data, len, pk, 0, c);
    return out;
}

TEST_F(SpoolTest, SpoolFilesAreCreatedWithTheirKeysAndTheCataloguesPageSizes) {
    one_report();
    // The first four numbers describe the file, then come three for each segment. The first key
    // covers characters 1 to 11, the record key; the second joins the segments 1 to 3, 143 to 150
    // and 4 to 11. Positions count from 1.
    EXPECT_EQ(definition_of(procs_test::kHeaderPath, ca()),
              (std::vector<int>{208, 1024, 2, 32, 1, 11, 2, 1, 3, 19, 143, 8, 19, 4, 8, 3}));
    EXPECT_EQ(definition_of("C:\\VARQ\\SPOOL\\00000001.1", ca()), (std::vector<int>{318, 2048, 1, 32, 1, 12, 3}));
    EXPECT_EQ(definition_of(procs_test::kCopyPath, ca()), (std::vector<int>{96, 1024, 1, 32, 1, 11, 3}));
}

}  // namespace

namespace {

// A header path without "SPOLA01.DAT" names no lines file: reported once,
// with the error flag and a message, before any spool file is made or any
// number drawn; the report's lines reach only the text copy.
TEST_F(SpoolTest, HeaderPathWithoutItsFileNameIsReportedOnceWithTheFlag) {
    const auto spool_folder = fx.root.path() / "VARQ" / "SPOOL";
    procs_test::catalogue_entry("SPOLA01", "C:\\VARQ\\SPOOL\\CABECERA.DAT", 208);
    // Decides the folder of the text copy, 00001234, which is looked into below.
    ca::user_number.set(ca(), std::int64_t{1234});
    one_report(3);
    const auto reports = spool_reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("apertura (0) estado 12"), std::string::npos) << reports[0];
    EXPECT_TRUE(procs_test::reports_for(fx.root.path(), "SPOLA02").empty()) << "no report per line";
    EXPECT_TRUE(procs_test::reports_for(fx.root.path(), "SPOLA03").empty());
    EXPECT_FALSE(ca::ok(ca()));
    // Program, file, the operation in five digits (0 is the open) and the status that was
    // answered.
    EXPECT_EQ(ca::message_text.str(ca()), "OAHOR88: SPOLA01 funcion 00000 resultado 12");
    EXPECT_TRUE(std::filesystem::is_empty(spool_folder)) << "no spool file made";
    const auto folder = fx.root.path() / "VARQ" / "TEXTOS" / "00001234";
    ASSERT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    // All four lines are in the text copy although none could be stored in the spool.
    EXPECT_EQ(testkit::read_file(*std::filesystem::directory_iterator(folder)),
              "PAGINA 1\nDETALLE\nDETALLE\nDETALLE\n");

    // With the catalogue mended, the first report is number 1: no number
    // was used up.
    ca::error_flag.set(ca(), "0");
    procs_test::catalogue_entry("SPOLA01", procs_test::kHeaderPath, 208);
    one_report();
    // Two control records and the new report, which shows that the earlier attempt left nothing
    // behind.
    ASSERT_EQ(headers().size(), 3u);
    EXPECT_EQ(key_of(headers()[1]), "00100000001");
    EXPECT_EQ(lines("00000001.1").size(), 2u);
    EXPECT_TRUE(ca::ok(ca()));
}

// The spool's failure paths.  Each case makes one report (a "99" line and
// a detail line, the totals and the close) with one call answering a
// status: after a first report has made the spool, or on a new spool.
// Every failure is shown through SCONR31 under its file's label, the step
// it happens in ends, the report program is not told, and nothing is
// passed off as written: the header's lines count only stored lines.
struct SpoolFailure {
    const char* what;
    // When false, a complete report is made first, so the one under test draws number 2; when true
    // it draws number 1 from a spool that is not there yet.
    bool new_spool;
    bool after_open;  // the status is injected once the report is open
    const char* file;
    int op;
    // What the injected call answers in place of its own result. Status 0 reports success although
    // nothing was carried out.
    int status;
    // The reports shown, "label: operation (n) estado s" in order.
    std::vector<std::string> shown;
    const char* number;  // the number the report gets or would have got
    // The report headers in SPOLA01 afterwards (control records left out).
    std::vector<std::string> headers;
    std::size_t copies;  // records of SPOLA03
    bool lines_made;     // the report's lines file exists
    // Compared only when lines_made is true, as there is no file to read otherwise.
    std::size_t stored;  // lines in it
    int total;           // lines in the report's header; -1: no header
};

// googletest calls this to print a parameter, so a failing case shows its description.
void PrintTo(const SpoolFailure& k, std::ostream* os) { *os << k.what; }

class SpoolFailureTest : public SpoolTest, public ::testing::WithParamInterface<SpoolFailure> {};

// Appears twice in most cases, because both lines of the report then meet a lines file that is not
// open.
const char* const kNotOpen = "SPOLA02: insercion (2) estado 3";
const char* const kFirst = "00100000001";
const char* const kSecond = "00100000002";

// The expected values follow the order of the open: header file, header insert, copy-name file and
// copy record, read-back of the header, lines file. A step that fails leaves the earlier ones in
// place. A failed copy insert, for example, keeps header 2 but leaves one copy record, while a
// failed create of the lines file keeps header 2 and both copy records.
const SpoolFailure kSpoolFailures[] = {
    {"header insert answering 5: the next number is drawn", false, false, "SPOLA01", rm::kInsert, 5,
     {}, "00000003", {kFirst, "00100000003"}, 2, true, 2, 2},
    {"create of the header file", true, false, "SPOLA01", rm::kCreate, 2,
     {"SPOLA01: creacion (14) estado 2", "SPOLA01: apertura (0) estado 12", kNotOpen, kNotOpen}, "00000001", {}, 0,
     false, 0, -1},
    {"open of the header file", false, false, "SPOLA01", rm::kOpen, 2,
     {"SPOLA01: apertura (0) estado 2", kNotOpen, kNotOpen}, "00000002", {kFirst}, 1, false, 0, -1},
    {"create of the copy-name file", true, false, "SPOLA03", rm::kCreate, 2,
     {"SPOLA03: creacion (14) estado 2", "SPOLA03: apertura (0) estado 12", kNotOpen, kNotOpen}, "00000001",
     {kFirst}, 0, false, 0, 0},
    {"open of the copy-name file", false, false, "SPOLA03", rm::kOpen, 2,
     {"SPOLA03: apertura (0) estado 2", kNotOpen, kNotOpen}, "00000002", {kFirst, kSecond}, 1, false, 0, 0},
    {"insert of the copy record", false, false, "SPOLA03", rm::kInsert, 2,
     {"SPOLA03: insercion (2) estado 2", kNotOpen, kNotOpen}, "00000002", {kFirst, kSecond}, 1, false, 0, 0},
    // A header insert that answers 0 and stores nothing: the header is gone
    // when it is read back.
    {"read-back of the header", false, false, "SPOLA01", rm::kInsert, 0,
     {"SPOLA01: lectura igual (5) estado 4", kNotOpen, kNotOpen}, "00000002", {kFirst}, 2, false, 0, -1},
    {"create of the lines file", false, false, "00000002.1", rm::kCreate, 2,
     {"SPOLA02: creacion (14) estado 2", "SPOLA02: apertura (0) estado 12", kNotOpen, kNotOpen}, "00000002",
     {kFirst, kSecond}, 2, false, 0, 0},
    {"open of the lines file", false, false, "00000002.1", rm::kOpen, 2,
     {"SPOLA02: apertura (0) estado 2", kNotOpen, kNotOpen}, "00000002", {kFirst, kSecond}, 2, true, 0, 0},
    {"insert of a line", false, true, "00000002.1", rm::kInsert, 2, {"SPOLA02: insercion (2) estado 2"}, "00000002",
     {kFirst, kSecond}, 2, true, 1, 1},
    {"update of the totals", false, true, "SPOLA01", rm::kUpdate, 2, {"SPOLA01: actualizacion (3) estado 2"},
     "00000002", {kFirst, kSecond}, 2, true, 2, 0},
    {"close of the header file", false, true, "SPOLA01", rm::kClose, 2, {"SPOLA01: cierre (1) estado 2"}, "00000002",
     {kFirst, kSecond}, 2, true, 2, 2},
};

TEST_P(SpoolFailureTest, IsShownAndNothingIsPassedOffAsWritten) {
    const SpoolFailure& k = GetParam();
    if (!k.new_spool) one_report();
    // Remembers where the log ends now, so that entries written by the first report are not taken
    // for those of the case.
    const std::size_t log_before = procs_test::system_log(fx.root.path()).size();
    // The status is used once. Cases marked after_open wait until the report is open, because the
    // open itself makes calls of the same kind, such as the update of the control record in
    // SPOLA01, and would use it up.
    if (!k.after_open) rm::inject_status(k.file, k.op, k.status, 1);
    spool::open_report(ca(), frame, report);
    if (k.after_open) rm::inject_status(k.file, k.op, k.status, 1);
    spool::write_line(ca(), frame, report, "99", "PAGINA 1");
    spool::write_line(ca(), frame, report, "01", "DETALLE");
    spool::record_totals(ca(), frame, report);
    spool::close_report(ca(), frame, report);
    // The look at the files below goes through the record manager as well, so a status left over
    // must not reach it.
    rm::clear_injections();

    // The first group is the file's label, the second the operation with its number and status.
    // Joined by ": " they have the form of the expected texts.
    const std::regex sconr31(R"(SCONR31.*archivo (SPOLA0[123]) +(.+? \(\d+\) estado \d+))");
    std::vector<std::string> shown;
    const auto log = procs_test::system_log(fx.root.path());
    for (std::size_t i = log_before; i < log.size(); ++i) {
        std::smatch m;
        if (std::regex_search(log[i], m, sconr31)) shown.push_back(m[1].str() + ": " + m[2].str());
    }
    EXPECT_EQ(shown, k.shown);
    EXPECT_TRUE(ca::ok(ca())) << "the report program is not told";

    std::vector<std::string> keys;
    std::optional<std::string> own;
    for (const auto& h : headers()) {
        // Number zero marks the control records, whatever the run mode in front of it.
        if (h.substr(3, 8) == "00000000") continue;  // a control record
        keys.push_back(key_of(h));
        if (h.substr(3, 8) == k.number) own = h;
    }
    EXPECT_EQ(keys, k.headers);
    EXPECT_EQ(copies().size(), k.copies);
    // The reports of these cases run in run mode 1, hence the extension.
    const std::string lines_file = std::string(k.number) + ".1";
    ASSERT_EQ(host::file_exists("C:\\VARQ\\SPOOL\\" + lines_file), k.lines_made);
    if (k.lines_made) {
        EXPECT_EQ(lines(lines_file).size(), k.stored);
    }
    // A total of -1 asks for the header to be absent. A total of 0 asks for a header that is there
    // but counts no lines, as when the lines file could not be made.
    if (k.total < 0) {
        EXPECT_FALSE(own) << "no header of this report";
    } else {
        ASSERT_TRUE(own);
        EXPECT_EQ(spool::header::lines.num(fld::CBytes(reinterpret_cast<const std::uint8_t*>(own->data()), 208)),
                  k.total);
    }
    // Holds for the case with the failing close too: the flag is cleared although the call
    // answered 2.
    EXPECT_FALSE(report.header_file.file.open || report.lines_file.file.open || report.copy_file.file.open)
        << "every open flag cleared by the close";
}

INSTANTIATE_TEST_SUITE_P(Spool, SpoolFailureTest, ::testing::ValuesIn(kSpoolFailures));

}  // namespace

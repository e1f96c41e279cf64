// Report spool: the records of the header file SPOLA01, the lines file of each
// report (logical name SPOLA02) and the copy-name file SPOLA03.
//
// Numbers: 9(n) display digits; packed 9(n) unsigned packed with sign F
// (4 bytes 7 digits, 5 bytes 8 digits, 3 bytes 4 digits).  Offsets from 0;
// the record manager's key positions count from 1.
//
// SPOOL-HEADER-RECORD, 208 bytes.  One per report, and one control record
// per run mode (report number "00000000").
//
//   offset  width  picture      report header            control record
//        0      2  X(2)         "00"                     "00"
//        2      1  X            run mode digit           run mode "1"/"2"
//        3      8  9(8)         report number            "00000000"
//       11    100  X(100)       run description (title)  spaces
//      111      4  packed 9(7)  pages                    0
//      115      5  packed 9(8)  lines                    0
//      120      5  packed 9(8)  date YYYYMMDD            report counter
//      125      3  packed 9(4)  time HHMM                0
//      128      5  packed 9(8)  station number           0
//      133      5  packed 9(8)  user number              0
//      138      1  X            "1"                      "0"
//      139      2  X(2)         "01"                     "00"
//      141      4  X(4)         spool header code        spaces
//      145     42  X(42)        path of the lines file   spaces
//      187      2  9(2)         print density            "00"
//      189      3  9(3)         report width             numbering field
//                                                        ("001"; "000"
//                                                        numbers every
//                                                        report 1)
//      192      8  X(8)         report program id        spaces
//      200      8  X(8)         "00000000"               "00000000"
//
//   Key 0: bytes 0-10, unique, modifiable.  Key 1: bytes 0-2, 142-149 and
//   3-10, duplicates, modifiable.
//
// SPOOL-LINE-RECORD, 318 bytes; key 0 bytes 0-11, duplicates, modifiable
// (lines sharing a key keep their insertion order).
//
//   offset  width  picture  meaning
//        0      6  9(6)     page number, from 1
//        6      2  9(2)     sequence in the page, from "01"
//        8      4  9(4)     "0000"
//       12      2  X(2)     carriage control: "99" new page, "01" next
//                           line, "02" one blank line first, "00" print
//                           over the line before
//       14    300  X(300)   line text
//      314      2  X(2)     "00"
//      316      2  X(2)     "00"
//
// SPOOL-COPY-RECORD, 96 bytes; key 0 bytes 0-10, duplicates, modifiable.
//
//   offset  width  picture  meaning
//        0     11  X(11)    key of the report header
//       11     85  X(85)    first 85 characters of the text copy's file
//                           name; spaces when the copy is switched off
//
// The spool's operations, run inside the report program on its frame and
// its `Report` items: open_report, write_line (any number of times),
// record_totals, close_report.  Before open_report the program sets its
// program id, print density ("10" or "15") and width; the title is the
// common area's run description.  A report program breaks its own pages:
// a "99" line begins a page, and it writes its headings again once its
// line count on the page exceeds the common area's lines per page, which
// open_report sets from the narrow or wide pair by the report width.
//
// Failures are shown through SCONR31 under "SPOLA01 ", "SPOLA02 " or
// "SPOLA03 " and end the step they happen in; the report program is not
// told and goes on.  The text copy rides along (text_copy.h).
//
// Caveats (mended faults)
//   * A control record whose numbering field "000" draws report 1 again
//     when header 1 exists: the second draw of the same number ends the
//     open, reported as status 5 under "SPOLA01 ".
//   * A locked control record (84) is read again after a short, growing
//     pause; after a long bound it is reported as unexpected.
//   * A catalogue record length other than the spool's record size (208,
//     318, 96) is reported (status 22) and ends the open; a catalogue
//     path longer than the 42-character path fields is reported (status
//     12) and ends the open, never cut.
//   * "SPOLA01.DAT" is sought at every position where it fits the 42
//     characters of the header path.  A header path without it is refused
//     at its look-up, before any spool file is made or number drawn:
//     reported once under "SPOLA01 " (open, status 12) and to the report
//     program with the error flag and a message naming it; the report's
//     lines then reach only the text copy, with no report per line.
//   * The line counter, and so the header's lines, counts the lines
//     stored, not those whose insert failed.  A header that could not be
//     read back leaves the header file on no record of this report, so
//     record_totals writes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "procedures/catalogue_lookup.h"
#include "layouts/common_area.h"
#include "procedures/direct_call.h"
#include "layouts/fields.h"
#include "procedures/run_frame.h"
#include "procedures/text_copy.h"

namespace vq::spool {

using namespace vq::fld;

namespace header {
inline constexpr std::size_t kSize = 208;
inline constexpr std::size_t kKeySize = 11;
using Record = fld::Record<kSize>;
inline constexpr Text<0, 2> prefix{};
inline constexpr Text<2, 1> run_mode{};
inline constexpr Digits<3, 8> report_number{"spool.header.report_number"};
inline constexpr Text<0, 11> key{};
inline constexpr Text<11, 100> title{};
inline constexpr Packed<111, 4> pages{"spool.header.pages"};
inline constexpr Packed<115, 5> lines{"spool.header.lines"};
inline constexpr Packed<120, 5> report_date{"spool.header.report_date"};
inline constexpr Packed<120, 5> report_counter{"spool.header.report_counter"};  // control record
inline constexpr Packed<125, 3> report_time{"spool.header.report_time"};
inline constexpr Packed<128, 5> station_number{"spool.header.station_number"};
inline constexpr Packed<133, 5> user_number{"spool.header.user_number"};
inline constexpr Text<138, 1> marker_1{};
inline constexpr Text<139, 2> marker_01{};
inline constexpr Text<141, 4> spool_header_code{};
inline constexpr Text<145, 42> lines_path{};
inline constexpr Digits<187, 2> print_density{"spool.header.print_density"};
inline constexpr Digits<189, 3> report_width{"spool.header.report_width"};
inline constexpr Text<189, 3> numbering_field{};  // control record
inline constexpr Text<192, 8> program_id{};
inline constexpr Text<200, 8> trailer{};
static_assert(trailer.offset + trailer.width == kSize);
}  // namespace header

namespace line {
inline constexpr std::size_t kSize = 318;
inline constexpr std::size_t kKeySize = 12;
using Record = fld::Record<kSize>;
inline constexpr Digits<0, 6> page_number{"spool.line.page_number"};
inline constexpr Digits<6, 2> sequence{"spool.line.sequence"};
inline constexpr Text<8, 4> zeros{};
inline constexpr Text<12, 2> carriage_control{};
inline constexpr Text<14, 300> text{};
inline constexpr Text<314, 2> trailer_1{};
inline constexpr Text<316, 2> trailer_2{};
static_assert(trailer_2.offset + trailer_2.width == kSize);
}  // namespace line

namespace copy {
inline constexpr std::size_t kSize = 96;
inline constexpr std::size_t kKeySize = 11;
using Record = fld::Record<kSize>;
inline constexpr Text<0, 11> header_key{};
inline constexpr Text<11, 85> text_copy_name{};
static_assert(text_copy_name.offset + text_copy_name.width == kSize);
}  // namespace copy

inline constexpr std::size_t kPathWidth = 42;

// One spool file as the report program holds it.
struct SpoolFile {
    direct::File file;   // position block, path (42 characters used), data length, key number, open flag
    int page_size = 0;
};

// The spool's working data in one report program.
struct Report {
    header::Record header;
    line::Record line;
    copy::Record copy;
    SpoolFile header_file, lines_file, copy_file;
    char program_id[8];
    char print_density[2] = {'1', '0'};
    char width[3] = {'0', '8', '0'};
    std::int64_t page_counter = 0;  // 9(8): pages begun since the last close
    std::int64_t line_counter = 0;  // 9(7): lines stored since the last close (a failed insert is not counted)
    char lines_file_name[12];
    char exist_result[2] = {' ', ' '};
    bool header_inserted = false;   // the current open inserted its header (and read it back)
    bool lines_refused = false;     // the header path names no lines file: lines reach the text copy only
    catalogue_lookup::Lookup lookup;
    textcopy::TextCopy text_copy;
    Report();

    // What the report program sets before open_report.
    void set_program(std::string_view id, std::string_view density, int width_in_characters);
    // The carriage control and text of the next line.
    void set_line(std::string_view carriage_control, std::string_view text);
};

void open_report(ca::CommonArea c, run::Frame& f, Report& r);
void write_line(ca::CommonArea c, run::Frame& f, Report& r);
void write_line(ca::CommonArea c, run::Frame& f, Report& r, std::string_view carriage_control,
                std::string_view text);
void record_totals(ca::CommonArea c, run::Frame& f, Report& r);
void close_report(ca::CommonArea c, run::Frame& f, Report& r);

}  // namespace vq::spool

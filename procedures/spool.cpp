/*
 * Stores a report as Btrieve records: a header per report, a lines file of its own, and a record
 * tying the header to the name of its text copy. Opening draws a number from the run mode's
 * control record, inserts the header under it, and derives the path of the lines file from it.
 * Lines then go in one at a time under a page and sequence key, totals are rewritten into the
 * header, and closing ends the files and clears the counters. Everything works on the record
 * buffers in the caller's Report, so each step relies on what the step before left in them.
 */
#include "procedures/spool.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "platform/host/clock.h"
#include "platform/host/files.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "procedures/failure.h"

namespace vq::spool {
namespace {

constexpr std::string_view kHeaderLabel = "SPOLA01 ";
constexpr std::string_view kLinesLabel = "SPOLA02 ";
constexpr std::string_view kCopyLabel = "SPOLA03 ";
constexpr std::string_view kHeaderFileName = "SPOLA01.DAT";
// Statuses under which the spool reports a catalogue entry it cannot use.
constexpr int kWrongRecordLength = 22;
constexpr int kPathTooLong = 12;
// Same number as kPathTooLong, so under "SPOLA01 " the two look alike on the SCONR31 report. Only
// this one is also passed to the report program.
constexpr int kNoHeaderFileName = 12;

void blank(char* p, std::size_t n) { std::memset(p, ' ', n); }

// The report program's width item, 9(3), as the header's report width.
constexpr fld::Digits<0, header::report_width.width> kWidthItem{"spool.kWidthItem"};
// Lets the three characters of the width be read and written with the same digit accessor as a
// record field, although they stand outside any record.
fld::Bytes width_item(Report& r) { return fld::Bytes(reinterpret_cast<std::uint8_t*>(r.width), sizeof r.width); }
fld::CBytes width_item(const Report& r) {
    return fld::CBytes(reinterpret_cast<const std::uint8_t*>(r.width), sizeof r.width);
}
// fill_header copies both items into the header byte for byte, so their sizes must equal the field
// widths.
static_assert(sizeof(Report::width) == header::report_width.width);
static_assert(sizeof(Report::print_density) == header::print_density.width);

void show(ca::CommonArea c, run::Frame& f, std::string_view label, int operation) {
    direct::report_unexpected(f.rm, c, label, operation, false);
}

void show_status(ca::CommonArea c, run::Frame& f, std::string_view label, int operation, int status) {
    // show takes no status of its own, so a status found by the spool's own checks must first be
    // put where a failed call would have left it.
    f.rm.set_status(status);
    show(c, f, label, operation);
}

// One call on a spool file; the status item holds the status.
int spool_call(ca::CommonArea c, run::Frame& f, SpoolFile& s, int operation, std::span<std::uint8_t> record,
               std::size_t key_size) {
    // The key buffer is the start of the record itself, since key 0 of all three record types
    // begins at offset 0. Filling the key fields of the record is therefore all a read by key
    // needs. A key size of 0, used for open and close, passes an empty key.
    return direct::call(f.rm, c, s.file, operation, record, record.first(key_size));
}

// The catalogue look-up of one spool file: its path, record length and
// page size, refused when they do not fit the spool's records and fields.
bool look_up_file(ca::CommonArea c, run::Frame& f, Report& r, std::string_view label, std::size_t record_size,
                  SpoolFile& s, bool keep_path) {
    f.rm.set_label(label);
    catalogue_lookup::look_up(c, f, r.lookup);
    if (f.rm.status() != rm::kOk) return false;
    // A record of another length would not match the field offsets laid down for this record type,
    // so the look-up fails here, before the file is opened or created.
    if (static_cast<std::size_t>(r.lookup.length()) != record_size) {
        show_status(c, f, label, rm::kOpen, kWrongRecordLength);
        return false;
    }
    s.file.data_length = static_cast<std::uint16_t>(r.lookup.length());
    s.page_size = r.lookup.page();
    // The lines file is looked up without keeping its path, because build_lines_path makes one for
    // each report. Only its record length and page size are used.
    if (keep_path) {
        if (r.lookup.path_text().size() > kPathWidth) {
            show_status(c, f, label, rm::kOpen, kPathTooLong);
            return false;
        }
        s.file.set_path(std::string_view(r.lookup.path, kPathWidth));
    }
    return true;
}

// The create buffer as the spool builds it: "0" everywhere, then the
// record length and page size of the catalogue, file flags 32 and the keys.
bool create_file(ca::CommonArea c, run::Frame& f, SpoolFile& s, const rm::FileDefinition& definition, std::string_view label) {
    std::vector<std::uint8_t> buffer = definition.buffer();
    std::uint16_t length = static_cast<std::uint16_t>(buffer.size());
    // A create takes the file definition in place of a record and the path in place of a key.
    const int status = direct::call(f.rm, c, rm::kCreate, s.file.position_block, buffer, length, s.file.path_key(), 0);
    if (status != rm::kOk) {
        show(c, f, label, rm::kCreate);
        return false;
    }
    return true;
}

rm::FileDefinition header_definition(const SpoolFile& s) {
    rm::FileDefinition definition(header::kSize, s.page_size);
    // Positions count from 1, so {1, 11} is offsets 0 to 10, the whole of kKeySize. Leaving out
    // the duplicates flag is what makes the insert of a number already taken come back as
    // kDuplicateKey, on which the loop in open_report depends.
    definition.key({{1, 11}}, rm::kFlagModifiable);
    definition.key({{1, 3}, {143, 8}, {4, 8}}, rm::kFlagDuplicates | rm::kFlagModifiable);
    return definition;
}

rm::FileDefinition lines_definition(const SpoolFile& s) {
    rm::FileDefinition definition(line::kSize, s.page_size);
    // Duplicates must be allowed: a line printed over the one before carries the same page and
    // sequence, and the sequence repeats after 100 lines on one page.
    definition.key({{1, 12}}, rm::kFlagDuplicates | rm::kFlagModifiable);
    return definition;
}

rm::FileDefinition copy_definition(const SpoolFile& s) {
    rm::FileDefinition definition(copy::kSize, s.page_size);
    definition.key({{1, 11}}, rm::kFlagDuplicates | rm::kFlagModifiable);
    return definition;
}

void set_control_record(header::Record& h, char run_mode) {
    h = header::Record();
    header::prefix.set(h, "00");
    header::run_mode.set(h, std::string_view(&run_mode, 1));
    header::report_number.set(h, std::int64_t{0});
    header::pages.set(h, std::int64_t{0});
    header::lines.set(h, std::int64_t{0});
    header::report_counter.set(h, std::int64_t{0});
    header::report_time.set(h, std::int64_t{0});
    header::station_number.set(h, std::int64_t{0});
    header::user_number.set(h, std::int64_t{0});
    header::marker_1.set(h, "0");
    header::marker_01.set(h, "00");
    header::print_density.set(h, std::int64_t{0});
    header::numbering_field.set(h, "001");
    header::trailer.set(h, "00000000");
}

// The header file of a new spool, with the control records of run modes
// 1 and 2.  A failure ends the creation; the open of the report goes on.
void create_header_file(ca::CommonArea c, run::Frame& f, Report& r) {
    SpoolFile& s = r.header_file;
    if (!create_file(c, f, s, header_definition(s), kHeaderLabel)) return;
    if (spool_call(c, f, s, rm::kOpen, r.header.span(), 0) != rm::kOk) {
        show(c, f, kHeaderLabel, rm::kOpen);
        return;
    }
    s.file.open = true;
    // draw_report_number reads the control record by prefix, run mode and report number zero, for
    // example "00100000000" for run mode 1. A run mode without such a record cannot draw a number.
    for (char mode : {'1', '2'}) {
        set_control_record(r.header, mode);
        if (spool_call(c, f, s, rm::kInsert, r.header.span(), header::kKeySize) != rm::kOk) {
            show(c, f, kHeaderLabel, rm::kInsert);
            return;
        }
    }
    if (spool_call(c, f, s, rm::kClose, r.header.span(), 0) != rm::kOk) {
        show(c, f, kHeaderLabel, rm::kClose);
        return;
    }
    s.file.open = false;
}

enum class Draw { kDrawn, kFailed };

// The next report number of the run mode, from its control record.
Draw draw_report_number(ca::CommonArea c, run::Frame& f, Report& r) {
    SpoolFile& s = r.header_file;
    const char mode = static_cast<char>(ca::run_mode.get(c)[0]);
    // The key is set afresh on each draw, because after a duplicate the buffer still holds the
    // refused report header with its own number.
    header::prefix.set(r.header, "00");
    header::run_mode.set(r.header, std::string_view(&mode, 1));
    header::report_number.set(r.header, std::int64_t{0});
    for (int tries = 0;; ++tries) {
        const int status = spool_call(c, f, s, rm::kGetEqual, r.header.span(), header::kKeySize);
        if (status == rm::kOk) break;
        // The pause is given the number of the attempt, starting at 1. Once it answers false, the
        // lock is reported like any other failed read.
        if (status == rm::kLocked && direct::pause_before_retry(tries + 1)) continue;
        show(c, f, kHeaderLabel, rm::kGetEqual);
        return Draw::kFailed;
    }
    std::int64_t counter = header::report_counter.num(r.header) + 1;
    if (header::numbering_field.equals(r.header, "000")) counter = 1;
    // The new counter is stored before the number is used, so a number whose header insert then
    // fails is not handed out again while numbering runs on. With numbering field "001" and
    // counter 41, the record now holds 42.
    header::report_counter.set(r.header, counter);
    if (spool_call(c, f, s, rm::kUpdate, r.header.span(), header::kKeySize) != rm::kOk) {
        show(c, f, kHeaderLabel, rm::kUpdate);
        return Draw::kFailed;
    }
    if (spool_call(c, f, s, rm::kUnlock, r.header.span(), header::kKeySize) != rm::kOk) {
        show(c, f, kHeaderLabel, rm::kUnlock);
        return Draw::kFailed;
    }
    // Only now may the number enter the buffer. It is part of key 0, so setting it before the
    // update would turn the control record into a record with another key.
    header::report_number.set(r.header, counter);
    // Eight digits, a point, the run mode and two blanks make exactly the 12 characters copied
    // below: report 42 of run mode 1 gives "00000042.1  ".
    std::string name = std::string(header::report_number.text(r.header)) + "." + std::string(1, mode) + "  ";
    std::memcpy(r.lines_file_name, name.data(), sizeof r.lines_file_name);
    return Draw::kDrawn;
}

// Where "SPOLA01.DAT" starts in the header path, at any position where it
// fits the path's 42 characters.
std::optional<std::size_t> header_file_name_at(std::string_view header_path) {
    // The name has 11 characters, so in a 42-character path the last start tried is 31. The first
    // match wins, and the case of the letters must agree.
    for (std::size_t p = 0; p + kHeaderFileName.size() <= header_path.size(); ++p)
        if (header_path.substr(p, kHeaderFileName.size()) == kHeaderFileName) return p;
    return std::nullopt;
}

std::string_view header_path(const Report& r) { return std::string_view(r.header_file.file.path, kPathWidth); }

// A header path without "SPOLA01.DAT" leaves no name for the lines files:
// the open ends before any spool file is made or number drawn, reported
// once through SCONR31 and to the report program with the error flag.
bool header_path_names_the_lines_files(ca::CommonArea c, run::Frame& f, Report& r) {
    if (header_file_name_at(header_path(r))) return true;
    show_status(c, f, kHeaderLabel, rm::kOpen, kNoHeaderFileName);
    // This tells the report program itself, which the SCONR31 report above does not do.
    failure::fail_status(c, fld::trimmed(std::string_view(r.program_id, sizeof r.program_id)), fld::trimmed(kHeaderLabel),
                    rm::kOpen, kNoHeaderFileName);
    r.lines_refused = true;
    return false;
}

// The lines path: the header path with "SPOLA01.DAT" (found there at the
// look-up) replaced by the report's lines file name.
void build_lines_path(Report& r) {
    const std::string_view path = header_path(r);
    // open_report has already refused a path without the name, so the fallback is not reached from
    // there. Whatever follows the name in the header path is dropped, since the new path starts
    // out blank.
    const std::size_t at = header_file_name_at(path).value_or(path.size());
    char lines_path[kPathWidth];
    blank(lines_path, sizeof lines_path);
    std::memcpy(lines_path, path.data(), at);
    std::size_t q = at;
    // Skipping blanks leaves ten characters of the name. With the match at offset 9 they fill
    // offsets 9 to 18, and even from the last possible start, 31, they end at 40.
    for (char ch : r.lines_file_name)
        if (ch != ' ' && q < kPathWidth) lines_path[q++] = ch;
    r.lines_file.file.set_path(std::string_view(lines_path, kPathWidth));
}

void fill_header(ca::CommonArea c, Report& r) {
    header::Record& h = r.header;
    header::title.set(h, ca::run_description.get(c));
    header::pages.set(h, std::int64_t{0});
    header::lines.set(h, std::int64_t{0});
    // Date and time come from one reading of the clock, so they cannot fall on different sides of
    // midnight.
    const host::Stamp now = host::now();
    // This field lies on the same bytes as the control record's report counter, and the width
    // below on those of its numbering field. Both must have been used by draw_report_number before
    // this function overwrites them.
    header::report_date.set(h, Decimal::parse(now.date));
    header::report_time.set(h, Decimal::parse(now.time.substr(0, 4)));
    header::station_number.set(h, ca::station_number.get(c));
    header::user_number.set(h, ca::user_number.get(c));
    header::marker_1.set(h, "1");
    header::marker_01.set(h, "01");
    header::spool_header_code.set(h, ca::spool_header_code.get(c));
    header::lines_path.set(h, std::string_view(r.lines_file.file.path, kPathWidth));
    std::memcpy(fld::bytes_of(header::print_density, h.span()).data(), r.print_density, sizeof r.print_density);
    std::memcpy(fld::bytes_of(header::report_width, h.span()).data(), r.width, sizeof r.width);
    header::program_id.set(h, std::string_view(r.program_id, sizeof r.program_id));
    header::trailer.set(h, "00000000");
}

void set_page_geometry(ca::CommonArea c, const Report& r) {
    bool limit_ok = true, width_ok = true;
    const std::int64_t limit = ca::narrow_width_limit.num(c, &limit_ok);
    // A width equal to the limit still counts as narrow: with a limit of 80, width 80 takes the
    // narrow pair and 81 the wide one. A width that is not a number also ends up wide.
    const std::int64_t width = kWidthItem.num(width_item(r), &width_ok);
    // A limit that is not a number (blanks) never holds the width.
    if (limit_ok && width_ok && limit >= width) {
        fld::copy_bytes(ca::page_format, c, ca::narrow_page_format, c);
        fld::copy_bytes(ca::lines_per_page, c, ca::narrow_lines_per_page, c);
    } else {
        fld::copy_bytes(ca::page_format, c, ca::wide_page_format, c);
        fld::copy_bytes(ca::lines_per_page, c, ca::wide_lines_per_page, c);
    }
}

void reset_line_buffer(Report& r) {
    line::Record& l = r.line;
    // Page 0 means that no page has begun. write_line stores nothing in that state, and the first
    // "99" line turns it into page 1.
    line::page_number.set(l, std::int64_t{0});
    line::sequence.set(l, std::int64_t{0});
    line::zeros.set(l, "0000");
    line::carriage_control.set(l, "00");
    line::text.set(l, "");
    line::trailer_1.set(l, "00");
    line::trailer_2.set(l, "00");
}

}  // namespace

Report::Report() {
    blank(program_id, sizeof program_id);
    blank(lines_file_name, sizeof lines_file_name);
    reset_line_buffer(*this);
}

void Report::set_program(std::string_view id, std::string_view density, int width_in_characters) {
    blank(program_id, sizeof program_id);
    // An id longer than eight characters is cut and a shorter one padded with blanks. A density
    // shorter than two characters keeps the rest of its former value.
    std::memcpy(program_id, id.data(), std::min(id.size(), sizeof program_id));
    std::memcpy(print_density, density.data(), std::min(density.size(), sizeof print_density));
    kWidthItem.set(width_item(*this), std::int64_t{width_in_characters});
}

void Report::set_line(std::string_view carriage_control, std::string_view text) {
    // Touches neither page number nor sequence; write_line moves those on from the line before, so
    // they must stay in the buffer between calls.
    line::carriage_control.set(line, carriage_control);
    line::text.set(line, text);
}

void open_report(ca::CommonArea c, run::Frame& f, Report& r) {
    // Cleared before anything can fail, so that after an early return record_totals does not write
    // on the strength of an earlier report.
    r.header_inserted = false;
    r.lines_refused = false;
    textcopy::TextCopy& t = r.text_copy;
    // The text copy is opened ahead of all spool files, so a spool failure further down does not
    // keep lines from it. When it is switched off its name area is blanked, because that area is
    // stored in the copy record below.
    if (!textcopy::switched_off(c)) textcopy::open_copy(c, t);
    else blank(t.name_area, sizeof t.name_area);

    if (!look_up_file(c, f, r, kLinesLabel, line::kSize, r.lines_file, false)) return;
    if (!look_up_file(c, f, r, kHeaderLabel, header::kSize, r.header_file, true)) return;
    if (!header_path_names_the_lines_files(c, f, r)) return;
    host::exist(r.header_file.file.path_text(), r.exist_result);
    // Any answer other than "00" leads to a create, and a failed create shows up again at the open
    // below.
    if (std::string_view(r.exist_result, 2) != "00") create_header_file(c, f, r);
    if (!look_up_file(c, f, r, kCopyLabel, copy::kSize, r.copy_file, true)) return;
    host::exist(r.copy_file.file.path_text(), r.exist_result);
    if (std::string_view(r.exist_result, 2) != "00") create_file(c, f, r.copy_file, copy_definition(r.copy_file), kCopyLabel);

    SpoolFile& h = r.header_file;
    h.file.key_number = 0;
    if (spool_call(c, f, h, rm::kOpen, r.header.span(), 0) != rm::kOk) {
        show(c, f, kHeaderLabel, rm::kOpen);
        return;
    }
    h.file.open = true;

    // Draw numbers until a header goes in.  A duplicate means another
    // workstation took the number; drawing the same number twice means the
    // control record cannot give a free one.
    std::int64_t previous = -1;
    for (;;) {
        if (draw_report_number(c, f, r) != Draw::kDrawn) return;
        const std::int64_t number = header::report_number.num(r.header);
        // The path is built from the number just drawn and must be ready before fill_header, which
        // stores it in the header. Both are redone for each number.
        build_lines_path(r);
        fill_header(c, r);
        const int status = spool_call(c, f, h, rm::kInsert, r.header.span(), header::kKeySize);
        if (status == rm::kOk) break;
        if (status != rm::kDuplicateKey || number == previous) {
            show(c, f, kHeaderLabel, rm::kInsert);
            return;
        }
        previous = number;
    }
    r.header_inserted = true;

    SpoolFile& k = r.copy_file;
    k.file.key_number = 0;
    if (spool_call(c, f, k, rm::kOpen, r.copy.span(), 0) != rm::kOk) {
        show(c, f, kCopyLabel, rm::kOpen);
        return;
    }
    k.file.open = true;
    // Taken after the loop, when the header holds the number that was really inserted.
    copy::header_key.set(r.copy, header::key.get(r.header));
    copy::text_copy_name.set(r.copy, std::string_view(t.name_area, copy::text_copy_name.width));
    if (spool_call(c, f, k, rm::kInsert, r.copy.span(), copy::kKeySize) != rm::kOk) {
        show(c, f, kCopyLabel, rm::kInsert);
        return;
    }

    // Puts the header file on this report's record, which record_totals later updates in place.
    // The calls on the copy and lines files in between use their own position blocks and do not
    // move it.
    if (spool_call(c, f, h, rm::kGetEqual, r.header.span(), header::kKeySize) != rm::kOk) {
        show(c, f, kHeaderLabel, rm::kGetEqual);
        r.header_inserted = false;  // the header file is not positioned on it: no totals
        return;
    }

    SpoolFile& l = r.lines_file;
    create_file(c, f, l, lines_definition(l), kLinesLabel);  // a failed create is shown; the open is still tried
    l.file.key_number = -1;                            // accelerated mode
    const int opened = spool_call(c, f, l, rm::kOpen, r.line.span(), 0);
    // The -1 is meant for the open alone; the inserts that follow work with key 0.
    l.file.key_number = 0;
    if (opened != rm::kOk) {
        show(c, f, kLinesLabel, rm::kOpen);
        return;
    }
    l.file.open = true;
    reset_line_buffer(r);
    // Reached only when every earlier step that can end the open has succeeded. After a failed
    // open the common area keeps the page format and lines per page it had.
    set_page_geometry(c, r);
}

// The text copy gets the line first, whatever becomes of the spool. Then the key moves on from the
// previous line: starting at page 0, the controls "99", "01", "00", "02" give page 1 with
// sequences 1, 2, 2, 3. Lines before the first "99" are not stored.
void write_line(ca::CommonArea c, run::Frame& f, Report& r) {
    if (!textcopy::switched_off(c)) textcopy::append_line(c, r.text_copy, line::text.span(r.line.span()));

    line::Record& l = r.line;
    const std::int64_t sequence = line::sequence.num(l);
    if (line::carriage_control.equals(l, "99")) {
        line::page_number.set(l, line::page_number.num(l) + 1);
        line::sequence.set(l, std::int64_t{1});
        ++r.page_counter;
    } else if (line::carriage_control.equals(l, "00")) {
        // Printed over the line before: the same key as that line.
        line::sequence.set(l, sequence);
    } else {
        // The sequence field has two digits, so 99 is followed by 0.
        line::sequence.set(l, (sequence + 1) % 100);
    }

    if (line::page_number.num(l) != 0 && !r.lines_refused) {
        if (spool_call(c, f, r.lines_file, rm::kInsert, l.span(), line::kKeySize) == rm::kOk)
            ++r.line_counter;
        else
            show(c, f, kLinesLabel, rm::kInsert);
    }
    ca::spool_scratch_area.set(c, "");
}

void write_line(ca::CommonArea c, run::Frame& f, Report& r, std::string_view carriage_control, std::string_view text) {
    r.set_line(carriage_control, text);
    write_line(c, f, r);
}

// Must run before close_report, which closes the header file and sets both counters to zero.
void record_totals(ca::CommonArea c, run::Frame& f, Report& r) {
    if (!r.header_inserted) return;
    // The packed field holds seven digits, so the page count is reduced to its last seven:
    // 10000001 is stored as 1.
    header::pages.set(r.header, r.page_counter % 10000000);
    header::lines.set(r.header, r.line_counter);
    if (spool_call(c, f, r.header_file, rm::kUpdate, r.header.span(), header::kKeySize) != rm::kOk)
        show(c, f, kHeaderLabel, rm::kUpdate);
}

void close_report(ca::CommonArea c, run::Frame& f, Report& r) {
    struct Each {
        SpoolFile* s;
        std::string_view label;
        std::span<std::uint8_t> record;
    };
    for (const Each& e : {Each{&r.header_file, kHeaderLabel, r.header.span()},
                          Each{&r.lines_file, kLinesLabel, r.line.span()},
                          Each{&r.copy_file, kCopyLabel, r.copy.span()}}) {
        // Files that were never opened are passed over, so this can follow an open that stopped
        // halfway. The flag is cleared even when the close fails, so a later call does not try
        // that file again.
        if (e.s->file.open && spool_call(c, f, *e.s, rm::kClose, e.record, 0) != rm::kOk)
            show(c, f, e.label, rm::kClose);
        e.s->file.open = false;
    }
    textcopy::close_copy(c, r.text_copy);
    // open_report does not reset the counters, so a Report used for another report relies on this
    // to start from zero.
    r.page_counter = 0;
    r.line_counter = 0;
}

}  // namespace vq::spool

// The journal routines of the originating modules: a stand-in.  One for
// each origin letter of an operation block (layouts/journal_record.h):
//   V, blank (and Z)  OPERA04    C  OPERA16    A  OCREA90    B  FCTTA15
//   I  OIAFA10        L  FCONA141  M  OCAJA02    N  OCREA216   O  OESPA02
//   P  OPERA42        H  OHOTA15   X  OBOVA04
// All twelve keep their lines in one record-manager file, the journal-lines
// file "<drive>:\VARQ\SISTEMAS\DIARIOS.DAT" (created empty by the data-root
// set-up), each line under the name of the routine that stored it, and
// "varq-host journal-lines" lists it.
//
// Call (14 areas, by reference): common area; function 9(5); the
// JOURNAL-RECORD (279); the eight journal areas (53, 79, 55, 54, 55, 64, 26,
// 15: passed, not read); result 9(7); key number 9(4); mode S9(3).
//
// What they promise
//   * "00002" stores the journal record as a new line, numbered after the
//     file's last, with the routine's name, the system date and time and the
//     program then running; result 0.
//   * "00005" reads back this routine's first line whose line key (the
//     first 95 bytes of the record: institution through the time of the
//     line) equals the record area's: result 0 and the stored record in the
//     area, or 4 and the area as it was.
//   * "00003" rewrites the line the routine read last with the record area;
//     8 when it has read none (or the read failed) since its last write.
//   * "00001" closes; 0 also when the routine had nothing open.  Any other
//     function answers 1.  Other results are the record manager's status (3
//     not open, 84 locked, 12 no journal-lines file under the data root),
//     and every one can be injected per call through the record manager's
//     test hook (rm::inject_status on "DIARIOS").
//   * The lines join a record-manager transaction that is open, so an
//     operation that is rolled back leaves none of its lines.
//   * An argument list that does not fit changes nothing but the error flag
//     ('1') and message, and returns 1; otherwise the routines return 0 and
//     leave the flag alone.  The routines are never released by their
//     callers; a CANCEL only drops a routine's open file and last read.
//
// Where they knowingly differ from the real modules
//   * A line is never refused as a duplicate: the real routines answer 5
//     for a second line with the same key, and on this machine the lines of
//     one walk can share their key within one hundredth of a second.  A
//     test of a caller that handles 5 (adding its amount to the line read
//     back) injects it on the file's inserts, once for each try of the
//     numbered append (sys::RmFile::kAppendTries).
//   * No module-specific journal (cash, credits, foreign trade ...) is
//     kept: every routine stores the record as it came, for a person or a
//     test to read.
//
// JOURNAL-LINE-RECORD, 347 bytes.  Key 0 the entry number (unique); key 1
// bytes 9-111, the routine and the line key (duplicates, modifiable).
//   offset  width  type     field
//   0           9  digits   entry number, 1 up, in the order stored
//   9           8  text     journal routine that stored it
//   17        279  -        the JOURNAL-RECORD as the caller passed it
//   296         8  digits   system date YYYYMMDD
//   304         8  digits   system time HHMMSScc
//   312        35  text     program then running (current program name)
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "layouts/fields.h"
#include "layouts/journal_record.h"

namespace vq::journal_lines {

using namespace vq::fld;

inline constexpr std::string_view kFile = "DIARIOS";
inline constexpr std::size_t kSize = 347;
using Record = fld::Record<kSize>;

inline constexpr Digits<0, 9> entry_number{"journal_lines.entry_number"};
inline constexpr Text<9, 8> routine{};
inline constexpr std::size_t kJournalOffset = 17;
inline constexpr Text<kJournalOffset, journal_record::kSize> journal{};
inline constexpr Digits<296, 8> date{"journal_lines.date"};
inline constexpr Digits<304, 8> time{"journal_lines.time"};
inline constexpr Text<312, 35> program{};
static_assert(program.offset + program.width == kSize);

// The journal record of a line.
inline CBytes journal_of(const Record& r) { return r.span().subspan(kJournalOffset, journal_record::kSize); }

// One line of the listing of a journal line.
std::string listing_line(const Record& line);

// Walks the journal lines of `drive` in the order stored, calling `each`
// per line; returns the status that ended the walk (9 at the end, 12 when
// there is no journal-lines file).
int walk(char drive, const std::function<void(const Record&)>& each);

}  // namespace vq::journal_lines

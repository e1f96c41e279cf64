// The accounting journal of the accounting stand-ins: every voucher line
// posted through FCONR04, every voucher closed through FCONR96 and every
// close-down call of a voucher routine, in the order they came, in the
// record-manager file "<drive>:\VARQ\SISTEMAS\FCONR04.DAT".
//
// JOURNAL-RECORD, 574 bytes, key 0 the entry number (unique):
//
//   offset  width  picture  meaning
//   0           9  9(9)     entry number, 1 up
//   9           9  9(9)     voucher number of the journal: the lines since
//                           the last close, and that close, share it
//   18          5  9(5)     'L': the line's number in its voucher;
//                           'C': the number of lines the voucher closed;
//                           'F': the lines of the voucher still open when
//                           the routine was called (0 when none: a close
//                           coming between a voucher's lines and its
//                           FCONR96 leaves that voucher open)
//   23          1  X        entry kind: 'L' line (FCONR04), 'C' voucher
//                           closed (FCONR96), 'F' close-down call of the
//                           voucher routine
//   24          8  X(8)     routine that wrote it: FCONR04, FCONR96 or the
//                           voucher routine's name
//   32          8  9(8)     system date YYYYMMDD
//   40          8  9(8)     system time HHMMSSCC
//   48         35  X(35)    program that posted (current program name)
//   83          4  9(4)     argument 5 as a number (8); 'F': the function
//   87          4  X(4)     argument 6, the 4-digit code
//   91          4  X(4)     argument 7, module code
//   95         25  X(25)    argument 8 (20 or 25 characters)
//   120         3  X(3)     argument 10
//   123        20  X(20)    argument 11 (15 or 20 characters)
//   143         1  X        argument 12
//   144        10  X(10)    argument 13
//   154         4  X(4)     argument 14
//   158         4  X(4)     argument 15, second module code
//   162         8  X(8)     argument 16, voucher routine name
//   170       404  X(404)   the voucher line as passed (procedures/voucher_posting.h)
//
// A voucher is the run of lines posted since the journal's last close; a
// close with no line before it closes a voucher of 0 lines.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "layouts/common_area.h"
#include "layouts/fields.h"
#include "modules/system/rm_file.h"

namespace vq::journal {

using namespace vq::fld;

inline constexpr std::size_t kSize = 574;
using Record = fld::Record<kSize>;

inline constexpr Digits<0, 9> entry_number{"journal.entry_number"};
inline constexpr Digits<9, 9> voucher{"journal.voucher"};
inline constexpr Digits<18, 5> line_count{"journal.line_count"};
inline constexpr Text<23, 1> kind{};
inline constexpr Text<24, 8> routine{};
inline constexpr Digits<32, 8> date{"journal.date"};
inline constexpr Digits<40, 8> time{"journal.time"};
inline constexpr Text<48, 35> program{};
inline constexpr Digits<83, 4> form{"journal.form"};
inline constexpr Text<87, 4> code{};
inline constexpr Text<91, 4> module_code{};
inline constexpr Text<95, 25> argument_8{};
inline constexpr Text<120, 3> argument_10{};
inline constexpr Text<123, 20> argument_11{};
inline constexpr Text<143, 1> argument_12{};
inline constexpr Text<144, 10> argument_13{};
inline constexpr Text<154, 4> code_again{};
inline constexpr Text<158, 4> second_module_code{};
inline constexpr Text<162, 8> voucher_routine{};
inline constexpr Text<170, 404> voucher_line{};
static_assert(voucher_line.offset + voucher_line.width == kSize);

inline constexpr char kLine = 'L';
inline constexpr char kClose = 'C';
inline constexpr char kRoutineClose = 'F';

// Appends an entry of `entry_kind` to `journal` (a handle on the file
// FCONR04 that the calling routine keeps in its working data): numbers it,
// gives it its voucher and line number from the entry before it, stamps
// date, time and program.  Returns the record manager's status (0 stored).
int append(sys::RmFile& journal, ca::CommonArea c, Record& entry, char entry_kind);

// What each routine that writes the journal keeps between calls: the
// journal, open.  Callers release those routines after each call, so each
// call opens it again.
struct JournalWorking {
    sys::RmFile journal{"FCONR04"};
};

// One line of the listing of an entry (varq-host journal).
std::string listing_line(const Record& entry);

// Walks the journal of `drive` in entry order, calling `each` per entry;
// returns the status that ended the walk (9 at the end, 12 when there is
// no journal).
int walk(char drive, const std::function<void(const Record&)>& each);

}  // namespace vq::journal

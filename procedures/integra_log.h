// INTEGRA-RECORD: one record image of the record-image log, 3,571 bytes.
// The writing program fills its part, the log's write step the rest.
//
//   offset  width  picture   field                 set by
//        0     18  X(18)     user identification   write step (common area)
//       18     10  X(10)     routine name: the     caller; upper-cased by
//                            file-access routine,  the INTEGRA1 preparation
//                            also the file's
//                            logical name
//       28      8  9(8)      log date YYYYMMDD     caller (process date), then
//                                                  INTEGRA1 (system date)
//       36      8  9(8)      log time HHMMSSCC     caller, then INTEGRA1
//       44      2  X(2)      change kind: "00"     caller
//                            inserted, "01"
//                            updated, "99" deleted
//       46      5  9(5)      sequence number       write step
//       51     10  X(10)     program id            caller; upper-cased by
//                                                  INTEGRA1
//       61   3500  X(3500)   record image, blank-  caller
//                            padded
//     3561      5  packed 8  user number           write step
//     3566      5  packed 8  station number        write step
//
// Bytes 0-60 are the header; key 0 of the log file is unique, begins at
// byte 0 and takes in the sequence number, and the insert passes the record
// itself as the key buffer.
//
// The log: after each insert, update or delete of a record, the writing
// program fills its part (`fill_caller_part`) and performs the write step;
// in its close-down it performs the close step.  Two paths write into the
// one log file named by the common area, through the common area's log
// position block:
//   INTEGRA1  when the record-image log selector is '1';
//   INTEGRA5  when the selector is not '2', the INTEGRA5 switch text is
//             exactly "SI GRABA INTEGRA5" and blanks, and the module
//             switch of the routine's module ("OCLI" 1, "OAHO" 2, "OCRE" 3)
//             is set.
// A write on both paths lands twice, the second with the next sequence
// number.  A duplicate key takes the next sequence number while it is
// below 99999 (a program that writes many images within one hundredth of
// a second starts at the number after the one its last image of the same
// header took, which are the numbers the retries would pass over, unless
// a transaction was undone since: the log remembers the headers of its
// last few images); "file not open" (a called program closed the shared block)
// reopens the log and inserts again, once; every other failure is shown
// through SCONR31 under "INTEGRA1" or "INTEGRA5", SCONR31 is released,
// and the business work goes on.  The log never touches the error flag or
// the message text.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "layouts/common_area.h"
#include "procedures/direct_call.h"
#include "layouts/fields.h"

namespace vq::integra {

using namespace vq::fld;

inline constexpr std::size_t kSize = 3571;
inline constexpr std::size_t kHeaderSize = 61;
inline constexpr std::size_t kImageSize = 3500;
using Record = fld::Record<kSize>;

inline constexpr Text<0, 18> user_identification{};
inline constexpr Text<18, 10> routine_name{};
inline constexpr Digits<28, 8> log_date{"integra.log_date"};
inline constexpr Digits<36, 8> log_time{"integra.log_time"};
inline constexpr Text<44, 2> change_kind{};
inline constexpr Digits<46, 5> sequence_number{"integra.sequence_number"};
inline constexpr Text<51, 10> program_id{};
inline constexpr Text<61, 3500> record_image{};
inline constexpr Packed<3561, 5> user_number{"integra.user_number"};
inline constexpr Packed<3566, 5> station_number{"integra.station_number"};
static_assert(station_number.offset + station_number.width == kSize);

inline constexpr std::string_view kInserted = "00";
inline constexpr std::string_view kUpdated = "01";
inline constexpr std::string_view kDeleted = "99";

// The log's items in the writing program's working data; default values
// are those at load and after each release.
struct Log {
    Record record;
    bool integra1_open = false;
    bool integra5_open = false;
    // The headers of the last images this log stored, one per routine
    // and change kind it met last, and the record manager's undo count
    // when they were stored.
    static constexpr std::size_t kRemembered = 8;
    std::uint8_t stored_headers[kRemembered][kHeaderSize] = {};
    std::size_t stored_count = 0;
    std::size_t next_slot = 0;
    std::uint64_t stored_mark = 0;
};

// What the caller moves before the write step: change kind, routine name,
// the process date as log date, the system time as log time, its program
// id and the record as written (blank-padded to 3,500 bytes).
void fill_caller_part(ca::CommonArea c, Log& log, std::string_view kind, std::string_view routine_name,
                      std::string_view program_id, std::span<const std::uint8_t> record_written);

void write_step(ca::CommonArea c, direct::Items& items, Log& log);
void close_step(ca::CommonArea c, direct::Items& items, Log& log);

// fill_caller_part and write_step in one.
void log_write(ca::CommonArea c, direct::Items& items, Log& log, std::string_view kind,
               std::string_view routine_name, std::string_view program_id,
               std::span<const std::uint8_t> record_written);

}  // namespace vq::integra

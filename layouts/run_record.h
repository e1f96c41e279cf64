// RUN-RECORD: the record of one program run, handed to the run log.
//
// RUN-RECORD, 325 bytes, built in the program's working data and handed
// unchanged to Sconr974 and Smena04:
//
//   offset  width  picture  field
//        0     18  X(18)    user identification (common area)
//       18      8  9(8)     user number (common area)
//       26      8  9(8)     start date YYYYMMDD (system clock at start-up)
//       34      8  9(8)     start time HHMMSSCC
//       42      8  9(8)     end date: "00000000" at start, clock at close-down
//       50      8  9(8)     end time: "00000000" at start, clock at close-down
//       58    100  X(100)   run description (common area, all 100 bytes)
//      158    100  X(100)   blanks
//      258      4  X(4)     institution code (common area)
//      262     20  X(20)    program name: first 20 characters of the
//                           program-id text, or blanks (see start_up)
//      282      8  9(8)     station number (common area)
//      290      2  X(2)     "00"
//      292      7  X(7)     "0000000"
//      299      4  X(4)     blanks
//      303      7  9(7)     first counter  (file function "00002")
//      310      7  9(7)     second counter (file function "00003")
//      317      7  9(7)     third counter  (file function "00004")
//      324      1  X        run mode (common area)
//
#pragma once

#include <cstddef>

#include "layouts/fields.h"

namespace vq::run_record {

using namespace vq::fld;

inline constexpr std::size_t kSize = 325;
using Record = fld::Record<kSize>;

inline constexpr Text<0, 18> user_identification{};
inline constexpr Digits<18, 8> user_number{"run.user_number"};
inline constexpr Digits<26, 8> start_date{"run.start_date"};
inline constexpr Digits<34, 8> start_time{"run.start_time"};
inline constexpr Digits<42, 8> end_date{"run.end_date"};
inline constexpr Digits<50, 8> end_time{"run.end_time"};
inline constexpr Text<58, 100> run_description{};
inline constexpr Text<158, 100> blanks_after_description{};
inline constexpr Text<258, 4> institution_code{};
inline constexpr Text<262, 20> program_name{};
inline constexpr Digits<282, 8> station_number{"run.station_number"};
inline constexpr Text<290, 2> constant_00{};
inline constexpr Text<292, 7> constant_0000000{};
inline constexpr Text<299, 4> blanks_before_counters{};
inline constexpr Digits<303, 7> insert_counter{"run.insert_counter"};
inline constexpr Digits<310, 7> update_counter{"run.update_counter"};
inline constexpr Digits<317, 7> delete_counter{"run.delete_counter"};
inline constexpr Text<324, 1> run_mode{};

static_assert(run_mode.offset + run_mode.width == kSize);

}  // namespace vq::run_record

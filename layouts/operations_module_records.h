// Records of the operations module's own files, as the library reads and
// writes them through the module's routines (OPERA05, OPERA13, OPERA53; the
// OPERATION-RECORD of OPERA01 is in operation_records.h).  The bytes the
// tables mark as the module's own are kept blank by the stand-in.
//
// stamp = 5-byte packed, 8 digits, unsigned.
#pragma once

#include <cstddef>

#include "layouts/fields.h"

// ---------------------------------------------------------------------------
// OPERATION-COUNTER-RECORD: 37 bytes, file OPERA05, key 0 bytes 0-10
// (unique): the last operation number given per institution, office and
// year.  Each calling program keys it as its own procedure says (office and
// 4-digit year; three blanks and the year; "000" and "00" + 2-digit year).
//
//   offset  width  type     field
//   0           4  text     institution                               key
//   4           3  text     office                                    key
//   7           4  text     year                                      key
//   11          6  digits   last operation number given
//   17          5  stamp    user number of the last update
//   22          5  stamp    station number of the last update
//   27          5  stamp    system time of the last update HHMMSScc
//   32          5  stamp    system date of the last update YYYYMMDD
// ---------------------------------------------------------------------------
namespace vq::operation_counter {
using namespace vq::fld;
inline constexpr std::size_t kSize = 37;
inline constexpr std::size_t kKeySize = 11;
using Record = fld::Record<kSize>;
inline constexpr Text<0, 4> institution_code{};
inline constexpr Text<4, 3> office{};
inline constexpr Text<7, 4> year{};
inline constexpr Text<0, 11> key{};
inline constexpr Digits<11, 6> last_number{"operation_counter.last_number"};
inline constexpr Packed<17, 5, 0, false> stamp_user{"operation_counter.stamp_user"};
inline constexpr Packed<22, 5, 0, false> stamp_station{"operation_counter.stamp_station"};
inline constexpr Packed<27, 5, 0, false> stamp_time{"operation_counter.stamp_time"};
inline constexpr Packed<32, 5, 0, false> stamp_date{"operation_counter.stamp_date"};
static_assert(stamp_date.offset + stamp_date.width == kSize);
}  // namespace vq::operation_counter

// ---------------------------------------------------------------------------
// OPERATION-HOLD-RECORD: 37 bytes, file OPERA53, key 0 the 9-byte key of
// the OPERATION-RECORD (unique): the hold that an operation makes on the
// amount it credits.
//
//   offset  width  type           field
//   0           4  text           institution                         key
//   4           4  digits         definition code                     key
//   8           1  digit          variant                             key
//   9           2  digits         hold reason
//   11          6  digits 9(3)V9(3) percentage of the amount to hold
//                                 (050000 = 50 %)
//   17         20  text           description of the hold definition
// ---------------------------------------------------------------------------
namespace vq::operation_hold {
using namespace vq::fld;
inline constexpr std::size_t kSize = 37;
inline constexpr std::size_t kKeySize = 9;
using Record = fld::Record<kSize>;
inline constexpr Text<0, 9> key{};
inline constexpr Text<9, 2> reason{};
inline constexpr Digits<11, 6, 3> percentage{"operation_hold.percentage"};
inline constexpr Text<17, 20> description{};
static_assert(description.offset + description.width == kSize);
}  // namespace vq::operation_hold

// ---------------------------------------------------------------------------
// HOLD-DAYS-RECORD: 56 bytes, file OPERA13, key 0 bytes 0-31 (unique): the
// days an ordinary hold lasts for a kind of deposit, keyed by the pending
// row's institution, operation reference 2 and text.
//
//   offset  width  type     field
//   0           4  text     institution                               key
//   4           3  text     operation reference 2 of the row          key
//   7          25  text     text of the row                           key
//   32          4  digits   hold days
//   36         20  text     description
// ---------------------------------------------------------------------------
namespace vq::hold_days {
using namespace vq::fld;
inline constexpr std::size_t kSize = 56;
inline constexpr std::size_t kKeySize = 32;
using Record = fld::Record<kSize>;
inline constexpr Text<0, 4> institution_code{};
inline constexpr Text<4, 3> operation_reference_2{};
inline constexpr Text<7, 25> row_text{};
inline constexpr Text<0, 32> key{};
inline constexpr Digits<32, 4> days{"hold_days.days"};
inline constexpr Text<36, 20> description{};
static_assert(description.offset + description.width == kSize);
}  // namespace vq::hold_days

// ---------------------------------------------------------------------------
// USER-DAY-TOTALS-RECORD: 94 bytes, files OPERA02 (and OPERA91, the cash
// module's), key 0 bytes 0-30 (unique): what one user posted in a day at an
// office in a currency, by line class.  The routines take a 23-byte area
// after the record, which the library neither fills nor reads.
//
//   offset  width  type     field
//   0           4  text     institution                               key
//   4           8  digits   user number                               key
//   12          5  digits   "00000"                                   key
//   17          3  text     office of the operation                   key
//   20          8  digits   process date                              key
//   28          3  text     currency                                  key
//   31          8  amount   total 1 (the module's own)
//   39          8  amount   total 2 (the module's own)
//   47          8  amount   total 3 (the module's own)
//   55          8  amount   total of the class "1" lines
//   63          8  amount   total of the class "2" lines
//   71         23  -        the module's own
// ---------------------------------------------------------------------------
namespace vq::user_day_totals {
using namespace vq::fld;
inline constexpr std::size_t kSize = 94;
inline constexpr std::size_t kKeySize = 31;
inline constexpr std::size_t kAreaSize = 23;
using Record = fld::Record<kSize>;
inline constexpr Text<0, 4> institution_code{};
inline constexpr Digits<4, 8> user_number{"user_day_totals.user_number"};
inline constexpr Digits<12, 5> zeros{"user_day_totals.zeros"};
inline constexpr Text<17, 3> office{};
inline constexpr Digits<20, 8> process_date{"user_day_totals.process_date"};
inline constexpr Text<28, 3> currency{};
inline constexpr Text<0, kKeySize> key{};
inline constexpr Packed<31, 8, 2, true> total_1{"user_day_totals.total_1"};
inline constexpr Packed<39, 8, 2, true> total_2{"user_day_totals.total_2"};
inline constexpr Packed<47, 8, 2, true> total_3{"user_day_totals.total_3"};
inline constexpr Packed<55, 8, 2, true> class_1_total{"user_day_totals.class_1_total"};
inline constexpr Packed<63, 8, 2, true> class_2_total{"user_day_totals.class_2_total"};
inline constexpr Text<71, 23> reserved{};
static_assert(reserved.offset + reserved.width == kSize);
}  // namespace vq::user_day_totals

// ---------------------------------------------------------------------------
// FEE-PARAMETER-RECORD: 119 bytes, file OPERA47, key 0 bytes 0-13 (unique):
// the fee an operation bears once an account has had more counted
// movements in a month than the free operations it leaves.
//
//   offset  width  type           field
//   0           4  text           institution                          key
//   4           3  text           currency                             key
//   7           4  text           operation identifier                 key
//   11          1  text           operation type                       key
//   12          1  text           origin letter (a blank is a blank)   key
//   13          1  text           filler, blank                        key
//   14         14  text           fee text, first part of the movement text
//   28         11  text           (the module's own)
//   39          8  packed 15,2    fee amount
//   47         30  text           (the module's own)
//   77          8  packed 15,0    free operations per month
//   85         34  text           (the module's own)
// ---------------------------------------------------------------------------
namespace vq::fee_parameter {
using namespace vq::fld;
inline constexpr std::size_t kSize = 119;
inline constexpr std::size_t kKeySize = 14;
using Record = fld::Record<kSize>;
inline constexpr Text<0, 4> institution_code{};
inline constexpr Text<4, 3> currency{};
inline constexpr Text<7, 4> operation_identifier{};
inline constexpr Text<11, 1> operation_type{};
inline constexpr Text<12, 1> origin_letter{};
inline constexpr Text<13, 1> filler{};
inline constexpr Text<0, 14> key{};
inline constexpr Text<14, 14> fee_text{};
inline constexpr Packed<39, 8, 2, true> fee_amount{"fee_parameter.fee_amount"};
inline constexpr Packed<77, 8, 0, true> free_operations{"fee_parameter.free_operations"};
inline constexpr Text<85, 34> reserved{};
static_assert(reserved.offset + reserved.width == kSize);
}  // namespace vq::fee_parameter

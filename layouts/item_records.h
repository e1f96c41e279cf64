// The item register: ten-digit numbered items issued to an account in
// series.  Three savings files, each reached through its own file-access
// routine with the ACCESS-CALL:
//   OAHOA33  ITEM-SERIES-RECORD     one per series issued (code "20")
//   OAHOA30  ITEM-RECORD            one per item number, with its status
//   OAHOA32  ITEM-REJECTION-RECORD  one per item refused for want of funds
// All three begin with the ACCOUNT-KEY and the item number: those 31 bytes
// are key 0 (unique), which every get-equal uses.  Each ends with a write
// stamp: user number, station number, "1", time HHMMSScc, date YYYYMMDD,
// the numbers, time and date each 8 digits packed into 5 bytes (sign F).
//
// ITEM-SERIES-RECORD, 63 bytes (OAHOA33)
//   offset  width  type           field
//   0          21  text           ACCOUNT-KEY of the account
//   21         10  digits 9(10)   first item number of the series
//   31          3  digits 9(3)    number of items in the series
//   34          8  digits         process date of the issue YYYYMMDD
//   42          5  packed 9(8)    user number
//   47          5  packed 9(8)    station number
//   52          1  text           "1"
//   53          5  packed 9(8)    system time of writing
//   58          5  packed 9(8)    system date of writing
//
// ITEM-RECORD, 53 bytes (OAHOA30)
//   0          21  text           ACCOUNT-KEY of the account
//   21         10  digits 9(10)   item number
//   31          1  text           item status (below)
//   32          5  packed 9(8)    user number
//   37          5  packed 9(8)    station number
//   42          1  text           "1"
//   43          5  packed 9(8)    system time of writing
//   48          5  packed 9(8)    date of writing (system date; the
//                                 driver's update writes the process date)
//
// ITEM-REJECTION-RECORD, 69 bytes (OAHOA32)
//   0          21  text           ACCOUNT-KEY of the account
//   21         10  digits 9(10)   item number
//   31          1  text           reason: "1" amount plus tax above the
//                                 available balance; "2" the balance after
//                                 the operation below the minimum balance
//   32          8  digits         process date YYYYMMDD
//   40          8  packed 15,2    amount of the operation, unsigned
//   48          5  packed 9(8)    user number
//   53          5  packed 9(8)    station number
//   58          1  text           "1"
//   59          5  packed 9(8)    system time of writing
//   64          5  packed 9(8)    system date of writing
//
// Item status, as this library writes and tests it:
//   "1"        usable: written for every new item, and again by the driver
//              for operation codes "04" to "07"; the only status code "05"
//              accepts
//   "2"        refused for every operation ("000000364")
//   "3"        refused for every code but "05" ("000000365"); code "05"
//              refuses it with "000000366"
//   any other  accepted, except by code "05" ("000000366")
// The library writes no status but "1"; "2" and "3" come from outside it.
#pragma once

#include <cstddef>
#include <string_view>

#include "layouts/fields.h"

namespace vq::item {

using namespace vq::fld;

inline constexpr std::size_t kKeySize = 31;

// ITEM-SERIES-RECORD (OAHOA33)
namespace series {
inline constexpr std::size_t kSize = 63;
using Record = fld::Record<kSize>;
inline constexpr Text<0, 21> account_key{};
inline constexpr Digits<21, 10> first_item_number{"item.series.first_item_number"};
inline constexpr Text<0, 31> key{};
inline constexpr Digits<31, 3> item_count{"item.series.item_count"};
inline constexpr Digits<34, 8> issue_date{"item.series.issue_date"};
inline constexpr Packed<42, 5, 0, false> stamp_user{"item.series.stamp_user"};
inline constexpr Packed<47, 5, 0, false> stamp_station{"item.series.stamp_station"};
inline constexpr Text<52, 1> stamp_marker{};
inline constexpr Packed<53, 5, 0, false> stamp_time{"item.series.stamp_time"};
inline constexpr Packed<58, 5, 0, false> stamp_date{"item.series.stamp_date"};
static_assert(stamp_date.offset + stamp_date.width == kSize);
}  // namespace series

// ITEM-RECORD (OAHOA30)
inline constexpr std::size_t kSize = 53;
using Record = fld::Record<kSize>;
inline constexpr Text<0, 21> account_key{};
inline constexpr Digits<21, 10> item_number{"item.item_number"};
inline constexpr Text<0, 31> key{};
inline constexpr Text<31, 1> status{};
inline constexpr Packed<32, 5, 0, false> stamp_user{"item.stamp_user"};
inline constexpr Packed<37, 5, 0, false> stamp_station{"item.stamp_station"};
inline constexpr Text<42, 1> stamp_marker{};
inline constexpr Packed<43, 5, 0, false> stamp_time{"item.stamp_time"};
inline constexpr Packed<48, 5, 0, false> stamp_date{"item.stamp_date"};
static_assert(stamp_date.offset + stamp_date.width == kSize);

// ITEM-REJECTION-RECORD (OAHOA32)
namespace rejection {
inline constexpr std::size_t kSize = 69;
using Record = fld::Record<kSize>;
inline constexpr Text<0, 21> account_key{};
inline constexpr Digits<21, 10> item_number{"item.rejection.item_number"};
inline constexpr Text<0, 31> key{};
inline constexpr Text<31, 1> reason{};
inline constexpr Digits<32, 8> process_date{"item.rejection.process_date"};
inline constexpr Packed<40, 8, 2, false> amount{"item.rejection.amount"};
inline constexpr Packed<48, 5, 0, false> stamp_user{"item.rejection.stamp_user"};
inline constexpr Packed<53, 5, 0, false> stamp_station{"item.rejection.stamp_station"};
inline constexpr Text<58, 1> stamp_marker{};
inline constexpr Packed<59, 5, 0, false> stamp_time{"item.rejection.stamp_time"};
inline constexpr Packed<64, 5, 0, false> stamp_date{"item.rejection.stamp_date"};
static_assert(stamp_date.offset + stamp_date.width == kSize);
inline constexpr std::string_view kOverAvailable = "1";
inline constexpr std::string_view kBelowMinimum = "2";
}  // namespace rejection

inline constexpr std::string_view kUsable = "1";
inline constexpr std::string_view kRefused = "2";
inline constexpr std::string_view kRefusedButCode05 = "3";

// The message code that refuses an item of `status` for `operation_code`
// ("000000364", "000000365" or "000000366"), or "" when the item is
// accepted.
std::string_view status_refusal(std::string_view operation_code, std::string_view status);

}  // namespace vq::item

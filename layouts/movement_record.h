// MOVEMENT-RECORD: one credit or debit on a savings account (171 bytes, no
// filler).  The same layout and the same five keys serve the current
// movement file OAHOA04, the history file OAHOA86 and the second movement
// file OAHOA46.
//
// Types: amount = 8-byte packed, 15 digits, 2 decimals, signed; stamp =
// 5-byte packed, unsigned.
//
//   offset      width  picture  meaning
//   0x00 (0)       21  X(21)    ACCOUNT-KEY of the account
//   0x15 (21)       8  9(8)     movement date: process date of the write
//   0x1d (29)       8  9(8)     movement time HHMMSScc ("24585800" fee
//                               run, "99999999" taxed cancellation rows:
//                               both sort after every real time)
//   0x25 (37)       3  X(3)     office of the operation ("000" fee run)
//   0x28 (40)       2  X(2)     movement code ("01" interest credit, "26"
//                               maintenance fee, "29"/"30" tax charged /
//                               returned, else the pending row's type)
//   0x2a (42)       1  9        movement kind ("4" system rows, "1" a
//                               deposit held until it clears)
//   0x2b (43)       2  9(2)     reference kind ("00" none)
//   0x2d (45)       6  X(6)     operation: "0" + number 4 + variant 1
//   0x33 (51)       6  9(6)     operation number (sequence)
//   0x39 (57)       3  X(3)     operation reference 2 ("000" none)
//   0x3c (60)      20  X(20)    operation reference 3
//   0x50 (80)      10  X(10)    operation reference 4
//   0x5a (90)      15  X(15)    reference text
//   0x69 (105)      8  amount   amount (the class gives its direction)
//   0x71 (113)      8  9(8)     operation date ("00000000" none)
//   0x79 (121)      8  9(8)     value date: counts for interest from it
//                               ("00000000" while a held deposit has not
//                               cleared)
//   0x81 (129)     25  X(25)    description shown on statements
//   0x9a (154)      1  X        debit/credit class: "1" credit, "2" debit
//   0x9b (155)      5  stamp    user number of the writer
//   0xa0 (160)      5  stamp    station number of the writer
//   0xa5 (165)      1  X        "1"
//   0xa6 (166)      5  stamp    date written YYYYMMDD
//   0xab (171)                  end
//
// Keys (every key allows duplicates and is modifiable; byte ranges from 0):
//   0  0-41                                account, date, time, office, code
//   1  0-36, 50-55, 37-39, 40-41           account, date, time, bytes 50-55,
//                                          office, code
//   2  0-20, 42, 49-87                     account, kind, bytes 49-87
//   3  0-20, 121-128, 29-41                account, value date, time,
//                                          office, code
//   4  0-3, 21-36, 4-20, 36-40             institution, date, time, rest of
//                                          the account key, bytes 36-40
#pragma once

#include "layouts/fields.h"

namespace vq::movement {

inline constexpr std::size_t kSize = 171;
using Record = fld::Record<kSize>;

inline constexpr fld::Text<0x00, 21> account_key{};
inline constexpr fld::Digits<0x15, 8> movement_date{"movement.movement_date"};
inline constexpr fld::Digits<0x1d, 8> movement_time{"movement.movement_time"};
inline constexpr fld::Text<0x25, 3> office{};
inline constexpr fld::Text<0x28, 2> movement_code{};
inline constexpr fld::Digits<0x2a, 1> movement_kind{"movement.movement_kind"};
inline constexpr fld::Digits<0x2b, 2> reference_kind{"movement.reference_kind"};
inline constexpr fld::Text<0x2d, 6> operation{};
inline constexpr fld::Digits<0x33, 6> operation_number{"movement.operation_number"};
inline constexpr fld::Text<0x39, 3> operation_reference_2{};
inline constexpr fld::Text<0x3c, 20> operation_reference_3{};
inline constexpr fld::Text<0x50, 10> operation_reference_4{};
inline constexpr fld::Text<0x5a, 15> reference_text{};
inline constexpr fld::Packed<0x69, 8, 2, true> amount{"movement.amount"};
inline constexpr fld::Digits<0x71, 8> operation_date{"movement.operation_date"};
inline constexpr fld::Digits<0x79, 8> value_date{"movement.value_date"};
inline constexpr fld::Text<0x81, 25> description{};
inline constexpr fld::Text<0x9a, 1> debit_credit_class{};
inline constexpr fld::Packed<0x9b, 5, 0, false> stamp_user{"movement.stamp_user"};
inline constexpr fld::Packed<0xa0, 5, 0, false> stamp_station{"movement.stamp_station"};
inline constexpr fld::Text<0xa5, 1> stamp_marker{};
inline constexpr fld::Packed<0xa6, 5, 0, false> stamp_date{"movement.stamp_date"};

static_assert(stamp_date.offset + stamp_date.width == kSize);

inline constexpr std::string_view kCredit = "1";
inline constexpr std::string_view kDebit = "2";

// Sizes of the three key areas of OAHOA04 (keys 1, 3 and 4); OAHOA86 and
// OAHOA46 take the first two only.
inline constexpr std::size_t kKey1AreaSize = 48;
inline constexpr std::size_t kKey3AreaSize = 42;
inline constexpr std::size_t kKey4AreaSize = 42;

// The key-3 area: account key, value date, then time, office and code.
namespace key3 {
inline constexpr fld::Text<0, 21> account_key{};
inline constexpr fld::Text<21, 8> value_date{};
inline constexpr fld::Text<29, 13> time_office_code{};
static_assert(time_office_code.offset + time_office_code.width == kKey3AreaSize);
}  // namespace key3

}  // namespace vq::movement

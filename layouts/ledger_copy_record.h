// LEDGER-COPY-RECORD: the copy of a posted movement with the account's
// balance after it (129 bytes, file OAHOA06).  Programs only insert
// copies; none of the library reads, updates or deletes them.
//
// Types: amount = 8-byte packed, 15 digits, 2 decimals, signed; stamp =
// 5-byte packed, unsigned.
//
//   offset      width  picture  meaning                   taken from the
//                                                         movement's bytes
//   0x00 (0)       21  X(21)    ACCOUNT-KEY               0-20
//   0x15 (21)       8  9(8)     movement date YYYYMMDD    21-28
//   0x1d (29)       8  9(8)     time HHMMSScc: when the   (the writer's)
//                               copy was built, or a
//                               fixed late time of the
//                               writing run
//   0x25 (37)       3  X(3)     office of the movement    4-6
//   0x28 (40)       2  X(2)     movement code             40-41
//   0x2a (42)       1  9        movement sub-type         42
//   0x2b (43)       2  9(2)     reference kind            43-44
//   0x2d (45)       4  X(4)     operation suffix          47-50
//   0x31 (49)       6  9(6)     operation number          51-56
//   0x37 (55)       3  X(3)     operation reference 2     57-59
//   0x3a (58)      20  X(20)    operation reference 3     60-79
//   0x4e (78)      10  X(10)    operation reference 4     80-89
//   0x58 (88)       8  amount   amount                    105-112
//   0x60 (96)       8  amount   balance after the         (the writer's)
//                               movement
//   0x68 (104)      8  9(8)     second date               113-120, or the
//                                                         writer's date
//   0x70 (112)      1  X        "1"
//   0x71 (113)      5  stamp    user number (common area)
//   0x76 (118)      5  stamp    station number
//   0x7b (123)      1  X        "1"
//   0x7c (124)      5  stamp    stamp date YYYYMMDD
//   0x81 (129)                  end
//
// The movement's bytes 29-39 (time and office of the operation) and 45-46
// are not copied.
//
// Key 0, the only key: bytes 0-41 (account key, movement date, time,
// office and code), duplicates allowed.  A capitalisation copy sorts after
// the day's other copies of the account through its late time.
#pragma once

#include <cstddef>

#include "layouts/fields.h"

namespace vq::ledger_copy {

using namespace vq::fld;

inline constexpr std::size_t kSize = 129;
inline constexpr std::size_t kKeySize = 42;
using Record = fld::Record<kSize>;

inline constexpr Text<0x00, 21> account_key{};
inline constexpr Digits<0x15, 8> movement_date{"ledger_copy.movement_date"};
inline constexpr Digits<0x1d, 8> time{"ledger_copy.time"};
inline constexpr Text<0x25, 3> office{};
inline constexpr Text<0x28, 2> movement_code{};
inline constexpr Text<0x2a, 1> sub_type{};
inline constexpr Text<0x2b, 2> reference_kind{};
inline constexpr Text<0x2d, 4> operation_suffix{};
inline constexpr Text<0x31, 6> operation_number{};
inline constexpr Text<0x37, 3> operation_reference_2{};
inline constexpr Text<0x3a, 20> operation_reference_3{};
inline constexpr Text<0x4e, 10> operation_reference_4{};
inline constexpr Packed<0x58, 8, 2, true> amount{"ledger_copy.amount"};
inline constexpr Packed<0x60, 8, 2, true> balance_after{"ledger_copy.balance_after"};
inline constexpr Text<0x68, 8> second_date{};
inline constexpr Text<0x70, 1> marker_1{};
inline constexpr Packed<0x71, 5, 0, false> stamp_user{"ledger_copy.stamp_user"};
inline constexpr Packed<0x76, 5, 0, false> stamp_station{"ledger_copy.stamp_station"};
inline constexpr Text<0x7b, 1> marker_2{};
inline constexpr Packed<0x7c, 5, 0, false> stamp_date{"ledger_copy.stamp_date"};

static_assert(stamp_date.offset + stamp_date.width == kSize);
static_assert(movement_code.offset + movement_code.width == kKeySize);

}  // namespace vq::ledger_copy

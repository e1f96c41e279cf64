// BLOCK-RECORD: why an account is blocked (427 bytes, file OAHOA08).  The
// file has one key, bytes 0-20 (the ACCOUNT-KEY), without duplicates, so an
// account holds at most one block record; a second insert answers 5.
// Written by the dormancy blocking run and the dormant-account fee run
// with the reason "CUENTA INMOVILIZADA".
//
//   offset      width  picture  meaning
//   0x000 (0)      21  X(21)    ACCOUNT-KEY
//   0x015 (21)     77  X(77)    reason line 1
//   0x062 (98)     77  X(77)    reason line 2
//   0x0af (175)    77  X(77)    reason line 3
//   0x0fc (252)    77  X(77)    reason line 4
//   0x149 (329)    77  X(77)    reason line 5
//   0x196 (406)     5  stamp    user number (common area)
//   0x19b (411)     5  stamp    station number (common area)
//   0x1a0 (416)     5  stamp    system time HHMMSScc
//   0x1a5 (421)     1  X        "1"
//   0x1a6 (422)     5  stamp    process date YYYYMMDD
//   0x1ab (427)                 end
//
// stamp = 5-byte packed, 9 digits, unsigned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "layouts/fields.h"

namespace vq::block {
using namespace vq::fld;
inline constexpr std::size_t kSize = 427;
using Record = fld::Record<kSize>;
inline constexpr Text<0, 21> account_key{};
inline constexpr Text<21, 77> reason_1{};
inline constexpr Text<98, 77> reason_2{};
inline constexpr Text<175, 77> reason_3{};
inline constexpr Text<252, 77> reason_4{};
inline constexpr Text<329, 77> reason_5{};
inline constexpr Packed<406, 5, 0, false> stamp_user{"block.stamp_user"};
inline constexpr Packed<411, 5, 0, false> stamp_station{"block.stamp_station"};
inline constexpr Packed<416, 5, 0, false> stamp_time{"block.stamp_time"};
inline constexpr Text<421, 1> stamp_marker{};
inline constexpr Packed<422, 5, 0, false> stamp_date{"block.stamp_date"};
static_assert(stamp_date.offset + stamp_date.width == kSize);

inline constexpr std::string_view kDormantReason = "CUENTA INMOVILIZADA";

// The record of a dormant account: its key, the reason on the first line,
// the other four blank, the stamps as given.
void fill_dormant(Bytes r, std::string_view account_key21, std::int64_t user_number, std::int64_t station_number,
                  std::int64_t time_hhmmsscc, std::int64_t process_date);
}  // namespace vq::block

// ACCOUNT-EVENT-RECORD: one event on an account, written when a
// tax-entity attachment releases one of its holds (221 bytes, file
// OAHOA85).
//
//   offset  width  picture       meaning
//   0          80  X(80)         bytes 0-79 of the released HOLD-RECORD
//                                (account key, dates, sub-code, reason,
//                                reference, cheque data)
//   80        120  X(120)        event text, blank-padded
//   200         5  packed 9(8)   user number
//   205         5  packed 9(8)   station number
//   210         1  X             "1"
//   211         5  packed 9(8)   time HHMMSSCC
//   216         5  packed 9(8)   process date
//   221                          end
//
// Key 0: bytes 0-79, unique, modifiable: one event per released hold key.
#pragma once

#include <string_view>

#include "layouts/fields.h"

namespace vq::account_event {

inline constexpr std::size_t kSize = 221;
using Record = fld::Record<kSize>;

inline constexpr fld::Text<0, 80> hold_key{};
inline constexpr fld::Text<80, 120> text{};
inline constexpr fld::Packed<200, 5, 0, false> stamp_user{"account_event.stamp_user"};
inline constexpr fld::Packed<205, 5, 0, false> stamp_station{"account_event.stamp_station"};
inline constexpr fld::Text<210, 1> stamp_marker{};
inline constexpr fld::Packed<211, 5, 0, false> stamp_time{"account_event.stamp_time"};
inline constexpr fld::Packed<216, 5, 0, false> stamp_date{"account_event.stamp_date"};

static_assert(stamp_date.offset + stamp_date.width == kSize);

inline constexpr std::string_view kAttachmentLifted = "LEVANTAMIENTO DE EMBARGO POR ENTIDAD TRIBUTARIA";

}  // namespace vq::account_event

// ATTACHMENT-RECORD: one tax-entity attachment over all the savings
// accounts of a holder (132 bytes, file OAHOA104).
//
//   offset  width  picture           meaning
//   0           4  X(4)              institution code
//   4           2  X(2)              document type of the holder
//   6          18  X(18)             document number of the holder
//   24          2  X(2)              state: "00" active, "98" lifted
//   26          8  9(8)              attachment date
//   34          8  9(8)              time of the last apply or lift,
//                                    HHMMSSCC
//   42          8  packed S9(13)V99  attached amount
//   50          8  packed S9(13)V99  amount held so far: the reason-"03"
//                                    holds found or placed by the last apply
//   58          8  9(8)              expiry date ("00000000" none)
//   66         50  X(50)             attachment text
//   116         5  packed 9(8)       user number of the last change
//   121         5  packed 9(8)       station number of the last change
//   126         1  X                 "1"
//   127         5  packed 9(8)       process date of the last change
//   132                              end
//
// Key 0: bytes 0-41 (institution, document, state, date, time), unique,
// modifiable.  The time in the key keeps a lifted row apart from the next
// active row of the same holder and date.
#pragma once

#include <string_view>

#include "layouts/fields.h"

namespace vq::attachment {

inline constexpr std::size_t kSize = 132;
inline constexpr std::size_t kKeySize = 42;
using Record = fld::Record<kSize>;

inline constexpr fld::Text<0, 4> institution{};
inline constexpr fld::Text<4, 2> document_type{};
inline constexpr fld::Text<6, 18> document_number{};
inline constexpr fld::Text<0, 24> holder{};  // institution, type and number
inline constexpr fld::Text<24, 2> state{};
inline constexpr fld::Digits<26, 8> attachment_date{"attachment.attachment_date"};
inline constexpr fld::Digits<34, 8> change_time{"attachment.change_time"};
inline constexpr fld::Packed<42, 8, 2, true> attached_amount{"attachment.attached_amount"};
inline constexpr fld::Packed<50, 8, 2, true> held_so_far{"attachment.held_so_far"};
inline constexpr fld::Digits<58, 8> expiry_date{"attachment.expiry_date"};
inline constexpr fld::Text<66, 50> text{};
inline constexpr fld::Packed<116, 5, 0, false> stamp_user{"attachment.stamp_user"};
inline constexpr fld::Packed<121, 5, 0, false> stamp_station{"attachment.stamp_station"};
inline constexpr fld::Text<126, 1> stamp_marker{};
inline constexpr fld::Packed<127, 5, 0, false> stamp_date{"attachment.stamp_date"};

static_assert(stamp_date.offset + stamp_date.width == kSize);

inline constexpr std::string_view kActive = "00";
inline constexpr std::string_view kLifted = "98";

}  // namespace vq::attachment

// LOAN-RECORD: a loan of the credits module as the savings library reads
// it (358 bytes, through the credits module's routine OCREA38).  Only the
// key is read here: whether a loan guaranteed by a savings hold exists,
// current or cancelled.
//
//   offset  width  picture  meaning
//   0           4  X(4)     institution code
//   4           8  X(8)     loan reference, first part
//   12          2  X(2)     loan status: "00" current, "99" cancelled
//   14         16  X(16)    loan reference, remaining parts (2, 4, 4, 6)
//   30        328  X(328)   the credits module's own
//
// Key 0: bytes 0-29, unique.  A guarantee hold (reason "05") carries the
// 24-character loan reference (8 + 16) in its bytes 105-128.
#pragma once

#include <string_view>

#include "layouts/fields.h"

namespace vq::loan {

inline constexpr std::size_t kSize = 358;
inline constexpr std::size_t kKeySize = 30;
using Record = fld::Record<kSize>;

inline constexpr fld::Text<0, 4> institution{};
inline constexpr fld::Text<4, 8> reference_first{};
inline constexpr fld::Text<12, 2> status{};
inline constexpr fld::Text<14, 16> reference_rest{};
inline constexpr fld::Text<0, 30> key{};

inline constexpr std::string_view kCurrent = "00";
inline constexpr std::string_view kCancelled = "99";

// The sizes of the 18 areas the routine takes after the loan record.
inline constexpr std::size_t kAreaSizes[18] = {33, 30, 30, 41, 33, 33, 47, 38, 38, 15, 19, 22, 30, 38, 36, 38, 40, 22};

}  // namespace vq::loan

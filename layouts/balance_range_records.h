// The records of the balance-range scale: the balance ranges of each
// product and holding type (BALANCE-RANGE-RECORD, file OAHOA18, maintained
// outside this library) and the count and sum of the accounts in each
// range (RANGE-TOTAL-RECORD, work file OAHOA19).
//
// BALANCE-RANGE-RECORD: 191 bytes; key 0 bytes 0-10, unique.
//
//   offset            width  picture              meaning
//   0                     4  X(4)                 institution code
//   4                     3  X(3)                 currency code
//   7                     3  X(3)                 product code
//   10                    1  X                    holding type ("1".."5")
//   11 + 16 (n - 1)       8  packed S9(13)V99     lower limit of range n,
//                                                 n = 1 to 10
//   19 + 16 (n - 1)       8  packed S9(13)V99     upper limit of range n
//   171                  20  X(20)                (maintainer's own)
//
// RANGE-TOTAL-RECORD: 56 bytes; key 0 bytes 0-43, unique.
//
//   offset  width  picture           meaning
//   0           4  X(4)              institution code
//   4           3  X(3)              office code
//   7           3  X(3)              currency code
//   10          3  X(3)              product code
//   13          1  X                 holding type
//   14         15  9(13)V99          lower limit of the range (absolute)
//   29         15  9(13)V99          upper limit of the range (absolute)
//   44          4  packed 9(7)       number of accounts
//   48          8  packed 9(13)V99   sum of the balances
#pragma once

#include <cstddef>

#include "layouts/fields.h"

namespace vq::balance_range {

using namespace vq::fld;

inline constexpr std::size_t kSize = 191;
inline constexpr int kRangeCount = 10;
using Record = fld::Record<kSize>;

inline constexpr Text<0, 4> institution_code{};
inline constexpr Text<4, 3> currency_code{};
inline constexpr Text<7, 3> product_code{};
inline constexpr Text<10, 1> holding_type{};
inline constexpr Text<0, 11> key{};
inline constexpr Text<11, 160> ranges{};
inline constexpr Text<171, 20> maintainer_area{};
static_assert(maintainer_area.offset + maintainer_area.width == kSize);

// Fields of range n (1 to 10), applied to `range(record, n)`.
inline constexpr std::size_t kRangeSize = 16;
namespace range_field {
inline constexpr Packed<0, 8, 2, true> lower_limit{"balance_range.range_field.lower_limit"};
inline constexpr Packed<8, 8, 2, true> upper_limit{"balance_range.range_field.upper_limit"};
}  // namespace range_field
inline Bytes range(Bytes r, int n) { return r.subspan(ranges.offset + kRangeSize * (n - 1), kRangeSize); }
inline CBytes range(CBytes r, int n) { return r.subspan(ranges.offset + kRangeSize * (n - 1), kRangeSize); }

}  // namespace vq::balance_range

namespace vq::range_total {

using namespace vq::fld;

inline constexpr std::size_t kSize = 56;
inline constexpr std::size_t kKeySize = 44;
using Record = fld::Record<kSize>;

inline constexpr Text<0, 4> institution_code{};
inline constexpr Text<4, 3> office_code{};
inline constexpr Text<7, 3> currency_code{};
inline constexpr Text<10, 3> product_code{};
inline constexpr Text<13, 1> holding_type{};
inline constexpr Digits<14, 15, 2> lower_limit{"range_total.lower_limit"};
inline constexpr Digits<29, 15, 2> upper_limit{"range_total.upper_limit"};
inline constexpr Text<0, 44> key{};
inline constexpr Packed<44, 4, 0, false> account_count{"range_total.account_count"};
inline constexpr Packed<48, 8, 2, false> balance_sum{"range_total.balance_sum"};
static_assert(balance_sum.offset + balance_sum.width == kSize);

}  // namespace vq::range_total

// Savings side files that the operation processing reads and writes beside
// the account: the calendar (OAHOA45), the product hold days (OAHOA83), the
// account limits (OAHOA102) and the interest-reversal rows (OAHOA82).  Each
// is reached through its own file-access routine with the ACCESS-CALL;
// their keys are those of the savings file table.
//
// Types: amount = 8-byte packed, 15 digits, 2 decimals, signed; stamp =
// 5-byte packed, 8 digits, unsigned.
#pragma once

#include <cstddef>

#include "layouts/fields.h"

// ---------------------------------------------------------------------------
// CALENDAR-RECORD: 33 bytes, file OAHOA45, key 0 institution + date (12,
// unique).  A day without a record has no next-day value date.
//
//   offset  width  type     field
//   0           4  text     institution code
//   4           8  digits   date YYYYMMDD
//   12          1  text     next-day flag: "S" the day's movements take the
//                           next day as value date; "N" they do not
//   13         20  -        (calendar maintenance's own)
// ---------------------------------------------------------------------------
namespace vq::calendar {
using namespace vq::fld;
inline constexpr std::size_t kSize = 33;
using Record = fld::Record<kSize>;
inline constexpr Text<0, 4> institution_code{};
inline constexpr Digits<4, 8> date{"calendar.date"};
inline constexpr Text<0, 12> key{};
inline constexpr Text<12, 1> next_day_flag{};
inline constexpr Text<13, 20> reserved{};
static_assert(reserved.offset + reserved.width == kSize);
inline constexpr std::string_view kNextDay = "S";
}  // namespace vq::calendar

// ---------------------------------------------------------------------------
// PRODUCT-HOLD-DAYS-RECORD: 33 bytes, file OAHOA83, key 0 institution,
// product and currency (10, unique).  The settlement presets the hold days
// to "000" before its read, so a product without a record has none.
//
//   offset  width  type     field
//   0          10  text     key: institution 4, product 3, currency 3
//   10          3  digits   hold days of the product; "000" = none
//   13         20  -        (parameter maintenance's own)
// ---------------------------------------------------------------------------
namespace vq::product_hold_days {
using namespace vq::fld;
inline constexpr std::size_t kSize = 33;
using Record = fld::Record<kSize>;
inline constexpr Text<0, 10> key{};
inline constexpr Digits<10, 3> hold_days{"product_hold_days.hold_days"};
inline constexpr Text<13, 20> reserved{};
static_assert(reserved.offset + reserved.width == kSize);
}  // namespace vq::product_hold_days

// ---------------------------------------------------------------------------
// ACCOUNT-LIMIT-RECORD: 50 bytes, file OAHOA102, key 0 the ACCOUNT-KEY
// (21, duplicates allowed by the file).  An account's own limit, which
// takes the place of the product's default (PRODUCT-RECORD 0x7d0): the
// item steps take it as the minimum balance, the dormancy runs as the
// interest limit.
//
//   offset  width  type     field
//   0          21  text     ACCOUNT-KEY
//   21          8  amount   account limit
//   29         21  -        (parameter maintenance's own)
// ---------------------------------------------------------------------------
namespace vq::account_limit {
using namespace vq::fld;
inline constexpr std::size_t kSize = 50;
using Record = fld::Record<kSize>;
inline constexpr Text<0, 21> account_key{};
inline constexpr Packed<21, 8, 2, true> limit{"account_limit.limit"};
inline constexpr Text<29, 21> reserved{};
static_assert(reserved.offset + reserved.width == kSize);
}  // namespace vq::account_limit

// ---------------------------------------------------------------------------
// INTEREST-REVERSAL-RECORD: 58 bytes, file OAHOA82, key 0 the ACCOUNT-KEY.
// One row per fixed-term account: the interest provisioned in its current
// term, which a cancellation reverses.  The provision run writes it, the
// renewal deletes it, the settlement of a cancellation rewrites it.
//
//   offset  width  type     field
//   0          21  text     ACCOUNT-KEY
//   21          8  digits   date of the last provision YYYYMMDD (the
//                           settlement leaves it as it is)
//   29          8  amount   provisioned interest to reverse
//   37          5  stamp    user number of the last update
//   42          5  stamp    station number of the last update
//   47          5  stamp    time of the last update HHMMSSCC
//   52          1  text     "1"
//   53          5  stamp    date of the last update YYYYMMDD
// ---------------------------------------------------------------------------
namespace vq::interest_reversal {
using namespace vq::fld;
inline constexpr std::size_t kSize = 58;
using Record = fld::Record<kSize>;
inline constexpr Text<0, 21> account_key{};
inline constexpr Digits<21, 8> last_provision_date{"interest_reversal.last_provision_date"};
inline constexpr Packed<29, 8, 2, true> provisioned_interest{"interest_reversal.provisioned_interest"};
inline constexpr Packed<37, 5, 0, false> stamp_user{"interest_reversal.stamp_user"};
inline constexpr Packed<42, 5, 0, false> stamp_station{"interest_reversal.stamp_station"};
inline constexpr Packed<47, 5, 0, false> stamp_time{"interest_reversal.stamp_time"};
inline constexpr Text<52, 1> stamp_marker{};
inline constexpr Packed<53, 5, 0, false> stamp_date{"interest_reversal.stamp_date"};
static_assert(stamp_date.offset + stamp_date.width == kSize);
}  // namespace vq::interest_reversal

// ---------------------------------------------------------------------------
// ACCOUNT-SIDE-RECORD: 42 bytes, file OAHOA106, key 0 the ACCOUNT-KEY (21,
// unique).  An account's entry in the side file: the teller vouchers only
// ask whether the account has one, which gives its voucher the short
// layout.
//
//   offset  width  type     field
//   0          21  text     ACCOUNT-KEY
//   21         21  -        (maintenance's own)
// ---------------------------------------------------------------------------
namespace vq::account_side {
using namespace vq::fld;
inline constexpr std::size_t kSize = 42;
using Record = fld::Record<kSize>;
inline constexpr Text<0, 21> account_key{};
inline constexpr Text<21, 21> reserved{};
static_assert(reserved.offset + reserved.width == kSize);
}  // namespace vq::account_side

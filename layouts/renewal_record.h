// RENEWAL-RECORD: one renewal of a fixed-term account's term (163 bytes,
// file OAHOA79), written by the renewal run.
//
// Types: amount = 8-byte packed, 15 digits, 2 decimals, signed; stamp =
// 5-byte packed, 9 digits, unsigned.
//
//   offset  width  picture         field
//   0          21  X(21)           ACCOUNT-KEY of the renewed account
//   21          8  9(8)            process date of the renewal
//   29          8  9(8)            system time the record was built, HHMMSScc
//   37          8  9(8)            the account's opening date
//   45          8  9(8)            the account's maturity date
//   53          8  packed 15,2     the account's tier from amount (unsigned)
//   61          8  packed 15,2     the account's tier to amount (unsigned)
//   69          4  9(4)            term in days
//   73          4  9(4)            interest period ("9999" paid in advance)
//   77          5  packed 9,5      rate, percent (8 digits used)
//   82          8  9(8)            the account's last movement date
//   90          8  amount          balance
//   98          3  X(3)            "000"
//   101         3  X(3)            "000"
//   104         3  X(3)            "000"
//   107         7  X(7)            "0000000"
//   114         1  X               "0"
//   115        17  X(17)           credit account: office, product, currency,
//                                  account number, check character; zeros
//                                  when the interest stays in the deposit
//   132         1  X               blank
//   133         6  9(6)            operation number of the posting, "000000"
//                                  when nothing was posted
//   139         8  amount          interest of the finished term
//   147         5  stamp           user number
//   152         5  stamp           station number
//   157         1  X               "1"
//   158         5  stamp           system date YYYYMMDD
//   163                            end
//
// Key 0: bytes 0-36 (account key, process date, time), unique, modifiable.
// Fields 37 to 97 describe the account as it stood before the renewal when
// interest was posted, and as renewed when the renewal posted nothing.
#pragma once

#include "layouts/fields.h"

namespace vq::renewal {

inline constexpr std::size_t kSize = 163;
inline constexpr std::size_t kKeySize = 37;
inline constexpr std::string_view kRoutine = "OAHOA79";
using Record = fld::Record<kSize>;

inline constexpr fld::Text<0, 21> account_key{};
inline constexpr fld::Text<0, 37> key{};
inline constexpr fld::Digits<21, 8> process_date{"renewal.process_date"};
inline constexpr fld::Digits<29, 8> built_time{"renewal.built_time"};
inline constexpr fld::Digits<37, 8> opening_date{"renewal.opening_date"};
inline constexpr fld::Digits<45, 8> maturity_date{"renewal.maturity_date"};
inline constexpr fld::Packed<53, 8, 2, false> tier_from{"renewal.tier_from"};
inline constexpr fld::Packed<61, 8, 2, false> tier_to{"renewal.tier_to"};
inline constexpr fld::Digits<69, 4> term_days{"renewal.term_days"};
inline constexpr fld::Text<73, 4> interest_period{};
inline constexpr fld::Packed<77, 5, 5, false> rate{"renewal.rate"};
inline constexpr fld::Digits<82, 8> last_movement_date{"renewal.last_movement_date"};
inline constexpr fld::Packed<90, 8, 2, true> balance{"renewal.balance"};
inline constexpr fld::Text<98, 17> zeros{};  // "000" "000" "000" "0000000" "0"
inline constexpr fld::Text<115, 17> credit_account{};
inline constexpr fld::Text<132, 1> blank{};
inline constexpr fld::Digits<133, 6> operation_number{"renewal.operation_number"};
inline constexpr fld::Packed<139, 8, 2, true> interest{"renewal.interest"};
inline constexpr fld::Packed<147, 5, 0, false> stamp_user{"renewal.stamp_user"};
inline constexpr fld::Packed<152, 5, 0, false> stamp_station{"renewal.stamp_station"};
inline constexpr fld::Text<157, 1> stamp_marker{};
inline constexpr fld::Packed<158, 5, 0, false> stamp_date{"renewal.stamp_date"};

static_assert(stamp_date.offset + stamp_date.width == kSize);

}  // namespace vq::renewal

// DORMANT-BALANCE-RECORD: the balance of an account that the dormancy
// reclassification moved between the active and the dormant category, with
// the ledger account it leaves and the one it enters (251 bytes, file
// OAHOA89).  The reclassification inserts one row per moved account; its
// accounting pass posts the rows per group and deletes them with the
// group's voucher.
//
// Types: amount = 8-byte packed, 15 digits, 2 decimals, signed; stamp =
// 5-byte packed, unsigned.
//
//   offset      width  picture  meaning
//   0x00 (0)        4  X(4)     institution                      key
//   0x04 (4)        3  X(3)     office                           key
//   0x07 (7)        3  X(3)     currency                         key
//   0x0a (10)      30  X(30)    ledger account left (the old     key
//                               category's)
//   0x28 (40)      30  X(30)    ledger account entered (the new  key
//                               category's)
//   0x46 (70)       3  X(3)     product                          key
//   0x49 (73)       7  9(7)     account number                   key
//   0x50 (80)       1  X        check character                  key
//   0x51 (81)      40  X(40)    holder name
//   0x79 (121)     40  X(40)    holder address (the account's second text)
//   0xa1 (161)      8  amount   balance of the account
//   0xa9 (169)     20  X(20)    currency name, as the listing heads it
//   0xbd (189)      6  9(6)     voucher number of the run
//   0xc3 (195)      3  X(3)     currency symbol of the currency record
//   0xc6 (198)      8  9(8)     process date YYYYMMDD
//   0xce (206)     30  X(30)    product class description
//   0xec (236)      5  stamp    user number
//   0xf1 (241)      5  stamp    station number
//   0xf6 (246)      5  stamp    system date YYMMDD (six digits)
//   0xfb (251)                  end
//
// Key 0: bytes 0-80 (institution to check character), unique.
#pragma once

#include <cstddef>

#include "layouts/fields.h"

namespace vq::dormant_balance {
using namespace vq::fld;
inline constexpr std::size_t kSize = 251;
inline constexpr std::size_t kKeySize = 81;
using Record = fld::Record<kSize>;
inline constexpr Text<0x00, 4> institution_code{};
inline constexpr Text<0x04, 3> office{};
inline constexpr Text<0x07, 3> currency{};
inline constexpr Text<0x0a, 30> ledger_account_left{};
inline constexpr Text<0x28, 30> ledger_account_entered{};
inline constexpr Text<0x46, 3> product{};
inline constexpr Digits<0x49, 7> account_number{"dormant_balance.account_number"};
inline constexpr Text<0x49, 7> account_number_text{};
inline constexpr Text<0x50, 1> check_character{};
inline constexpr Text<0x00, 81> key{};
inline constexpr Text<0x51, 40> holder_name{};
inline constexpr Text<0x79, 40> holder_address{};
inline constexpr Packed<0xa1, 8, 2, true> balance{"dormant_balance.balance"};
inline constexpr Text<0xa9, 20> currency_name{};
inline constexpr Digits<0xbd, 6> voucher_number{"dormant_balance.voucher_number"};
inline constexpr Text<0xc3, 3> currency_symbol{};
inline constexpr Digits<0xc6, 8> process_date{"dormant_balance.process_date"};
inline constexpr Text<0xce, 30> class_description{};
inline constexpr Packed<0xec, 5, 0, false> stamp_user{"dormant_balance.stamp_user"};
inline constexpr Packed<0xf1, 5, 0, false> stamp_station{"dormant_balance.stamp_station"};
inline constexpr Packed<0xf6, 5, 0, false> stamp_date_yymmdd{"dormant_balance.stamp_date_yymmdd"};
static_assert(check_character.offset + check_character.width == kKeySize);
static_assert(stamp_date_yymmdd.offset + stamp_date_yymmdd.width == kSize);
}  // namespace vq::dormant_balance

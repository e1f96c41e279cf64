// The deposit-insurance fund charge: the parameter block its caller fills
// and every step of the chain reads (OAHOR97, OAHOR98, OAHOR99, OAHOR100),
// and the work record of one account (file OAHOA44) that the base step
// writes and the later steps read.
//
// Types: amount = 8-byte packed, 15 digits, 2 decimals, signed (written
// with sign C or D).
//
// ---------------------------------------------------------------------------
// FSD-PARAMETER-BLOCK: 87 bytes, passed by reference from step to step;
// only the voucher number is written, by OAHOR98.
//
//   offset  width  picture     meaning
//   0           7  9(3)V9(4)   fund rate, percent
//   7           1  X           voucher switch: 'N' posts no voucher
//   8           1  X           voucher kind (counter key, voucher lines)
//   9           6  9(6)        voucher number of the current voucher
//   15         30  X(30)       counterpart ledger account (second line)
//   45          8  amount      insured limit, local currency
//   53          1  X           client charge switch: 'S' the clients are
//                              charged (notes, product ledger account,
//                              charge posting), 'N' they are not
//   54          3  X(3)        office filter, "000" = every office
//   57         30  X(30)       alternate ledger account (first line when
//                              the clients are not charged)
// ---------------------------------------------------------------------------
#pragma once

#include <cstddef>
#include <string_view>

#include "layouts/fields.h"

namespace vq::fsd_block {
using namespace vq::fld;
inline constexpr std::size_t kSize = 87;
using Record = fld::Record<kSize>;
inline constexpr Digits<0, 7, 4> rate{"fsd_block.rate"};
inline constexpr Text<7, 1> voucher_switch{};
inline constexpr Text<8, 1> voucher_kind{};
inline constexpr Digits<9, 6> voucher_number{"fsd_block.voucher_number"};
inline constexpr Text<9, 6> voucher_number_text{};
inline constexpr Text<15, 30> counterpart_ledger{};
inline constexpr Packed<45, 8, 2, true> insured_limit{"fsd_block.insured_limit"};
inline constexpr Text<53, 1> client_charge{};
inline constexpr Text<54, 3> office_filter{};
inline constexpr Text<57, 30> alternate_ledger{};
static_assert(alternate_ledger.offset + alternate_ledger.width == kSize);

inline constexpr std::string_view kCharged = "S";
inline constexpr std::string_view kNotCharged = "N";
inline constexpr std::string_view kNoVouchers = "N";
inline constexpr std::string_view kEveryOffice = "000";
}  // namespace vq::fsd_block

// ---------------------------------------------------------------------------
// DEPOSIT-INSURANCE-RECORD: 141 bytes, file OAHOA44, one per account; key 0
// the ACCOUNT-KEY (bytes 0-20), unique.  Month M is the month of the
// process date, M-1 the month before it, and so on.
//
//   offset  width  picture   meaning
//   0          21  X(21)     ACCOUNT-KEY (currency at 10)
//   21          8  amount    closing balance: at the end of M-1, account's
//                            currency
//   29          8  9(8)      month-end date 3: last day of M-3, YYYYMMDD
//   37          8  amount    base balance 3: end of M-3, local currency
//   45          8  9(8)      month-end date 2
//   53          8  amount    base balance 2
//   61          8  9(8)      month-end date 1
//   69          8  amount    base balance 1
//   77          8  amount    account-currency balance 3
//   85          8  amount    account-currency balance 2
//   93          8  amount    account-currency balance 1
//   101         8  amount    average base, local currency
//   109         8  amount    account-currency average base (0 for "000")
//   117         8  amount    FSD amount, local currency
//   125         8  amount    account-currency FSD amount (0 for "000")
//   133         8  amount    exchange rate used, 2 decimals (0 for "000")
// ---------------------------------------------------------------------------
namespace vq::deposit_insurance {
using namespace vq::fld;
inline constexpr std::size_t kSize = 141;
using Record = fld::Record<kSize>;
inline constexpr Text<0, 21> account_key{};
inline constexpr Text<0, 4> institution_code{};
inline constexpr Text<4, 3> office_code{};
inline constexpr Text<7, 3> product_code{};
inline constexpr Text<10, 3> currency_code{};
inline constexpr Packed<21, 8, 2, true> closing_balance{"deposit_insurance.closing_balance"};
inline constexpr Digits<29, 8> month_end_3{"deposit_insurance.month_end_3"};
inline constexpr Packed<37, 8, 2, true> base_balance_3{"deposit_insurance.base_balance_3"};
inline constexpr Digits<45, 8> month_end_2{"deposit_insurance.month_end_2"};
inline constexpr Packed<53, 8, 2, true> base_balance_2{"deposit_insurance.base_balance_2"};
inline constexpr Digits<61, 8> month_end_1{"deposit_insurance.month_end_1"};
inline constexpr Packed<69, 8, 2, true> base_balance_1{"deposit_insurance.base_balance_1"};
inline constexpr Packed<77, 8, 2, true> own_balance_3{"deposit_insurance.own_balance_3"};
inline constexpr Packed<85, 8, 2, true> own_balance_2{"deposit_insurance.own_balance_2"};
inline constexpr Packed<93, 8, 2, true> own_balance_1{"deposit_insurance.own_balance_1"};
inline constexpr Packed<101, 8, 2, true> average_base{"deposit_insurance.average_base"};
inline constexpr Packed<109, 8, 2, true> own_average_base{"deposit_insurance.own_average_base"};
inline constexpr Packed<117, 8, 2, true> fsd_amount{"deposit_insurance.fsd_amount"};
inline constexpr Packed<125, 8, 2, true> own_fsd_amount{"deposit_insurance.own_fsd_amount"};
inline constexpr Packed<133, 8, 2, true> exchange_rate{"deposit_insurance.exchange_rate"};
static_assert(exchange_rate.offset + exchange_rate.width == kSize);

inline constexpr std::string_view kRoutine = "OAHOA44";
inline constexpr std::string_view kLocalCurrency = "000";

// The charge of the record: the FSD amount for a local-currency account,
// the account-currency FSD amount for any other.
inline bool is_local(CBytes r) { return currency_code.equals(r, kLocalCurrency); }
}  // namespace vq::deposit_insurance

// The records of the maintenance fee and of the charges noted to the
// client: the fee table of a product (OAHOA11), an account's special fee
// (OAHOA103), a fee left pending (OAHOA62) and the debit-note queue
// (OAHOA35).  The fee runs, the pending-charge collection and the
// deposit-insurance chain read and write them in these forms.
//
// Types: amount = 8-byte packed, 15 digits, 2 decimals (written with sign
// C); stamp = 5-byte packed, 9 digits, unsigned.
//
// ---------------------------------------------------------------------------
// FEE-TABLE-RECORD: 204 bytes, file OAHOA11, one per institution, product
// and currency; key 0 bytes 0-9, unique.
//
//   offset          width  picture   meaning
//   0                   4  X(4)      institution code
//   4                   3  X(3)      product code
//   7                   3  X(3)      currency code
//   10 + 29 (i - 1)    29            balance range i, i = 1 to 6:
//     +0                8  amount    lower bound of the balance, inclusive
//     +8                8  amount    upper bound of the balance, inclusive
//     +16               5  packed    rate, percent of the balance, 9 digits
//                                    with 5 decimals (001500000 = 1.5 %)
//     +21               8  amount    fixed fee, charged when the rate is zero
//   184                20  X(20)     (the table maintenance's own)
//
// A range whose bounds are both zero ends the table: the ranges after it
// are not read.
// ---------------------------------------------------------------------------
#pragma once

#include <cstddef>
#include <string_view>

#include "layouts/fields.h"

namespace vq::fee_table {
using namespace vq::fld;
inline constexpr std::size_t kSize = 204;
inline constexpr std::size_t kKeySize = 10;
inline constexpr int kRangeCount = 6;
inline constexpr std::size_t kRangeSize = 29;
inline constexpr std::size_t kRangesOffset = 10;
using Record = fld::Record<kSize>;
inline constexpr Text<0, 4> institution_code{};
inline constexpr Text<4, 3> product_code{};
inline constexpr Text<7, 3> currency_code{};
inline constexpr Text<0, 10> key{};
inline constexpr Text<184, 20> reserved{};
static_assert(reserved.offset == kRangesOffset + kRangeCount * kRangeSize);
static_assert(reserved.offset + reserved.width == kSize);

// Fields of one range, applied to `range(record, i)`.
namespace range_field {
inline constexpr Packed<0, 8, 2, true> lower_bound{"fee_table.range_field.lower_bound"};
inline constexpr Packed<8, 8, 2, true> upper_bound{"fee_table.range_field.upper_bound"};
inline constexpr Packed<16, 5, 5, false> rate{"fee_table.range_field.rate"};
inline constexpr Packed<21, 8, 2, true> fixed_fee{"fee_table.range_field.fixed_fee"};
static_assert(fixed_fee.offset + fixed_fee.width == kRangeSize);
}  // namespace range_field

// Range i, 1 to 6.
inline Bytes range(Bytes r, int i) { return r.subspan(kRangesOffset + kRangeSize * (i - 1), kRangeSize); }
inline CBytes range(CBytes r, int i) { return r.subspan(kRangesOffset + kRangeSize * (i - 1), kRangeSize); }

// All six ranges zero: bounds, rates and fixed fees.
void clear_ranges(Bytes r);
}  // namespace vq::fee_table

// ---------------------------------------------------------------------------
// SPECIAL-FEE-RECORD: 50 bytes, file OAHOA103, one per account; key 0 the
// ACCOUNT-KEY, unique.  The account's own monthly fee, in place of its
// product's table.
//
//   offset  width  picture        meaning
//   0          21  X(21)          ACCOUNT-KEY
//   21          8  amount, signed the account's monthly fee; the fee runs
//                                 charge its absolute value
//   29         21  X(21)          (the fee maintenance's own)
// ---------------------------------------------------------------------------
namespace vq::special_fee {
using namespace vq::fld;
inline constexpr std::size_t kSize = 50;
using Record = fld::Record<kSize>;
inline constexpr Text<0, 21> account_key{};
inline constexpr Packed<21, 8, 2, true> fee{"special_fee.fee"};
inline constexpr Text<29, 21> reserved{};
static_assert(reserved.offset + reserved.width == kSize);
}  // namespace vq::special_fee

// ---------------------------------------------------------------------------
// PENDING-FEE-RECORD: 58 bytes, file OAHOA62; key 0 bytes 0-28 (ACCOUNT-KEY
// and date), unique.  A fee the maintenance-fee run could not take because
// the balance did not exceed it; the pending-charge collection charges it
// after a later operation on the account and deletes it.
//
//   offset  width  picture  meaning
//   0          21  X(21)    ACCOUNT-KEY
//   21          8  9(8)     process date of the run YYYYMMDD
//   29          8  amount   fee not charged
//   37          5  stamp    user number
//   42          5  stamp    station number
//   47          1  X        "1"
//   48          5  stamp    system time HHMMSScc
//   53          5  stamp    system date YYYYMMDD
// ---------------------------------------------------------------------------
namespace vq::pending_fee {
using namespace vq::fld;
inline constexpr std::size_t kSize = 58;
inline constexpr std::size_t kKeySize = 29;
using Record = fld::Record<kSize>;
inline constexpr Text<0, 21> account_key{};
inline constexpr Digits<21, 8> date{"pending_fee.date"};
inline constexpr Text<0, 29> key{};
inline constexpr Packed<29, 8, 2, true> fee{"pending_fee.fee"};
inline constexpr Packed<37, 5, 0, false> stamp_user{"pending_fee.stamp_user"};
inline constexpr Packed<42, 5, 0, false> stamp_station{"pending_fee.stamp_station"};
inline constexpr Text<47, 1> stamp_marker{};
inline constexpr Packed<48, 5, 0, false> stamp_time{"pending_fee.stamp_time"};
inline constexpr Packed<53, 5, 0, false> stamp_date{"pending_fee.stamp_date"};
static_assert(stamp_date.offset + stamp_date.width == kSize);
}  // namespace vq::pending_fee

// ---------------------------------------------------------------------------
// PENDING-CHARGE-RECORD: 58 bytes, file OAHOA93, laid out as the
// PENDING-FEE-RECORD above (key 0 bytes 0-28, unique): a per-operation fee
// not yet collected, with the process date of the operation that bore it
// as its date.  Written, collected and deleted by the per-operation fee
// collection only; its stamp time is the system time at the insert and its
// stamp date the process date.
// ---------------------------------------------------------------------------
namespace vq {
namespace pending_charge = pending_fee;
}

// ---------------------------------------------------------------------------
// DEBIT-NOTE-RECORD: 191 bytes, file OAHOA35, the debit-note queue: one row
// per charge to be printed as a debit note.  Key 0 the ACCOUNT-KEY, with
// duplicates, so notes come back in account order and, within one account,
// in the order written.  The fee runs, the deposit-insurance report and the
// pending-charge collection insert rows; the note prints read the queue
// from its lowest key and delete nothing (emptying it is the suite's).
//
//   offset  width  picture  meaning
//   0          21  X(21)    ACCOUNT-KEY of the charged account
//   21         40  X(40)    holder name
//   61         40  X(40)    holder address
//   101         8  amount   amount charged
//   109        20  X(20)    currency name, for the amount in words
//   129         6  9(6)     operation number (voucher number) of the charge
//   135         3  X(3)     currency symbol
//   138         8  9(8)     date of the charge YYYYMMDD
//   146        30  X(30)    product description
//   176         5  stamp    user number
//   181         5  stamp    station number
//   186         5  stamp    date written (each writer states its form)
// ---------------------------------------------------------------------------
namespace vq::debit_note {
using namespace vq::fld;
inline constexpr std::size_t kSize = 191;
using Record = fld::Record<kSize>;
inline constexpr Text<0, 21> account_key{};
inline constexpr Text<0, 4> institution_code{};
inline constexpr Text<4, 3> office{};
inline constexpr Text<7, 3> product{};
inline constexpr Text<10, 3> currency{};
inline constexpr Text<13, 7> account_number{};
inline constexpr Text<20, 1> check_character{};
inline constexpr Text<21, 40> holder_name{};
inline constexpr Text<61, 40> holder_address{};
inline constexpr Packed<101, 8, 2, true> amount{"debit_note.amount"};
inline constexpr Text<109, 20> currency_name{};
inline constexpr Text<129, 6> operation_number{};
inline constexpr Text<135, 3> currency_symbol{};
inline constexpr Text<138, 8> date{};
inline constexpr Text<146, 30> product_description{};
inline constexpr Packed<176, 5, 0, false> stamp_user{"debit_note.stamp_user"};
inline constexpr Packed<181, 5, 0, false> stamp_station{"debit_note.stamp_station"};
inline constexpr Packed<186, 5, 0, false> stamp_date{"debit_note.stamp_date"};
static_assert(stamp_date.offset + stamp_date.width == kSize);
}  // namespace vq::debit_note

// ---------------------------------------------------------------------------
// FEE-CHARGE-RECORD: 191 bytes, file OAHOA94, laid out as the
// DEBIT-NOTE-RECORD above (key 0 the ACCOUNT-KEY, duplicates allowed): one
// per-operation fee collected.  The per-operation fee collection writes
// the fee operation's description (20) where the note has the currency
// name, the product's 3-character field where it has the symbol, the
// charge date and the process date as stamp date.
// ---------------------------------------------------------------------------
namespace vq {
namespace fee_charge = debit_note;
}

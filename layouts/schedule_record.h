// SCHEDULE-RECORD: one interest period of a fixed-term account's current
// term (100 bytes, file OAHOA87, in due-date order under the account key).
//
// Types: amount = 8-byte packed, 15 digits, 2 decimals, signed; stamp =
// 5-byte packed, 9 digits, unsigned.
//
//   offset  width  picture  meaning
//   0          21  X(21)    ACCOUNT-KEY of the account
//   21          8  9(8)     due date: last day of the period ("FECHA VTO.")
//   29          8  9(8)     period start date (opening date for the first
//                           row, the previous row's due date after)
//   37          1  X        row state: '1' pending, '2' paid or not payable
//                           by period, '3' settled at renewal; '1' or
//                           lower reads as pending
//   38          1  X        accrual rule '1' or '2' ('2' day by day)
//   39          8  amount   period interest ("INTERES A PAGAR")
//   47          8  amount   interest paid
//   55          8  9(8)     payment date ("00000000" while pending)
//   63          8  9(8)     second date, written "00000000", not read
//   71          8  amount   spare amount, written zero, not read
//   79          5  stamp    user number of the last writer
//   84          5  stamp    station number of the last writer
//   89          1  X        stamp marker '1'
//   90          5  stamp    stamp time HHMMSScc
//   95          5  stamp    stamp date YYYYMMDD
//   100                     end
//
// Key 0 (the only key): bytes 0-28, the account key and the due date,
// unique: a second row with the same due date is refused with result 5.
#pragma once

#include "layouts/fields.h"

namespace vq::schedule {

inline constexpr std::size_t kSize = 100;
using Record = fld::Record<kSize>;

inline constexpr fld::Text<0, 21> account_key{};
inline constexpr fld::Digits<21, 8> due_date{"schedule.due_date"};
inline constexpr fld::Digits<29, 8> period_start_date{"schedule.period_start_date"};
inline constexpr fld::Text<37, 1> row_state{};
inline constexpr fld::Text<38, 1> accrual_rule{};
inline constexpr fld::Packed<39, 8, 2, true> period_interest{"schedule.period_interest"};
inline constexpr fld::Packed<47, 8, 2, true> interest_paid{"schedule.interest_paid"};
inline constexpr fld::Digits<55, 8> payment_date{"schedule.payment_date"};
inline constexpr fld::Digits<63, 8> second_date{"schedule.second_date"};
inline constexpr fld::Packed<71, 8, 2, true> spare_amount{"schedule.spare_amount"};
inline constexpr fld::Packed<79, 5, 0, false> stamp_user{"schedule.stamp_user"};
inline constexpr fld::Packed<84, 5, 0, false> stamp_station{"schedule.stamp_station"};
inline constexpr fld::Text<89, 1> stamp_marker{};
inline constexpr fld::Packed<90, 5, 0, false> stamp_time{"schedule.stamp_time"};
inline constexpr fld::Packed<95, 5, 0, false> stamp_date{"schedule.stamp_date"};

static_assert(stamp_date.offset + stamp_date.width == kSize);

inline constexpr char kPending = '1';
inline constexpr char kPaid = '2';
inline constexpr char kSettledAtRenewal = '3';

// A row counts as pending when its state is '1' or lower; any other state
// ('2', '3') is closed.  Every reader of the rows tests the state so.
inline bool is_pending(fld::CBytes r) { return static_cast<unsigned char>(row_state.get(r)[0]) <= kPending; }

}  // namespace vq::schedule

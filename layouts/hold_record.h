// HOLD-RECORD: one hold (retention) on part of an account's balance
// (150 bytes, file OAHOA05).  The account's held amount equals the sum of
// the held amounts of its active holds.
//
//   offset  width  picture           meaning
//   0          21  X(21)             ACCOUNT-KEY of the held account
//   21          8  9(8)              expiry date ("99999999" none; "VTO.")
//   29          8  9(8)              hold date
//   37          2  X(2)              sub-code ("00" from every writer here)
//   39          2  9(2)              hold reason (table below)
//   41          6  X(6)              reference (reason "09": the operation
//                                    number of the movement; else "000000")
//   47          3  9(3)              bank code of a held cheque ("000")
//   50         16  X(16)             current-account number of the cheque
//   66          4  X(4)              reserved, blanks
//   70         10  X(10)             cheque number
//   80          2  X(2)              state: "99" released, else active
//                                    ("00"; reason "01": "01" same place,
//                                    "02" other place)
//   82         15  X(15)             location of the held item
//   97          8  packed S9(13)V99  held amount
//   105        24  X(24)             loan reference of a guarantee (parts
//                                    of 8, 2, 4, 4, 6); "0"s otherwise
//   129         5  packed 9(8)       user number of the last change
//   134         5  packed 9(8)       station number of the last change
//   139         1  X                 "1"
//   140         5  packed 9(8)       time of the last change HHMMSSCC
//   145         5  packed 9(8)       date of the last change (process date)
//   150                              end
//
// Keys (all allow duplicates and are modifiable):
//   0  bytes 0-79                          one account's holds by expiry,
//                                          date, sub-code, reason, reference
//   1  0-3, 105-128, 39-40, 4-20           holds by guaranteed loan
//   2  0-20, 80-81                         one account's holds by state
#pragma once

#include <string_view>

#include "layouts/fields.h"

namespace vq::hold {

inline constexpr std::size_t kSize = 150;
using Record = fld::Record<kSize>;

inline constexpr std::size_t kKey0Size = 80;  // bytes 0-79

inline constexpr fld::Text<0, 21> account_key{};
inline constexpr fld::Text<0, 80> key0{};
inline constexpr fld::Digits<21, 8> expiry_date{"hold.expiry_date"};
inline constexpr fld::Digits<29, 8> hold_date{"hold.hold_date"};
inline constexpr fld::Text<37, 2> sub_code{};
inline constexpr fld::Text<39, 2> reason{};  // 9(2); read as text so a blank code can be told
inline constexpr fld::Text<41, 6> reference{};
inline constexpr fld::Digits<47, 3> cheque_bank{"hold.cheque_bank"};
inline constexpr fld::Text<50, 16> cheque_account{};
inline constexpr fld::Text<66, 4> reserved{};
inline constexpr fld::Text<70, 10> cheque_number{};
// Bytes 50-69 as one field: where the settlement's holds carry the
// movement's 20-character operation reference 3.
inline constexpr fld::Text<50, 20> cheque_account_and_reserved{};
inline constexpr fld::Text<80, 2> state{};
inline constexpr fld::Text<82, 15> location{};
inline constexpr fld::Packed<97, 8, 2, true> held_amount{"hold.held_amount"};
inline constexpr fld::Text<105, 24> loan_reference{};
inline constexpr fld::Packed<129, 5, 0, false> stamp_user{"hold.stamp_user"};
inline constexpr fld::Packed<134, 5, 0, false> stamp_station{"hold.stamp_station"};
inline constexpr fld::Text<139, 1> stamp_marker{};
inline constexpr fld::Packed<140, 5, 0, false> stamp_time{"hold.stamp_time"};
inline constexpr fld::Packed<145, 5, 0, false> stamp_date{"hold.stamp_date"};

static_assert(stamp_date.offset + stamp_date.width == kSize);

// Sizes of the key areas of OAHOA05 (the buffers of keys 1 and 2).
inline constexpr std::size_t kKey1AreaSize = 47;
inline constexpr std::size_t kKey2AreaSize = 23;

inline constexpr std::string_view kReleased = "99";
inline constexpr std::string_view kPlaced = "00";       // the state of a new hold
inline constexpr std::string_view kNoExpiry = "99999999";

// Hold reasons with a rule of their own in this library.
inline constexpr std::string_view kReasonCheque = "01";
inline constexpr std::string_view kReasonDraws = "02";  // also kept apart in the account
inline constexpr std::string_view kReasonAttachment = "03";
inline constexpr std::string_view kReasonOther = "04";
inline constexpr std::string_view kReasonGuarantee = "05";

inline bool is_active(fld::CBytes r) { return !state.equals(r, kReleased); }

// The 17-character listing text of a hold reason "00".."10"; "" for any
// other code (the listing files those under "OTRAS" itself).
std::string_view reason_text(std::string_view code);

}  // namespace vq::hold

// PENDING-OPERATION-RECORD: 129 bytes, file OAHOA99, the hand-off queue of
// one operation on one account.  The driver empties the file and, for an
// operation it hands to no step program, inserts the request row; the step
// programs add their rows; the settlement walks the account's rows in key
// order and adds the tax row; the journal step walks them again.
//
// Types: text n = n characters, blank-padded; digits n = n display digits;
// amount = 8-byte packed, 15 digits, 2 decimals, signed; stamp = 5-byte
// packed, 8 digits, unsigned.
//
//   offset      width  type     field
//   0   (0x00)     21  text     ACCOUNT-KEY of the account the row is for
//   21  (0x15)      8  digits   entry date: the process date of the write
//   29  (0x1d)      2  text     row type: the operation code, or an event
//                               code (table below)
//   31  (0x1f)      1  digit    sub-type, the class of the row's amount:
//                               the operation's kind digit on the row of the
//                               operation itself; "0" on interest rows; "3"
//                               and "4" on the rows named below
//   32  (0x20)      2  digits   detail code: request row, the request's
//                               detail code as a number; "00" otherwise
//   34  (0x22)      6  digits   operation number: request row, the
//                               request's; "000000" otherwise
//   40  (0x28)      3  text     operation reference 2 ("000" when none)
//   43  (0x2b)     20  text     operation reference 3
//   63  (0x3f)     10  text     operation reference 4 (an ITEM-NUMBER on the
//                               item steps' rows)
//   73  (0x49)      8  amount   amount the row stands for (the cancellation's
//                               interest rows carry it without sign)
//   81  (0x51)      8  digits   operation date ("00000000" none)
//   89  (0x59)     25  text     description ("INTERESES" on interest rows of
//                               a cancellation; the request's 15 characters
//                               and 10 blanks on the request row)
//   114 (0x72)      5  stamp    user number of the writer
//   119 (0x77)      5  stamp    station number of the writer
//   124 (0x7c)      5  stamp    written on: the system date (the process
//                               date in the item steps)
//   129                         end
//
// Key 0 of OAHOA99 is bytes 1-73 with duplicates (the file's definition):
// it begins with the account key, so a walk from 73 "0" characters meets
// one account's rows together, and one operation's rows with the same
// leading bytes are all kept, in the order written.
//
// Row types (who writes them; sub-type; amount):
//   operation code   the driver, for an operation without step program;
//                    kind digit; the request's amount
//   "02", "15"       the item operation step; kind digit; slot 1
//   "20"             the item series issue step; block kind digit; slot 1
//   "18"             the settlement before maturity; kind digit; interest
//   "01" sub "3"     the same, after its "18" row; the same interest
//   "03"             the cancellation; block kind digit; slot 1 + interest
//   "01" / "16"      the cancellation's interest above / below zero; "0"
//   "18", "07"       the fixed-term cancellation before maturity; "0"
//   run code, "21"   the fixed-term runs; the run's kind digit, "4" on "21"
//   "29" / "30"      the settlement's tax row (copied from the last row
//                    read): "30" when the operation code is "04" to "07"
// The settlement adds rows of types "01", "05", "06", "21", "22", "25",
// "27" and "30" to the balance and subtracts the others; the journal step
// turns "29" and "30" into transaction-tax lines.
#pragma once

#include <cstddef>
#include <string_view>

#include "layouts/fields.h"

namespace vq::pending {

using namespace vq::fld;

inline constexpr std::size_t kSize = 129;
inline constexpr std::size_t kWalkKeySize = 73;  // the key a walk starts from, all "0"
using Record = fld::Record<kSize>;

inline constexpr Text<0x00, 21> account_key{};
inline constexpr Digits<0x15, 8> entry_date{"pending.entry_date"};
inline constexpr Text<0x1d, 2> row_type{};
inline constexpr Text<0x1f, 1> sub_type{};
inline constexpr Digits<0x20, 2> detail_code{"pending.detail_code"};
inline constexpr Digits<0x22, 6> operation_number{"pending.operation_number"};
inline constexpr Text<0x28, 3> operation_reference_2{};
inline constexpr Text<0x2b, 20> operation_reference_3{};
inline constexpr Text<0x3f, 10> operation_reference_4{};
inline constexpr Packed<0x49, 8, 2, true> amount{"pending.amount"};
inline constexpr Digits<0x51, 8> operation_date{"pending.operation_date"};
inline constexpr Text<0x59, 25> description{};
inline constexpr Packed<0x72, 5, 0, false> stamp_user{"pending.stamp_user"};
inline constexpr Packed<0x77, 5, 0, false> stamp_station{"pending.stamp_station"};
inline constexpr Packed<0x7c, 5, 0, false> stamp_date{"pending.stamp_date"};

static_assert(stamp_date.offset + stamp_date.width == kSize);
static_assert(amount.offset == kWalkKeySize);

// The row-type rules the settlement and the journal share.
// True for the row types the settlement adds to the balance.
bool is_credit_row_type(std::string_view row_type2);
// The tax row's type for an operation code: "30" for "04" to "07", else "29".
std::string_view tax_row_type(std::string_view operation_code2);
inline bool is_tax_row_type(std::string_view t) { return t == "29" || t == "30"; }

// Sets the first 73 bytes to "0": the key from which every walk starts.
void set_walk_start(Bytes row);

inline constexpr std::string_view kInterestDescription = "INTERESES";

}  // namespace vq::pending

// Voucher posting: the voucher line, the FCONR04 / FCONR96 argument list
// and the module-library preload, in the run form and the operation form.
//
// Voucher line, 404 bytes (argument 2 of FCONR04 and FCONR96, and the
// record of the voucher routine's close call):
//
//   offset  width  picture        meaning
//        0      4  X(4)           institution code
//        4      3  X(3)           currency code of the entry
//        7      6  X(6)           office codes, two of 3 characters
//       13      6  9(6)           operation reference
//       19      8  9(8)           accounting date: the process date
//       27      1  X              entry class character
//       28      6  9(6)           voucher number
//       34     30  X(30)          ledger account
//       64      4  9(4)           "0000"
//       68      1  X              entry kind '1' or '2'
//       69     35  X(35)          line description
//      104      8  packed 15,2    amount of the line (signed where the
//                                 posting passes a sign)
//      112      8  packed 15,2    second amount, 0
//      120      4  9(4)           "0000" where set
//      124     10  9(10)          reference digits
//      134     10  9(10)          reference digits
//      144      7  9(7)           zeros; the operation posting puts a
//                                 3-digit block field in the last 3
//      151     20  X(20)          blanks, or the operation's field
//      171     10  9(10)          zeros, or the operation's field
//      181      5  packed 8       user number
//      186     17  X(17)          account key without the institution:
//                                 office 3, product 3, currency 3,
//                                 number 7, check character 1
//      203     23  X(23)          blanks
//      226      6  X(6)           operation code block
//      232      6  9(6)           "0" and five characters of the
//                                 operation definition
//      238    150  X(150)         second description
//      388      5  packed 8       station number
//      393      5  packed 8       date of the posting YYYYMMDD (clock)
//      398      1  X              '1' (the operation posting also '2')
//      399      5  packed 8       time of the posting (clock)
#pragma once

#include <cstddef>

#include "copys/fields.h"

namespace vq::voucher {

using namespace vq::fld;

inline constexpr std::size_t kLineSize = 404;
using Line = fld::Record<kLineSize>;

inline constexpr Text<0, 4> institution_code{};
inline constexpr Text<4, 3> currency_code{};
inline constexpr Text<7, 6> office_codes{};
inline constexpr Digits<13, 6> operation_reference{};
inline constexpr Digits<19, 8> accounting_date{};
inline constexpr Text<27, 1> entry_class{};
inline constexpr Digits<28, 6> voucher_number{};
inline constexpr Text<34, 30> ledger_account{};
inline constexpr Digits<64, 4> zeros_64{};
inline constexpr Text<68, 1> entry_kind{};
inline constexpr Text<69, 35> description{};
inline constexpr Packed<104, 8, 2, true> amount{};
inline constexpr Packed<112, 8, 2> second_amount{};
inline constexpr Digits<120, 4> zeros_120{};
inline constexpr Digits<124, 10> reference_1{};
inline constexpr Digits<134, 10> reference_2{};
inline constexpr Digits<144, 7> operation_field_144{};
inline constexpr Text<151, 20> operation_field_151{};
inline constexpr Digits<171, 10> operation_field_171{};
inline constexpr Packed<181, 5> user_number{};
inline constexpr Text<186, 17> account_key{};
inline constexpr Text<203, 23> blanks_203{};
inline constexpr Text<226, 6> operation_code_block{};
inline constexpr Digits<232, 6> operation_definition{};
inline constexpr Text<238, 150> second_description{};
inline constexpr Packed<388, 5> station_number{};
inline constexpr Packed<393, 5> posting_date{};
inline constexpr Text<398, 1> line_marker{};
inline constexpr Packed<399, 5> posting_time{};
static_assert(posting_time.offset + posting_time.width == kLineSize);

}  // namespace vq::voucher

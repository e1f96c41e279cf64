// The statement work files: a statement passes from its preparation to its
// print through three record-manager files, each reached through its own
// savings file-access routine.
//
//   OAHOA23  STATEMENT-HEADER-RECORD   one per account to get a statement;
//            filled by the caller that requests the statements
//   OAHOA24  STATEMENT-LINE-RECORD     one per statement line; written by
//            the preparations, walked in key order by the print
//   OAHOA96  STATEMENT-CONCEPT-RECORD  an account's own text for a
//            movement description; filled by the caller
//
// Amounts are 8-byte packed decimals, 15 digits with 2 decimals and a sign;
// dates YYYYMMDD.
//
// STATEMENT-HEADER-RECORD, 142 bytes; key 0 bytes 0-20, unique.
//
//   offset  width  picture  meaning
//   0          21  X(21)    ACCOUNT-KEY of the account
//   21          8  9(8)     period start date
//   29          8  9(8)     period end date
//   37         90  X(90)    e-mail address; blank: the statement is printed
//   127        15  X(15)    (the caller's own)
//
// STATEMENT-LINE-RECORD, 132 bytes; key 0 bytes 0-58, duplicates (the
// sequence is always zeros, so equal movements give equal keys).  An
// account's opening-balance line has the movement date "00000000" and so
// sorts before its movement lines.
//
//   offset  width  picture           movement line (from the     opening-balance
//                                    MOVEMENT-RECORD's bytes)    line
//   0          21  X(21)             account key                 account key
//   21          8  9(8)              movement date (21)          "00000000"
//   29          8  X(8)              movement time (29)          "00000000"
//   37          1  X                 debit/credit class (154)    "0"
//   38          6  X(6)              operation number (51)       "000000"
//   44          2  X(2)              movement code (40)          "00"
//   46         13  9(13)             sequence, zeros             zeros
//   59          4  X(4)              operation, bytes 47-50      "0000"
//   63         25  X(25)             concept: the statement      blanks
//                                    text of the movement
//   88          8  packed S9(13)V99  amount (105), positive      zero
//   96          5  packed 9(8)       operation date (113) as a   zero
//                                    number, shown as the value
//                                    date; zero when it equals
//                                    the movement date or is
//                                    all zeros
//   101         8  packed S9(13)V99  previous balance: the       balance brought
//                                    account balance (not read   forward
//                                    by the print)
//   109        10  X(10)             cheque number: operation    blanks
//                                    reference 4 (80) for the
//                                    products that show cheques
//   119         3  X(3)              office of the operation     "000"
//                                    (37)
//   122         5  packed 9(8)       date written (166), as the  "00000" characters
//                                    movement holds it
//   127         5  packed 9(8)       user number of the writer   "00000" characters
//                                    (155)
//   132                              end
//
// STATEMENT-CONCEPT-RECORD, 222 bytes; key 0 bytes 0-40, unique.
//
//   offset  width  picture  meaning
//   0          21  X(21)    ACCOUNT-KEY of the account
//   21         20  X(20)    first 20 characters of a movement description
//   41         25  X(25)    the text the statement shows instead
//   66        156  X(156)   (the caller's own)
#pragma once

#include <cstddef>
#include <string_view>

#include "layouts/fields.h"

namespace vq::statement {

using namespace vq::fld;

namespace header {
inline constexpr std::size_t kSize = 142;
using Record = fld::Record<kSize>;
inline constexpr Text<0, 21> account_key{};
inline constexpr Text<21, 8> period_start{};
inline constexpr Text<29, 8> period_end{};
inline constexpr Text<37, 90> email_address{};
inline constexpr Text<127, 15> caller_own{};
static_assert(caller_own.offset + caller_own.width == kSize);
}  // namespace header

namespace line {
inline constexpr std::size_t kSize = 132;
using Record = fld::Record<kSize>;
inline constexpr Text<0, 59> key{};
inline constexpr Text<0, 21> account_key{};
inline constexpr Text<21, 8> movement_date{};
inline constexpr Text<29, 8> movement_time{};
inline constexpr Text<37, 1> debit_credit_class{};
inline constexpr Text<38, 6> operation_number{};
inline constexpr Text<44, 2> movement_code{};
inline constexpr Text<46, 13> sequence{};
inline constexpr Text<59, 4> operation_tail{};
inline constexpr Text<63, 25> statement_text{};
inline constexpr Packed<88, 8, 2, true> amount{"statement.line.amount"};
inline constexpr Packed<96, 5, 0, false> value_date{"statement.line.value_date"};
inline constexpr Packed<101, 8, 2, true> previous_balance{"statement.line.previous_balance"};
inline constexpr Text<109, 10> cheque_number{};
inline constexpr Text<119, 3> office{};
inline constexpr Text<122, 5> stamp_date{};  // the movement's packed bytes, copied
inline constexpr Text<127, 5> stamp_user{};  // the movement's packed bytes, copied
static_assert(stamp_user.offset + stamp_user.width == kSize);

// The opening-balance line is told by its movement date alone.
inline constexpr std::string_view kOpeningDate = "00000000";
inline bool is_opening(CBytes r) { return movement_date.equals(r, kOpeningDate); }
}  // namespace line

namespace concepts {
inline constexpr std::size_t kSize = 222;
using Record = fld::Record<kSize>;
inline constexpr Text<0, 41> key{};
inline constexpr Text<0, 21> account_key{};
inline constexpr Text<21, 20> description{};
inline constexpr Text<41, 25> text{};
inline constexpr Text<66, 156> caller_own{};
static_assert(caller_own.offset + caller_own.width == kSize);
}  // namespace concepts

}  // namespace vq::statement

// ---------------------------------------------------------------------------
// CO-HOLDER-RECORD: 466 bytes, file OAHOA27, key 0 the ACCOUNT-KEY
// (unique).  The further holders of a joint, associative or solidary
// account: eight entries of 53 bytes from offset 22.
//
//   offset  width  picture  meaning
//   0          21  X(21)    ACCOUNT-KEY of the account
//   21          1  X        (further co-holder data)
//   22    8 x 53            co-holder entries, entry n at 22 + 53 (n - 1):
//     +0        2  X(2)       document type
//     +2       10  X(10)      document number
//     +12      40  X(40)      name
//     +52       1  X          (further co-holder data)
//   446        20  X(20)    (further co-holder data)
//
// The names of the first three entries fall at 34, 87 and 140.
namespace vq::co_holder {
using namespace vq::fld;
inline constexpr std::size_t kSize = 466;
using Record = fld::Record<kSize>;
inline constexpr Text<0, 21> account_key{};
inline constexpr Text<34, 40> name_1{};
inline constexpr Text<87, 40> name_2{};
inline constexpr Text<140, 40> name_3{};
inline constexpr int kNames = 3;
// Name n, 1 to 3.
inline std::string_view name(CBytes r, int n) {
    return n == 1 ? name_1.get(r) : n == 2 ? name_2.get(r) : name_3.get(r);
}

inline constexpr int kEntries = 8;
inline constexpr std::size_t kEntriesOffset = 22;
inline constexpr std::size_t kEntrySize = 53;
namespace entry {
inline constexpr Text<0, 2> document_type{};
inline constexpr Text<2, 10> document_number{};
inline constexpr Text<12, 40> name{};
}  // namespace entry
// Entry n, 1 to 8.
inline CBytes entry_of(CBytes r, int n) { return r.subspan(kEntriesOffset + kEntrySize * (n - 1), kEntrySize); }
inline Bytes entry_of(Bytes r, int n) { return r.subspan(kEntriesOffset + kEntrySize * (n - 1), kEntrySize); }
static_assert(kEntriesOffset + entry::name.offset == name_1.offset);
static_assert(kEntriesOffset + kEntrySize + entry::name.offset == name_2.offset);
static_assert(kEntriesOffset + kEntries * kEntrySize + 20 == kSize);
}  // namespace vq::co_holder

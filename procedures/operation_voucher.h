// The voucher line of an operation: the 404-byte line of the voucher
// posting (procedures/voucher_posting.h) as the programs that post from an
// OPERATION-BLOCK fill it, field by field from the block, the operation
// definition, the account and the common area.  The settlement and the
// charge collection post these lines through the operation form.
//
//   offset  width  picture      content
//   0           4  X(4)         institution: OPERATION-RECORD +0x00
//   4           3  X(3)         currency of the account: ACCOUNT-RECORD +0x0a
//   7           3  X(3)         office of the operation: block +0x17
//   10          3  X(3)         second office code: block +0x1a
//   13          3  X(3)         voucher field 2: OPERATION-RECORD +0x3c
//   16          3  X(3)         voucher field 3: OPERATION-RECORD +0x3f
//   19          8  9(8)         process date YYYYMMDD
//   27          1  X            voucher field 1: OPERATION-RECORD +0x3b
//   28          6  X(6)         operation number of the block (+0x0b)
//   34         30  X(30)        ledger account, or 30 blanks
//   64          4  9(4)         "0000"
//   68          1  X            debit/credit indicator: "1" debit, "2" credit
//   69         35  X(35)        text, blank-padded
//   104         8  packed 15,2  amount, with its sign
//   112         8  packed 15,2  zero, unsigned (00 .. 00 0F)
//   120         4  9(4)         "0000"
//   124        24  9(24)        voucher reference (the poster's, zeros unless
//                               it sets one)
//   148         3  X(3)         block +0xed (item count, operation reference 2)
//   151        20  X(20)        block +0x113 (operation reference 3)
//   171        10  9(10)        block +0x127 (operation reference 4) as a
//                               number: a character that is not a digit
//                               moves as "0"
//   181         5  packed 8     user number (common area)
//   186        17  X(17)        the account key without its institution
//   203        23  X(23)        blanks
//   226         3  X(3)         operation group: OPERATION-RECORD +0x22
//   229         1  9            "0"
//   230         2  9(2)         operation code: OPERATION-RECORD +0x25
//   232         1  9            "0"
//   233         4  X(4)         definition code: OPERATION-RECORD +0x04
//   237         1  X            variant: OPERATION-RECORD +0x08
//   238        25  X(25)        operation description: OPERATION-RECORD +0x09
//   263       125  X(125)       blanks
//   388         5  packed 8     station number (common area)
//   393         5  packed 8     date of the posting YYYYMMDD (system date)
//   398         1  X            voucher kind byte
//   399         5  packed 8     time of the posting HHMMSScc (system time)
//
// Offsets 226 to 262 are the operation's part of the line; a poster may
// take them from another definition than the one it posts.
#pragma once

#include <string_view>

#include "layouts/common_area.h"
#include "layouts/fields.h"
#include "procedures/voucher_posting.h"

namespace vq::voucher::operation_line {

using namespace vq::fld;

inline constexpr Text<0, 4> institution_code{};
inline constexpr Text<4, 3> currency_code{};
inline constexpr Text<7, 3> office{};
inline constexpr Text<10, 3> second_office_code{};
inline constexpr Text<13, 3> voucher_field_2{};
inline constexpr Text<16, 3> voucher_field_3{};
inline constexpr Digits<19, 8> process_date{"voucher.operation_line.process_date"};
inline constexpr Text<27, 1> voucher_field_1{};
inline constexpr Text<28, 6> operation_number{};
inline constexpr Text<34, 30> ledger_account{};
inline constexpr Text<64, 4> zeros_64{};
inline constexpr Text<68, 1> indicator{};
inline constexpr Text<69, 35> text{};
inline constexpr Packed<104, 8, 2, true> amount{"voucher.operation_line.amount"};
inline constexpr Packed<112, 8, 2, false> second_amount{"voucher.operation_line.second_amount"};
inline constexpr Text<120, 4> zeros_120{};
inline constexpr Text<124, 24> reference{};
inline constexpr Text<148, 3> item_count{};
inline constexpr Text<151, 20> operation_reference_3{};
inline constexpr Text<171, 10> item_number{};
inline constexpr Packed<181, 5> user_number{"voucher.operation_line.user_number"};
inline constexpr Text<186, 17> account_key{};
inline constexpr Text<203, 23> blanks_203{};
inline constexpr Text<226, 37> operation_part{};
inline constexpr Text<226, 3> group{};
inline constexpr Text<229, 1> zero_229{};
inline constexpr Text<230, 2> code{};
inline constexpr Text<232, 1> zero_232{};
inline constexpr Text<233, 4> definition_code{};
inline constexpr Text<237, 1> variant{};
inline constexpr Text<238, 25> description{};
inline constexpr Text<263, 125> blanks_263{};
inline constexpr Packed<388, 5> station_number{"voucher.operation_line.station_number"};
inline constexpr Packed<393, 5> posting_date{"voucher.operation_line.posting_date"};
inline constexpr Text<398, 1> kind_byte{};
inline constexpr Packed<399, 5> posting_time{"voucher.operation_line.posting_time"};
static_assert(posting_time.offset + posting_time.width == kLineSize);

inline constexpr std::string_view kDebit = "1";
inline constexpr std::string_view kCredit = "2";

// Fills every field of the line from the common area, the block, the
// operation definition and the account: the ledger account blank, the
// indicator, text and amount left for the poster (blank, zero), the
// reference 24 zeros, the kind byte as it stands, the date and time of the
// posting from the system clock at this moment.
void fill(Line& line, ca::CommonArea c, CBytes block, CBytes operation, CBytes account);

// Offsets 226 to 262 of the line from a definition (OPERATION-RECORD).
void set_operation_part(Line& line, CBytes operation);

}  // namespace vq::voucher::operation_line

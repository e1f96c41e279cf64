// Records the teller vouchers write and read in the operations module's
// files, through its routines Opera87 (voucher copies) and OPERA12 (the
// voucher message).
//
// stamp = 5-byte packed, 8 digits, unsigned; amount = 8-byte packed, 15
// digits, 2 decimals, signed.
#pragma once

#include <cstddef>

#include "layouts/fields.h"

// ---------------------------------------------------------------------------
// VOUCHER-COPY-RECORD: 562 bytes, one per printed voucher line, inserted
// through Opera87 (file OPERA87 of the operations module).  Written by the
// teller vouchers and the narrow voucher; the operations module reprints
// and audits vouchers from them.  The file keeps them in the order of
// bytes 0-65 with duplicates (a reprint stores its lines again under the
// same sequence numbers).
//
//   offset  width  type     field
//   0           4  text     institution code (common area)
//   4           8  digits   process date YYYYMMDD
//   12          6  text     "000" and the office of the OPERATION-BLOCK
//   18          2  text     origin letter of the OPERATION-BLOCK and a blank
//   20          4  text     "0" and OPERATION-RECORD 0x22 (3)
//   24          6  text     "0" and OPERATION-RECORD 0x04 (5)
//   30          4  text     "00" and the operation code
//   34          8  text     "00" and the transaction number
//   42         16  text     "0" characters
//   58          8  digits   line sequence within the call, from "00000000"
//   66         35  text     operation name (25) and 10 blanks
//   101         2  text     "NT" (teller vouchers) or "TI" (narrow voucher)
//   103         6  text     codes 1 to 3 of the print request
//   109         2  text     code 5 of the print request
//   111       100  text     the request's 80 blanks and 20 blanks
//   211         4  text     form code of the print request
//   215       220  text     the first 220 characters of the line
//   435        35  text     the writing program's id ("OAHOR179",
//                           "Oahor179a"; the narrow voucher "OAHOR134")
//   470        60  text     holder name (40) and 20 blanks
//   530         4  text     "0" and the currency code
//   534         8  amount   the operation's amount as the program gives it
//   542         5  stamp    user number
//   547         5  stamp    station number
//   552         5  stamp    time of day HHMMSSCC
//   557         5  stamp    date YYYYMMDD
//   562                     end
// ---------------------------------------------------------------------------
namespace vq::voucher_copy {
using namespace vq::fld;
inline constexpr std::size_t kSize = 562;
inline constexpr std::size_t kKeySize = 66;
using Record = fld::Record<kSize>;
inline constexpr Text<0, 4> institution_code{};
inline constexpr Text<4, 8> process_date{};
inline constexpr Text<12, 6> office{};
inline constexpr Text<18, 2> origin{};
inline constexpr Text<20, 4> operation_group{};
inline constexpr Text<24, 6> operation_definition{};
inline constexpr Text<30, 4> operation_code{};
inline constexpr Text<34, 8> transaction_number{};
inline constexpr Text<42, 16> zeros{};
inline constexpr Digits<58, 8> line_sequence{"voucher_copy.line_sequence"};
inline constexpr Text<0, 66> key{};
inline constexpr Text<66, 35> operation_name{};
inline constexpr Text<101, 2> kind{};
inline constexpr Text<103, 6> codes_1_to_3{};
inline constexpr Text<109, 2> code_5{};
inline constexpr Text<111, 100> request_blanks{};
inline constexpr Text<211, 4> form_code{};
inline constexpr Text<215, 220> line_text{};
inline constexpr Text<435, 35> program{};
inline constexpr Text<470, 60> holder_name{};
inline constexpr Text<530, 4> currency_code{};
inline constexpr Packed<534, 8, 2, true> amount{"voucher_copy.amount"};
inline constexpr Packed<542, 5, 0, false> stamp_user{"voucher_copy.stamp_user"};
inline constexpr Packed<547, 5, 0, false> stamp_station{"voucher_copy.stamp_station"};
inline constexpr Packed<552, 5, 0, false> stamp_time{"voucher_copy.stamp_time"};
inline constexpr Packed<557, 5, 0, false> stamp_date{"voucher_copy.stamp_date"};
static_assert(stamp_date.offset + stamp_date.width == kSize);
inline constexpr std::string_view kTellerKind = "NT";
inline constexpr std::string_view kNarrowKind = "TI";
}  // namespace vq::voucher_copy

// ---------------------------------------------------------------------------
// VOUCHER-MESSAGE-RECORD: 264 bytes, file OPERA12 of the operations module,
// key 0 the institution code (4, unique): the text an institution prints at
// the foot of its vouchers.
//
//   offset  width  type     field
//   0           4  text     institution code
//   4          60  text     message text; blank = none
//   64        200  -        (operations module's own)
// ---------------------------------------------------------------------------
namespace vq::voucher_message {
using namespace vq::fld;
inline constexpr std::size_t kSize = 264;
using Record = fld::Record<kSize>;
inline constexpr Text<0, 4> institution_code{};
inline constexpr Text<4, 60> text{};
inline constexpr Text<64, 200> module_area{};
static_assert(module_area.offset + module_area.width == kSize);
}  // namespace vq::voucher_message

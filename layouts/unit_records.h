// The numbered unit rows of a fixed-term deposit and the files beside them:
//   UNIT-RECORD          one unit amount of an operation (file OAHOA63)
//   UNIT-COUNTER-RECORD  the last sequence issued per institution, year and
//                        office (file OAHOA48)
//   UNIT-SUSPENSION-RECORD
//                        keeps an account out of the unit rows until a date
//                        of its own (file OAHOA88)
// Each is reached through its own file-access routine with the ACCESS-CALL;
// their keys are those of the savings file table.
//
// Types: text n = n characters, blank-padded; digits n = n display digits;
// amount = 8-byte packed, 15 digits, 2 decimals, signed; stamp = 5-byte
// packed, 9 digits, unsigned.
#pragma once

#include <cstddef>
#include <string_view>

#include "layouts/fields.h"

// ---------------------------------------------------------------------------
// UNIT-RECORD: 105 bytes, file OAHOA63.
//
//   offset  width  type     field                      issue / closing
//   0           4  text     institution                the account's
//   4           3  text     issuing office             block 0x17
//   7           4  digits   year YYYY                  of the process date
//   11          8  digits   sequence                   the office's counter
//   19          1  digit    check digit                (check_digit below)
//   20          3  text     account office             the account's
//   23          3  text     account product            the account's
//   26          3  text     account currency           the account's
//   29          7  digits   account number             the account's
//   36          1  text     account check character    the account's
//   37          8  digits   issue date                 process date
//   45          6  digits   issuing operation number   block 0x0b
//   51          8  amount   operation amount           block 0x54
//   59          1  text     unit state                 "1" open / "9" closed
//   60          1  text     second marker              "1"
//   61          1  text     third marker               "1"
//   62          8  digits   reserved date              "00000000"
//   70          8  digits   closing date               "00000000" / process
//                                                      date
//   78          2  digits   closing operation number,  "00" / block 0x0b
//                           first part                 first 2 digits
//   80          4  digits   closing operation number,  "0000" / block 0x0b
//                           second part                last 4 digits
//   84          5  stamp    user number                common area
//   89          5  stamp    station number             common area
//   94          1  text     stamp marker               "1"
//   95          5  stamp    time HHMMSScc              system time
//   100         5  stamp    date                       process date
//   105                     end
//
// The first 20 bytes are the unit number.  Keys (savings file table): key 0
// bytes 1-51, unique; key 1 bytes 1-20, the unit number, duplicates; key 2
// bytes 1-4, 21-51 and 5-20, duplicates: institution and account first,
// then issue date and operation, so key 2 lists an account's rows oldest
// first.  The routine OAHOA63 takes two key areas after the record, 20
// bytes for key 1 and 51 for key 2.
// ---------------------------------------------------------------------------
namespace vq::unit {

using namespace vq::fld;

inline constexpr std::size_t kSize = 105;
inline constexpr std::size_t kKey1Size = 20;  // the unit number
inline constexpr std::size_t kKey2Size = 51;  // account key, issue, unit number
using Record = fld::Record<kSize>;

inline constexpr Text<0, 4> institution{};
inline constexpr Text<4, 3> issuing_office{};
inline constexpr Digits<7, 4> year{"unit.year"};
inline constexpr Digits<11, 8> sequence{"unit.sequence"};
inline constexpr Text<19, 1> check_digit_field{};
inline constexpr Text<0, 20> unit_number{};
inline constexpr Text<20, 17> account_part{};  // office, product, currency, number, check character
inline constexpr Digits<37, 8> issue_date{"unit.issue_date"};
inline constexpr Digits<45, 6> issuing_operation_number{"unit.issuing_operation_number"};
inline constexpr Packed<51, 8, 2, true> operation_amount{"unit.operation_amount"};
inline constexpr Text<59, 1> state{};
inline constexpr Text<60, 1> second_marker{};
inline constexpr Text<61, 1> third_marker{};
inline constexpr Digits<62, 8> reserved_date{"unit.reserved_date"};
inline constexpr Digits<70, 8> closing_date{"unit.closing_date"};
inline constexpr Text<78, 2> closing_operation_first{};
inline constexpr Text<80, 4> closing_operation_second{};
inline constexpr Packed<84, 5, 0, false> stamp_user{"unit.stamp_user"};
inline constexpr Packed<89, 5, 0, false> stamp_station{"unit.stamp_station"};
inline constexpr Text<94, 1> stamp_marker{};
inline constexpr Packed<95, 5, 0, false> stamp_time{"unit.stamp_time"};
inline constexpr Packed<100, 5, 0, false> stamp_date{"unit.stamp_date"};

static_assert(stamp_date.offset + stamp_date.width == kSize);
static_assert(account_part.offset + account_part.width == issue_date.offset);

inline constexpr std::string_view kOpen = "1";
inline constexpr std::string_view kClosed = "9";

// The 46 characters the check digit is taken over: institution 4, issuing
// office 3, account office 3, product 3, currency 3, account number 7,
// check character 1, issue date 8, sequence 8, issuing operation number 6.
inline constexpr std::size_t kCheckSourceSize = 46;

// The check digit of a unit number: each character's low four bits times
// the weights 7, 6, 5, 4, 3, 2, 7, 6, ... from the first character on,
// summed to S; R = S modulo 11; the digit is the units digit of R + 11 (R =
// 0 gives "1", 9 gives "0", 10 gives "1").  `source` is the 46 characters
// above (any length is weighed the same way).
char check_digit(std::string_view source);
int check_sum(std::string_view source);  // S

}  // namespace vq::unit

// ---------------------------------------------------------------------------
// UNIT-COUNTER-RECORD: 34 bytes, file OAHOA48, key 0 bytes 1-11
// (institution, year, office), unique: each office keeps its own counter
// for each year.
//
//   offset  width  type     field
//   0           4  text     institution (the OPERATION-RECORD's)
//   4           4  digits   year YYYY of the process date
//   8           3  text     office (block 0x17)
//   11          8  digits   last sequence issued
//   19          5  stamp    user number of the last update
//   24          5  stamp    station number of the last update
//   29          5  stamp    process date of the last update
//   34                      end
// ---------------------------------------------------------------------------
namespace vq::unit_counter {

using namespace vq::fld;

inline constexpr std::size_t kSize = 34;
inline constexpr std::size_t kKeySize = 11;
using Record = fld::Record<kSize>;

inline constexpr Text<0, 4> institution{};
inline constexpr Digits<4, 4> year{"unit_counter.year"};
inline constexpr Text<8, 3> office{};
inline constexpr Text<0, kKeySize> key{};
inline constexpr Digits<11, 8> last_sequence{"unit_counter.last_sequence"};
inline constexpr Packed<19, 5, 0, false> stamp_user{"unit_counter.stamp_user"};
inline constexpr Packed<24, 5, 0, false> stamp_station{"unit_counter.stamp_station"};
inline constexpr Packed<29, 5, 0, false> stamp_date{"unit_counter.stamp_date"};

static_assert(stamp_date.offset + stamp_date.width == kSize);

}  // namespace vq::unit_counter

// ---------------------------------------------------------------------------
// UNIT-SUSPENSION-RECORD: 50 bytes, file OAHOA88, key 0 the ACCOUNT-KEY
// (bytes 1-21, unique).  The unit rows leave the account alone up to and
// including the suspension date.
//
//   offset  width  type     field
//   0          21  text     ACCOUNT-KEY
//   21          8  digits   suspension date YYYYMMDD
//   29         21  -        (maintenance's own)
//   50                      end
// ---------------------------------------------------------------------------
namespace vq::unit_suspension {

using namespace vq::fld;

inline constexpr std::size_t kSize = 50;
using Record = fld::Record<kSize>;

inline constexpr Text<0, 21> account_key{};
inline constexpr Digits<21, 8> suspension_date{"unit_suspension.suspension_date"};
inline constexpr Text<29, 21> reserved{};

static_assert(reserved.offset + reserved.width == kSize);

}  // namespace vq::unit_suspension

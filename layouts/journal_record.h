// The journal record of an operation and the eight journal areas that go
// with it: what every journal routine of the originating modules receives
// (the journal step of an operation, the journal step of the fixed-term
// postings and the charge collection build it the same way).
//
// JOURNAL-RECORD, 279 bytes.  Types: text n; digits n; amount = 8-byte
// packed, 15 digits, 2 decimals, signed; packed date = 5-byte packed, 8
// digits, unsigned.  The last column is what an ordinary line holds.
//
//   offset      width  type     field                 ordinary line
//   0   (0x00)      4  text     institution code      the pending row's
//   4   (0x04)      3  text     office of the         block 0x17
//                               operation
//   7   (0x07)      8  digits   process date          common area
//   15  (0x0f)      8  digits   user number           common area
//   23  (0x17)      3  text     currency              the pending row's
//   26  (0x1a)      3  text     operation group       operation 0x22
//   29  (0x1d)      2  text     operation code        operation 0x25
//   31  (0x1f)      1  text     class: "1" or "2"     by the code
//   32  (0x20)      3  text     product               the account's
//   35  (0x23)      3  digits   zeros                 "000"
//   38  (0x26)      4  digits   zeros                 "0000"
//   42  (0x2a)      4  text     definition code       operation 0x05-0x08
//   46  (0x2e)      4  text     second definition     "0000"
//                               code
//   50  (0x32)      1  text     line kind             the row's sub-type
//   51  (0x33)      4  digits   zeros                 "0000"
//   55  (0x37)      6  digits   zeros                 "000000"
//   61  (0x3d)      3  text     account office        the account's
//   64  (0x40)      8  digits   account number        "0" + the 7 digits
//   72  (0x48)      1  text     check character       the account's
//   73  (0x49)      6  digits   operation number      block 0x0b
//   79  (0x4f)      8  digits   station number        common area
//   87  (0x57)      8  digits   time HHMMSScc         system time
//   95  (0x5f)     25  text     description           operation 0x09
//   120 (0x78)      3  text     operation reference 2 the row's
//   123 (0x7b)     20  text     operation reference 3 the row's
//   143 (0x8f)     10  text     operation reference 4 the row's
//   153 (0x99)  15 x 8 amount   amounts 1 to 15, amount k at 153 + 8 (k - 1):
//                                 1 (153) amount 0               zero
//                                 2 (161) amount of the line     the row's
//                                 3 (169) second amount          zero
//                                 4-14 (177-264) further amounts zero
//                                 15 (265) balance after the line
//   273 (0x111)     1  text     mark                  "1"
//   274 (0x112)     5  packed   system date
//                      date
//   279                         end
//
// Journal areas: eight areas follow the record in every journal call, of
// 53, 79, 55, 54, 55, 64, 26 and 15 bytes.  The library fills none of them.
//
// Journal call, 14 arguments by reference: common area; function 9(5)
// ("00002" store a line, "00005" read one back, "00003" rewrite it, "00001"
// close); the journal record; the eight areas; result 9(7); key number
// 9(4) "0000"; mode S9(3) 0.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "layouts/fields.h"

namespace vq::journal_record {

using namespace vq::fld;

inline constexpr std::size_t kSize = 279;
using Record = fld::Record<kSize>;

// The line key: the bytes before the description (institution through the
// time of the line).  The journal routines read a line back by it.
inline constexpr std::size_t kLineKeySize = 95;

inline constexpr Text<0, 4> institution_code{};
inline constexpr Text<4, 3> office{};
inline constexpr Digits<7, 8> process_date{"journal_record.process_date"};
inline constexpr Digits<15, 8> user_number{"journal_record.user_number"};
inline constexpr Text<23, 3> currency{};
inline constexpr Text<26, 3> group{};
inline constexpr Text<29, 2> operation_code{};
inline constexpr Text<31, 1> line_class{};
inline constexpr Text<32, 3> product{};
inline constexpr Digits<35, 3> zeros_1{"journal_record.zeros_1"};
inline constexpr Digits<38, 4> zeros_2{"journal_record.zeros_2"};
inline constexpr Text<42, 4> definition_code{};
inline constexpr Text<46, 4> second_definition_code{};
inline constexpr Text<50, 1> line_kind{};
inline constexpr Digits<51, 4> zeros_3{"journal_record.zeros_3"};
inline constexpr Digits<55, 6> zeros_4{"journal_record.zeros_4"};
inline constexpr Text<61, 3> account_office{};
inline constexpr Digits<64, 8> account_number{"journal_record.account_number"};
inline constexpr Text<72, 1> check_character{};
inline constexpr Digits<73, 6> operation_number{"journal_record.operation_number"};
inline constexpr Digits<79, 8> station_number{"journal_record.station_number"};
inline constexpr Digits<87, 8> time{"journal_record.time"};
inline constexpr Text<0, kLineKeySize> line_key{};
inline constexpr Text<95, 25> description{};
inline constexpr Text<120, 3> operation_reference_2{};
inline constexpr Text<123, 20> operation_reference_3{};
inline constexpr Text<143, 10> operation_reference_4{};
inline constexpr int kAmountCount = 15;
inline constexpr std::size_t kAmountsOffset = 153;
template <int K>
    requires(K >= 1 && K <= kAmountCount)
inline constexpr Packed<kAmountsOffset + 8 * (K - 1), 8, 2, true> amount{"journal_record.amount"};
inline constexpr Packed<153, 8, 2, true> amount_0{"journal_record.amount_0"};
inline constexpr Packed<161, 8, 2, true> line_amount{"journal_record.line_amount"};
inline constexpr Packed<169, 8, 2, true> second_amount{"journal_record.second_amount"};
inline constexpr Packed<265, 8, 2, true> balance_after{"journal_record.balance_after"};
inline constexpr Text<273, 1> mark{};
inline constexpr Packed<274, 5, 0, false> system_date{"journal_record.system_date"};

static_assert(amount<2>.offset == line_amount.offset && amount<15>.offset == balance_after.offset);
static_assert(system_date.offset + system_date.width == kSize);
static_assert(description.offset == kLineKeySize);

inline constexpr std::array<std::size_t, 8> kAreaSizes = {53, 79, 55, 54, 55, 64, 26, 15};
inline constexpr std::size_t kArgumentCount = 14;

// The class of a line by operation code: "1" for 01, 04, 07, 19, 21, 22,
// 25, 30; "2" for 02, 03, 05, 06, 15, 16, 18, 20, 29; "" for any other.
std::string_view line_class_of(std::string_view operation_code2);

// The journal routine of an origin letter: the table below, a blank read
// as "V", and "Z" (the automatic close) journalling through OPERA04 as "V"
// does; "" for any other letter, which callers report as a failure.
std::string_view routine_of(char origin_letter);

// The twelve journal routines, in the order of the origin-letter table.
struct OriginRoutine {
    char letter;
    std::string_view routine;
};
inline constexpr std::array<OriginRoutine, 12> kOriginTable = {{{'V', "OPERA04"},
                                                                {'C', "OPERA16"},
                                                                {'A', "OCREA90"},
                                                                {'B', "FCTTA15"},
                                                                {'I', "OIAFA10"},
                                                                {'L', "FCONA141"},
                                                                {'M', "OCAJA02"},
                                                                {'N', "OCREA216"},
                                                                {'O', "OESPA02"},
                                                                {'P', "OPERA42"},
                                                                {'H', "OHOTA15"},
                                                                {'X', "OBOVA04"}}};

}  // namespace vq::journal_record

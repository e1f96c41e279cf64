// MOVEMENT-SELECTION-RECORD: one selected current movement, as the work
// file OAHOA40 hands it to the reports of other modules (146 bytes).  It is
// the MOVEMENT-RECORD (movement_record.h) taken field by field, the key
// parts in the order institution, currency, office, product.
//
//   offset  width  content                               movement bytes
//   0           4  institution                           0-3
//   4           3  currency                              10-12
//   7           3  office of the account                 4-6
//   10          3  product                               7-9
//   13          8  account number and check character    13-20
//   21          8  movement date                         21-28
//   29          8  blanks (the time is not carried)      -
//   37          3  office of the operation               37-39
//   40          2  movement code                         40-41
//   42          5  operation number 4 and variant 1      46-50
//   47          3  movement kind and reference kind      42-44
//   50         39  operation number (sequence) and       51-89
//                  operation references 2 to 4
//   89         16  amount and operation date             105-120
//   105        36  description, debit/credit class,      129-164
//                  user and station stamps
//   141         5  date written                          166-170
//   146            end
//
// Movement bytes 29-36 (time), 45, 90-104 (reference text), 121-128 (value
// date) and 165 are not carried.  Key 0 of OAHOA40: bytes 0-46, duplicates.
#pragma once

#include <cstddef>

#include "layouts/fields.h"

namespace vq::movement_selection {

inline constexpr std::size_t kSize = 146;
using Record = fld::Record<kSize>;

inline constexpr fld::Text<0, 4> institution{};
inline constexpr fld::Text<4, 3> currency{};
inline constexpr fld::Text<7, 3> office{};
inline constexpr fld::Text<10, 3> product{};
inline constexpr fld::Text<13, 8> account_number_and_check{};
inline constexpr fld::Digits<21, 8> movement_date{"movement_selection.movement_date"};
inline constexpr fld::Text<29, 8> time_blanks{};
inline constexpr fld::Text<37, 3> operation_office{};
inline constexpr fld::Text<40, 2> movement_code{};
inline constexpr fld::Text<42, 5> operation{};
inline constexpr fld::Text<47, 3> kinds{};
inline constexpr fld::Text<50, 39> operation_references{};
inline constexpr fld::Packed<89, 8, 2, true> amount{"movement_selection.amount"};
inline constexpr fld::Digits<97, 8> operation_date{"movement_selection.operation_date"};
inline constexpr fld::Text<105, 25> description{};
inline constexpr fld::Text<130, 1> debit_credit_class{};
inline constexpr fld::Packed<141, 5, 0, false> stamp_date{"movement_selection.stamp_date"};
static_assert(stamp_date.offset + stamp_date.width == kSize);

// The byte ranges taken from the movement: (offset here, movement offset,
// width), in the order of the table above.
struct Carried {
    std::size_t to, from, width;
};
inline constexpr Carried kFromMovement[] = {
    {0, 0, 4},    {4, 10, 3},   {7, 4, 3},    {10, 7, 3},    {13, 13, 8},  {21, 21, 8},  {37, 37, 3},
    {40, 40, 2},  {42, 46, 5},  {47, 42, 3},  {50, 51, 39},  {89, 105, 16}, {105, 129, 36}, {141, 166, 5},
};

}  // namespace vq::movement_selection

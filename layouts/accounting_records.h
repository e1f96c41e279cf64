// Tables of the accounting module that the library reads and writes
// besides the currencies (currency_record.h).  Files under
// "<drive>:\VARQ\SISTEMAS\", definitions in modules/system/rm_file.cpp.
#pragma once

#include <cstddef>

#include "layouts/fields.h"

// ---------------------------------------------------------------------------
// NUMBERING-RECORD: 73 bytes, file FCONA06 (voucher and charge numbering),
// key 0 bytes 0-11 (institution, office, year, kind).  Callers pass a
// 5-byte companion area after the record, which the routine does not read.
//
//   offset  width  picture     meaning
//   0           4  X(4)        institution code
//   4           3  X(3)        office code
//   7           4  9(4)        year
//   11          1  X           kind of numbering
//   12         25  X(25)       description
//   37         10  X(10)       short description
//   47          1  X           flag
//   48          1  X           flag
//   49          4  packed 7    last number given
//   53          5  packed 8    user number of the last update
//   58          5  packed 8    station number of the last update
//   63          5  packed 8    time of the last update HHMMSSCC
//   68          5  packed 8    date of the last update YYYYMMDD
namespace vq::numbering {
using namespace vq::fld;
inline constexpr std::size_t kSize = 73;
using Record = fld::Record<kSize>;
inline constexpr Text<0, 4> institution_code{};
inline constexpr Text<4, 3> office_code{};
inline constexpr Text<7, 4> year{};
inline constexpr Text<11, 1> kind{};
inline constexpr Text<0, 12> key{};
inline constexpr Text<12, 25> description{};
inline constexpr Text<37, 10> short_description{};
inline constexpr Text<47, 1> flag_1{};
inline constexpr Text<48, 1> flag_2{};
inline constexpr Packed<49, 4> last_number{"numbering.last_number"};
inline constexpr Packed<53, 5> user_number{"numbering.user_number"};
inline constexpr Packed<58, 5> station_number{"numbering.station_number"};
inline constexpr Packed<63, 5> update_time{"numbering.update_time"};
inline constexpr Packed<68, 5> update_date{"numbering.update_date"};
}  // namespace vq::numbering

// ---------------------------------------------------------------------------
// EXCHANGE-RATE-RECORD: 41 bytes, file FCONA16, key 0 bytes 0-14
// (institution, currency, date): the rate of a currency on a day.
//
//   offset  width  picture       meaning
//   0           4  X(4)          institution code
//   4           3  X(3)          currency code
//   7           8  9(8)          date YYYYMMDD
//   15          6  packed 11,6   rate: soles per unit of the currency
//   21         20  X(20)         (module's own)
namespace vq::exchange_rate {
using namespace vq::fld;
inline constexpr std::size_t kSize = 41;
using Record = fld::Record<kSize>;
inline constexpr Text<0, 4> institution_code{};
inline constexpr Text<4, 3> currency_code{};
inline constexpr Digits<7, 8> date{"exchange_rate.date"};
inline constexpr Text<0, 15> key{};
inline constexpr Packed<15, 6, 6> rate{"exchange_rate.rate"};
}  // namespace vq::exchange_rate

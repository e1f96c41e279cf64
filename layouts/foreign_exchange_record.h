// FOREIGN-EXCHANGE-RECORD: 461 bytes, the foreign-currency module's record
// of a currency on a day, read through OMEXA01 by the runs that check that
// a currency has its rates for the process date.  File
// "<drive>:\VARQ\SISTEMAS\OMEXA01.DAT", key 0 bytes 0-14 (institution,
// currency, date), unique.
//
//   offset  width  picture  meaning
//   0           4  X(4)     institution code
//   4           3  X(3)     currency code
//   7           8  9(8)     date YYYYMMDD
//   15        446  X(446)   (module's own: the day's buying and selling
//                           rates, kept blank by the stand-in)
#pragma once

#include <cstddef>

#include "layouts/fields.h"

namespace vq::foreign_exchange {
using namespace vq::fld;
inline constexpr std::size_t kSize = 461;
inline constexpr std::size_t kKeySize = 15;
using Record = fld::Record<kSize>;
inline constexpr Text<0, 4> institution_code{};
inline constexpr Text<4, 3> currency_code{};
inline constexpr Digits<7, 8> date{"foreign_exchange.date"};
inline constexpr Text<0, 15> key{};
}  // namespace vq::foreign_exchange

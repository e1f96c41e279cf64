// CURRENCY-RECORD: 56 bytes, the currency file of the accounting module
// (routine FCONA15, file <drive>:\VARQ\SISTEMAS\FCONA15.DAT), key 0
// institution + currency.  Callers pass a 24-byte key area after the
// record, which the routine does not read.
//
//   offset  width  picture  meaning
//   0           4  X(4)     institution code
//   4           3  X(3)     currency code ("000" the national currency,
//                           which has no record)
//   7          20  X(20)    currency name, the description ("SOLES")
//   27          3  X(3)     currency symbol ("S/.")
//   30         26  X(26)    (module's own)
#pragma once

#include <cstddef>
#include <string_view>

#include "layouts/fields.h"

namespace vq::currency {

using namespace vq::fld;

inline constexpr std::size_t kSize = 56;
inline constexpr std::size_t kKeyAreaSize = 24;
using Record = fld::Record<kSize>;

inline constexpr Text<0, 4> institution_code{};
inline constexpr Text<4, 3> currency_code{};
inline constexpr Text<0, 7> key{};
inline constexpr Text<7, 20> name{};
inline constexpr Text<27, 3> symbol{};

// The national currency ("000") has no record: the operation driver fills
// the description with "MONEDA NACIONAL" and the symbol with the common
// area's national-currency symbol (0x7b2, 3 characters).
inline constexpr std::string_view kNational = "000";
inline constexpr std::string_view kNationalDescription = "MONEDA NACIONAL";
inline void set_national(Bytes r, std::string_view symbol3) {
    name.set(r, kNationalDescription);
    symbol.set(r, symbol3);
}

}  // namespace vq::currency

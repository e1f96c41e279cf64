// CATALOGUE-RECORD: 174 bytes, the record of the suite's file catalogue
// (routine SCONA02, file <drive>:\VARQ\SISTEMAS\SCONA02.DAT), keyed by the
// logical file name.  The catalogue turns a logical name such as
// "SPOLA01 " into the data file's path, record length and page size.
//
//   offset  width  picture  meaning
//   0           8  X(8)     logical file name, the key (key 0, unique)
//   8          44  X(44)    path of the data file, Windows form
//                           ("C:\VARQ\DATOS\OAHOA02.DAT"); the look-up
//                           upper-cases its first 42 characters
//   52         44  X(44)    alternate path; resolved together with the
//                           path by Sconr995, not used further
//   96         68  X(68)    not read by this library (blanks)
//   164         1  X        flag, other programs of the suite test it for 'P'
//   165         1  X        flag, other programs of the suite test it for 'T'
//   166         4  9(4)     record length of the data file
//   170         4  9(4)     page size of the data file
#pragma once

#include <cstddef>

#include "layouts/fields.h"

namespace vq::catalogue {

using namespace vq::fld;

inline constexpr std::size_t kSize = 174;
inline constexpr std::size_t kKeySize = 8;

using Record = fld::Record<kSize>;

inline constexpr Text<0, 8> logical_name{};
inline constexpr Text<8, 44> path{};
inline constexpr Text<8, 42> path_upper_part{};  // the characters the look-up upper-cases
inline constexpr Text<52, 44> alternate_path{};
inline constexpr Text<96, 68> unused{};
inline constexpr Text<164, 1> flag_p{};
inline constexpr Text<165, 1> flag_t{};
inline constexpr Digits<166, 4> record_length{"catalogue.record_length"};
inline constexpr Digits<170, 4> page_size{"catalogue.page_size"};

static_assert(page_size.offset + page_size.width == kSize);

}  // namespace vq::catalogue

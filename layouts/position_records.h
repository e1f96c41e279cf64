// The client position: the request a caller passes (POSITION-REQUEST) and
// the lines written into the caller's work file (POSITION-LINE-RECORD).
//
// POSITION-REQUEST: the caller's area; the library reads two fields.
//
//   offset  width  picture  meaning
//   37          2  9(2)     mode passed to the fixed-term interest call
//                           (put back after it)
//   116         5  9(5)     the caller's line number base
//
// POSITION-LINE-RECORD: 127 bytes, one print line of the position; the
// work file's key is bytes 0-8 (prefix and sequence), unique.
//
//   offset  width  picture  meaning
//   0           3  9(3)     prefix: the line number base / 1000, cut
//   3           6  9(6)     line sequence within the call, from 000001
//   9           2  X(2)     carriage control: "02" account heading line,
//                           "01" every other line
//   11         80  X(80)    print text
//   91         36  X(36)    blanks
//
// The work file is a record-manager file of the user, created by the
// caller and opened here:
//     <drive>:\VARQ\sistemas\temp\<user number>.T42
// the user number being the common area's 8 digits.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "layouts/fields.h"

namespace vq::position {

using namespace vq::fld;

namespace request {
inline constexpr std::size_t kReadExtent = 121;
inline constexpr Digits<37, 2> fixed_term_mode{"position.request.fixed_term_mode"};
inline constexpr Digits<116, 5> line_number_base{"position.request.line_number_base"};
}  // namespace request

inline constexpr std::size_t kSize = 127;
inline constexpr std::size_t kKeySize = 9;
inline constexpr std::size_t kTextWidth = 80;
using Record = fld::Record<kSize>;

inline constexpr Digits<0, 3> prefix{"position.prefix"};
inline constexpr Digits<3, 6> sequence{"position.sequence"};
inline constexpr Text<0, 9> key{};
inline constexpr Text<9, 2> carriage_control{};
inline constexpr Text<11, 80> text{};
inline constexpr Text<91, 36> blanks{};
static_assert(blanks.offset + blanks.width == kSize);

// The work file's path for a data drive and an 8-digit user number; empty
// when the drive is not a letter or the user number is not 8 digits (no
// other name is ever opened).
inline std::string work_file_path(char drive, std::string_view user_number) {
    const bool letter = (drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z');
    if (!letter || user_number.size() != 8 || user_number.find_first_not_of("0123456789") != std::string_view::npos)
        return {};
    return std::string(1, drive) + ":\\VARQ\\sistemas\\temp\\" + std::string(user_number) + ".T42";
}

}  // namespace vq::position

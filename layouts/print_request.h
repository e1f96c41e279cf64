// PRINT-REQUEST: one call of the suite's printer routine Impresoras, 751
// bytes, all text (blank-padded characters and display digits).  Every
// printed document of the library goes to the printer routine one line
// per call; one more call with the end function ends the document.
//
//   offset  width  picture  field
//   0         200  X(200)   document name: the name the document prints
//                           under
//   200       300  X(300)   line text, blank-padded (the programs build
//                           lines of 40, 80 or 126 characters)
//   500         2  X(2)     print function: "01" prints the line text as
//                           the document's next line; "98" ends the
//                           document
//   502         4  X(4)     form code: which form the document is
//   506         2  X(2)     code 1
//   508         2  X(2)     code 2
//   510         2  X(2)     code 3
//   512       150  X(150)   font name, blank-padded, or all blanks
//   662         2  X(2)     code 4
//   664         1  X        a blank; no program writes it
//   665         1  X        "N", the initial value; no program changes it
//   666         2  X(2)     code 5
//   668        80  X(80)    blanks, written with every line
//   748         3  X(3)     blanks; no program writes them
//   751                     end
#pragma once

#include <cstddef>
#include <string_view>

#include "layouts/fields.h"

namespace vq::print_request {

using namespace vq::fld;

inline constexpr std::size_t kSize = 751;
using Record = fld::Record<kSize>;

inline constexpr Text<0, 200> document_name{};
inline constexpr Text<200, 300> line_text{};
inline constexpr Text<500, 2> function{};
inline constexpr Text<502, 4> form_code{};
inline constexpr Text<506, 2> code_1{};
inline constexpr Text<508, 2> code_2{};
inline constexpr Text<510, 2> code_3{};
inline constexpr Text<506, 6> codes_1_to_3{};
inline constexpr Text<512, 150> font_name{};
inline constexpr Text<662, 2> code_4{};
inline constexpr Text<664, 1> unwritten_blank{};
inline constexpr Text<665, 1> fixed_flag{};
inline constexpr Text<666, 2> code_5{};
inline constexpr Text<668, 80> blanks_80{};
inline constexpr Text<748, 3> unwritten_blanks{};

static_assert(unwritten_blanks.offset + unwritten_blanks.width == kSize);

inline constexpr std::string_view kPrintLine = "01";
inline constexpr std::string_view kEndDocument = "98";
inline constexpr std::string_view kFixedFlag = "N";

// The request as a program's working data starts it: blanks, and "N" at
// offset 665.
inline Record initial() {
    Record r;
    fixed_flag.set(r, kFixedFlag);
    return r;
}

}  // namespace vq::print_request

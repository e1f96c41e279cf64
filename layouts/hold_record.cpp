/*
 * Turns a two-digit hold reason into its listing text by indexing a fixed table.
 */
#include "layouts/hold_record.h"

namespace vq::hold {

std::string_view reason_text(std::string_view code) {
    static constexpr std::string_view kTexts[] = {
        "LIB.DORADA", "DEP.CHEQUE", "SORTEOS",   "SUNAT",     "OTRAS",           "GARANTIA",
        "JUDICIAL",   "PLAZO FIJO", "FALLECIDO", "C.T.S.",    "INCENTIVO AHORRO",
    };
    // The size test runs first, so both characters exist when read; "07" becomes index 7, "PLAZO
    // FIJO".
    if (code.size() != 2 || code[0] < '0' || code[0] > '9' || code[1] < '0' || code[1] > '9') return "";
    int n = (code[0] - '0') * 10 + (code[1] - '0');
    return n <= 10 ? kTexts[n] : "";
}

}  // namespace vq::hold

/*
 * Searches an unseparated list of two-character codes, pair by pair.
 */
#include "layouts/tax_records.h"

namespace vq::tax_parameter {

bool lists(std::string_view codes, std::string_view code2) {
    // Unused list entries are blank, so a blank code would match them.
    if (code2.size() != 2 || code2 == "  ") return false;
    for (std::size_t i = 0; i + 2 <= codes.size(); i += 2)
        if (codes.substr(i, 2) == code2) return true;
    return false;
}

}  // namespace vq::tax_parameter

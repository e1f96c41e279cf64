/*
 * Classifies row types by exact text comparison and prepares the key for walks, keeping no state
 * between calls.
 */
#include "layouts/pending_operation_record.h"

#include <cstring>

namespace vq::pending {

bool is_credit_row_type(std::string_view t) {
    for (std::string_view credit : {"01", "05", "06", "21", "22", "25", "27", "30"})
        if (t == credit) return true;
    // Unlisted, blank or one-character codes also end here.
    return false;
}

std::string_view tax_row_type(std::string_view code) {
    return code == "04" || code == "05" || code == "06" || code == "07" ? std::string_view("30")
                                                                        : std::string_view("29");
}

void set_walk_start(Bytes row) {
    auto key = detail::slice<0, kWalkKeySize>(row);
    // The character '0', not binary zero; bytes from offset 73, the amount onward, keep their
    // contents.
    std::memset(key.data(), '0', key.size());
}

}  // namespace vq::pending

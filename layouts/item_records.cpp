/*
 * Picks an item's refusal message; the first matching rule wins.
 */
#include "layouts/item_records.h"

namespace vq::item {

std::string_view status_refusal(std::string_view code, std::string_view status) {
    if (status == kRefused) return "000000364";
    if (status == kRefusedButCode05 && code != "05") return "000000365";
    // Status "3" under code "05" skips the test above and lands here.
    if (code == "05" && status != kUsable) return "000000366";
    return "";
}

}  // namespace vq::item

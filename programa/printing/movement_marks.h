// The two-letter mark a teller voucher prints beside each recent movement
// of the account: "DE" for a credit, "RE" for a debit, then each of 26
// rules over the movement's code, sub-code (0x2a), operation (0x2d, six
// characters) and operation reference 2 (0x39, three characters) that
// matches replaces the mark set so far, in the table's order.
//
// Rule 12 marks "NC" the movements whose sub-code belongs to the class of
// note sub-codes, kNoteSubCodes: sub-codes "5" to "9", whatever the
// movement code (the operations write 0 to 4: "0" and "2" the kinds of
// the other rules, "1" a deposit held until it clears, "3" cash, "4" the
// system's own rows).
#pragma once

#include <string>
#include <string_view>

#include "layouts/fields.h"

namespace vq::marks {

inline constexpr std::string_view kNoteSubCodes = "56789";

// Codes "01", "05", "06", "21", "22", "25", "27" and "30" are credits.
bool is_credit(std::string_view movement_code);

// `account_product` is the product code of the voucher's account.
std::string movement_mark(fld::CBytes movement, std::string_view account_product);

}  // namespace vq::marks

// What the two teller vouchers (OAHOR179, the operation voucher, and
// OAHOR179A, the settlement voucher) share: the voucher variant and the
// hand-over to the narrow voucher, the currency symbol and name of the
// account, the lines both print the same way, and the installation's
// institution identifier.
//
// Both print one document of 126-column lines with two copies side by
// side, the left copy in columns 1 to 61 and the right one in 62 to 126.
#pragma once

#include <string>
#include <string_view>

#include "layouts/common_area.h"
#include "layouts/edited.h"
#include "layouts/operation_records.h"
#include "layouts/system_records.h"
#include "procedures/run_frame.h"

namespace vq::teller {

inline constexpr std::size_t kWidth = 126;

// The configured institution identifier: the taxpayer number (15
// characters) of the institution whose vouchers start with four blank
// lines; the installation's setting.
inline constexpr std::string_view kInstitutionIdentifier = "20000000001    ";
bool starts_with_blank_lines(ca::CommonArea c);

// The user's voucher variant from the voucher format (SCONA06; "4" when
// there is none) into the common area, then the narrow voucher OAHOR234
// with the seven items when the variant is "5" or "7".
void hand_over(const parameter_set::ParameterSet& p, run::Frame& f, voucher_format::Record& format);

// The currency symbol of the account's voucher: the local symbol (4) for
// currency "000", else the currency record's symbol and a blank; and the
// currency name: the local name for "000", else the currency record's.
std::string currency_symbol(const parameter_set::ParameterSet& p);
std::string currency_name(const parameter_set::ParameterSet& p);

inline edit::PrintLine line() { return edit::PrintLine(kWidth); }
inline std::string blank() { return std::string(kWidth, ' '); }

// The heading with the left and right copy marks ("COPIA" or blank).
std::string heading(ca::CommonArea c, std::string_view left_mark, std::string_view right_mark);
// The rule under the account line: columns 1-54 and 62-125.
std::string rule();
// The account line's right part: "CUENTA :", the account, the first 35
// characters of the holder name and "-" at 126.
void account_right(edit::PrintLine& l, fld::CBytes account);
// The signature rule with the class name, and the holder's name.
std::string signature_rule(fld::CBytes product_class);
std::string holder_name(fld::CBytes account);

}  // namespace vq::teller

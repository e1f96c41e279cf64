/*
 * Builds the pieces that two teller vouchers have in common. hand_over settles the voucher variant
 * in the common area and may call the narrow voucher, while the other functions read the records
 * and produce text. Lines are composed by column on a PrintLine, so each piece has to leave room
 * for the next.
 */
#include "programa/printing/teller_voucher.h"

#include "layouts/account_record.h"
#include "layouts/currency_record.h"
#include "layouts/product_records.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"

namespace vq::teller {

bool starts_with_blank_lines(ca::CommonArea c) {
    return ca::institution_taxpayer_number.equals(c, kInstitutionIdentifier);
}

void hand_over(const parameter_set::ParameterSet& p, run::Frame& f, voucher_format::Record& format) {
    const ca::CommonArea c = p.c;
    voucher_format::user_number.set(format, ca::user_number.text(c));
    // Set before the read, whose status is not examined: if the read leaves the record as it is,
    // "4" goes to the common area and neither call below is made.
    voucher_format::variant_code.set(format, "4");
    f.access(c, "SCONA06", rm::kGetEqual, format, {}, 0, -2);
    ca::voucher_variant_code.set(c, voucher_format::variant_code.get(format));
    const auto items = p.areas();
    if (ca::voucher_variant_code.equals(c, "5")) host::call("OAHOR234", items.args());
    if (ca::voucher_variant_code.equals(c, "7")) host::call("OAHOR234", items.args());
}

std::string currency_symbol(const parameter_set::ParameterSet& p) {
    if (account::currency.equals(p.account, "000")) return std::string(ca::national_currency_symbol.get(p.c));
    return std::string(currency::symbol.get(p.currency)) + " ";
}

std::string currency_name(const parameter_set::ParameterSet& p) {
    if (account::currency.equals(p.account, "000")) return std::string(ca::national_currency_name.get(p.c));
    return std::string(currency::name.get(p.currency));
}

std::string heading(ca::CommonArea c, std::string_view left_mark, std::string_view right_mark) {
    const std::string_view text = ca::voucher_heading_text.get(c);
    // Cutting the text at 40 characters keeps column 41 free before the left mark; the right copy
    // has 56 columns, 62 to 117, before its own.
    return line().at(1, text.substr(0, 40)).at(42, left_mark).at(62, text).at(118, right_mark).text();
}

std::string rule() { return line().rule(1, 54, '-').rule(62, 125, '-').text(); }

void account_right(edit::PrintLine& l, fld::CBytes account) {
    l.at(62, "CUENTA :").at(71, account::listing_key(account));
    // Thirty-five characters from column 91 end at 125, just before the dash.
    l.at(91, account::holder_name.get(account).substr(0, 35)).at(126, "-");
}

std::string signature_rule(fld::CBytes product_class) {
    return line().rule(11, 45, '-').at(95, product_class::description.get(product_class)).text();
}

std::string holder_name(fld::CBytes account) { return line().at(11, account::holder_name.get(account)).text(); }

}  // namespace vq::teller

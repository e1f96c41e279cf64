/*
 * Helpers over the raw bytes of an account record: they edit its key for display, judge the key's
 * shape, choose the file routine, classify the account and fill in a new record. They keep no
 * state and reach the bytes through the field definitions of the header, so a change of layout
 * there carries through to them.
 */
#include "layouts/account_record.h"

#include <string>

namespace vq::account {

// Only the exact one-character codes match; the "0" that set_creation_values stores gives the
// empty text.
std::string_view holder_type_text(std::string_view type) {
    if (type == "1") return "INDIVIDUAL";
    if (type == "2") return "MANCOMUNADA";
    if (type == "3") return "ASOCIATIVA";
    if (type == "4") return "MENOR DE EDAD";
    if (type == "5") return "SOLIDARIA";
    return "";
}

std::string display_key(fld::CBytes r) {
    std::string s;
    s.append(office.get(r)).append("-");
    s.append(product.get(r)).append("-");
    s.append(currency.get(r)).append("-");
    s.append(number.text(r)).append("-");
    s.append(check_character.get(r));
    return s;
}

std::string listing_key(fld::CBytes r) {
    std::string s;
    s.append(office.get(r)).append("-");
    s.append(product.get(r)).append("-");
    s.append(currency.get(r)).append("-");
    // Drops the first two of the seven digits: "0001234" prints as "01234". Accounts that differ
    // only in those two digits therefore list alike, so this text cannot serve as a key.
    s.append(number.text(r).substr(2, 5)).append("-");
    s.append(check_character.get(r));
    return s;
}

std::string_view file_routine(ca::CommonArea c) {
    return ca::uses_account_file_110(c) ? std::string_view("OAHOA110") : std::string_view("OAHOA02");
}

bool has_account_shape(fld::CBytes key21) {
    // The check character is byte 20, so a shorter key must be turned away before any field is
    // read.
    if (key21.size() < kKeySize) return false;
    bool valid = true;
    // The number itself is discarded; the call is made only for the validity flag.
    number.get(key21, &valid);
    const char check = static_cast<char>(key21[check_character.offset]);
    return valid && ((check >= '0' && check <= '9') || (check >= 'A' && check <= 'Z'));
}

bool is_dormant(fld::CBytes r) { return category.equals(r, "2") || category.equals(r, "3"); }

// The buffer is not cleared first, so a field added to the layout needs its own line here or it
// keeps whatever the caller's memory held.
void set_creation_values(fld::Bytes r, std::int64_t user_number, std::int64_t station_number) {
    const Decimal zero;
    holder_name.set(r, "");
    holder_address.set(r, "");
    holder_type.set(r, "0");
    holder_document_kind.set(r, "");
    holder_document_number.set(r, "");
    maturity_date.set(r, 0);
    term_amount_1.set(r, zero);
    term_amount_2.set(r, zero);
    term_days.set(r, 0);
    account_rate.set(r, zero);
    second_party_type.set(r, "0");
    second_party_document_kind.set(r, "");
    second_party_document_number.set(r, "");
    second_party_name.set(r, "");
    client_number.set(r, 0);
    reserved_flag.set(r, "0");
    reserved_date.set(r, 0);
    reserved_amount.set(r, zero);
    period_opening_balance.set(r, zero);
    last_operation_date.set(r, 0);
    balance.set(r, zero);
    accrued_interest.set(r, zero);
    // Zero is stored as "00000000", which is_no_date does not count as a missing date, since it
    // sorts below "99999900".
    next_period_end_date.set(r, 0);
    held_amount.set(r, zero);
    reason02_held_amount.set(r, zero);
    reserved_text_1.set(r, "");
    reserved_text_2.set(r, "");
    ledger_copy_switch.set(r, "");
    reserved_date_2.set(r, 0);
    reserved_flag_2.set(r, "0");
    // Category "0" makes is_dormant false for a new account.
    category.set(r, "0");
    reserved_amount_2.set(r, zero);
    settled_amount.set(r, zero);
    interest_period.set(r, 0);
    reserved_flag_3.set(r, "0");
    reserved_code.set(r, "00");
    reserved_code_2.set(r, "000");
    reserved_text_3.set(r, "");
    reserved_text_4.set(r, "");
    reserved_text_5.set(r, "");
    interest_stop_flag.set(r, "");
    blocked_flag.set(r, "");
    fee_exemption_flag.set(r, "");
    item_series_count.set(r, zero);
    stamp_user.set(r, user_number);
    stamp_station.set(r, station_number);
    stamp_time.set(r, 0);
    stamp_marker.set(r, "1");
    stamp_date.set(r, 0);
}

}  // namespace vq::account

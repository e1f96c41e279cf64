/*
 * Stores a copy of each voucher line and formats two values that vouchers print. In Copy, start
 * fills the fields shared by the whole voucher, and keep then completes the same record with one
 * line and inserts it. Since the record and the sequence live in the object, start has to run
 * before the first keep and again for each new voucher.
 */
#include "programa/printing/voucher_copies.h"

#include <string>

#include "layouts/edited.h"
#include "layouts/tax_records.h"
#include "platform/host/clock.h"
#include "platform/rm/btrieve.h"

namespace vq::voucher_copies {

void Copy::start(ca::CommonArea c, const parameter_set::ParameterSet& p, std::string_view kind,
                 std::string_view program, bool with_holder) {
    // A new record drops the holder and currency of an earlier voucher, which would otherwise
    // remain when with_holder is false.
    record_ = voucher_copy::Record();
    auto& r = record_;
    voucher_copy::institution_code.set(r, ca::institution_code.get(c));
    voucher_copy::process_date.set(r, ca::process_date.text(c));
    voucher_copy::office.set(r, "000" + std::string(block::operating_office.get(p.block)));
    voucher_copy::origin.set(r, block::origin_letter.get(p.block));
    voucher_copy::operation_group.set(r, "0" + std::string(operation::group.get(p.operation)));
    voucher_copy::operation_definition.set(r, "0" + std::string(operation::key.get(p.operation).substr(4, 5)));
    voucher_copy::operation_code.set(r, "00" + std::string(operation::code.get(p.operation)));
    voucher_copy::transaction_number.set(r, "00" + std::string(block::operation_number.text(p.block)));
    voucher_copy::zeros.fill(r, '0');
    voucher_copy::operation_name.set(r, operation::description.get(p.operation));
    voucher_copy::kind.set(r, kind);
    voucher_copy::program.set(r, program);
    if (with_holder) {
        voucher_copy::holder_name.set(r, account::holder_name.get(p.account));
        voucher_copy::currency_code.set(r, "0" + std::string(currency::currency_code.get(p.currency)));
    }
    sequence_ = 0;
    voucher_copy::line_sequence.set(r, std::int64_t{0});
}

void Copy::keep(ca::CommonArea c, run::Frame& f, const print_request::Record& request, const Decimal& amount) {
    auto& r = record_;
    if (sequence_ == 0) {
        // keep does not clear the record between lines, so what is copied at sequence 0 stays in
        // place for the following ones.
        voucher_copy::codes_1_to_3.set(r, print_request::codes_1_to_3.get(request));
        voucher_copy::code_5.set(r, print_request::code_5.get(request));
        voucher_copy::request_blanks.set(r, print_request::blanks_80.get(request));
    }
    voucher_copy::line_sequence.set(r, std::int64_t{sequence_});
    voucher_copy::form_code.set(r, print_request::form_code.get(request));
    voucher_copy::line_text.set(r, print_request::line_text.get(request).substr(0, voucher_copy::line_text.width));
    voucher_copy::amount.set(r, amount);
    voucher_copy::stamp_user.set(r, ca::user_number.get(c));
    voucher_copy::stamp_station.set(r, ca::station_number.get(c));
    // One clock reading serves both stamps, so a line kept at midnight cannot pair the old date
    // with the new time.
    const host::Stamp now = host::now();
    voucher_copy::stamp_time.set(r, Decimal::parse(now.time));
    voucher_copy::stamp_date.set(r, Decimal::parse(now.date));
    f.access(c, kRoutine, rm::kInsert, r.span(), {}, 0, 0);
    // Counts on whatever the insert returned, so a failed copy leaves a gap in the numbers.
    ++sequence_;
}

std::string printed_tax_rate(fld::CBytes tax_parameter) {
    return edit::numeric(tax_parameter::rate.get(tax_parameter), "9.9999");
}

std::string printed_time(bool blank_hour_zero) {
    std::string t = host::now().time.substr(0, 4);
    t.insert(2, ":");
    // Blanks the first digit only: 0905 prints as a blank and 9:05, and 0005 as a blank and 0:05.
    if (blank_hour_zero && t[0] == '0') t[0] = ' ';
    return t;
}

}  // namespace vq::voucher_copies

/*
 * Fills the voucher line for one operation from the block, the operation definition, the account,
 * the common area and the clock. The full fill starts from a new line and calls the smaller
 * routine for the definition's part. That routine can also be called later on its own to replace
 * that part, while a full fill would wipe what the poster has added since.
 */
#include "procedures/operation_voucher.h"

#include <cstring>

#include "layouts/account_record.h"
#include "layouts/operation_records.h"
#include "platform/host/clock.h"

namespace vq::voucher::operation_line {

void set_operation_part(Line& line, CBytes op) {
    group.set(line, operation::group.get(op));
    zero_229.set(line, "0");
    code.set(line, operation::code.get(op));
    // With the zero before it, this encloses the code: code 12 stands in the line as 0120.
    zero_232.set(line, "0");
    definition_code.set(line, operation::definition_code.get(op));
    variant.set(line, operation::variant.get(op));
    description.set(line, operation::description.get(op));
}

// The last three parameters have the same type, so the compiler does not notice if they are passed
// in the wrong order.
void fill(Line& line, ca::CommonArea c, CBytes blk, CBytes op, CBytes acct) {
    // Saved before the line is replaced and put back near the end, since the new line would lose
    // it.
    const std::uint8_t kept_kind = line.bytes[kind_byte.offset];
    line = Line();
    institution_code.set(line, operation::institution_code.get(op));
    currency_code.set(line, account::currency.get(acct));
    office.set(line, block::operating_office.get(blk));
    second_office_code.set(line, block::second_office_code.get(blk));
    voucher_field_2.set(line, operation::voucher_field_2.get(op));
    voucher_field_3.set(line, operation::voucher_field_3.get(op));
    process_date.set(line, ca::process_date.get(c));
    voucher_field_1.set(line, operation::voucher_field_1.get(op));
    operation_number.set(line, block::operation_number.text(blk));
    zeros_64.set(line, "0000");
    amount.set(line, Decimal(0, 2));
    second_amount.set(line, Decimal(0, 2));
    zeros_120.set(line, "0000");
    reference.fill(line, '0');
    item_count.set(line, block::item_count.get(blk));
    operation_reference_3.set(line, block::operation_reference_3.get(blk));
    // X(10) moved into 9(10): the digits as they are, anything else "0".
    const std::string_view item = block::item_number.get(blk);
    // For example, "12A4" followed by six blanks becomes 1204000000.
    for (std::size_t i = 0; i < item_number.width; ++i)
        line.bytes[item_number.offset + i] =
            item[i] >= '0' && item[i] <= '9' ? static_cast<std::uint8_t>(item[i]) : std::uint8_t{'0'};
    user_number.set(line, ca::user_number.get(c));
    // Copies 17 bytes in one piece, starting at the account's office, so the fields behind it must
    // stay adjacent in the record.
    std::memcpy(line.bytes + account_key.offset, acct.data() + account::office.offset, account_key.width);
    set_operation_part(line, op);
    station_number.set(line, ca::station_number.get(c));
    const host::Stamp now = host::now();
    posting_date.set(line, Decimal::parse(now.date));
    line.bytes[kind_byte.offset] = kept_kind;
    posting_time.set(line, Decimal::parse(now.time));
}

}  // namespace vq::voucher::operation_line

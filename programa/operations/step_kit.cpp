/*
 * Gives the step programs their common operations on records the caller owns; no state is kept
 * here between calls. The block carries values from one call to the next, so order matters:
 * step_row takes whatever operation date the block then holds, and cancellation_before_tax picks
 * its block fields by the test in whole_term_before_maturity.
 */
#include "programa/operations/step_kit.h"

#include <cstring>
#include <string>

#include "layouts/account_record.h"
#include "layouts/product_records.h"
#include "platform/rm/btrieve.h"
#include "procedures/interest_call.h"
#include "procedures/pending_operations.h"

namespace vq::steps {

void prepare_block(fld::Bytes block, fld::CBytes operation) {
    block::kind_digit.set(block, operation::kind_digit.get(operation));
    block::item_count.set(block, "000");
    block::operation_reference_3.set(block, "");
    block::item_number.set(block, "");
}

void clear_references(fld::Bytes block) {
    block::item_count.set(block, "000");
    block::operation_reference_3.set(block, "");
    block::item_number.set(block, "");
    // prepare_block leaves this date alone. A row built by step_row after this point carries the
    // zero date.
    block::operation_date.set(block, std::int64_t{0});
}

int walk_schedule(ca::CommonArea c, run::Frame& f, std::string_view account_key, schedule::Record& row,
                  const std::function<bool(const schedule::Record&)>& visit, int* failed_function) {
    row = schedule::Record();
    schedule::account_key.set(row, account_key);
    schedule::due_date.set(row, std::int64_t{0});
    // With the due date at zero, the first read lands on the account's earliest row, or on a later
    // account's row when it has none.
    int function = rm::kGetGreaterOrEqual;
    // Each get-next moves one row on; the rows are finite.
    for (;;) {
        const int status = f.access(c, kSchedule, function, row.span(), {}, 0, 0);
        // Status 3 means an empty walk only on the first read; on a get-next it is returned as a
        // failure.
        if (status == rm::kEndOfFile || (status == rm::kNotOpen && function == rm::kGetGreaterOrEqual)) return 0;
        if (status != rm::kOk) {
            if (failed_function != nullptr) *failed_function = function;
            return status;
        }
        // The key is tested first, so the visitor never sees another account's row.
        if (!schedule::account_key.equals(row, account_key) || !visit(row)) return 0;
        function = rm::kGetNext;
    }
}

void call_fixed_term_engine(ca::CommonArea c, fld::Bytes product, fld::Bytes account, fld::Bytes product_class,
                            fld::Bytes operation, fld::Bytes engine_amount) {
    // The engine receives the operation's own code bytes as writable, so they are saved before the
    // call.
    std::uint8_t copy[2];
    std::memcpy(copy, fld::bytes_of(operation::code, operation).data(), 2);
    interest_call::Items items{c, product, account, product_class, engine_amount,
                          fld::bytes_of(operation::code, operation), fld::Bytes(copy, 2)};
    interest_call::call_routine(interest_call::kFixedTerm, items);
    std::memcpy(fld::bytes_of(operation::code, operation).data(), copy, 2);
}

Decimal compute_tax(ca::CommonArea c, tax::Areas& areas, fld::CBytes operation, fld::CBytes movement_image,
                    fld::CBytes product, fld::CBytes product_class, fld::CBytes account, fld::Bytes block,
                    std::string_view program) {
    tax::fill_areas(areas, operation, movement_image, product, product_class, account);
    const Decimal tax = tax::ask(c, areas, block, tax::Caller::kStepProgram);
    ca::enter_program(c, program);
    return tax;
}

bool whole_term_before_maturity(fld::CBytes account, fld::CBytes product_class, std::string_view process_date) {
    // Dates compare as text, which needs equal-width, year-first digits. A maturity equal to the
    // process date gives false.
    return product_class::product_class.equals(product_class, product_class::kFixedTerm) &&
           account::interest_period.text(account) == "9999" && account::maturity_date.text(account) > process_date;
}

Decimal cancellation_before_tax(fld::CBytes block, fld::CBytes account, fld::CBytes product_class,
                                std::string_view process_date) {
    // Slot 17 is not read here: capital 1000.00 and slot 18 at 50.00 give 1050.00. Slot 18 must
    // still hold the interest; row_filter in OAHOR05 can zero it for such a deposit.
    if (whole_term_before_maturity(account, product_class, process_date))
        return block::cancellation_capital.get(block) + block::slot<18>.get(block);
    return block::slot<17>.get(block) + block::slot<18>.get(block);
}

pending::Record step_row(ca::CommonArea c, fld::CBytes account, fld::CBytes block, std::string_view type,
                         std::string_view sub_type, const Decimal& amount, std::string_view description,
                         std::int64_t written_on) {
    pending::Record r = pending_operations::step_row(c, account::key.get(account), type, sub_type, amount, description, written_on);
    fld::copy_bytes(pending::operation_date, r, block::operation_date, block);
    return r;
}

}  // namespace vq::steps

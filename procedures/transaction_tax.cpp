/*
 * Prepares the two work areas of the tax routine, runs it for one movement and reads the tax back.
 * fill_areas has to run before ask, which passes the areas on as they stand. set_no_tax writes
 * zeros into the same result fields when no call is made.
 */
#include "procedures/transaction_tax.h"

#include <cstring>
#include <optional>

#include "layouts/account_record.h"
#include "layouts/movement_record.h"
#include "layouts/operation_records.h"
#include "platform/host/runtime.h"

namespace vq::tax {

namespace {
void put(fld::Bytes area, std::size_t offset, fld::CBytes from, std::size_t size) {
    // The source must hold at least size bytes, or the copy would read past its end.
    if (from.size() < size) fld::detail::out_of_record(offset, size, from.size());
    std::memcpy(area.data() + offset, from.data(), size);
}
}  // namespace

void fill_areas(Areas& a, fld::CBytes operation, fld::CBytes movement, fld::CBytes product,
                fld::CBytes product_class, fld::CBytes account) {
    // Blanks go in first, so the gaps between the copied records hold nothing from an earlier
    // movement.
    a.input.fill(' ');
    put(a.input, tax_input::kOperationOffset, operation, tax_input::kOperationSize);
    put(a.input, tax_input::kMovementOffset, movement, tax_input::kMovementSize);
    put(a.input, tax_input::kProductOffset, product, tax_input::kProductSize);
    put(a.input, tax_input::kProductClassOffset, product_class, tax_input::kProductClassSize);
    a.result.fill(' ');
    tax_result::holder_document_kind.set(a.result, account::holder_document_kind.get(account));
    tax_result::holder_document_number.set(a.result, account::holder_document_number.get(account));
}

Decimal ask(ca::CommonArea c, Areas& a, fld::Bytes block, Caller caller) {
    {
        // Declared in the inner block so that the guard ends right after the cancel, before the
        // tax is read.
        std::optional<ca::ContextGuard> compute_only;
        if (caller == Caller::kStepProgram) compute_only.emplace(c, ca::kComputeOnly);
        host::call("Oitfr02", {c.area(), call_args::area(a.input.span()), call_args::area(a.result.span()),
                               call_args::area(block)});
        host::cancel("Oitfr02");
    }
    return tax_result::tax.get(a.result);
}

void set_no_tax(Areas& a) {
    tax_result::tax.set(a.result, Decimal());
    tax_result::amount_taxed.set(a.result, Decimal());
}

}  // namespace vq::tax

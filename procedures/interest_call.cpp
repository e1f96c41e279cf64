/*
 * Runs the interest calculation for one account and unpacks such a call on the receiving side. A
 * caller goes through accrue, which picks the routine from the product and class records and
 * leaves loading, calling and releasing to call_routine; the result is then read from the account
 * record. The routines use receive to turn the raw argument list into sized views or refuse it.
 */
#include "procedures/interest_call.h"

#include <string>

#include "layouts/account_record.h"
#include "layouts/product_records.h"

namespace vq::interest_call {
namespace {

// This library counts as present for the callers' load requests.
const bool registered_library = host::register_library(kInterestLibrary);

}  // namespace

// The class is tested first, so a fixed-term product goes to OAHOR209 even when its calculation
// kind is "9".
std::string_view choose_routine(fld::CBytes product_record, fld::CBytes class_record) {
    if (product_class::product_class.equals(class_record, product_class::kFixedTerm)) return kFixedTerm;
    if (product::calculation_kind.equals(product_record, "9")) return kDailyCompounding;
    return kNominalEffective;
}

int call_routine(std::string_view routine, const Items& items) {
    host::load_library(kFileAccessLibrary);
    host::load_library(kInterestLibrary);
    int rc;
    if (routine == kFixedTerm) {
        // These defaults are declared outside the call expression because the areas only point at
        // them; they must live until host::call returns.
        std::uint8_t mode[2] = {'0', '0'};
        std::uint8_t item[2] = {' ', ' '};
        call_args::Area m = items.mode.empty() ? call_args::area(mode) : call_args::area(items.mode);
        call_args::Area i = items.item.empty() ? call_args::area(item) : call_args::area(items.item);
        rc = host::call(routine, {items.c.area(), call_args::area(items.product), call_args::area(items.account),
                                  call_args::area(items.product_class), call_args::area(items.work_amount), m, i});
    } else {
        rc = host::call(routine, {items.c.area(), call_args::area(items.product), call_args::area(items.account),
                                  call_args::area(items.product_class), call_args::area(items.work_amount)});
    }
    host::cancel(routine);
    return rc;
}

int accrue(const Items& items) { return call_routine(choose_routine(items.product, items.product_class), items); }

int accrue(ca::CommonArea c, fld::Bytes product, fld::Bytes account, fld::Bytes product_class) {
    // A packed zero that lasts for this call only; whatever a routine leaves in it is dropped.
    WorkAmount amount;
    return accrue(Items{c, product, account, product_class, fld::Bytes(amount.bytes, kWorkAmountSize)});
}

Decimal accrued_interest(fld::CBytes account_record) { return account::accrued_interest.get(account_record); }

Received receive(call_args::Args args, std::size_t count, std::string_view program) {
    Received r;
    // Tested apart from the other sizes because the refusal below writes its message into this
    // area, which must be whole.
    const bool has_area = !args.empty() && args[0].data != nullptr && args[0].size >= ca::kSize;
    const bool sizes_fit =
        has_area && count >= 4 && args.size() >= count && args[1].size >= product::kSize &&
        args[2].size >= account::kSize && args[3].size >= product_class::kSize &&
        (count < 5 || args[4].size >= kWorkAmountSize) && (count < 7 || (args[5].size >= 2 && args[6].size >= 2));
    if (!sizes_fit) {
        if (has_area) ca::fail(ca::CommonArea{args[0].data}, std::string(program) + ": llamada de intereses incompleta");
        return r;
    }
    r.c = ca::CommonArea{args[0].data};
    // Views are cut to the record's own size, even when the caller passed a longer area.
    r.product = fld::Bytes(args[1].data, product::kSize);
    r.account = fld::Bytes(args[2].data, account::kSize);
    r.product_class = fld::Bytes(args[3].data, product_class::kSize);
    if (count >= 5) r.work_amount = fld::Bytes(args[4].data, kWorkAmountSize);
    if (count >= 7) {
        r.mode = fld::Bytes(args[5].data, 2);
        r.item = fld::Bytes(args[6].data, 2);
    }
    r.well_formed = true;
    return r;
}

}  // namespace vq::interest_call

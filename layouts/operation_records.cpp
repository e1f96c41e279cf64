/*
 * Builds an account key or a new account record from a request, reads and writes the block's
 * amount slots by number, and converts between a call's argument list and a ParameterSet. The set
 * holds views of the caller's areas, so a step's changes reach the caller directly. receive takes
 * the items by position and areas lists them again for a further call, so both must keep the order
 * of kSizes.
 */
#include "layouts/operation_records.h"

#include <string>

#include <cstdio>
#include <cstdlib>

namespace vq {

namespace request {

void account_key(CBytes r, Bytes key21) {
    if (key21.size() < account::kKeySize) fld::detail::out_of_record(0, account::kKeySize, key21.size());
    account::institution.set(key21, institution_code.get(r));
    account::office.set(key21, account_office.get(r));
    account::product.set(key21, product.get(r));
    account::currency.set(key21, currency.get(r));
    account::number_text.set(key21, account_number_text.get(r));
    account::check_character.set(key21, check_character.get(r));
}

bool created_account(CBytes r, std::int64_t user_number, std::int64_t station_number, Bytes a) {
    // The key is built in a local record and tested there first, which is how a refused key leaves
    // the caller's record untouched.
    account::Record key;
    account_key(r, key);
    if (!account::has_account_shape(key)) return false;
    account::key.set(a, account::key.get(key));
    account::set_creation_values(a, user_number, station_number);
    // Set after the creation values so that they cannot replace the request's start date.
    account::accrual_start_date.set(a, start_date.get(r));
    return true;
}

std::string_view operation_date_or_none(CBytes r) {
    std::string_view d = fld::text_get(r.subspan(operation_date.offset, operation_date.width));
    return d == "99999999" ? std::string_view("00000000") : d;
}

}  // namespace request

namespace block {

namespace {
std::size_t checked_slot(int n) {
    if (n < 1 || n > kSlotCount) {
        std::fprintf(stderr, "varq: amount slot %d of the operation block does not exist\n", n);
        std::abort();
    }
    // Slot 16 gives 0x054 + 8 * 15 = 0x0cc, but slot 17 gives 0x174: the two runs are not
    // adjacent.
    return slot_offset(n);
}
}  // namespace

Decimal slot_amount(CBytes b, int n) {
    return fld::packed_get(fld::detail::slice<0, kSize>(b).subspan(checked_slot(n), 8), 2, nullptr);
}

bool set_slot_amount(Bytes b, int n, const Decimal& v) {
    const Bytes slot = fld::detail::slice<0, kSize>(b).subspan(checked_slot(n), 8);
    // Tested first so that an oversized amount fails under its own slot number, such as
    // "block.slot 7".
    if (!fld::value_fits(v, 15, 2)) {
        const std::string name = "block.slot " + std::to_string(n);
        fld::packed_store(slot, v, 2, true, name.c_str(), b, checked_slot(n));  // throws
    }
    return fld::packed_set(slot, v, 2, true);
}

void zero_all_slots(Bytes b) {
    for (int n = 1; n <= kSlotCount; ++n) set_slot_amount(b, n, Decimal());
}

}  // namespace block

namespace parameter_set {

ParameterSet::Areas ParameterSet::areas() const {
    Areas a{};
    a.items = {c.area(),
               call_args::area(block),
               call_args::area(operation),
               call_args::area(product),
               call_args::area(account),
               call_args::area(product_class),
               call_args::area(currency),
               call_args::area(eighth)};
    // The eighth entry is always filled in, but the count hides it when it is empty.
    a.count = eighth.empty() ? kItemCount : kItemCount + 1;
    return a;
}

std::optional<ParameterSet> receive(call_args::Args args, std::size_t eighth_size) {
    const std::size_t needed = kItemCount + (eighth_size > 0 ? 1 : 0);
    // The count is tested before any indexing; a longer list passes.
    if (args.size() < needed) return std::nullopt;
    for (std::size_t i = 0; i < kItemCount; ++i)
        if (args[i].data == nullptr || args[i].size < kSizes[i]) return std::nullopt;
    if (eighth_size > 0 && (args[kItemCount].data == nullptr || args[kItemCount].size < eighth_size))
        return std::nullopt;
    ParameterSet p;
    p.c = ca::CommonArea{args[0].data};
    p.block = args[1].bytes();
    p.operation = args[2].bytes();
    p.product = args[3].bytes();
    p.account = args[4].bytes();
    p.product_class = args[5].bytes();
    p.currency = args[6].bytes();
    if (eighth_size > 0) p.eighth = args[kItemCount].bytes();
    return p;
}

}  // namespace parameter_set

}  // namespace vq

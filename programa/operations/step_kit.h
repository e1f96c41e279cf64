// What the driver's step programs (OAHOR06 cancellation, OAHOR31 early
// settlement, OAHOR40 item series, OAHOR41 item operations) share: the
// block prepared for the step, the schedule rows of a fixed-term account,
// the tax computed without posting it, and the pending rows they queue for
// the settlement and the journal step.
//
// A step program writes nothing but pending rows (and the item registers of
// OAHOR40/OAHOR41); the settlement OAHOR04 and the journal step OAHOR159
// post from them.  Called by the driver it joins the driver's transaction;
// called alone it runs as one transaction of its own (tx::Unit).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "layouts/common_area.h"
#include "layouts/decimal.h"
#include "layouts/fields.h"
#include "layouts/movement_record.h"
#include "layouts/operation_records.h"
#include "layouts/pending_operation_record.h"
#include "layouts/schedule_record.h"
#include "procedures/run_frame.h"
#include "procedures/transaction_tax.h"

namespace vq::steps {

inline constexpr std::string_view kSchedule = "OAHOA87";

// The block as every step leaves it before its work: the kind digit of the
// operation (OPERATION-RECORD +0x42), item count / operation reference 2
// "000", operation reference 3 and item number blank.
void prepare_block(fld::Bytes block, fld::CBytes operation);

// The block fields the steps clear again once the amounts are known: the
// same three and no operation date.
void clear_references(fld::Bytes block);

// The account's schedule rows in due-date order, from the account key and
// eight "0": `visit` sees each row of the account and returns false to end
// the walk.  The result: 0 when the walk ended at another account, at the
// visitor or at the end of the file (9, or 3 on the first read: no file),
// else the status of the read that failed, with its function in
// `*failed_function`.
int walk_schedule(ca::CommonArea c, run::Frame& f, std::string_view account_key, schedule::Record& row,
                  const std::function<bool(const schedule::Record&)>& visit, int* failed_function);

// The fixed-term engine OAHOR209 for the account, with the operation code
// (OPERATION-RECORD +0x25) as its mode and a copy of it as its last item;
// the code is put back from the copy afterwards.  The engine amount is the
// caller's (zero unless the caller sets it).
void call_fixed_term_engine(ca::CommonArea c, fld::Bytes product, fld::Bytes account, fld::Bytes product_class,
                            fld::Bytes operation, fld::Bytes engine_amount);

// The tax of `movement_image` computed only ("SOLO CALCULO"), the step's
// name back in the current program name afterwards.
Decimal compute_tax(ca::CommonArea c, tax::Areas& areas, fld::CBytes operation, fld::CBytes movement_image,
                    fld::CBytes product, fld::CBytes product_class, fld::CBytes account, fld::Bytes block,
                    std::string_view program);

// A fixed-term deposit of the interest period "9999" cancelled before its
// maturity: the cancellation step leaves the net amount, after the tax, in
// slot 17 (and in slot 1 when it queues the deposit's own rows), where any
// other cancellation leaves the capital available, before the tax.
bool whole_term_before_maturity(fld::CBytes account, fld::CBytes product_class, std::string_view process_date);

// The amount a cancellation pays before the tax: the capital available
// plus the interest (slots 17 and 18); for the deposit above, whose slot 17
// is after the tax, the capital the step left at 0x16c plus the interest.
Decimal cancellation_before_tax(fld::CBytes block, fld::CBytes account, fld::CBytes product_class,
                                std::string_view process_date);

// A pending row of the step (pending_operations::step_row) with the block's operation
// date.
pending::Record step_row(ca::CommonArea c, fld::CBytes account, fld::CBytes block, std::string_view type,
                         std::string_view sub_type, const Decimal& amount, std::string_view description,
                         std::int64_t written_on);

}  // namespace vq::steps

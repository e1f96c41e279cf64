// OAHOR41: an operation on one numbered item (a cheque), the driver's step
// for operation codes "02" and "15" when the product works with items.
//
// Parameters: the OPERATION-PARAMETER-SET and the ITEM-NUMBER, 9(10).
//
// Every call runs the shared steps of the item steps (programa/operations/
// item_step.h): the account's minimum balance, the interest, the checks.
// With the batch marker "B":
//   13 item check    the item must be registered to the account
//                    ("000000362" when it is not, or its number is zero),
//                    not refused ("000000364" status "2"), not used
//                    ("000000365" status "3", other than code "05"); a
//                    code "05" takes only a usable item ("000000366")
//   14 tax           a zero amount is refused ("000000367"); the tax of
//                    the amount, computed only
//   15 row           the pending row of the operation and the item; the
//                    tax asked again on it, its result in the tax slot
//   16 end           step status "00"
// Outside batch runs it writes nothing.  The two balance tests that come
// with the tax (the available balance, with an item rejection "1" and
// "000000368", and the minimum balance, rejection "2" and "000000369")
// apply only outside batch runs, which never reach the tax: no call runs
// them, and they are not built.
#include <string>

#include "layouts/item_records.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "programa/operations/item_step.h"

namespace vq::operations::item_operation {
namespace {

constexpr steps::ItemStepRules kRules{
    .program = "OAHOR41",
    .message_program = "Oahor41",
    .clears_item_number = true,
    .amount_zero_always = false,
    .interest_period_cleared = false,
    .item_number_only_in_batch = false,
};

constexpr std::string_view kItems = "OAHOA30";
constexpr std::string_view kNotRegistered = "000000362";
constexpr std::string_view kItemRefused = "000000364";
constexpr std::string_view kItemUsed = "000000365";
constexpr std::string_view kItemNotUsable = "000000366";
constexpr std::string_view kNoAmount = "000000367";

using Working = steps::ItemStepData;

class ItemOperation : public steps::ItemStep {
public:
    using ItemStep::ItemStep;

private:
    void batch_path() override {
        if (!item_check() || !tax_of_amount() || !queue_row()) return;
        block::step_status.set(block_, block::kStepDone);
    }

    bool item_check() {
        if (item_number() == "0000000000") return refused(kNotRegistered);
        item::Record& i = d_.item;
        item::account_key.set(i, account::key.get(account_));
        fld::text_set(fld::bytes_of(item::item_number, i.span()), item_number());
        const int result = access(kItems, rm::kGetEqual, i.span());
        if (result == rm::kNotOpen || result == rm::kKeyNotFound) return refused(kNotRegistered);
        if (result != rm::kOk) return failed(kItems, rm::kGetEqual, result);
        const std::string_view status = item::status.get(i);
        if (status == item::kRefused) return refused(kItemRefused);
        if (status == "3" && operation_code() != "05") return refused(kItemUsed);
        if (status != item::kUsable && operation_code() == "05") return refused(kItemNotUsable);
        return true;
    }

    bool tax_of_amount() {
        if (block::slot<1>.get(block_).is_zero()) return refused(kNoAmount);
        build_row();
        return ask_tax();
    }

    bool queue_row() {
        if (!insert_row()) return false;
        // The second tax call, on the row's amount.
        return ask_tax();
    }
};

int oahor41(call_args::Args args, Working& w) {
    const auto set = steps::receive_item_step(args, kRules.program);
    if (!set) return 1;
    return ItemOperation(*set, w, kRules).run();
}

}  // namespace
}  // namespace vq::operations::item_operation

VQ_PROGRAM(OAHOR41, vq::operations::item_operation::Working, vq::operations::item_operation::oahor41)

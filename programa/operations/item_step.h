// The skeleton the two numbered-item steps share: OAHOR41 (an operation on
// one numbered item, codes "02" and "15") and OAHOR40 (the issue of an item
// series, code "20").  Every call gives the product the account's own
// minimum balance, brings the interest up to the process date and applies
// the account checks; with the batch marker "B" the step's own batch path
// follows (the item check or the series issue), which queues the pending
// row the settlement posts.
//
// Parameters: the OPERATION-PARAMETER-SET and the ITEM-NUMBER, 9(10).
//
// The shared steps, in order:
//    1 start-up       run record, the step's name
//    2 minimum        the account's ACCOUNT-LIMIT-RECORD (OAHOA102), when
//                     there is one, as the product's minimum balance
//    3 names          the message program name; the message code cleared
//    4 block          step status "98", the amount slot zero (outside batch
//                     runs, or always for the series), slots 2 to 4 zero,
//                     no operation date, the operation's kind digit
//    5 interest       the engine of the account's class and kind, unless
//                     the term starts today or no period end is set
//    6 code "22"      after an interest call: refused ("000000262") after
//                     the date of the product's hold parameters
//    7-8, 10-11       "000000238", "000000233", "000000236" as the other
//                     operation checks
//    9 item number    the block's item number into the ITEM-NUMBER
//   12 outside batch  the end; nothing written
//
// Mended where the procedure as first written went wrong:
//   * A message code left in the common area by an earlier program refused
//     a valid batch operation: the code is cleared at the start.
//   * A hold-parameter read other than found, not open or end of file
//     ended the step without a message and the flag '0', and so did a
//     failed item read or row insert: each sets the flag '1' with a
//     message, and the driver takes the operation back.
//   * The tax movement image took its codes and references from the
//     pending-row area before this call's row was in it (what an earlier
//     call had left there): it is built from the row this call queues.
//   * The account's minimum balance (OAHOA102) took a failed read (a lock
//     still held, an I/O error) for "no minimum of its own" and checked
//     against the product's: only a missing record does, any other answer
//     fails the step.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/decimal.h"
#include "layouts/fields.h"
#include "layouts/item_records.h"
#include "layouts/movement_record.h"
#include "layouts/operation_records.h"
#include "layouts/pending_operation_record.h"
#include "layouts/side_records.h"
#include "layouts/term_record.h"
#include "procedures/interest_call.h"
#include "procedures/run_frame.h"
#include "procedures/transaction.h"
#include "procedures/transaction_tax.h"

namespace vq::steps {

inline constexpr std::size_t kItemNumberSize = 10;

// What an item step keeps while it runs (its program's working data holds
// one, reset by CANCEL).
struct ItemStepData {
    run::Frame frame;
    tx::Unit unit;
    account_limit::Record limit;
    hold_parameter::Record hold_parameters;
    item::Record item;
    item::series::Record series;
    item::rejection::Record rejection;  // closed only
    pending::Record row;
    movement::Record tax_image;
    tax::Areas tax_areas;
    interest_call::WorkAmount engine_amount;
    term::Record rates_area;  // OAHOA42, closed only
    std::string edited_account;
    bool failed = false;

};

struct ItemStepRules {
    std::string_view program;          // "OAHOR41"
    std::string_view message_program;  // "Oahor41"
    bool clears_item_number;           // step 3: the ITEM-NUMBER to zeros
    bool amount_zero_always;           // step 4: even with the batch marker
    bool interest_period_cleared;      // step 5: account 0x173 "0000" first
    bool item_number_only_in_batch;    // step 9
};

class ItemStep {
public:
    ItemStep(const parameter_set::ParameterSet& p, ItemStepData& d, const ItemStepRules& rules);
    virtual ~ItemStep() = default;

    int run();

protected:
    // The step's own work with the batch marker; its normal end sets the
    // step status "00".
    virtual void batch_path() = 0;

    std::string_view process_date() const { return ca::process_date.text(c_); }
    std::string_view operation_code() const { return operation::code.get(op_); }
    std::string item_number() const {
        return std::string(reinterpret_cast<const char*>(item_number_.data()), kItemNumberSize);
    }
    void set_item_number(std::string_view ten) { std::memcpy(item_number_.data(), ten.data(), kItemNumberSize); }

    bool failed(std::string_view routine, int function, int status);
    bool refused(std::string_view code);
    // The step's file call with its frame.
    int access(std::string_view routine, int function, fld::Bytes record, int mode = 0);

    // The pending row of the step: the operation code and kind, "00",
    // "000000", "000", blanks, the ITEM-NUMBER, the amount slot, the
    // block's operation date, blanks, the stamps of the process date.
    void build_row();
    bool insert_row();
    // The tax of the row's amount (or `amount`), computed only, into the
    // tax slot; false when the tax routine failed.
    bool ask_tax();
    bool ask_tax(const Decimal& amount);

    ca::CommonArea c_;
    fld::Bytes block_, op_, product_, account_, class_;
    fld::Bytes item_number_;
    ItemStepData& d_;
    const ItemStepRules& rules_;

private:
    bool common_steps();
    bool minimum_balance();
    bool interest();
    bool hold_date_check();
    bool account_checks();
    void build_tax_image(const Decimal& amount);
    int end(bool worked);
};

// The parameter list of an item step: the set and an ITEM-NUMBER of ten
// bytes; an unusable list is refused on behalf of `program`.
std::optional<parameter_set::ParameterSet> receive_item_step(call_args::Args args, std::string_view program);

}  // namespace vq::steps

/*
 * Runs an operation step on one account inside a transaction: common checks first, then the batch
 * path when the parameter block is marked as batch. The common part settles the minimum balance,
 * clears the block's amounts, brings interest up to date and only then tests the account's dates,
 * because the engine is given the account and may change it. A file or engine failure sets the
 * failed mark, while a refusal only raises a message; the close-down looks at both that mark and
 * the error flag before it keeps the work. For a tax, build_row fills the pending row, the tax
 * image is derived from that row, and the computed tax goes into the block's slot 6.
 */
#include "programa/operations/item_step.h"

#include <cstring>

#include "layouts/product_records.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "procedures/access_call.h"
#include "procedures/failure.h"
#include "procedures/messages.h"
#include "procedures/pending_operations.h"
#include "programa/operations/step_kit.h"

namespace vq::steps {
namespace {

constexpr std::string_view kLimits = "OAHOA102";
constexpr std::string_view kHoldParameters = "OAHOA47";
constexpr std::string_view kItems = "OAHOA30";
constexpr std::string_view kRejections = "OAHOA32";
constexpr std::string_view kRates = "OAHOA42";

constexpr std::string_view kHoldDateExpired = "000000262";
constexpr std::string_view kTermBegun = "000000238";
constexpr std::string_view kPeriodEnded = "000000233";
constexpr std::string_view kLaterOperation = "000000236";

bool is_one_of(std::string_view v, std::initializer_list<std::string_view> set) {
    for (std::string_view s : set)
        if (v == s) return true;
    return false;
}

}  // namespace

// Holds on to the caller's parameter areas and takes the item number from the front of the eighth
// one, which must have at least kItemNumberSize bytes; receive_item_step passes that size when it
// receives the arguments.
ItemStep::ItemStep(const parameter_set::ParameterSet& p, ItemStepData& d, const ItemStepRules& rules)
    : c_(p.c), block_(p.block), op_(p.operation), product_(p.product), account_(p.account), class_(p.product_class),
      item_number_(p.eighth.first(kItemNumberSize)), d_(d), rules_(rules) {}

// The worked mark is set whenever the body reaches its end, and that includes a refusal or a
// reported failure, since both return normally. It stays false only when the body is left early,
// so by itself it does not mean success.
int ItemStep::run() {
    bool worked = false;
    return failure::with_close_down(
        [&] {
            if (common_steps() && block::batch_marker.equals(block_, block::kBatch)) batch_path();
            worked = true;
        },
        [&] { return end(worked); });
}

// Marks the step as failed besides writing the message, so end will not keep the transaction.
// Always answers false, for use in a return statement.
bool ItemStep::failed(std::string_view routine, int function, int status) {
    failure::fail_status(c_, rules_.program, routine, function, status, d_.edited_account);
    d_.failed = true;
    return false;
}

// Unlike failed, this leaves the failed mark alone and only raises the message for the code.
// Always answers false.
bool ItemStep::refused(std::string_view code) {
    messages::raise_message(c_, code);
    return false;
}

int ItemStep::access(std::string_view routine, int function, fld::Bytes record, int mode) {
    return d_.frame.access(c_, routine, function, record, {}, 0, mode);
}

// --- 1 to 12 ------------------------------------------------------------------------

bool ItemStep::common_steps() {
    run::start_up(c_, d_.frame, rules_.program);
    // Set before the first thing that can fail, because failed puts it in its message.
    d_.edited_account = account::display_key(account_);
    if (const int begun = d_.unit.begin(c_); begun != rm::kOk)
        return failed("TRANSACCION", rm::kBeginTransaction, begun);
    if (!minimum_balance()) return false;
    if (rules_.clears_item_number) set_item_number("0000000000");
    ca::set_message_program(c_, rules_.message_program);
    ca::message_code.set(c_, std::int64_t{0});

    block::step_status.set(block_, block::kStepRunning);
    // In a batch, slot 1 can bring in the amount to work with, so it is kept unless the rules ask
    // for zero; build_row later takes the row's amount from it. Slots 2 to 4 start at zero in
    // either case.
    if (rules_.amount_zero_always || !block::batch_marker.equals(block_, block::kBatch))
        block::slot<1>.set(block_, Decimal(0, 2));
    for (int n = 2; n <= 4; ++n) block::set_slot_amount(block_, n, Decimal(0, 2));
    block::operation_date.set(block_, std::int64_t{0});
    block::kind_digit.set(block_, operation::kind_digit.get(op_));

    // The engine reports through the error flag and not through the result, which only tells
    // whether it was called. The flag is therefore tested first, and the failed mark set by hand.
    const bool called = interest();
    if (!ca::ok(c_)) {
        d_.failed = true;
        return false;
    }
    // Checked only when interest was really brought up to date: an account whose accrual already
    // starts on the process date skips this test.
    if (called && operation_code() == "22" && !hold_date_check()) return false;
    // Read after the interest call, so the tests below see the date as the engine left it.
    const std::string_view start = account::accrual_start_date.text(account_);
    const std::string_view product = account::product.get(account_);
    if (product_class::product_class.equals(class_, product_class::kFixedTerm) && start != process_date() &&
        operation_code() == "01")
        return refused(kTermBegun);
    if (product == "002" && start != process_date() && operation_code() == "25") return refused(kTermBegun);
    // This comes after the optional clearing above, so the block's number wins whenever both
    // apply.
    if (!rules_.item_number_only_in_batch || block::batch_marker.equals(block_, block::kBatch))
        set_item_number(block::item_number.get(block_));
    return account_checks();
}

// The account's own minimum balance over the product's; without a record
// the product's stands.  A read that fails otherwise (a lock still held, an
// I/O error) fails the step rather than check against the wrong minimum.
bool ItemStep::minimum_balance() {
    // The result goes into the product record in memory, which the rest of the step uses, so no
    // later code needs to know where the limit came from. Without a record the product's value is
    // left untouched.
    account_limit::account_key.set(d_.limit, account::key.get(account_));
    const int result = access(kLimits, rm::kGetEqual, d_.limit.span());
    if (result != rm::kOk) return access::read_answered(result) || failed(kLimits, rm::kGetEqual, result);
    const Decimal limit = account_limit::limit.get(d_.limit);
    // The limit is stored without its sign: -500.00 and 500.00 both become 500.00.
    product::default_account_limit.set(product_, limit.is_negative() ? -limit : limit);
    return true;
}

// True when the engine was called.
bool ItemStep::interest() {
    // Nothing is due when accrual already starts on the process date, nor when the next period end
    // is one of the two special values, all nines or all zeros. The engine is then not called and
    // the answer is false.
    const std::string_view next_end = account::next_period_end_date.text(account_);
    if (account::accrual_start_date.text(account_) == process_date() || next_end == "99999999" ||
        next_end == "00000000")
        return false;
    if (rules_.interest_period_cleared) account::interest_period.set(account_, std::int64_t{0});
    const fld::Bytes amount(d_.engine_amount.bytes, interest_call::kWorkAmountSize);
    const std::string_view routine = interest_call::choose_routine(product_, class_);
    if (routine == interest_call::kFixedTerm) {
        std::uint8_t item[2] = {0, 0};
        // The fixed-term engine gets the operation code's own bytes, so they are saved and
        // restored around the call. The later tests on codes "22", "01" and "25" rely on the code
        // still being the caller's.
        std::uint8_t kept[2];
        std::memcpy(kept, fld::bytes_of(operation::code, op_).data(), 2);
        interest_call::call_routine(routine, interest_call::Items{c_, product_, account_, class_, amount,
                                                        fld::bytes_of(operation::code, op_), fld::Bytes(item, 2)});
        std::memcpy(fld::bytes_of(operation::code, op_).data(), kept, 2);
    } else {
        interest_call::call_routine(routine, interest_call::Items{c_, product_, account_, class_, amount});
    }
    // Both are set again after the engine has run, so that messages raised later are this step's.
    // True is answered even if the engine failed; the caller tests the flag.
    ca::enter_program(c_, rules_.program);
    ca::set_message_program(c_, rules_.message_program);
    return true;
}

bool ItemStep::hold_date_check() {
    hold_parameter::Record& h = d_.hold_parameters;
    hold_parameter::key.set(h, "0000000000");
    hold_parameter::key.set(h, std::string(account::institution.get(account_)) +
                                   std::string(account::product.get(account_)) +
                                   std::string(account::currency.get(account_)));
    const int result = access(kHoldParameters, rm::kGetEqual, h.span());
    std::string date;
    if (result == rm::kNotOpen || result == rm::kEndOfFile) {
        // With no record the date is all zeros, which every real process date exceeds, so the
        // operation is refused rather than let through.
        date = "00000000";
    } else if (result == rm::kOk) {
        date = std::string(hold_parameter::switch_expiry_date.text(h));
    } else {
        return failed(kHoldParameters, rm::kGetEqual, result);
    }
    // The expiry date itself is still accepted: with "20240315" on file, process date "20240315"
    // passes and "20240316" is refused.
    return process_date() <= std::string_view(date) || refused(kHoldDateExpired);
}

// An all-zero date switches its test off. For product "003" with period end "20240331", process
// date "20240331" passes and "20240401" is refused. The second test applies to every product and
// refuses only a process date before the last operation, so several operations on one day are
// accepted.
bool ItemStep::account_checks() {
    const std::string_view next_end = account::next_period_end_date.text(account_);
    const std::string_view product = account::product.get(account_);
    if (process_date() > next_end && next_end > "00000000" && is_one_of(product, {"001", "003", "004", "005"}))
        return refused(kPeriodEnded);
    const std::string_view last = account::last_operation_date.text(account_);
    if (process_date() < last && last > "00000000") return refused(kLaterOperation);
    return true;
}

// --- The row and its tax -----------------------------------------------------------------

void ItemStep::build_row() {
    pending::Record& r = d_.row;
    // Starts from a fresh record so nothing of an earlier row remains. It must run after
    // common_steps, which settles slot 1 and the item number, and before insert_row or ask_tax,
    // which read this row.
    r = pending::Record();
    pending::account_key.set(r, account::key.get(account_));
    fld::copy_bytes(pending::entry_date, r, ca::process_date, c_);
    pending::row_type.set(r, operation_code());
    pending::sub_type.set(r, operation::kind_digit.get(op_));
    pending::detail_code.set(r, std::int64_t{0});
    pending::operation_number.set(r, std::int64_t{0});
    pending::operation_reference_2.set(r, "000");
    pending::operation_reference_3.set(r, "");
    pending::operation_reference_4.set(r, item_number());
    pending::amount.set(r, block::slot<1>.get(block_));
    fld::copy_bytes(pending::operation_date, r, block::operation_date, block_);
    pending::description.set(r, "");
    pending_operations::stamp(r, c_, ca::process_date.num(c_));
}

bool ItemStep::insert_row() {
    const int result = pending_operations::insert(c_, d_.row, pending_operations::kStepMode);
    if (result != rm::kOk) return failed(pending_operations::kRoutine, rm::kInsert, result);
    return true;
}

void ItemStep::build_tax_image(const Decimal& amount) {
    const pending::Record& r = d_.row;
    movement::Record& m = d_.tax_image;
    // The image is built in memory as input to the tax calculation and is not written to a file
    // here.
    std::memset(m.bytes, 0, movement::kSize);
    const bool kind_one = pending::sub_type.equals(r, "1");
    movement::account_key.set(m, account::key.get(account_));
    fld::copy_bytes(movement::movement_date, m, ca::process_date, c_);
    fld::copy_bytes(movement::movement_time, m, block::operation_time, block_);
    fld::copy_bytes(movement::office, m, block::operating_office, block_);
    fld::copy_bytes(movement::movement_code, m, pending::row_type, r);
    fld::copy_bytes(movement::movement_kind, m, pending::sub_type, r);
    if (kind_one) {
        // Copied as raw bytes from a fixed place in the row, as is the reference text further
        // down. A change to the row's layout has to be carried to both offsets by hand.
        std::memcpy(fld::bytes_of(movement::reference_kind, m.span()).data(), r.bytes + 32, 2);
    } else {
        movement::reference_kind.set(m, std::int64_t{0});
    }
    movement::operation.set(m, "0" + std::string(operation::definition.get(op_)));
    fld::copy_bytes(movement::operation_number, m, block::operation_number, block_);
    if (kind_one) {
        fld::copy_bytes(movement::operation_reference_2, m, pending::operation_reference_2, r);
    } else {
        movement::operation_reference_2.set(m, "000");
    }
    fld::copy_bytes(movement::operation_reference_3, m, pending::operation_reference_3, r);
    fld::copy_bytes(movement::operation_reference_4, m, pending::operation_reference_4, r);
    if (kind_one) {
        std::memcpy(fld::bytes_of(movement::reference_text, m.span()).data(), r.bytes + 89, 15);
    } else {
        // Filled with the character '0', since the record was cleared to binary zeros above.
        std::memset(fld::bytes_of(movement::reference_text, m.span()).data(), '0', 15);
    }
    movement::amount.set(m, amount);
    fld::copy_bytes(movement::operation_date, m, pending::operation_date, r);

    // The value date, each rule over the one before.
    std::string value = kind_one ? "00000000" : std::string(process_date());
    if (kind_one && product::same_day_availability.equals(product_, "S")) value = process_date();
    // Reads the reference kind from the image, so it must stay after the lines that fill it.
    if (kind_one && movement::reference_kind.text(m) == "03") value = process_date();
    if (movement::operation_date.text(m) != "00000000") value = movement::operation_date.text(m);
    // The last rule wins. For sub-type "1" without same-day availability, an operation date of
    // "20240310" gives that value date under code "01", but under code "05" the process date
    // replaces it.
    if (is_one_of(operation_code(), {"02", "03", "05", "06", "16", "18", "20"})) value = process_date();
    fld::text_set(fld::bytes_of(movement::value_date, m.span()), value);

    movement::description.set(m, operation::description.get(op_));
    if (operation_code() == "27")
        movement::description.set(m, std::string(pending::operation_reference_3.get(r)) + "     ");
    // build_row gives the row type the operation code, so this holds only when the row type was
    // changed to "01" afterwards.
    if (operation_code() == "18" && movement::movement_code.equals(m, "01"))
        movement::description.set(m, "ABONO DE INTERES");
    // The class follows the movement code and not the operation code: a row of type "01" under
    // operation "18" is a credit, while a row of type "18" is a debit.
    movement::debit_credit_class.set(
        m, is_one_of(movement::movement_code.get(m), {"01", "05", "06", "21", "22", "25", "27"}) ? movement::kCredit
                                                                                                 : movement::kDebit);
    movement::stamp_user.set(m, ca::user_number.num(c_));
    movement::stamp_station.set(m, ca::station_number.num(c_));
    movement::stamp_marker.set(m, "1");
    movement::stamp_date.set(m, ca::process_date.num(c_));
}

bool ItemStep::ask_tax() { return ask_tax(pending::amount.get(d_.row)); }

// Needs a filled row, since the image is built from it; the amount may differ from the row's own.
// When the calculation fails, slot 6 keeps its earlier value.
bool ItemStep::ask_tax(const Decimal& amount) {
    build_tax_image(amount);
    const Decimal tax = compute_tax(c_, d_.tax_areas, op_, d_.tax_image.span(), product_, class_, account_, block_,
                                    rules_.program);
    if (!ca::ok(c_)) {
        d_.failed = true;
        return false;
    }
    block::slot<6>.set(block_, tax);
    return true;
}

// --- Close-down ------------------------------------------------------------------------------

int ItemStep::end(bool worked) {
    // Runs on every way out, even when the transaction could not be started. Files are closed
    // first, then the transaction is ended, and run::finish gives the return code last, after a
    // failure to end it has been reported.
    run::close_files(c_, d_.frame,
                     {{kLimits, d_.limit.span()},
                      {kRates, d_.rates_area.span()},
                      {kItems, d_.item.span()},
                      {kRejections, d_.rejection.span()},
                      {kHoldParameters, d_.hold_parameters.span()},
                      {pending_operations::kRoutine, d_.row.span()},
                      {"OAHOA33", d_.series.span()}});
    // All three conditions are needed: the body ran to its end, the error flag is clear and no
    // failure was marked.
    if (const int ended = d_.unit.finish(c_, worked && ca::ok(c_) && !d_.failed); ended != rm::kOk)
        failed("TRANSACCION", rm::kEndTransaction, ended);
    return run::finish(c_, d_.frame);
}

std::optional<parameter_set::ParameterSet> receive_item_step(call_args::Args args, std::string_view program) {
    auto set = parameter_set::receive(args, kItemNumberSize);
    // The message can be written only into a common area that is present and large enough, so the
    // argument's existence, pointer and size are tested in that order. Otherwise the caller just
    // gets an empty result, which it must test before building a step.
    if (!set && !args.empty() && args[0].data != nullptr && args[0].size >= ca::kSize)
        ca::fail(ca::from_args(args), std::string(program) + ": lista de argumentos no valida");
    return set;
}

}  // namespace vq::steps

// OAHOR04: the settlement and posting of one operation on one account.
//
// The operation driver (once per operation, after the step program) and
// the fixed-term runs call it with the OPERATION-PARAMETER-SET and the
// product's HOLD-PARAMETER-RECORD:
//   1 COMMON-AREA   2 OPERATION-BLOCK   3 OPERATION-RECORD   4 PRODUCT-RECORD
//   5 ACCOUNT-RECORD   6 PRODUCT-CLASS-RECORD   7 CURRENCY-RECORD (not read)
//   8 HOLD-PARAMETER-RECORD (174 bytes, file OAHOA47)
// It numbers the operation when the block has no number yet, turns the
// account's rows of the pending-operation file OAHOA99 into movements
// (OAHOA04) with the transaction tax of each (Oitfr02) and at most one tax
// movement, changes the account in memory (the caller writes it, except for
// operation groups "004" and "010", written here), writes the tax row back
// to OAHOA99 and posts the accounting voucher (FCONR04, closed by FCONR96).
//
// The procedure, in order:
//   start-up      voucher switch "S"; the early-cancellation operation
//                 "0987"/"2" of a fixed-term account cancelled before
//                 maturity; the operation number (OPERA05); the dormancy
//                 reversal; the operation's hold definition (OPERA53), the
//                 product's hold days (OAHOA83), the block's sums, the
//                 calendar's next-day flag (OAHOA45), the period-end date
//   rows          each row of the account in key order, by its case
//                 (ordinary, settlement "18", cancellation "03"), the
//                 spread over a fixed-term account's schedule rows
//                 (OAHOA87), and the movement step: the movement, its tax,
//                 the interest refund of a "19" with the schedule reopened,
//                 the hold of the movement and the release of the related
//                 operation's holds (OAHOA05)
//   end phase     tax row, account changes of "03" and "18", vouchers (the
//                 fixed-term cancellation's paths A and B with the
//                 interest-reversal record OAHOA82), account update of
//                 groups "004" and "010", closing steps
//
// This file holds the main line: start-up, the rows and their movement
// step, the end phase and the close-down.  The sections it calls are each
// a file of their own beside it, on the call and working state of
// programa/operations/settlement_call.h:
//   schedule rows   programa/operations/schedule_rows.h: the spread over
//                   the periods, the interest refund of a "19" and the
//                   periods' sums for the cancellation vouchers
//   holds           programa/operations/settlement_holds.h: the hold of each
//                   row's movement and the release of "04" and "07"
//   vouchers        programa/operations/settlement_vouchers.h: the lines of
//                   the dormancy reversal, of every code but "03" and
//                   "18", of a savings cancellation and of a "18"
//   fixed-term cancellation vouchers
//                   programa/operations/cancellation_vouchers.h: paths A
//                   and B of a "03" with the interest-reversal record
//
// All or nothing: called with a transaction open (the driver's, a run's)
// the settlement joins it; called alone it is its own transaction, kept
// only when it ends with the error flag '0'.
//
// Mended where the procedure as first written went wrong:
//   * File errors, a refused numbering and failed writes (movement, tax
//     movement, extra-interest movement, tax row, account update) ended
//     the program or were passed over without a message, the error flag
//     left '0', so the caller went on and the close-down closed a
//     half-posted voucher.  Every failure sets the flag '1' with a message
//     naming the routine, the function, the status and the account, and
//     the close-down then leaves the voucher open (no FCONR96).
//   * The balance was changed before the movement insert: it changes only
//     once the movement is written.
//   * The operation counter wrapped from 999999 to "000000", which means
//     "to be numbered": a used-up counter is refused.
//   * The voucher scheme started as four zero bytes, the voucher kind byte
//     as a zero byte before the first row, and an account category outside
//     "0" to "3" gave 30 zero bytes as ledger account: the scheme starts at
//     "0000", the kind byte at "2", and such a category is refused before
//     a line would carry it.
//   * A posting's outcome was never looked at: posting stops at the first
//     line that FCONR04 refuses.
//   * The extra-interest movement took its code and text from whatever
//     its work record held when the second read of "0987"/"2" failed: it
//     takes the definition read at start-up, or when there was none the
//     defined values of an early-cancellation interest debit.
//   * Caller text cut into movement descriptions and the voucher reference
//     (groups "004" and "010", common area 0x4d7) goes through as printable
//     characters and digits only; anything else becomes a blank or a zero.
//   * The held totals were changed before the hold was written or deleted
//     and stayed changed when the write failed: they follow the hold once
//     it is written.  A locked hold in the release was retried for as long
//     as it stayed locked: the retry is bounded.
//   * The interest refund went on while its remainder was not zero, so a
//     refund smaller than the latest paid period drove it below zero and
//     reopened older periods that were never refunded: it stops at zero or
//     below, and below zero is reported ("000114763").
//   * An ordinary hold that matched no reason kept the reason of the hold
//     before it: it is filed under "04" ("OTRAS").
//   * The interest-reversal record was zeroed even when its provision line
//     failed: posting stops at the failed line and the record is rewritten
//     only with the flag '0'.
//   * The product's hold days (OAHOA83) took any answer of the read for
//     "no hold days", a lock still held or an I/O error among them: only a
//     missing record means none, any other answer is a failure.
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/dates.h"
#include "layouts/movement_record.h"
#include "layouts/operation_records.h"
#include "layouts/overflow.h"
#include "layouts/operations_module_records.h"
#include "layouts/pending_operation_record.h"
#include "layouts/product_records.h"
#include "layouts/schedule_record.h"
#include "layouts/side_records.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "procedures/access_call.h"
#include "procedures/failure.h"
#include "procedures/holds.h"
#include "procedures/integra_log.h"
#include "procedures/messages.h"
#include "procedures/movement_file.h"
#include "procedures/operation_numbering.h"
#include "procedures/operation_voucher.h"
#include "procedures/pending_operations.h"
#include "procedures/run_frame.h"
#include "procedures/transaction.h"
#include "procedures/transaction_tax.h"
#include "procedures/voucher_posting.h"
#include "programa/operations/cancellation_vouchers.h"
#include "programa/operations/schedule_rows.h"
#include "programa/operations/settlement_holds.h"
#include "programa/operations/settlement_vouchers.h"

namespace vq::operations {
namespace {

using namespace settlement;

class Settlement : public Call {
public:
    Settlement(const parameter_set::ParameterSet& p, Working& w) : Call(p, w) {}

    int run() {
        run::start_up(c_, w_.frame, kRunName);
        if (const int begun = w_.unit.begin(c_); begun != rm::kOk) {
            failure::fail_status(c_, kProgram, "TRANSACCION", rm::kBeginTransaction, begun, w_.edited_account);
            return run::finish(c_, w_.frame);
        }
        try {
            const bool ended = start_up() && settle_rows() && end_phase();
            if (!ended) close_down();
        } catch (const FieldOverflow& e) {
            // An amount that does not fit its field: a failure like any
            // other, its message naming the field and the account; nothing
            // of the settlement is kept (a transaction it joined is doomed).
            ca::fail(c_, std::string(kProgram) + ": " + e.in_account(w_.edited_account).what());
            w_.failed = true;
            close_down();
            w_.unit.abort(c_);
        }
        end_transaction();
        return run::finish(c_, w_.frame);
    }

private:
    // The sections beside the main line, over the same call.
    ScheduleRows schedule_rows() { return ScheduleRows(*this); }
    Holds holds() { return Holds(*this); }
    Vouchers vouchers() { return Vouchers(*this); }
    CancellationVouchers cancellation_vouchers() { return CancellationVouchers(*this); }

    // --- Start-up ----------------------------------------------------------

    bool start_up() {
        w_.edited_account = account::display_key(account_);
        ca::settlement_marker.set(c_, "S");
        clear_early_cancellation();
        w_.start_operation_amount = Decimal(0, 2);
        w_.extra_interest_amount = Decimal(0, 2);
        if (fixed_term() && operation_code() == "03" && maturity_date() > process_date())
            if (!read_early_cancellation()) return false;

        w_.start_tax_amount = block::slot<6>.get(block_);
        block::step_status.set(block_, block::kStepRunning);
        ca::message_program_name.set(c_, kRunName);
        ca::message_code.set(c_, std::int64_t{0});
        std::memset(w_.credits_area, '0', sizeof w_.credits_area);
        w_.start_balance = account::balance.get(account_);

        const bool numbered = number_operation();
        operation_counter::Record& counter = w_.counter;
        w_.frame.access(c_, operation_numbering::kCounters, rm::kClose, counter.span());  // result not tested
        if (!numbered) return false;

        if (account::category.get(account_) > "1" && operation::voucher_flag.equals(op_, "S"))
            if (!vouchers().post_dormancy_reversal()) return false;
        if (!read_operation_hold()) return false;
        if (!read_product_hold_days()) return false;
        w_.deposit_withdrawal = is_one_of(operation_code(), {"04", "05", "06", "07"});
        if (operation_code() != "03") {
            for (int n = 1; n <= 5; ++n) block::set_slot_amount(block_, n, Decimal(0, 2));
            w_.non_principal_total = Decimal(0, 2);
        }
        block::kind_digit.set(block_, "0");
        block::item_count.set(block_, "000");
        block::operation_reference_3.set(block_, "");
        block::item_number.set(block_, "");
        if (!read_calendar()) return false;
        if (account::next_period_end_date.text(account_) == "00000000") {
            if (fixed_term()) {
                fld::copy_bytes(account::next_period_end_date, account_, account::maturity_date, account_);
            } else {
                // The period-end date needs a real process date.
                const auto process = dates::parse_yyyymmdd(process_date());
                if (!process) return refused("fecha de proceso no valida: " + printable_text(process_date()));
                account::next_period_end_date.set(
                    account_,
                    Decimal::parse(dates::yyyymmdd(
                        dates::period_end(*process, product::capitalisation_frequency.get(product_)))));
            }
        }
        return true;
    }

    void clear_early_cancellation() {
        w_.early_cancellation = operation::Record();
        operation::key.set(w_.early_cancellation, "000000000");
    }

    // Reads "0987"/"2" of the institution into `into`; the result.
    int read_early_cancellation_definition(operation::Record& into) {
        operation::Record key;
        operation::institution_code.set(key, ca::institution_code.get(c_));
        operation::definition_code.set(key, kEarlyCancellationCode);
        operation::variant.set(key, kEarlyCancellationVariant);
        into = key;
        return w_.frame.access(c_, kDefinitions, rm::kGetEqual, into.span(),
                               {w_.definition_area_1, w_.definition_area_2}, 0, -2);
    }

    // A fixed-term account cancelled before its maturity date needs the
    // early-cancellation operation; the caller's OPERATION-RECORD is not
    // touched.
    bool read_early_cancellation() {
        operation::Record read;
        const int result = read_early_cancellation_definition(read);
        if (result == rm::kNotOpen || result == rm::kKeyNotFound) {
            messages::raise_message(c_, kMissingEarlyCancellation);
            return stopped();
        }
        if (result != rm::kOk) return failed(kDefinitions, rm::kGetEqual, result);
        w_.start_operation_amount = block::slot<1>.get(block_);
        w_.early_cancellation = read;
        return true;
    }

    // The operation number of a block that has none: the office's counter
    // for the process year.
    bool number_operation() {
        if (block::operation_number.text(block_) != "000000") return true;
        std::string key(operation::institution_code.get(op_));
        key += block::operating_office.get(block_);
        key += process_date().substr(0, 4);
        const operation_numbering::Result r = operation_numbering::next_number(c_, w_.frame, w_.log, w_.counter, key, kProgram);
        if (r.failed()) {
            ca::fail(c_, operation_numbering::failure_text(kProgram, r, key));
            return stopped();
        }
        block::operation_number.set(block_, r.number);
        return true;
    }

    bool read_operation_hold() {
        operation_hold::Record& h = w_.operation_hold;
        h = operation_hold::Record();
        operation_hold::key.set(h, operation::key.get(op_));
        const int result = w_.frame.access(c_, kOperationHolds, rm::kGetEqual, h.span());
        if (result == rm::kOk) {
            w_.has_operation_hold = true;
            return true;
        }
        if (result == rm::kNotOpen || result == rm::kKeyNotFound) return true;
        return failed(kOperationHolds, rm::kGetEqual, result);
    }

    // A product without a record has no hold days; a read that fails (a
    // lock still held, an I/O error) is a failure, not "no hold days".
    bool read_product_hold_days() {
        product_hold_days::Record& r = w_.product_hold_days;
        r = product_hold_days::Record();
        std::string key(account::institution.get(account_));
        key += account::product.get(account_);
        key += account::currency.get(account_);
        product_hold_days::key.set(r, key);
        product_hold_days::hold_days.set(r, std::int64_t{0});
        const int result = w_.frame.access(c_, kProductHoldDays, rm::kGetEqual, r.span());
        if (!access::read_answered(result)) return failed(kProductHoldDays, rm::kGetEqual, result);
        if (result != rm::kOk || !product_hold_days::hold_days.is_numeric(r))
            product_hold_days::hold_days.set(r, std::int64_t{0});
        return true;
    }

    bool read_calendar() {
        calendar::Record& r = w_.calendar;
        r = calendar::Record();
        calendar::institution_code.set(r, product::institution_code.get(product_));
        calendar::date.set(r, ca::process_date.get(c_));
        calendar::next_day_flag.set(r, "N");
        const int result = w_.frame.access(c_, kCalendar, rm::kGetEqual, r.span());
        if (result != rm::kOk && result != rm::kNotOpen && result != rm::kKeyNotFound)
            return failed(kCalendar, rm::kGetEqual, result);
        w_.next_day_flag = result == rm::kOk ? static_cast<char>(r.bytes[calendar::next_day_flag.offset]) : 'N';
        return true;
    }

    // --- The rows ------------------------------------------------------------

    bool settle_rows() {
        std::uint8_t key[account::kKeySize];
        std::memcpy(key, account_.data(), sizeof key);
        pending_operations::Walk walk(c_, fld::CBytes(key, sizeof key), w_.row, pending_operations::kSettlementWalk);
        while (walk.next()) {
            w_.last_row = w_.row;
            w_.posting.line.bytes[voucher::operation_line::kind_byte.offset] =
                operation::kind_digit.equals(op_, "3") ? '1' : '2';
            if (!apply_row()) return false;
        }
        switch (walk.end()) {
            case pending_operations::Walk::End::kEmpty:
                messages::raise_message(c_, kNoPendingRows);
                return true;
            case pending_operations::Walk::End::kFailure:
                return failed(pending_operations::kRoutine, walk.function(), walk.status());
            default:
                return true;
        }
    }

    bool apply_row() {
        if (operation_code() == "18") {
            if (row_type() == "18") w_.settlement_row_amount = row_amount();
            return settlement_case();
        }
        if (operation_code() == "03") return cancellation_case();
        return ordinary_case();
    }

    // The sub-type's block sum: "0" slot 2, "1" slot 5, "2" and "4" slot 4,
    // "3" slot 3, any other none.
    void add_to_sub_type_sum(const Decimal& amount) {
        const std::string_view sub = row_sub_type();
        int slot = 0;
        if (sub == "0") slot = 2;
        else if (sub == "1") slot = 5;
        else if (sub == "2" || sub == "4") slot = 4;
        else if (sub == "3") slot = 3;
        if (slot != 0) block::set_slot_amount(block_, slot, block::slot_amount(block_, slot) + amount);
    }

    bool ordinary_case() {
        count_days();
        const bool credit = pending::is_credit_row_type(row_type());
        const Decimal amount = row_amount();
        if (!movement_step()) return false;
        // The balance follows the movement once it is written.
        account::balance.set(account_, credit ? account::balance.get(account_) + amount
                                              : account::balance.get(account_) - amount);
        block::slot<1>.set(block_, block::slot<1>.get(block_) + amount);
        add_to_sub_type_sum(amount);
        if (!credit && row_sub_type() != "0") w_.non_principal_total += amount;
        return true;
    }

    // The day count of the row's interest adjustment: the engine's count is
    // asked for as the procedure does; with no per-row interest factor the
    // adjustment is zero, so the days feed nothing.
    void count_days() {
        std::uint8_t from[8], to[8], days[4];
        const std::string_view op_date = pending::operation_date.text(row());
        std::memcpy(from, (op_date == "00000000" ? process_date() : op_date).data(), 8);
        const bool savings_class = is_one_of(product_class(), {"01", "03", "04", "05"});
        std::memcpy(to, (savings_class ? account::next_period_end_date.text(account_) : maturity_date()).data(), 8);
        std::memset(days, '0', sizeof days);
        host::call(kDayCount, {c_.area(), call_args::area(product_), call_args::area(class_), call_args::area(from),
                               call_args::area(to), call_args::area(days)});
        host::cancel(kDayCount);
    }

    bool settlement_case() {
        const Decimal amount = row_amount();
        if (row_type() == "01") block::slot<3>.set(block_, block::slot<3>.get(block_) + amount);
        block::slot<1>.set(block_, block::slot<1>.get(block_) + amount);
        account::settled_amount.set(account_, account::settled_amount.get(account_) + amount);
        if (!movement_step()) return false;
        // Only the periods up to the process date are paid, unless the
        // deposit pays its interest at maturity.
        return !fixed_term() || schedule_rows().distribute_over_schedule(amount);
    }

    bool cancellation_case() {
        auto kept_description = fld::keep(operation::description, op_);
        if (row_type() == "01") {
            operation::description.set(op_, kInterestPaymentText);
            block::slot<2>.set(block_, row_amount());
            w_.extra_interest_amount = block::slot<24>.get(block_);
        }
        if (product_class::product_code.equals(class_, "002") && w_.extra_interest_taken) {
            const Decimal net = row_amount() - w_.extra_interest_copy - block::slot<2>.get(block_);
            pending::amount.set(row(), net);
            block::slot<17>.set(block_, net);
        }
        const Decimal amount = row_amount();
        block::slot<3>.set(block_, block::slot<3>.get(block_) + amount);
        w_.non_principal_total += amount;
        // A fixed-term account's interest rows pay its open periods.
        const bool written =
            (!fixed_term() || row_sub_type() != "0" || schedule_rows().distribute_over_schedule(amount)) &&
            movement_step();
        kept_description.put_back(op_);
        if (!written) return false;
        // The account closes for interest once the row's movement is written.
        account::balance.set(account_, Decimal(0, 2));
        account::accrued_interest.set(account_, Decimal(0, 2));
        account::next_period_end_date.set(account_, Decimal::parse(account::kCancelledDate));
        return true;
    }

    // --- The movement step ---------------------------------------------------

    std::string current_time() const { return host::now().time; }

    void set_movement_time() {
        if (block::batch_marker.equals(block_, block::kBatch))
            movement::movement_time.set(mv(), Decimal::parse(current_time()));
        else
            fld::copy_bytes(movement::movement_time, mv(), block::operation_time, block_);
    }

    void set_operation_field(std::string_view operation6) { movement::operation.set(mv(), operation6); }
    std::string operation_of_definition() const {
        return "0" + std::string(operation::definition_code.get(op_)) + std::string(operation::variant.get(op_));
    }

    bool movement_step() {
        if (!w_.extra_interest_amount.is_zero() && fixed_term()) {
            w_.extra_interest_copy = w_.extra_interest_amount;
            w_.extra_interest_taken = true;
            if (!write_extra_interest_movement()) return false;
        }
        block::slot<6>.set(block_, Decimal(0, 2));

        if (!build_row_movement()) return false;
        Decimal tax(0, 2);
        bool post_movement = true;
        bool taxed = false;
        if (early_cancellation() && (row_type() == "07" || row_type() == "18")) {
            movement::description.set(mv(), row_type() == "07" ? kExtraInterestText : kEarlyInterestText);
        }
        if (early_cancellation() && row_type() == "18") {
            post_movement = row_amount().signum() > 0;
        } else if (row_sub_type() == "0" || interest_text_row()) {
            w_.interest_row_total += row_amount();
        } else if (operation_code() == "18" &&
                   ((row_sub_type() == "3" && is_one_of(row_type(), {"01", "29"})) || row_sub_type() == "4")) {
            // posted without tax
        } else {
            if (operation_code() == "03") movement::amount.set(mv(), cancellation_tax_amount(true));
            if (caller_group()) {
                movement::description.set(mv(), caller_description());
            } else {
                if (!ask_tax(tax)) return false;
                taxed = true;
            }
        }
        if (!taxed) tax::set_no_tax(w_.tax_areas);
        if (post_movement) finish_row_movement();
        // The holds are the row's movement's, whatever the work movement
        // becomes for the refund and the tax.
        w_.row_movement = mv();
        if (post_movement) {
            if (const int result = movements::write(c_, w_.frame, w_.log, w_.movement, kProgram); result != rm::kOk)
                return failed(movements::kRoutine, rm::kInsert, result);
            if (movement::movement_code.equals(mv(), "19") && !schedule_rows().write_interest_refund()) return false;
            if (!write_tax_movement(tax)) return false;
        }
        return holds().apply_hold_rules();
    }

    // Steps 2 to 7: the row's movement as built before the tax.
    bool build_row_movement() {
        movement::Record& m = mv();
        m = movement::Record();
        fld::copy_bytes(movement::account_key, m, account::key, account_);
        fld::copy_bytes(movement::movement_date, m, ca::process_date, c_);
        set_movement_time();
        movement::office.set(m, block::operating_office.get(block_));
        movement::movement_code.set(m, row_type());
        movement::debit_credit_class.set(m, pending::is_credit_row_type(row_type()) ? movement::kCredit
                                                                                    : movement::kDebit);
        set_operation_field(operation_of_definition());
        fld::text_set(fld::bytes_of(movement::movement_kind, m.span()), row_sub_type());
        stamp_movement(ca::process_date.get(c_));
        const bool early_debit = row_sub_type() == "0" && fixed_term() && row_amount().is_negative();
        if (early_debit) {
            movement::debit_credit_class.set(m, movement::kDebit);
            set_operation_field(kEarlyCancellationOperation);
        }
        if (row_sub_type() == "1") {
            fld::copy_bytes(movement::reference_kind, m, pending::detail_code, row());
            fld::copy_bytes(movement::operation_reference_2, m, pending::operation_reference_2, row());
            movement::reference_text.set(m, pending::description.get(row()).substr(0, 15));
        } else {
            movement::reference_kind.set(m, std::int64_t{0});
            movement::operation_reference_2.set(m, "000");
            movement::reference_text.set(m, "");
        }
        fld::copy_bytes(movement::operation_reference_3, m, pending::operation_reference_3, row());
        fld::copy_bytes(movement::operation_reference_4, m, pending::operation_reference_4, row());
        fld::copy_bytes(movement::operation_number, m, block::operation_number, block_);
        movement::amount.set(m, row_amount());
        fld::copy_bytes(movement::operation_date, m, pending::operation_date, row());

        if (operation_code() == "27")
            movement::description.set(m, pending::operation_reference_3.get(row()));
        else
            fld::copy_bytes(movement::description, m, operation::description, op_);
        if (early_debit) {
            movement::description.set(m, early_cancellation_debit(false).description);
        }
        if (operation_code() == "18" && row_type() == "01") movement::description.set(m, kInterestCreditText);
        const bool flag_was_clear = ca::ok(c_);
        // The date's eight characters as they are: from the row, the
        // process date or the date routine.
        fld::text_set(fld::bytes_of(movement::value_date, m.span()), value_date());
        if (flag_was_clear && !ca::ok(c_)) return stopped();  // the date routine's message stands
        return true;
    }

    void stamp_movement(const Decimal& date_written) {
        movement::stamp_user.set(mv(), ca::user_number.get(c_));
        movement::stamp_station.set(mv(), ca::station_number.get(c_));
        movement::stamp_marker.set(mv(), "1");
        movement::stamp_date.set(mv(), date_written);
    }

    // The date from which the movement counts for interest, each rule
    // overriding the ones before it.
    std::string value_date() {
        const std::string_view sub = row_sub_type();
        const std::string_view same_day = product::same_day_availability.get(product_);
        const std::string_view code = operation_code();
        std::string date(sub == "1" ? "00000000" : process_date());
        if (sub == "1" && same_day == "S") date = process_date();
        if (sub == "1" && pending::detail_code.text(row()) == "03") date = process_date();
        if (pending::operation_date.text(row()) != "00000000") date = pending::operation_date.text(row());
        if (is_one_of(code, {"02", "03", "05", "06", "16", "18", "20"})) date = process_date();
        if (w_.next_day_flag == 'S' &&
            !is_one_of(code, {"02", "03", "05", "06", "15", "16", "18", "20", "28", "99"}) &&
            !(sub == "1" && same_day == "N"))
            date = next_day();
        return date;
    }

    // The process date plus one day through the system module's date routine.
    std::string next_day() {
        const std::string_view p = process_date();
        std::string start = std::string(p.substr(6, 2)) + std::string(p.substr(4, 2)) + std::string(p.substr(0, 4));
        std::uint8_t from[8], result[8], days[4] = {'0', '0', '0', '1'}, mode[1] = {'2'};
        std::memcpy(from, start.data(), 8);
        std::memset(result, '0', sizeof result);
        host::call(kAddDays, {c_.area(), call_args::area(from), call_args::area(result), call_args::area(days), call_args::area(mode)});
        host::cancel(kAddDays);
        const std::string r(reinterpret_cast<const char*>(result), 8);
        return r.substr(4, 4) + r.substr(2, 2) + r.substr(0, 2);
    }

    // The amount a cancellation row is taxed on and posted with, X being
    // the cancellation step's interest (slot 18).  `before_tax`: the early
    // cancellation with X below zero takes the start balance plus X before
    // the tax and slot 1 after it.
    Decimal cancellation_tax_amount(bool before_tax) {
        const Decimal x = block::slot<18>.get(block_);
        if (early_cancellation() && (before_tax || !x.is_negative())) return w_.start_balance + x;
        if (x.is_negative()) return block::slot<1>.get(block_);
        return block::slot<17>.get(block_) + w_.interest_row_total;
    }

    // Groups "004" and "010": the description from the reference the caller
    // left in the common area, printable characters only.
    std::string caller_description() {
        const std::string text = printable_text(ca::calling_program_name.get(c_).substr(0, 35));
        if (operation_group() == "004")
            return text.substr(0, 8) + text.substr(9, 2) + text.substr(12, 4) + text.substr(17, 4) +
                   text.substr(22, 6) + " ";
        return text.substr(0, 8);
    }

    // Step 11: the tax of the movement, added to the totals.
    bool ask_tax(Decimal& tax) {
        tax::fill_areas(w_.tax_areas, op_, mv(), product_, class_, account_);
        tax = tax::ask(c_, w_.tax_areas, block_, tax::Caller::kSettlement);
        ca::enter_program(c_, kProgram);
        if (!ca::ok(c_)) return stopped();  // the tax routine's message stands
        movement::amount.set(mv(), row_amount());
        if (operation_code() == "03") {
            movement::amount.set(mv(), cancellation_tax_amount(false));
            movement::movement_time.set(mv(), Decimal::parse("99999999"));
            movement::amount.set(mv(), movement::amount.get(mv()) - tax);
        }
        w_.settlement_tax_total += tax;
        block::slot<6>.set(block_, block::slot<6>.get(block_) + tax);
        return true;
    }

    // Steps 12 and 13: the final amount, the date written and the kind.
    void finish_row_movement() {
        movement::Record& m = mv();
        if (row_type() == "18") movement::amount.set(m, movement::amount.get(m) - w_.settlement_tax_total);
        if (movement::operation.equals(m, kEarlyCancellationOperation)) {
            const Decimal a = movement::amount.get(m);
            if (a.is_negative()) movement::amount.set(m, -a);
            const DebitDefinition d = early_cancellation_debit(false);
            movement::movement_code.set(m, d.code);
            movement::description.set(m, d.description);
        }
        if (row_sub_type() == "3" && fixed_term() && operation_code() == "03")
            movement::amount.set(m, movement::amount.get(m) - w_.extra_interest_copy);
        stamp_movement(Decimal::parse(host::now().date));
        if (movement::movement_kind.text(m) == "0") {
            if (interest_text_row())
                movement::movement_kind.set(m, std::int64_t{4});
            else
                fld::copy_bytes(movement::movement_kind, m, operation::kind_digit, op_);
        }
    }

    // Step 15: the one tax movement of the call, on the row's movement.
    bool write_tax_movement(const Decimal& tax) {
        if (tax.is_zero() || w_.tax_movement_written || caller_group()) return true;
        movement::Record& m = mv();
        const std::string_view code = operation_code();
        const bool deposit_withdrawal = is_one_of(code, {"04", "05", "06", "07"});
        std::string_view dc = movement::kDebit;
        std::string_view movement_code = "29";
        int balance_sign = 0;
        if (code == "03") {
            movement::movement_time.set(m, Decimal::parse(current_time()));
        } else if (row_type() == "18") {
        } else if (fixed_term() && deposit_withdrawal) {
            dc = movement::kCredit;
            movement_code = "30";
        } else if (deposit_withdrawal) {
            dc = movement::kCredit;
            movement_code = "30";
            balance_sign = 1;
        } else if (fixed_term() && code == "01") {
        } else {
            balance_sign = -1;
        }
        movement::debit_credit_class.set(m, dc);
        movement::movement_code.set(m, movement_code);
        movement::amount.set(m, tax);
        movement::description.set(m, kTaxText);
        if (const int result = movements::write(c_, w_.frame, w_.log, w_.movement, kProgram); result != rm::kOk)
            return failed(movements::kRoutine, rm::kInsert, result);
        w_.tax_movement_written = true;
        if (balance_sign != 0)
            account::balance.set(account_, balance_sign > 0 ? account::balance.get(account_) + tax
                                                            : account::balance.get(account_) - tax);
        return true;
    }

    // The definition a debit under "0987"/"2" takes its code, kind and text
    // from: the one read again now (the extra interest only), or the one
    // read at start-up, or one read now when the start-up read none, or,
    // when the institution has none, the defined values of an
    // extra-interest debit.  Never a record that holds something else.
    struct DebitDefinition {
        std::string code;
        std::string kind;
        std::string description;
    };
    DebitDefinition early_cancellation_debit(bool read_again) {
        operation::Record& def = w_.definition_read;
        const operation::Record* source = nullptr;
        if (read_again || !is_early_cancellation_definition(w_.early_cancellation)) {
            const int read = read_early_cancellation_definition(def);
            if (read == rm::kOk && is_early_cancellation_definition(def)) source = &def;
        }
        if (source == nullptr && is_early_cancellation_definition(w_.early_cancellation))
            source = &w_.early_cancellation;
        if (source == nullptr) return {"07", "4", std::string(kExtraInterestText)};
        return {std::string(operation::code.get(*source)), std::string(operation::kind_digit.get(*source)),
                std::string(operation::description.get(*source))};
    }

    // The extra interest of an early cancellation, debited under
    // "0987"/"2".
    bool write_extra_interest_movement() {
        const DebitDefinition d = early_cancellation_debit(true);
        movement::Record& m = mv();
        m = movement::Record();
        fld::copy_bytes(movement::account_key, m, account::key, account_);
        fld::copy_bytes(movement::movement_date, m, ca::process_date, c_);
        set_movement_time();
        movement::office.set(m, block::operating_office.get(block_));
        fld::copy_bytes(movement::operation_number, m, block::operation_number, block_);
        movement::movement_code.set(m, d.code);
        fld::text_set(fld::bytes_of(movement::movement_kind, m.span()), d.kind);
        movement::description.set(m, d.description);
        set_operation_field(kEarlyCancellationOperation);
        movement::reference_kind.set(m, std::int64_t{0});
        movement::operation_reference_2.set(m, "000");
        movement::operation_reference_3.set(m, "");
        movement::operation_reference_4.set(m, "");
        movement::reference_text.set(m, "");
        movement::amount.set(m, w_.extra_interest_amount);
        movement::operation_date.set(m, std::int64_t{0});
        movement::value_date.set(m, std::int64_t{0});
        movement::debit_credit_class.set(m, movement::kDebit);
        stamp_movement(Decimal::parse(host::now().date));
        const int result = movements::write(c_, w_.frame, w_.log, w_.movement, kProgram);
        w_.extra_interest_amount = Decimal(0, 2);
        if (result != rm::kOk) return failed(movements::kRoutine, rm::kInsert, result);
        return true;
    }

    // --- End phase -------------------------------------------------------------

    bool end_phase() {
        if (!write_tax_row()) return false;
        const std::string_view code = operation_code();
        if (code == "03" && fixed_term() && account::interest_period.text(account_) == "9999") {
            if (!cancellation_vouchers().cancellation_path_b()) return false;
            return closing_steps(true);
        }
        if (code == "03") {
            account::next_period_end_date.set(account_, Decimal::parse(account::kCancelledDate));
            account::balance.set(account_, Decimal(0, 2));
            account::accrued_interest.set(account_, Decimal(0, 2));
            account::held_amount.set(account_, Decimal(0, 2));
        }
        if (code == "18")
            account::accrued_interest.set(account_, account::accrued_interest.get(account_) - block::slot<3>.get(block_));
        if (code == "03") {
            if (!vouchers().choose_category_ledger() || !vouchers().post_savings_cancellation() ||
                !cancellation_vouchers().cancellation_path_a())
                return false;
            return closing_steps(true);
        }
        if (code == "18") {
            if (!vouchers().choose_category_ledger() || !vouchers().post_early_settlement()) return false;
            return closing_steps(true);
        }
        if (w_.deposit_withdrawal && !operation::debit_credit_indicator.equals(op_, operation::kDebit))
            operation::debit_credit_indicator.set(op_, operation::kCredit);
        if (!vouchers().choose_category_ledger() || !vouchers().post_operation_vouchers()) return false;
        if (caller_group() && !update_account()) return false;
        return closing_steps(false);
    }

    bool write_tax_row() {
        if (w_.settlement_tax_total.is_zero()) return true;
        pending::Record tax_row = w_.last_row;
        pending::row_type.set(tax_row, pending::tax_row_type(operation_code()));
        pending::amount.set(tax_row, w_.settlement_tax_total);
        const int result = pending_operations::insert(c_, tax_row, pending_operations::kTaxRowMode);
        if (result != rm::kOk) return failed(pending_operations::kRoutine, rm::kInsert, result);
        return true;
    }

    // Groups "004" and "010": the account is written here.
    bool update_account() {
        const host::Stamp now = host::now();
        account::stamp_user.set(account_, ca::user_number.get(c_));
        account::stamp_station.set(account_, ca::station_number.get(c_));
        account::stamp_time.set(account_, Decimal::parse(now.time));
        account::stamp_marker.set(account_, "1");
        account::stamp_date.set(account_, Decimal::parse(now.date));
        const std::string_view routine = account::file_routine(c_);
        // The six key areas are passed without an area: an update of the
        // record on key 0 needs none.
        const int result = w_.frame.access(c_, routine, rm::kUpdate, account_, {{}, {}, {}, {}, {}, {}}, 0, 0);
        if (result != rm::kOk) return failed(routine, rm::kUpdate, result);
        image(integra::kUpdated, account::kImageRoutine, kAccountImageProgram, account_);
        return true;
    }

    // The normal end: files, step status, log close, voucher close.
    bool closing_steps(bool status_first) {
        if (status_first) block::step_status.set(block_, block::kStepDone);
        if (!close_files()) return false;
        if (!status_first) block::step_status.set(block_, block::kStepDone);
        if (operation_code() == "03") block::slot<3>.set(block_, block::slot<1>.get(block_));
        integra::close_step(c_, w_.frame.rm, w_.log);
        const bool flag_was_clear = ca::ok(c_);
        const int rc = voucher::close_voucher(c_, w_.frame, w_.posting, voucher::operation_form(block_));
        if (rc != 0 || (flag_was_clear && !ca::ok(c_))) {
            if (ca::ok(c_)) return failed("FCONR96", rm::kInsert, rc);
            return stopped();
        }
        return true;
    }

    // The close-down a failure takes: the voucher stays open unless the
    // flag is '0', the files are closed and the log too.
    void close_down() {
        if (ca::ok(c_) && !w_.failed)
            voucher::close_voucher(c_, w_.frame, w_.posting, voucher::operation_form(block_));
        close_files();
        integra::close_step(c_, w_.frame.rm, w_.log);
    }

    // Every file of the settlement's own work, "00001", results not
    // tested; the voucher routine's close-down call among them.  False when
    // the voucher routine could not be called.
    bool close_files() {
        run::close_files(c_, w_.frame,
                         {w_.movement.to_close(), w_.hold.to_close(), {operation_numbering::kCounters, w_.counter.span()}});
        const bool flag_was_clear = ca::ok(c_);
        voucher::close_down_call(c_, w_.frame, w_.posting, block_.subspan(voucher::kBlockOrigin, 1));
        const bool routine_closed = !flag_was_clear || ca::ok(c_);
        run::close_files(c_, w_.frame,
                         {{kCalendar, w_.calendar.span()},
                          {kSecondMovements, w_.second_movement.record.span(),
                           {std::span<std::uint8_t>(w_.second_movement.key1),
                            std::span<std::uint8_t>(w_.second_movement.key3)}},
                          {kHoldParameters, hold_parameters_},
                          {kInterestReversal, w_.reversal.span()},
                          {kProductHoldDays, w_.product_hold_days.span()},
                          {kSchedule, w_.schedule_row.span()},
                          {pending_operations::kRoutine, w_.row.span()},
                          {kHoldDays, w_.hold_days.span()},
                          {kOperationHolds, w_.operation_hold.span()}});
        if (!routine_closed) return stopped();
        return true;
    }

    // A transaction of its own is kept only when the settlement ended with
    // the flag '0'; one it joined is the caller's to end.
    void end_transaction() {
        if (const int ended = w_.unit.finish(c_, ca::ok(c_) && !w_.failed); ended != rm::kOk)
            failure::fail_status(c_, kProgram, "TRANSACCION", rm::kEndTransaction, ended, w_.edited_account);
    }
};

int oahor04(call_args::Args args, Working& w) {
    const auto set = parameter_set::receive(args, hold_parameter::kSize);
    if (!set) {
        if (!args.empty() && args[0].data != nullptr && args[0].size >= ca::kSize)
            ca::fail(ca::from_args(args), std::string(kProgram) + ": lista de argumentos no valida");
        return 1;
    }
    return Settlement(*set, w).run();
}

}  // namespace
}  // namespace vq::operations

VQ_PROGRAM(OAHOR04, vq::operations::settlement::Working, vq::operations::oahor04)

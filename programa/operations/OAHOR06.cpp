// OAHOR06: the cancellation of an account, the driver's step for
// operation code "03".  It works out what the account owes its holder on
// the process date (the capital less what is held, the interest accrued to
// the date, the transaction tax that paying it out would cost, computed
// only) and queues the rows the settlement and the journal step post.
//
// Parameters: the OPERATION-PARAMETER-SET (common area, OPERATION-BLOCK,
// OPERATION-RECORD, PRODUCT, ACCOUNT, PRODUCT-CLASS, CURRENCY).
//
// The procedure, in order:
//    1 start-up      run record, context word "CANCELACION", "Oahor06" as
//                    message program, step status "98"
//    2 capital       a zero capital is refused ("000004133")
//    3 block         amount slot 1 zero, the block's references
//    4 available     capital less the held amount
//    5 interest      fixed term: the "18" movements summed as the engine's
//                    amount; the engine of the account's class and kind
//    6 schedule      fixed term: the interest replaced by accrued less paid
//                    over every schedule row; for the interest period
//                    "9999" also the accrued and paid totals, and nothing
//                    at all on or after the maturity date
//    7 OPERR13       the operations module's check, outside batch runs
//    8 tax           computed only, on available capital plus interest
//    9-12 block      net amount; slot 17 the available capital, 18 and 2
//                    the interest, 5 zero, 6 the tax; for a "9999" deposit
//                    before maturity slot 0x16c the capital and slot 17 the
//                    net amount
//   13 holds         a held amount is refused ("000000266")
//   15 period        a savings account past its period end is refused
//                    ("000000233")
//   16 rows          ordinary: "03" capital plus interest, and "01" (or
//                    "16", made positive) the interest; a "9999" deposit
//                    before maturity with interest: "03" the capital, "18"
//                    the accrued total, "07" the paid total made positive
//                    less the accrued total
//   17 close-down    OAHOA01, OAHOA04, OAHOA99, OAHOA87, OAHOA42 closed, the
//                    context word blank, run log
//
// Mended where the procedure as first written went wrong:
//   * For a "9999" deposit cancelled before maturity slots 17 and 1 took
//     the net amount less the tax once more, so the client was paid the tax
//     short twice: they hold the net amount, the tax deducted once.
//   * An OPERR13 refusal, a failed movement or schedule read and a failed
//     row insert ended the step without a message and the flag '0', so the
//     driver posted a partial cancellation: each sets the flag '1' with a
//     message, and the driver takes the operation back.
// Kept as the procedure has it: the "07" row's amount (the paid total made
// positive, less the accrued total).
#include <cstring>
#include <string>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/currency_record.h"
#include "layouts/movement_record.h"
#include "layouts/operation_records.h"
#include "layouts/pending_operation_record.h"
#include "layouts/product_records.h"
#include "layouts/schedule_record.h"
#include "layouts/term_record.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "procedures/failure.h"
#include "procedures/interest_call.h"
#include "procedures/messages.h"
#include "procedures/movement_file.h"
#include "procedures/pending_operations.h"
#include "procedures/run_frame.h"
#include "procedures/transaction.h"
#include "procedures/transaction_tax.h"
#include "programa/operations/step_kit.h"

namespace vq::operations::cancellation {
namespace {

constexpr std::string_view kProgram = "OAHOR06";
constexpr std::string_view kMessageProgram = "Oahor06";
constexpr std::string_view kOperationsCheck = "OPERR13";

constexpr std::string_view kNoCapital = "000004133";
constexpr std::string_view kHeld = "000000266";
constexpr std::string_view kPeriodEnded = "000000233";

constexpr std::string_view kWholeTerm = "9999";

struct Working {
    run::Frame frame;
    tx::Unit unit;
    schedule::Record row;
    pending::Record pending_row;
    movement::Record movement;
    std::uint8_t movement_key_1[movement::kKey1AreaSize];
    std::uint8_t movement_key_3[movement::kKey3AreaSize];
    std::uint8_t movement_key_4[movement::kKey4AreaSize];
    movement::Record tax_image;
    tax::Areas tax_areas;
    interest_call::WorkAmount engine_amount;
    product::Record product_area;  // closed only
    term::Record rates_area;        // closed only

    Decimal available{0, 2};
    Decimal interest{0, 2};
    Decimal accrued_total{0, 2};
    Decimal paid_total{0, 2};
    Decimal tax{0, 2};
    Decimal net{0, 2};
    std::string edited_account;
    bool failed = false;

    Working() {
        std::memset(movement_key_1, ' ', sizeof movement_key_1);
        std::memset(movement_key_3, ' ', sizeof movement_key_3);
        std::memset(movement_key_4, ' ', sizeof movement_key_4);
    }
};

class Cancellation {
public:
    Cancellation(const parameter_set::ParameterSet& p, Working& w)
        : c_(p.c), block_(p.block), op_(p.operation), product_(p.product), account_(p.account),
          class_(p.product_class), currency_(p.currency), w_(w) {}

    int run() {
        bool worked = false;
        return failure::with_close_down(
            [&] {
                if (begin() && capital_check()) {
                    block::slot<1>.set(block_, Decimal(0, 2));
                    steps::prepare_block(block_, op_);
                    w_.available = capital() - account::held_amount.get(account_);
                    if (interest() && schedule_interest() && operations_check() && amounts() && checks()) rows();
                }
                worked = true;
            },
            [&] { return end(worked); });
    }

private:
    std::string_view process_date() const { return ca::process_date.text(c_); }
    Decimal capital() const { return account::balance.get(account_); }
    bool fixed_term() const { return product_class::product_class.equals(class_, product_class::kFixedTerm); }
    bool whole_term() const { return account::interest_period.text(account_) == kWholeTerm; }
    bool batch() const { return block::batch_marker.equals(block_, block::kBatch); }
    // A "9999" deposit cancelled before its maturity.
    bool special_case() const { return steps::whole_term_before_maturity(account_, class_, process_date()); }

    bool failed(std::string_view routine, int function, int status) {
        failure::fail_status(c_, kProgram, routine, function, status, w_.edited_account);
        w_.failed = true;
        return false;
    }
    bool refused(std::string_view code) {
        messages::raise_message(c_, code);
        return false;
    }

    // --- 1, 2 Start-up and capital ---------------------------------------------

    bool begin() {
        run::start_up(c_, w_.frame, kProgram);
        ca::set_context(c_, ca::kCancellation);
        ca::set_message_program(c_, kMessageProgram);
        w_.edited_account = account::display_key(account_);
        block::step_status.set(block_, block::kStepRunning);
        if (const int begun = w_.unit.begin(c_); begun != rm::kOk)
            return failed("TRANSACCION", rm::kBeginTransaction, begun);
        return true;
    }

    bool capital_check() { return !capital().is_zero() || refused(kNoCapital); }

    // --- 5 Interest ----------------------------------------------------------------

    // The "18" movements of a fixed-term account, summed as an amount
    // without sign: a negative running total is made positive.
    bool settled_movements(Decimal& sum) {
        movement::Record& m = w_.movement;
        std::memset(m.bytes, '0', movement::kSize);
        movement::account_key.set(m, account::key.get(account_));
        int function = rm::kGetGreaterOrEqual;
        // Each get-next moves one movement on; the account's are finite.
        for (;;) {
            const int status = w_.frame.access(c_, movements::kRoutine, function, m.span(),
                                               {w_.movement_key_1, w_.movement_key_3, w_.movement_key_4}, 0, 0);
            if (status == rm::kEndOfFile || (status == rm::kNotOpen && function == rm::kGetGreaterOrEqual)) return true;
            if (status != rm::kOk) return failed(movements::kRoutine, function, status);
            if (!movement::account_key.equals(m, account::key.get(account_))) return true;
            if (movement::movement_code.equals(m, "18")) {
                sum += movement::amount.get(m);
                if (sum.is_negative()) sum = -sum;
            }
            function = rm::kGetNext;
        }
    }

    bool interest() {
        const fld::Bytes engine_amount(w_.engine_amount.bytes, interest_call::kWorkAmountSize);
        if (fixed_term()) {
            Decimal sum(0, 2);
            if (!settled_movements(sum)) return false;
            interest_call::work_amount.set(engine_amount, sum);
            steps::call_fixed_term_engine(c_, product_, account_, class_, op_, engine_amount);
        } else {
            interest_call::accrue(interest_call::Items{c_, product_, account_, class_, engine_amount});
        }
        // The engine names itself in the common area; the step's name back.
        ca::enter_program(c_, kProgram);
        ca::set_message_program(c_, kMessageProgram);
        if (!ca::ok(c_)) {
            w_.failed = true;
            return false;
        }
        w_.interest = interest_call::accrued_interest(account_);
        return true;
    }

    // --- 6 The schedule rows of a fixed-term account --------------------------------

    bool schedule_interest() {
        if (!fixed_term()) return true;
        w_.interest = Decimal(0, 2);
        // On or after the maturity date a "9999" deposit sums nothing.
        if (whole_term() && account::maturity_date.text(account_) <= process_date()) return true;
        int function = 0;
        const int status = steps::walk_schedule(
            c_, w_.frame, account::key.get(account_), w_.row,
            [&](const schedule::Record& r) {
                const Decimal accrued = schedule::period_interest.get(r);
                const Decimal paid = schedule::interest_paid.get(r);
                w_.interest += accrued - paid;
                if (whole_term()) {
                    w_.accrued_total += accrued;
                    w_.paid_total += paid;
                }
                return true;
            },
            &function);
        if (status != 0) return failed(steps::kSchedule, function, status);
        return true;
    }

    // --- 7 The operations module ----------------------------------------------------

    bool operations_check() {
        if (batch()) return true;
        std::uint8_t amount[8];
        fld::packed_set(fld::Bytes(amount, 8), Decimal(0, 2), 2, true);
        char status[2] = {'0', '0'};
        host::call(kOperationsCheck, {c_.area(), call_args::area(block_), call_args::area(op_), call_args::area(currency_),
                                      call_args::area(amount), call_args::Area{reinterpret_cast<std::uint8_t*>(status), 2}});
        host::cancel(kOperationsCheck);
        ca::enter_program(c_, kProgram);
        if (status[0] == '0' && status[1] == '0') return true;
        ca::fail(c_, std::string(kProgram) + ": " + std::string(kOperationsCheck) + " estado " +
                         std::string(status, 2) + " en la cuenta " + w_.edited_account);
        w_.failed = true;
        return false;
    }

    // --- 8 to 12 Tax and block --------------------------------------------------------

    void build_tax_image() {
        movement::Record& m = w_.tax_image;
        std::memset(m.bytes, 0, movement::kSize);
        movement::account_key.set(m, account::key.get(account_));
        fld::copy_bytes(movement::movement_date, m, ca::process_date, c_);
        if (batch()) {
            fld::copy_bytes(movement::movement_time, m, block::operation_time, block_);
        } else {
            movement::movement_time.set(m, std::stoll(host::now().time));
        }
        fld::copy_bytes(movement::office, m, block::operating_office, block_);
        movement::reference_kind.set(m, std::int64_t{0});
        movement::operation.set(m, "0" + std::string(operation::definition.get(op_)));
        fld::copy_bytes(movement::operation_number, m, block::operation_number, block_);
        movement::operation_reference_2.set(m, "000");
        std::memset(fld::bytes_of(movement::reference_text, m.span()).data(), '0', movement::reference_text.width);
        movement::amount.set(m, w_.available + w_.interest);
        fld::copy_bytes(movement::value_date, m, ca::process_date, c_);
        movement::description.set(m, operation::description.get(op_));
        movement::debit_credit_class.set(m, movement::kDebit);
        movement::stamp_user.set(m, ca::user_number.num(c_));
        movement::stamp_station.set(m, ca::station_number.num(c_));
        movement::stamp_marker.set(m, "1");
        movement::stamp_date.set(m, ca::process_date.num(c_));
    }

    bool amounts() {
        build_tax_image();
        w_.tax = steps::compute_tax(c_, w_.tax_areas, op_, w_.tax_image.span(), product_, class_, account_, block_,
                                    kProgram);
        if (!ca::ok(c_)) {
            w_.failed = true;
            return false;
        }
        block::slot<6>.set(block_, w_.tax);
        w_.net = w_.available + w_.interest - w_.tax;
        block::slot<17>.set(block_, w_.available);
        block::slot<18>.set(block_, w_.interest);
        if (special_case()) {
            block::cancellation_capital.set(block_, capital());
            block::slot<17>.set(block_, w_.net);
        }
        block::slot<2>.set(block_, w_.interest);
        block::slot<5>.set(block_, Decimal(0, 2));
        return true;
    }

    // --- 13 to 15 Holds and period ------------------------------------------------------

    bool checks() {
        if (!account::held_amount.get(account_).is_zero()) return refused(kHeld);
        steps::clear_references(block_);
        block::kind_digit.set(block_, operation::kind_digit.get(op_));
        if (!fixed_term() && process_date() > account::next_period_end_date.text(account_)) return refused(kPeriodEnded);
        return true;
    }

    // --- 16 Rows ----------------------------------------------------------------------------

    bool insert(std::string_view type, const Decimal& amount) {
        const bool main_row = type == "03";
        w_.pending_row = steps::step_row(c_, account_, block_, type,
                                         main_row ? block::kind_digit.get(block_) : std::string_view("0"), amount,
                                         main_row ? std::string_view() : pending::kInterestDescription,
                                         std::stoll(host::now().date));
        if (main_row) {
            fld::copy_bytes(pending::operation_reference_2, w_.pending_row, block::item_count, block_);
            fld::copy_bytes(pending::operation_reference_3, w_.pending_row, block::operation_reference_3, block_);
            fld::copy_bytes(pending::operation_reference_4, w_.pending_row, block::item_number, block_);
        }
        const int result = pending_operations::insert(c_, w_.pending_row, pending_operations::kStepMode);
        if (result != rm::kOk) return failed(pending_operations::kRoutine, rm::kInsert, result);
        return true;
    }

    void rows() {
        if (special_case() && w_.interest.signum() > 0) {
            block::slot<1>.set(block_, w_.net);
            if (!insert("03", capital())) return;
            if (!w_.accrued_total.is_zero() && !insert("18", w_.accrued_total)) return;
            if (!w_.paid_total.is_zero()) {
                const Decimal paid = w_.paid_total.is_negative() ? -w_.paid_total : w_.paid_total;
                insert("07", paid - w_.accrued_total);
            }
            return;
        }
        block::slot<1>.set(block_, capital());
        if (!insert("03", capital() + w_.interest)) return;
        if (w_.interest.signum() > 0) insert("01", w_.interest);
        if (w_.interest.signum() < 0) insert("16", -w_.interest);
    }

    // --- 17 Close-down ----------------------------------------------------------------------

    int end(bool worked) {
        run::close_files(c_, w_.frame,
                         {{"OAHOA01", w_.product_area.span()},
                          {movements::kRoutine, w_.movement.span(), {w_.movement_key_1, w_.movement_key_3, w_.movement_key_4}},
                          {pending_operations::kRoutine, w_.pending_row.span()},
                          {steps::kSchedule, w_.row.span()},
                          {"OAHOA42", w_.rates_area.span()}});
        ca::clear_context(c_);
        if (const int ended = w_.unit.finish(c_, worked && ca::ok(c_) && !w_.failed); ended != rm::kOk)
            failed("TRANSACCION", rm::kEndTransaction, ended);
        return run::finish(c_, w_.frame);
    }

    ca::CommonArea c_;
    fld::Bytes block_, op_, product_, account_, class_, currency_;
    Working& w_;
};

int oahor06(call_args::Args args, Working& w) {
    const auto set = parameter_set::receive(args);
    if (!set) {
        if (!args.empty() && args[0].data != nullptr && args[0].size >= ca::kSize)
            ca::fail(ca::from_args(args), std::string(kProgram) + ": lista de argumentos no valida");
        return 1;
    }
    return Cancellation(*set, w).run();
}

}  // namespace
}  // namespace vq::operations::cancellation

VQ_PROGRAM(OAHOR06, vq::operations::cancellation::Working, vq::operations::cancellation::oahor06)

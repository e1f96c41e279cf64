// OAHOR31: the settlement of a fixed-term deposit's interest before its
// maturity, the driver's step for operation code "18".
//
// Parameters: the OPERATION-PARAMETER-SET (common area, OPERATION-BLOCK,
// OPERATION-RECORD, PRODUCT, ACCOUNT, PRODUCT-CLASS, CURRENCY).
//
// The procedure, in order:
//   1 start-up      run record, "Oahor31" as message program, step status
//                   "98", amount slot 1 zero, the block's references
//   2 checks        class "02" ("000000272"), maturity after the process
//                   date ("000000273" today, "000000274" passed)
//   3 engine        OAHOR209 brings the schedule rows up to date
//   4 row sum       accrued less paid over the pending rows due by the
//                   process date (every pending row for the interest
//                   period "9999"); zero is refused ("000000277"), a
//                   negative sum is not
//   5 tax           computed only, on a movement image holding the interest
//   6 block         slots 2, 3 and 18 the interest, 5 zero, 6 the tax, kind
//                   digit "3", no operation date
//   7 rows          "18" (the operation's kind digit) and "01" (sub-type
//                   "3"), both of the interest; in a batch run (marker "B")
//                   the step status "00", otherwise the engine and the sum
//                   again first and the status left "98"
//   8 close-down    OAHOA04, OAHOA99, OAHOA87 closed, run log
// It writes nothing but the two pending rows, which the settlement and the
// journal step post.
//
// Mended where the procedure as first written went wrong: a failed read of
// the schedule rows ended the sum as if the rows had ended, and a failed row
// insert ended the step with the flag '0', so a partial operation was taken
// for done: both set the flag '1' with a message naming the routine and
// the status, and the driver takes the operation back.
#include <cstring>
#include <string>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/movement_record.h"
#include "layouts/operation_records.h"
#include "layouts/pending_operation_record.h"
#include "layouts/product_records.h"
#include "layouts/schedule_record.h"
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

namespace vq::operations::early_settlement {
namespace {

constexpr std::string_view kProgram = "OAHOR31";
constexpr std::string_view kMessageProgram = "Oahor31";

constexpr std::string_view kNotFixedTerm = "000000272";
constexpr std::string_view kMaturesToday = "000000273";
constexpr std::string_view kMatured = "000000274";
constexpr std::string_view kNothingToSettle = "000000277";

constexpr std::string_view kWholeTerm = "9999";

struct Working {
    run::Frame frame;
    tx::Unit unit;
    schedule::Record row;
    pending::Record pending_row;
    movement::Record movement;  // the movement area, only closed
    movement::Record tax_image;
    tax::Areas tax_areas;
    interest_call::WorkAmount engine_amount;
    Decimal interest{0, 2};
    Decimal tax{0, 2};
    std::string edited_account;
    bool failed = false;
};

class EarlySettlement {
public:
    EarlySettlement(const parameter_set::ParameterSet& p, Working& w)
        : c_(p.c), block_(p.block), op_(p.operation), product_(p.product), account_(p.account),
          class_(p.product_class), w_(w) {}

    int run() {
        bool worked = false;
        return failure::with_close_down(
            [&] {
                if (begin() && checks() && settle()) rows();
                worked = true;
            },
            [&] { return end(worked); });
    }

private:
    std::string_view process_date() const { return ca::process_date.text(c_); }
    std::string_view maturity_date() const { return account::maturity_date.text(account_); }
    bool whole_term() const { return account::interest_period.text(account_) == kWholeTerm; }

    bool failed(std::string_view routine, int function, int status) {
        failure::fail_status(c_, kProgram, routine, function, status, w_.edited_account);
        w_.failed = true;
        return false;
    }
    bool refused(std::string_view code) {
        messages::raise_message(c_, code);
        return false;
    }

    // --- 1 Start-up ------------------------------------------------------------

    bool begin() {
        run::start_up(c_, w_.frame, kProgram);
        ca::set_message_program(c_, kMessageProgram);
        w_.edited_account = account::display_key(account_);
        block::step_status.set(block_, block::kStepRunning);
        block::slot<1>.set(block_, Decimal(0, 2));
        steps::prepare_block(block_, op_);
        if (const int begun = w_.unit.begin(c_); begun != rm::kOk)
            return failed("TRANSACCION", rm::kBeginTransaction, begun);
        return true;
    }

    // --- 2 Checks --------------------------------------------------------------

    bool checks() {
        if (!product_class::product_class.equals(class_, product_class::kFixedTerm)) return refused(kNotFixedTerm);
        if (maturity_date() == process_date()) return refused(kMaturesToday);
        if (maturity_date() < process_date()) return refused(kMatured);
        return true;
    }

    // --- 3, 4 The interest of the started periods ------------------------------

    // The engine, then the sum of the rows it brought up to date.
    bool interest_to_settle() {
        steps::call_fixed_term_engine(c_, product_, account_, class_, op_,
                                      fld::Bytes(w_.engine_amount.bytes, interest_call::kWorkAmountSize));
        // The engine names itself in the common area; the step's name back.
        ca::enter_program(c_, kProgram);
        ca::set_message_program(c_, kMessageProgram);
        if (!ca::ok(c_)) {
            w_.failed = true;
            return false;
        }
        w_.interest = Decimal(0, 2);
        const std::string process = std::string(process_date());
        int function = 0;
        const int status = steps::walk_schedule(
            c_, w_.frame, account::key.get(account_), w_.row,
            [&](const schedule::Record& r) {
                if (!whole_term() && schedule::due_date.text(r) > process) return false;
                if (schedule::is_pending(r)) w_.interest += schedule::period_interest.get(r) - schedule::interest_paid.get(r);
                return true;
            },
            &function);
        if (status != 0) return failed(steps::kSchedule, function, status);
        return true;
    }

    // --- 5, 6 Tax and block ------------------------------------------------------

    bool settle() {
        if (!interest_to_settle()) return false;
        if (w_.interest.is_zero()) return refused(kNothingToSettle);
        block::slot<2>.set(block_, w_.interest);
        std::memset(w_.tax_image.bytes, 0, movement::kSize);
        movement::amount.set(w_.tax_image, w_.interest);
        w_.tax = steps::compute_tax(c_, w_.tax_areas, op_, w_.tax_image.span(), product_, class_, account_, block_,
                                    kProgram);
        if (!ca::ok(c_)) {
            w_.failed = true;
            return false;
        }
        block::slot<6>.set(block_, w_.tax);
        block::slot<3>.set(block_, w_.interest);
        block::slot<5>.set(block_, Decimal(0, 2));
        block::slot<18>.set(block_, w_.interest);
        steps::clear_references(block_);
        block::kind_digit.set(block_, "3");
        return true;
    }

    // --- 7 Rows ------------------------------------------------------------------

    bool insert(std::string_view type, std::string_view sub_type) {
        w_.pending_row = steps::step_row(c_, account_, block_, type, sub_type, w_.interest, "",
                                         std::stoll(host::now().date));
        const int result = pending_operations::insert(c_, w_.pending_row, pending_operations::kStepMode);
        if (result != rm::kOk) return failed(pending_operations::kRoutine, rm::kInsert, result);
        return true;
    }

    void rows() {
        const bool batch = block::batch_marker.equals(block_, block::kBatch);
        // Outside a batch run the rows carry the interest of a second pass of
        // the engine and the sum.
        if (!batch && !interest_to_settle()) return;
        if (!insert("18", operation::kind_digit.get(op_)) || !insert("01", "3")) return;
        if (batch) block::step_status.set(block_, block::kStepDone);
    }

    // --- 8 Close-down ------------------------------------------------------------

    int end(bool worked) {
        std::uint8_t k1[movement::kKey1AreaSize], k3[movement::kKey3AreaSize], k4[movement::kKey4AreaSize];
        run::close_files(c_, w_.frame,
                         {{movements::kRoutine, w_.movement.span(), {k1, k3, k4}},
                          {pending_operations::kRoutine, w_.pending_row.span()},
                          {steps::kSchedule, w_.row.span()}});
        if (const int ended = w_.unit.finish(c_, worked && ca::ok(c_) && !w_.failed); ended != rm::kOk)
            failed("TRANSACCION", rm::kEndTransaction, ended);
        return run::finish(c_, w_.frame);
    }

    ca::CommonArea c_;
    fld::Bytes block_, op_, product_, account_, class_;
    Working& w_;
};

int oahor31(call_args::Args args, Working& w) {
    const auto set = parameter_set::receive(args);
    if (!set) {
        if (!args.empty() && args[0].data != nullptr && args[0].size >= ca::kSize)
            ca::fail(ca::from_args(args), std::string(kProgram) + ": lista de argumentos no valida");
        return 1;
    }
    return EarlySettlement(*set, w).run();
}

}  // namespace
}  // namespace vq::operations::early_settlement

VQ_PROGRAM(OAHOR31, vq::operations::early_settlement::Working, vq::operations::early_settlement::oahor31)

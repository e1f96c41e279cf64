// OAHOR219: the checks of an operation already posted on one account, and
// its totals rebuilt from the account's movements.  An entry point of the
// suite; no program of the library calls it.
//
// Parameters, by reference:
//   1 COMMON-AREA           its process date and user number are replaced
//                           by those of the operation's movements
//   2 OPERATION-BLOCK       rebuilt
//   3 OPERATION-RECORD      its code read ("16" taken as "02", "21" as
//                           "01"), then overwritten with the definitions
//                           the walk reads and, at the end, the operation's
//   4 PRODUCT-RECORD        not used
//   5 ACCOUNT-RECORD        read; its interest field takes the copies'
//                           interest (context word "COPIAS")
//   6 PRODUCT-CLASS-RECORD  read
//   7 the seventh item      not used
//   8 posting date 9(8)     the date of the operation's movements
//   9 operation number 9(6) the number the operation's movements carry
//
// The procedure, in order:
//   1 start-up      run record, "OAHOR219" as message program, message code
//                   zero, step status "98", the codes "16" and "21" mapped
//   2 block         slots 1 to 4 zero, related operation number, operation
//                   date, item count and references cleared, the kind digit
//   3 code "22"     refused ("000000262") after the date of the product's
//                   hold parameters (none read: "00000000")
//   4 account       "000000238" (a deposit or product "002" whose term has
//                   begun), "000000233" (a period ended), "000000236" (a
//                   later operation)
//   5 walk          the account's movements of the posting date with the
//                   operation number: the tax (the last one's) into slot
//                   6, the totals of kinds 1, 3 and 4, the operation's own
//                   amount into slot 17, a capitalisation's into slot 18
//   6-7 operation   "000004757" when none was found ("000004759" first when
//                   a later movement came before any), "000004758" when
//                   its definition is gone; the totals into slots 3 to 5
//
// Kept as the suite has it: each movement that counts for slot 17 puts its
// office into the block, and its user number and date into the common
// area, so that after the call the common area's process date is the
// posting date and its user the user of that movement.  A caller that
// goes on after the call works under that date and user.
//
// Mended where the procedure as first written went wrong: a movement read
// that failed part-way ended the walk as if the movements had ended, and
// the partial totals were returned as the operation's; the flag is set to
// '1' with a message naming the routine and the status.  The same holds
// for the reads whose outcome the procedure passes over: the hold
// parameters of code "22" (a failed read refused the operation as
// "000000262"), each movement's definition in the walk (a failed read let
// the movement count as its operation's) and the operation's definition at
// the end (a failed read returned with the flag '0' and the block half
// rebuilt).  Found and not found are taken as before; any other answer (a
// lock still held, an I/O error, a damaged file) is a failure.
#include <cstring>
#include <string>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/movement_record.h"
#include "layouts/operation_records.h"
#include "layouts/product_records.h"
#include "platform/host/runtime.h"
#include "procedures/access_call.h"
#include "procedures/failure.h"
#include "procedures/messages.h"
#include "procedures/movement_file.h"
#include "procedures/run_frame.h"

namespace vq::operations::checks {
namespace {

constexpr std::string_view kProgram = "OAHOR219";
constexpr std::string_view kDefinitions = "OPERA01";
constexpr std::string_view kHoldParameters = "OAHOA47";

constexpr std::string_view kHoldDateExpired = "000000262";
constexpr std::string_view kTermBegun = "000000238";
constexpr std::string_view kPeriodEnded = "000000233";
constexpr std::string_view kLaterOperation = "000000236";
constexpr std::string_view kLaterMovementFirst = "000004759";
constexpr std::string_view kNoMovement = "000004757";
constexpr std::string_view kNoDefinition = "000004758";

constexpr std::size_t kDateSize = 8;
constexpr std::size_t kNumberSize = 6;

struct Working {
    run::Frame frame;
    movement::Record movement;
    std::uint8_t movement_key_1[movement::kKey1AreaSize];
    std::uint8_t movement_key_3[movement::kKey3AreaSize];
    std::uint8_t movement_key_4[movement::kKey4AreaSize];
    hold_parameter::Record hold_parameters;
    std::uint8_t definition_area_1[operation::kWorkAreaSize];
    std::uint8_t definition_area_2[operation::kWorkAreaSize];
    std::uint8_t other_area[64];  // OAHOA30, OAHOA87, OAHOA53, OPERA45, SCONA52: closed only

    Decimal kind_1_total{0, 2};
    Decimal kind_3_total{0, 2};
    Decimal kind_4_total{0, 2};
    bool matched = false;

    Working() {
        std::memset(movement_key_1, ' ', sizeof movement_key_1);
        std::memset(movement_key_3, ' ', sizeof movement_key_3);
        std::memset(movement_key_4, ' ', sizeof movement_key_4);
        std::memset(definition_area_1, ' ', sizeof definition_area_1);
        std::memset(definition_area_2, ' ', sizeof definition_area_2);
        std::memset(other_area, ' ', sizeof other_area);
    }
};

class OperationChecks {
public:
    OperationChecks(const parameter_set::ParameterSet& p, fld::Bytes posting_date, fld::Bytes operation_number,
                    Working& w)
        : c_(p.c), block_(p.block), op_(p.operation), account_(p.account), class_(p.product_class),
          posting_date_(reinterpret_cast<const char*>(posting_date.data()), kDateSize),
          operation_number_(reinterpret_cast<const char*>(operation_number.data()), kNumberSize), w_(w) {}

    int run() {
        return failure::with_close_down(
            [&] {
                start();
                reset_block();
                if (!hold_date_check() || !account_checks()) return;
                if (!walk()) return;
                if (!w_.matched) {
                    messages::raise_message(c_, kNoMovement);
                    return;
                }
                operation();
            },
            [&] { return end(); });
    }

private:
    std::string_view process_date() const { return ca::process_date.text(c_); }
    std::string_view code() const { return operation::code.get(op_); }
    std::string_view accrual_start() const { return account::accrual_start_date.text(account_); }
    std::string_view next_period_end() const { return account::next_period_end_date.text(account_); }

    bool refused(std::string_view message) {
        messages::raise_message(c_, message);
        return false;
    }
    bool failed(std::string_view routine, int function, int status) {
        failure::fail_status(c_, kProgram, routine, function, status, account::display_key(account_));
        return false;
    }

    // --- 1, 2 Start and block ------------------------------------------------------

    void start() {
        run::start_up(c_, w_.frame, kProgram);
        ca::set_message_program(c_, kProgram);
        ca::message_code.set(c_, std::int64_t{0});
        block::step_status.set(block_, block::kStepRunning);
        w_.kind_1_total = w_.kind_3_total = w_.kind_4_total = Decimal(0, 2);
        w_.matched = false;
        if (code() == "16") operation::code.set(op_, "02");
        if (code() == "21") operation::code.set(op_, "01");
    }

    void reset_block() {
        for (int n = 1; n <= 4; ++n) block::set_slot_amount(block_, n, Decimal(0, 2));
        block::related_operation_number.set(block_, std::int64_t{0});
        block::operation_date.set(block_, std::int64_t{0});
        block::item_count.set(block_, "000");
        block::operation_reference_3.set(block_, "");
        block::item_number.set(block_, "");
        block::kind_digit.set(block_, operation::kind_digit.get(op_));
    }

    // --- 3, 4 Checks -------------------------------------------------------------------

    bool hold_date_check() {
        if (code() != "22" || accrual_start() == process_date()) return true;
        if (next_period_end() == "99999999" || next_period_end() == "00000000") return true;
        hold_parameter::Record& h = w_.hold_parameters;
        hold_parameter::key.set(h, std::string(account::institution.get(account_)) +
                                       std::string(account::product.get(account_)) +
                                       std::string(account::currency.get(account_)));
        const int result = w_.frame.access(c_, kHoldParameters, rm::kGetEqual, h.span(), {}, 0, -2);
        if (!access::read_answered(result)) return failed(kHoldParameters, rm::kGetEqual, result);
        const std::string date = result == rm::kOk ? std::string(hold_parameter::switch_expiry_date.text(h)) : "00000000";
        return process_date() <= std::string_view(date) || refused(kHoldDateExpired);
    }

    bool account_checks() {
        const std::string_view product = account::product.get(account_);
        const bool term_begun = accrual_start() != process_date();
        if (product_class::product_class.equals(class_, product_class::kFixedTerm) && term_begun && code() == "01")
            return refused(kTermBegun);
        if (product == "002" && term_begun && code() == "25") return refused(kTermBegun);
        if ((product == "001" || product == "003" || product == "004" || product == "005") &&
            next_period_end() > "00000000" && process_date() > next_period_end())
            return refused(kPeriodEnded);
        const std::string_view last = account::last_operation_date.text(account_);
        if (last > "00000000" && last > process_date()) return refused(kLaterOperation);
        return true;
    }

    // --- 5 The operation's movements -------------------------------------------------------

    int movement_call(int function) {
        return w_.frame.access(c_, movements::kRoutine, function, w_.movement.span(),
                               {w_.movement_key_1, w_.movement_key_3, w_.movement_key_4}, 0, -2);
    }

    // The definition of the movement's operation read into the caller's
    // OPERATION-RECORD; a missing one leaves the area as filled in here.
    // `belongs` is true when the area's code is the movement's; false when
    // the read failed.
    bool read_movement_operation(const movement::Record& m, bool& belongs) {
        const std::string_view operation = movement::operation.get(m);
        operation::institution_code.set(op_, std::string_view(reinterpret_cast<const char*>(m.bytes), 4));
        operation::definition_code.set(op_, operation.substr(1, 4));
        operation::variant.set(op_, operation.substr(5, 1));
        operation::code.set(op_, movement::movement_code.get(m));
        const int result = read_definition();
        if (!access::read_answered(result)) return failed(kDefinitions, rm::kGetEqual, result);
        belongs = operation::code.equals(op_, movement::movement_code.get(m));
        return true;
    }

    int read_definition() {
        return w_.frame.access(c_, kDefinitions, rm::kGetEqual, op_, {w_.definition_area_1, w_.definition_area_2}, 0,
                               -2);
    }

    void count(const movement::Record& m) {
        const Decimal amount = movement::amount.get(m);
        const std::string_view mcode = movement::movement_code.get(m);
        if (mcode == "29" || mcode == "30") {
            block::slot<6>.set(block_, amount);
            return;
        }
        const std::string_view kind = movement::movement_kind.text(m);
        if (kind == "1") w_.kind_1_total += amount;
        if (kind == "3") w_.kind_3_total += amount;
        if (kind == "4") w_.kind_4_total += amount;
        if (kind == "0" && next_period_end() > "99999900" && ca::context_is(c_, "COPIAS")) {
            account::accrued_interest.set(account_, account::accrued_interest.get(account_) + amount);
        } else if (movement::operation.equals(m, "000000") && mcode == "01") {
            block::slot<18>.set(block_, block::slot<18>.get(block_) + amount);
        } else {
            block::slot<17>.set(block_, block::slot<17>.get(block_) + amount);
            fld::copy_bytes(block::operating_office, block_, movement::office, m);
            ca::user_number.set(c_, movement::stamp_user.num(m));
            fld::copy_bytes(ca::process_date, c_, movement::movement_date, m);
            const std::string_view operation = movement::operation.get(m);
            fld::text_set(fld::bytes_of(block::definition_code, block_), operation.substr(1, 4));
            block::variant.set(block_, operation.substr(5, 1));
        }
    }

    // False when the step has refused or failed.
    bool walk() {
        block::slot<17>.set(block_, Decimal(0, 2));
        movement::Record& m = w_.movement;
        std::memset(m.bytes, '0', 42);
        movement::account_key.set(m, account::key.get(account_));
        fld::text_set(fld::bytes_of(movement::movement_date, m.span()), posting_date_);
        int function = rm::kGetGreaterOrEqual;
        // Each get-next moves one movement on; the account's are finite.
        for (;; function = rm::kGetNext) {
            const int status = movement_call(function);
            if (status == rm::kEndOfFile) return true;
            if (function == rm::kGetGreaterOrEqual && (status == rm::kNotOpen || status == rm::kKeyNotFound)) return true;
            if (status != rm::kOk) {
                failure::fail_status(c_, kProgram, movements::kRoutine, function, status, account::display_key(account_));
                return false;
            }
            if (!movement::account_key.equals(m, account::key.get(account_))) return true;
            const std::string_view date = movement::movement_date.text(m);
            if (date < std::string_view(posting_date_)) continue;
            bool belongs = false;
            if (!read_movement_operation(m, belongs)) return false;
            if (!belongs) continue;
            if (date > std::string_view(posting_date_)) {
                if (!w_.matched) messages::raise_message(c_, kLaterMovementFirst);
                return true;
            }
            if (movement::operation_number.text(m) != std::string_view(operation_number_)) {
                if (!w_.matched) continue;
                return true;
            }
            w_.matched = true;
            count(m);
        }
    }

    // --- 7 The operation ------------------------------------------------------------------

    bool operation() {
        operation::institution_code.set(op_, account::institution.get(account_));
        fld::copy_bytes(operation::definition_code, op_, block::definition_code, block_);
        fld::copy_bytes(operation::variant, op_, block::variant, block_);
        const int result = read_definition();
        if (result == rm::kNotOpen || result == rm::kKeyNotFound) return refused(kNoDefinition);
        if (result != rm::kOk) return failed(kDefinitions, rm::kGetEqual, result);
        fld::copy_bytes(block::operation_number, block_, block::related_operation_number, block_);
        block::slot<3>.set(block_, w_.kind_3_total);
        block::slot<5>.set(block_, w_.kind_1_total);
        block::slot<4>.set(block_, w_.kind_4_total);
        ca::error_flag.set(c_, "0");
        return true;
    }

    int end() {
        const fld::Bytes other(w_.other_area, sizeof w_.other_area);
        run::close_files(c_, w_.frame,
                         {{movements::kRoutine, w_.movement.span(), {w_.movement_key_1, w_.movement_key_3, w_.movement_key_4}},
                          {"OAHOA30", other},
                          {kHoldParameters, w_.hold_parameters.span()},
                          {"OAHOA87", other},
                          {"OAHOA53", other},
                          {kDefinitions, op_, {w_.definition_area_1, w_.definition_area_2}},
                          {"OPERA45", other}});
        // The system module's SCONA52 is closed when it is linked in.
        if (host::is_registered("SCONA52")) run::close_files(c_, w_.frame, {{"SCONA52", other}});
        return run::finish(c_, w_.frame);
    }

    ca::CommonArea c_;
    fld::Bytes block_, op_, account_, class_;
    std::string posting_date_, operation_number_;
    Working& w_;
};

int oahor219(call_args::Args args, Working& w) {
    const auto set = parameter_set::receive(args);
    const bool fits = set && args.size() >= 9 && args[7].data != nullptr && args[7].size >= kDateSize &&
                      args[8].data != nullptr && args[8].size >= kNumberSize;
    if (!fits) {
        if (!args.empty() && args[0].data != nullptr && args[0].size >= ca::kSize)
            ca::fail(ca::from_args(args), std::string(kProgram) + ": lista de argumentos no valida");
        return 1;
    }
    return OperationChecks(*set, fld::Bytes(args[7].data, kDateSize), fld::Bytes(args[8].data, kNumberSize), w).run();
}

}  // namespace
}  // namespace vq::operations::checks

VQ_PROGRAM(OAHOR219, vq::operations::checks::Working, vq::operations::checks::oahor219)

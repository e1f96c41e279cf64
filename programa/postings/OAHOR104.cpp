// OAHOR104: the unit rows of a fixed-term posting.
//
// The fixed-term runs call it for each account, last of the posting steps
// (after the settlement OAHOR04 and the journal step OAHOR05), with the
// OPERATION-PARAMETER-SET and the product's HOLD-PARAMETER-RECORD:
//   1 COMMON-AREA   2 OPERATION-BLOCK   3 OPERATION-RECORD   4 PRODUCT-RECORD
//   (not read)   5 ACCOUNT-RECORD   6 PRODUCT-CLASS-RECORD (not read)
//   7 CURRENCY-RECORD (not read)   8 HOLD-PARAMETER-RECORD (174 bytes, file
//   OAHOA47: the unit-amount table and the flags at 0x0e and 0x0f)
// Every item is read only.  The step keeps the account's numbered unit rows
// (UNIT-RECORD, file OAHOA63, layouts/unit_records.h) in step with the
// money the operation moved: a closing operation closes the account's
// oldest open rows, any other issues one row per whole unit amount of what
// it queued on the pending-operation file OAHOA99, each with its own unit
// number (institution, office, year, the office's sequence of the year from
// UNIT-COUNTER-RECORD, file OAHOA48, and a check digit).
//
// The procedure, in order:
//   start-up     run record "Oahor104", current program "OAHOR104"
//   suspension   the account's row of OAHOA88: a suspension date on or
//                after the process date leaves the account alone
//   unit count   N: under the context word "CAPITALIZACION", block 0x1dc
//                over the unit amount; otherwise the sum over the account's
//                pending rows of each amount over the unit amount of its
//                date, each quotient cut to a whole number
//   dispatch     codes "02", "03", "04", "07", "15", "16", "18", "20"
//                close rows ("03" every open row, the others N of them,
//                none when the product's flag 0x0f is "M"); any other code
//                issues N rows (only code "22" when the flag 0x0e is "O")
//   close-down   OAHOA47, OAHOA48, OAHOA63, OAHOA88 (twice), OAHOA99; run
//                log
// Nothing is imaged.  A unit number that exists already is the message
// "000000283".
//
// All or nothing: called while the run holds its account's transaction
// open the step joins it; called alone it is its own transaction, kept
// only when it ends with the error flag '0'.
//
// Mended where the procedure as first written went wrong:
//   * A file error (suspension row, pending walk, counter, unit row, the
//     closing walk and its update) ended the step without a message and
//     with the error flag as it was, so the run went on as if the rows had
//     been issued or closed.  Each sets the flag '1' with a message naming
//     the routine, the function, the status and the account; a failed
//     counter read is still shown through SCONR31 as well.
//   * The office's counter is looked up by institution, year and office,
//     and its file is now keyed so (bytes 1 to 11): the counters of two
//     offices no longer share one key.
//   * A counter at 99999999 would have wrapped to a used sequence: it is
//     refused with a message.
//
// Chosen where the procedure leaves it open:
//   * Under "CAPITALIZACION" the unit amount is the table slot of the
//     process date, by the rule the pending rows use (the amount was never
//     chosen in a fresh call and so counted as 1).
//   * A closing code other than "03" closes N rows and none when N is 0 or
//     less, as issuing issues none ("03" still closes every open row).
//   * A row amount below zero lowers N by its quotient: a negative amount
//     stands for no units.
#include <cstring>
#include <optional>
#include <string>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/decimal.h"
#include "layouts/operation_records.h"
#include "layouts/pending_operation_record.h"
#include "layouts/unit_records.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "procedures/direct_call.h"
#include "procedures/failure.h"
#include "procedures/messages.h"
#include "procedures/pending_operations.h"
#include "procedures/run_frame.h"
#include "procedures/transaction.h"

namespace vq::postings {
namespace {

constexpr std::string_view kProgram = "OAHOR104";
constexpr std::string_view kRunName = "Oahor104";

constexpr std::string_view kParameters = "OAHOA47";
constexpr std::string_view kCounters = "OAHOA48";
constexpr std::string_view kUnits = "OAHOA63";
constexpr std::string_view kSuspensions = "OAHOA88";
constexpr std::string_view kCounterLabel = "OAHOA48 ";

constexpr std::string_view kUnitNumberExists = "000000283";
constexpr std::int64_t kLastSequence = 99999999;
constexpr int kUnitKey = 2;  // account, issue, unit number: oldest first

bool is_closing_code(std::string_view code) {
    for (std::string_view c : {"02", "03", "04", "07", "15", "16", "18", "20"})
        if (code == c) return true;
    return false;
}

// The unit amount for a date from the product's table: slot 1 when its
// limit date is "00000000"; otherwise the first of slots 1 to 6 whose
// limit date is later than the date, compared as 8 characters; past them,
// slot 8 (slot 7 is never used).  Taken without its sign; zero counts as 1.
Decimal unit_amount_for(fld::CBytes parameters, std::string_view date8) {
    namespace hp = hold_parameter;
    int slot = 0;
    if (hp::unit_slot::limit_date.text(hp::unit(parameters, 1)) == "00000000") {
        slot = 1;
    } else {
        for (int k = 1; k <= 6 && slot == 0; ++k)
            if (hp::unit_slot::limit_date.text(hp::unit(parameters, k)) > date8) slot = k;
    }
    if (slot == 0) slot = hp::kUnitSlotCount;
    const Decimal amount = hp::unit_slot::amount.get(hp::unit(parameters, slot)).abs();
    return amount.is_zero() ? Decimal(100, 2) : amount;
}

// The whole units of an amount: the quotient cut to 2 decimals, then to a
// whole number; never rounded.
std::int64_t whole_units(const Decimal& amount, const Decimal& unit_amount) {
    return static_cast<std::int64_t>(Decimal::divide(amount, unit_amount, 2, Round::Cut).units_at(0, Round::Cut));
}

struct Working {
    run::Frame frame;
    tx::Unit unit;

    unit_suspension::Record suspension;
    pending::Record row;
    unit_counter::Record counter;
    unit::Record unit_row;
    std::uint8_t key1_area[unit::kKey1Size];
    std::uint8_t key2_area[unit::kKey2Size];

    Decimal unit_amount{0, 2};  // the unit amount in use
    std::int64_t count = 0;     // N
    std::string edited_account;
    bool failed = false;

    Working() {
        std::memset(key1_area, ' ', sizeof key1_area);
        std::memset(key2_area, ' ', sizeof key2_area);
    }
};

class UnitRows {
public:
    UnitRows(const parameter_set::ParameterSet& p, Working& w)
        : c_(p.c), block_(p.block), op_(p.operation), account_(p.account), parameters_(p.eighth), w_(w) {}

    int run() {
        bool worked = false;
        return failure::with_close_down(
            [&] {
                if (begin() && not_suspended() && count_units()) {
                    if (is_closing_code(operation_code())) close_rows();
                    else issue_rows();
                }
                worked = true;
            },
            [&] { return close_down(worked); });
    }

private:
    // --- Items of the call ---------------------------------------------------

    std::string_view operation_code() const { return operation::code.get(op_); }
    std::string_view process_date() const { return ca::process_date.text(c_); }
    std::string_view account_key() const { return account::key.get(account_); }

    bool failed(std::string_view routine, int function, int status) {
        failure::fail_status(c_, kProgram, routine, function, status, w_.edited_account);
        w_.failed = true;
        return false;
    }
    bool refused(const std::string& text) {
        ca::fail(c_, std::string(kProgram) + ": " + text + " en la cuenta " + w_.edited_account);
        w_.failed = true;
        return false;
    }
    // A numbered message, already raised through SCONR53.
    bool stopped() {
        w_.failed = true;
        return false;
    }

    // --- Start-up and suspension ---------------------------------------------

    bool begin() {
        run::start_up(c_, w_.frame, kRunName);
        w_.edited_account = account::display_key(account_);
        if (const int begun = w_.unit.begin(c_); begun != rm::kOk)
            return failed("TRANSACCION", rm::kBeginTransaction, begun);
        return true;
    }

    // False also when the account is suspended: nothing to do, no failure.
    bool not_suspended() {
        unit_suspension::Record& s = w_.suspension;
        s = unit_suspension::Record();
        unit_suspension::account_key.set(s, account_key());
        const int result = w_.frame.access(c_, kSuspensions, rm::kGetEqual, s.span(), {}, 0, -2);
        if (result == rm::kNotOpen || result == rm::kKeyNotFound) return true;
        if (result != rm::kOk) return failed(kSuspensions, rm::kGetEqual, result);
        return unit_suspension::suspension_date.text(s) < process_date();
    }

    // --- Unit count ----------------------------------------------------------

    bool count_units() {
        w_.count = 0;
        if (ca::context_is(c_, ca::kCapitalisation)) {
            w_.unit_amount = unit_amount_for(parameters_, process_date());
            w_.count = whole_units(block::slot<30>.get(block_), w_.unit_amount);
            return true;
        }
        pending_operations::Walk walk(c_, account::key.span(fld::CBytes(account_)), w_.row, pending_operations::kUnitCountWalk);
        while (walk.next()) {
            w_.unit_amount = unit_amount_for(parameters_, pending::entry_date.text(w_.row));
            w_.count += whole_units(pending::amount.get(w_.row), w_.unit_amount);
        }
        if (walk.end() == pending_operations::Walk::End::kFailure)
            return failed(pending_operations::kRoutine, walk.function(), walk.status());
        return true;
    }

    // --- Closing -------------------------------------------------------------

    // The account's rows oldest first (key 2); open rows are closed, "03"
    // every one of them, any other code N of them.
    bool close_rows() {
        if (hold_parameter::unit_close_flag.equals(parameters_, "M")) return true;
        const bool every_row = operation_code() == "03";
        std::int64_t countdown = w_.count;
        if (!every_row && countdown < 1) return true;
        // Each turn reads one row further, or starts again from the
        // account's first row after closing one ("03"); every new start
        // follows a close, so the walk ends with the account's rows.
        bool from_start = true;
        for (;;) {
            const int function = from_start ? rm::kGetGreaterOrEqual : rm::kGetNext;
            if (from_start) {
                std::memcpy(w_.key2_area, account_key().data(), account::kKeySize);
                std::memset(w_.key2_area + account::kKeySize, '0', sizeof w_.key2_area - account::kKeySize);
                from_start = false;
            }
            const int result = w_.frame.access(c_, kUnits, function, w_.unit_row.span(),
                                               {w_.key1_area, w_.key2_area}, kUnitKey, 0);
            if (result == rm::kNotOpen || result == rm::kEndOfFile) return true;
            if (result != rm::kOk) return failed(kUnits, function, result);
            if (!of_the_account(w_.unit_row)) return true;
            if (unit::state.equals(w_.unit_row, unit::kClosed)) continue;
            if (!close_row()) return false;
            if (every_row) from_start = true;
            else if (--countdown < 1) return true;
        }
    }

    bool of_the_account(fld::CBytes r) const {
        const std::string_view key = account_key();
        return unit::institution.get(r) == key.substr(0, 4) && unit::account_part.get(r) == key.substr(4);
    }

    bool close_row() {
        unit::Record& r = w_.unit_row;
        const std::string_view number = block::operation_number.text(block_);
        unit::state.set(r, unit::kClosed);
        fld::copy_bytes(unit::closing_date, r, ca::process_date, c_);
        unit::closing_operation_first.set(r, number.substr(0, 2));
        unit::closing_operation_second.set(r, number.substr(2, 4));
        stamp(r);
        const int result = w_.frame.access(c_, kUnits, rm::kUpdate, r.span(), {w_.key1_area, w_.key2_area}, 0, 0);
        if (result != rm::kOk) return failed(kUnits, rm::kUpdate, result);
        return true;
    }

    void stamp(unit::Record& r) {
        unit::stamp_user.set(r, ca::user_number.get(c_));
        unit::stamp_station.set(r, ca::station_number.get(c_));
        unit::stamp_marker.set(r, "1");
        unit::stamp_time.set(r, Decimal::parse(host::now().time));
        unit::stamp_date.set(r, ca::process_date.get(c_));
    }

    // --- Issuing -------------------------------------------------------------

    bool issue_rows() {
        if (w_.count < 1) return true;
        if (hold_parameter::reason_flag.equals(parameters_, "O") && operation_code() != "22") return true;
        for (std::int64_t n = 0; n < w_.count; ++n)
            if (!issue_row()) return false;
        return true;
    }

    bool issue_row() {
        const std::optional<std::int64_t> sequence = next_sequence();
        if (!sequence) return false;
        unit::Record& r = w_.unit_row;
        fill_unit(r, *sequence);
        const int result = w_.frame.access(c_, kUnits, rm::kInsert, r.span(), {w_.key1_area, w_.key2_area}, 0, 0);
        if (result == rm::kDuplicateKey) {
            messages::raise_message(c_, kUnitNumberExists);
            return stopped();
        }
        if (result != rm::kOk) return failed(kUnits, rm::kInsert, result);
        return true;
    }

    // The office's counter for the process year, one further and written.
    std::optional<std::int64_t> next_sequence() {
        unit_counter::Record& k = w_.counter;
        auto set_key = [&] {
            k = unit_counter::Record();
            unit_counter::institution.set(k, operation::institution_code.get(op_));
            fld::text_set(fld::bytes_of(unit_counter::year, k.span()), process_date().substr(0, 4));
            unit_counter::office.set(k, block::operating_office.get(block_));
        };
        set_key();
        const int read = w_.frame.access(c_, kCounters, rm::kGetEqual, k.span(), {}, 0, 0);
        const bool found = read == rm::kOk;
        if (read == rm::kKeyNotFound) {
            set_key();
            unit_counter::last_sequence.set(k, std::int64_t{0});
        } else if (!found) {
            w_.frame.rm.set_status(read);
            direct::report_unexpected(w_.frame.rm, c_, kCounterLabel, rm::kGetEqual, true);
            failed(kCounters, rm::kGetEqual, read);
            return std::nullopt;
        }
        const std::int64_t last = unit_counter::last_sequence.num(k);
        if (last >= kLastSequence) {
            refused("contador de unidades agotado (" + std::string(unit_counter::key.get(k)) + ")");
            return std::nullopt;
        }
        unit_counter::last_sequence.set(k, last + 1);
        unit_counter::stamp_user.set(k, ca::user_number.get(c_));
        unit_counter::stamp_station.set(k, ca::station_number.get(c_));
        unit_counter::stamp_date.set(k, ca::process_date.get(c_));
        const int function = found ? rm::kUpdate : rm::kInsert;
        if (const int written = w_.frame.access(c_, kCounters, function, k.span(), {}, 0, 0); written != rm::kOk) {
            failed(kCounters, function, written);
            return std::nullopt;
        }
        return last + 1;
    }

    void fill_unit(unit::Record& r, std::int64_t sequence) {
        const std::string_view key = account_key();
        r = unit::Record();
        unit::institution.set(r, key.substr(0, 4));
        unit::issuing_office.set(r, block::operating_office.get(block_));
        fld::text_set(fld::bytes_of(unit::year, r.span()), process_date().substr(0, 4));
        unit::sequence.set(r, sequence);
        unit::account_part.set(r, key.substr(4));
        fld::copy_bytes(unit::issue_date, r, ca::process_date, c_);
        fld::copy_bytes(unit::issuing_operation_number, r, block::operation_number, block_);
        unit::check_digit_field.set(r, std::string(1, unit::check_digit(check_source(r))));
        unit::operation_amount.set(r, block::slot<1>.get(block_));
        unit::state.set(r, unit::kOpen);
        unit::second_marker.set(r, "1");
        unit::third_marker.set(r, "1");
        unit::reserved_date.set(r, std::int64_t{0});
        unit::closing_date.set(r, std::int64_t{0});
        unit::closing_operation_first.set(r, "00");
        unit::closing_operation_second.set(r, "0000");
        stamp(r);
    }

    // Institution, issuing office, the account's office to check character,
    // issue date, sequence, issuing operation number: 46 characters.
    static std::string check_source(fld::CBytes r) {
        std::string s;
        s += unit::institution.get(r);
        s += unit::issuing_office.get(r);
        s += unit::account_part.get(r);
        s += unit::issue_date.text(r);
        s += unit::sequence.text(r);
        s += unit::issuing_operation_number.text(r);
        return s;
    }

    // --- Close-down ----------------------------------------------------------

    // The closes, the end of a transaction of the step's own and the run
    // log; after a thrown error too (`worked` false), which aborts.
    int close_down(bool worked) {
        run::close_files(c_, w_.frame,
                         {{kParameters, parameters_},
                          {kCounters, w_.counter.span()},
                          {kUnits, w_.unit_row.span(), {w_.key1_area, w_.key2_area}},
                          {kSuspensions, w_.suspension.span()},
                          {kSuspensions, w_.suspension.span()},
                          {pending_operations::kRoutine, w_.row.span()}});
        if (const int ended = w_.unit.finish(c_, worked && ca::ok(c_) && !w_.failed); ended != rm::kOk)
            failed("TRANSACCION", rm::kEndTransaction, ended);
        return run::finish(c_, w_.frame);
    }

    ca::CommonArea c_;
    fld::Bytes block_, op_, account_, parameters_;
    Working& w_;
};

int oahor104(call_args::Args args, Working& w) {
    const auto set = parameter_set::receive(args, hold_parameter::kSize);
    if (!set) {
        if (!args.empty() && args[0].data != nullptr && args[0].size >= ca::kSize)
            ca::fail(ca::from_args(args), std::string(kProgram) + ": lista de argumentos no valida");
        return 1;
    }
    return UnitRows(*set, w).run();
}

}  // namespace
}  // namespace vq::postings

VQ_PROGRAM(OAHOR104, vq::postings::Working, vq::postings::oahor104)

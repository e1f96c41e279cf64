// OAHOR05: the journal step of a fixed-term posting.
//
// The fixed-term runs call it for each account, after the settlement
// OAHOR04 and before the unit rows OAHOR104, with the OPERATION-PARAMETER-
// SET:
//   1 COMMON-AREA   2 OPERATION-BLOCK   3 OPERATION-RECORD   4 PRODUCT-RECORD
//   (not read)   5 ACCOUNT-RECORD   6 PRODUCT-CLASS-RECORD   7 CURRENCY-RECORD
//   (not read)
// It walks the pending-operation file OAHOA99 and turns each row of the
// account into one to three lines of the originating module's journal
// (layouts/journal_record.h), built and stored through the journal
// routine of the block's origin letter as every journal step's lines are
// (procedures/journal_lines.h).  Every line is imaged
// ("OPERA04", "00"); after the first line of a row the user's day totals
// are brought up to date when the operation's kind is "3" (OPERA02, or
// OPERA91 for origin letter "C"; imaged "OPERA02", "01"), and a ledger copy
// with the step's running balance is written unless the account's marker
// is "N" (procedures/ledger_copy.h; imaged "OAHOA06", "00").
//
// The procedure, in order:
//   start-up      run record "Oahor05", current program "OAHOR05"
//   early         a fixed-term cancellation before maturity whose two term
//   cancellation  fields differ reads operation "0987" "2" (missing:
//                 message "000114743")
//   preparation   step status "98", message program "Oahor05", message
//                 code zero; the running balance from slot 16
//   walk          every row of the file (empty: message "000110838"),
//                 filtered (`row_filter`), by the operation code:
//                   "03"   one cancellation line per row
//                   "18"   two settlement lines from the first row, a tax
//                          line when slot 6 is not zero; then the end
//                   other  one ordinary line per row (a tax line for row
//                          types "29" and "30"), a second line "23" for
//                          operation "19"
//                 the step status "00" when the walk reaches the end
//   close-down    OAHOA06, the journal routine, OAHOA99, OPERA01, the
//                 record-image log; the run log
// The step never reads or writes the account file and posts nothing to
// the accounting.  OPERA02 and OPERA91 are not closed.
//
// All or nothing: called while the run holds its account's transaction
// open the step joins it; called alone it is its own transaction, kept
// only when it ends with the error flag '0'.
//
// Mended where the procedure as first written went wrong:
//   * An unexpected status (the early-cancellation read, the walk, a
//     journal routine, the ledger copy, the day totals) ended the step
//     without a message and with the error flag as the routines left it,
//     so the run went on as if the account had been journalled.  Each sets
//     the flag '1' with a message naming the routine, the function, the
//     status and the account.  The step status keeps its values ("98", or
//     "00" after a settlement's second line).
//   * An origin letter outside the table named no routine, or the one of
//     the line before: "Z" (the automatic close) journals through OPERA04
//     as "V" does, any other such letter is a failure naming the letter,
//     and no routine is called by an empty name.
//   * A line whose operation code is in neither class list kept the class
//     of the line before it (none on the first line): such a code is
//     refused, naming the code, before its line is written, unless the row
//     is a tax row (whose class the tax line gives).
//   * A cancellation row of negative amount took its code and description
//     from an early-cancellation operation that start-up had not read (an
//     empty record): it is read then, with the same key, and missing it is
//     the message "000114743" as at start-up.
//
// Chosen where the procedure leaves it open: the line of a negative
// cancellation row has class "2", taking back with the opposite sign the
// interest that the capitalisation line credits with class "1".
#include <cstring>
#include <string>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/decimal.h"
#include "layouts/journal_record.h"
#include "layouts/ledger_copy_record.h"
#include "layouts/operation_records.h"
#include "layouts/operations_module_records.h"
#include "layouts/pending_operation_record.h"
#include "layouts/product_records.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "procedures/failure.h"
#include "procedures/integra_log.h"
#include "procedures/journal_call.h"
#include "procedures/journal_lines.h"
#include "procedures/ledger_copy.h"
#include "procedures/messages.h"
#include "procedures/pending_operations.h"
#include "procedures/run_frame.h"
#include "procedures/transaction.h"

namespace vq::postings {
namespace {

namespace jr = journal_record;
namespace totals = user_day_totals;

constexpr std::string_view kProgram = "OAHOR05";
constexpr std::string_view kRunName = "Oahor05";
constexpr std::string_view kDefinitions = "OPERA01";
constexpr std::string_view kDayTotals = "OPERA02";
constexpr std::string_view kCashDayTotals = "OPERA91";
constexpr std::string_view kJournalImage = "OPERA04";

constexpr std::string_view kEarlyCancellationCode = "0987";
constexpr std::string_view kEarlyCancellationVariant = "2";

constexpr std::string_view kNoEarlyCancellation = "000114743";
constexpr std::string_view kNoPendingRows = "000110838";

bool is_one_of(std::string_view v, std::initializer_list<std::string_view> set) {
    for (std::string_view s : set)
        if (v == s) return true;
    return false;
}

// The class of an ordinary line by operation code; empty for a code in
// neither list.
std::string_view class_of_code(std::string_view code) {
    if (is_one_of(code, {"01", "04", "07", "19", "20", "21", "22", "25", "29"})) return "1";
    if (is_one_of(code, {"02", "05", "06", "15", "16", "30"})) return "2";
    return {};
}

bool is_tax_row(std::string_view row_type) { return row_type == "29" || row_type == "30"; }

struct Working {
    run::Frame frame;
    tx::Unit unit;
    integra::Log log;

    operation::Record operation_copy;       // the caller's, as it came
    operation::Record early_cancellation;   // "0987" "2", when read
    operation::Record tax_operation;        // "0997" "1", read for each tax line
    std::uint8_t definition_area_1[operation::kWorkAreaSize];
    std::uint8_t definition_area_2[operation::kWorkAreaSize];
    bool early_cancellation_read = false;

    pending::Record row;
    jr::Record line;
    journal_call::Areas areas;
    ledger_copy::Record copy;
    totals::Record totals;
    std::uint8_t totals_area[totals::kAreaSize];

    Decimal running_balance{0, 2};
    std::string edited_account;
    bool failed = false;

    Working() {
        std::memset(definition_area_1, ' ', sizeof definition_area_1);
        std::memset(definition_area_2, ' ', sizeof definition_area_2);
        std::memset(totals_area, ' ', sizeof totals_area);
    }
};

class JournalStep {
public:
    JournalStep(const parameter_set::ParameterSet& p, Working& w)
        : c_(p.c), block_(p.block), op_(p.operation), account_(p.account), class_(p.product_class), w_(w) {}

    int run() {
        bool worked = false;
        return failure::with_close_down(
            [&] {
                if (start_up() && early_cancellation_at_start()) {
                    prepare();
                    walk();
                }
                worked = true;
            },
            [&] { return close_down(worked); });
    }

private:
    // --- Items of the call ---------------------------------------------------

    std::string_view operation_code() const { return operation::code.get(op_); }
    std::string_view process_date() const { return ca::process_date.text(c_); }
    bool class_is(std::string_view code) const { return product_class::product_class.equals(class_, code); }
    bool before_maturity() const { return account::maturity_date.text(account_) > process_date(); }
    fld::CBytes row() const { return w_.row.span(); }
    std::string_view row_type() const { return pending::row_type.get(row()); }
    std::string_view row_sub_type() const { return pending::sub_type.get(row()); }
    Decimal row_amount() const { return pending::amount.get(row()); }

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
    // A numbered message through SCONR53; the step ends normally.
    bool message(std::string_view code) {
        messages::raise_message(c_, code);
        return false;
    }

    void image(std::string_view routine, std::string_view kind, fld::CBytes record) {
        integra::log_write(c_, w_.frame.rm, w_.log, kind, routine, kRunName, record);
    }

    // --- Start-up ------------------------------------------------------------

    bool start_up() {
        run::start_up(c_, w_.frame, kRunName);
        w_.edited_account = account::display_key(account_);
        std::memcpy(w_.operation_copy.bytes, op_.data(), operation::kSize);
        if (const int begun = w_.unit.begin(c_); begun != rm::kOk)
            return failed("TRANSACCION", rm::kBeginTransaction, begun);
        return true;
    }

    // A fixed-term cancellation before maturity whose term-day fields
    // differ reads the early-cancellation operation.
    bool early_cancellation_at_start() {
        if (!(class_is(product_class::kFixedTerm) && operation_code() == "03" && before_maturity() &&
              account::term_days.text(account_) != account::interest_period.text(account_)))
            return true;
        return read_early_cancellation();
    }

    // Operation "0987" "2" of the common area's institution; missing, the
    // message "000114743".
    bool read_early_cancellation() {
        operation::Record& d = w_.early_cancellation;
        d = w_.operation_copy;
        operation::institution_code.set(d, ca::institution_code.get(c_));
        operation::definition_code.set(d, kEarlyCancellationCode);
        operation::variant.set(d, kEarlyCancellationVariant);
        const int result = w_.frame.access(c_, kDefinitions, rm::kGetEqual, d.span(),
                                           {w_.definition_area_1, w_.definition_area_2}, 0, -2);
        if (result == rm::kNotOpen || result == rm::kKeyNotFound) return message(kNoEarlyCancellation);
        if (result != rm::kOk) return failed(kDefinitions, rm::kGetEqual, result);
        w_.early_cancellation_read = true;
        return true;
    }

    void prepare() {
        block::step_status.set(block_, block::kStepRunning);
        ca::set_message_program(c_, kRunName);
        ca::message_code.set(c_, std::int64_t{0});
        w_.running_balance = block::slot<16>.get(block_);
    }

    // --- The walk ------------------------------------------------------------

    void walk() {
        pending_operations::Walk rows(c_, account::key.span(fld::CBytes(account_)), w_.row, pending_operations::kFixedTermJournalWalk);
        while (rows.next()) {
            if (!row_filter()) continue;
            if (operation_code() == "03") {
                if (!cancellation_line()) return;
            } else if (operation_code() == "18") {
                settlement_lines();
                return;
            } else if (!ordinary_lines()) {
                return;
            }
        }
        switch (rows.end()) {
            case pending_operations::Walk::End::kEndOfFile:
                block::step_status.set(block_, block::kStepDone);
                break;
            case pending_operations::Walk::End::kEmpty:
                message(kNoPendingRows);
                break;
            default:
                failed(pending_operations::kRoutine, rows.function(), rows.status());
                break;
        }
    }

    // True for a row to journal.  The file holds one operation's rows, so
    // the amounts of a fixed-term cancellation before maturity move before
    // the row's account is looked at.
    bool row_filter() {
        const bool special = account::interest_period.text(account_) == "9999" &&
                             class_is(product_class::kFixedTerm) && before_maturity() && operation_code() == "03";
        if (special) {
            if (row_type() == "07" || row_type() == "18") return false;
            block::slot<17>.set(block_, row_amount() + block::slot<18>.get(block_));
            block::slot<18>.set(block_, Decimal(0, 2));
        }
        if (row_amount().is_zero() && operation_code() != "20") return false;
        return std::memcmp(row().data(), account_.data(), account::kKeySize) == 0;
    }

    // --- Lines ---------------------------------------------------------------

    // Every field as an ordinary line holds it.
    void fill_line() {
        journal_lines::fill(w_.line, {c_, block_, op_, account_, row()},
                            {class_of_code(operation_code()), host::now().time, ca::process_date.get(c_)});
    }

    // The ordinary line of a row (a tax line for row types "29" and "30"),
    // its image, totals and copy; the second line of operation "19".
    bool ordinary_lines() {
        if (class_of_code(operation_code()).empty() && !is_tax_row(row_type()))
            return refused("codigo de operacion " + std::string(operation_code()) + " sin clase de linea");
        fill_line();
        if (is_tax_row(row_type())) tax_line();
        if (!store_line() || !after_first_line(operation::kind_digit.equals(op_, "3"))) return false;
        if (!jr::operation_code.equals(w_.line, "19")) return true;
        jr::operation_code.set(w_.line, "23");
        jr::line_kind.set(w_.line, "4");
        jr::line_class.set(w_.line, "2");
        return store_line();
    }

    // A tax row: the tax operation's description, class and code by the
    // row type.
    void tax_line() {
        const std::string_view kind = operation_code() == "01" && class_is(product_class::kFixedTerm) ? "3" : "4";
        journal_lines::tax_line(w_.line, row_type(), tax_description(), kind);
    }

    // The description of the tax operation "0997" "1", read for each tax
    // line; "ITF - DEPOSITOS" when it is not on file (the result is not
    // looked at: the description put in before the read stands).
    std::string tax_description() {
        journal_lines::read_tax_operation(c_, w_.frame, w_.tax_operation, op_, w_.definition_area_1,
                                          w_.definition_area_2);
        return std::string(operation::description.get(w_.tax_operation));
    }

    // One line per row of a cancellation, by the row's amount and sub-type;
    // a tax row overrides the case.
    bool cancellation_line() {
        fill_line();
        jr::Record& l = w_.line;
        if (row_amount().is_negative()) {
            if (!w_.early_cancellation_read && !read_early_cancellation()) return false;
            jr::operation_code.set(l, operation::code.get(w_.early_cancellation));
            jr::description.set(l, operation::description.get(w_.early_cancellation));
            jr::definition_code.set(l, "9872");
            jr::line_amount.set(l, -block::slot<18>.get(block_));
            jr::line_kind.set(l, "4");
            jr::line_class.set(l, "2");
        } else if (row_sub_type() == "0") {
            jr::line_class.set(l, "1");
            jr::definition_code.set(l, "0000");
            jr::description.set(l, journal_lines::kCapitalisationText);
            jr::line_amount.set(l, block::slot<18>.get(block_));
            jr::line_kind.set(l, "4");
        } else {
            jr::line_class.set(l, "2");
            jr::line_amount.set(l, block::slot<17>.get(block_) + block::slot<18>.get(block_) -
                                       block::slot<24>.get(block_));
            jr::line_kind.set(l, operation::kind_digit.get(op_));
        }
        // A charged tax row journals its own amount; a returned one keeps
        // the amount of the case above.
        if (row_type() == "29") jr::line_amount.set(l, row_amount());
        journal_lines::cancellation_tax(l, row_type(), operation::kind_digit.get(op_));
        return store_line() && after_first_line(jr::line_kind.equals(l, "3"));
    }

    // The first row of a settlement before maturity: its line with the
    // account's balance, the line taking it back, and the tax line when
    // slot 6 holds a tax.  The step status is "00" after the second line.
    void settlement_lines() {
        jr::Record& l = w_.line;
        fill_line();
        journal_lines::settlement_line(l, op_, account_);
        if (!store_line() || !after_first_line(operation::kind_digit.equals(op_, "3"))) return;

        journal_lines::settlement_interest_line(l);
        if (!store_line(false)) return;
        block::step_status.set(block_, block::kStepDone);
        image(kJournalImage, integra::kInserted, l.span());

        const Decimal tax = block::slot<6>.get(block_);
        if (tax.is_zero()) return;
        fill_line();
        journal_lines::tax_line(l, "29", tax_description(), operation::kind_digit.get(op_));
        jr::second_definition_code.set(l, "0000");
        jr::product.set(l, "000");
        jr::line_amount.set(l, tax);
        store_line();
    }

    // Stores the line through the routine of the origin letter, then (with
    // `imaged`) its image.
    bool store_line(bool imaged = true) {
        if (!journal_lines::store(c_, {kProgram, w_.edited_account}, block_, w_.line, w_.areas)) {
            w_.failed = true;
            return false;
        }
        if (imaged) image(kJournalImage, integra::kInserted, w_.line.span());
        return true;
    }

    // After the first line of a row: the day totals when `totals_due`,
    // then the ledger copy unless the account's marker is "N".
    bool after_first_line(bool totals_due) {
        if (totals_due && !add_to_totals()) return false;
        if (account::ledger_copy_switch.equals(account_, "N")) return true;
        return ledger_copy();
    }

    // --- Day totals ----------------------------------------------------------

    // The user's totals of the day, office and currency: read, the line's
    // amounts added to the total of its class, inserted or updated.
    bool add_to_totals() {
        totals::Record& t = w_.totals;
        t = totals::Record();
        totals::institution_code.set(t, operation::institution_code.get(op_));
        fld::copy_bytes(totals::user_number, t, ca::user_number, c_);
        totals::zeros.set(t, std::int64_t{0});
        totals::office.set(t, block::operating_office.get(block_));
        fld::copy_bytes(totals::process_date, t, ca::process_date, c_);
        fld::copy_bytes(totals::currency, t, jr::currency, w_.line);
        const Decimal zero(0, 2);
        totals::total_1.set(t, zero);
        totals::total_2.set(t, zero);
        totals::total_3.set(t, zero);
        totals::class_1_total.set(t, zero);
        totals::class_2_total.set(t, zero);
        const std::string_view routine = block::origin_letter.equals(block_, "C") ? kCashDayTotals : kDayTotals;
        const int read = w_.frame.access(c_, routine, rm::kGetEqual, t.span(), {w_.totals_area}, 0, 0);
        if (read != rm::kOk && read != rm::kKeyNotFound) return failed(routine, rm::kGetEqual, read);

        Decimal amounts(0, 2);
        for (int k = 1; k < jr::kAmountCount; ++k)
            amounts += fld::packed_get(w_.line.span().subspan(jr::kAmountsOffset + 8 * (k - 1), 8), 2, nullptr);
        if (jr::line_class.equals(w_.line, "1")) totals::class_1_total.set(t, totals::class_1_total.get(t) + amounts);
        else totals::class_2_total.set(t, totals::class_2_total.get(t) + amounts);

        const int function = read == rm::kOk ? rm::kUpdate : rm::kInsert;
        const int written = w_.frame.access(c_, routine, function, t.span(), {w_.totals_area}, 0, 0);
        if (written != rm::kOk) return failed(routine, function, written);
        image(kDayTotals, integra::kUpdated, t.span());
        return true;
    }

    // --- Ledger copies -------------------------------------------------------

    // The copy of the row with the running balance after it; none for a
    // fixed-term account, a batch run's block, or code "02" on class "03".
    bool ledger_copy() {
        if (class_is(product_class::kFixedTerm) || block::batch_marker.equals(block_, "B")) return true;
        if (class_is("03") && operation_code() == "02") return true;
        std::string code(is_tax_row(row_type()) ? row_type() : operation_code());
        std::string sub_type(row_sub_type());
        const Decimal amount = row_amount();
        if (row_type() == "01" && row_sub_type() == "0") {
            w_.running_balance += amount;
            code = "01";
        } else {
            if (row_type() == "30") w_.running_balance += amount;
            else if (row_type() == "29") w_.running_balance -= amount;
            else if (is_one_of(operation_code(), {"01", "05", "06", "21", "22", "25", "27", "30"}))
                w_.running_balance += amount;
            else w_.running_balance -= amount;
            if (operation_code() == "03") {
                sub_type = "3";
                w_.running_balance = Decimal(0, 2);
            } else if (operation_code() == "18" && row_type() == "02") {
                sub_type = "3";
            }
        }
        // The row's institution with the account's office to check
        // character.
        std::string key(account::institution.get(row()));
        key += account::key.get(account_).substr(4);
        const ledger_copies::Posting p = ledger_copies::of_pending_row(row(), op_, block_, key, process_date(), code, sub_type);
        const int result = ledger_copies::write(c_, w_.frame, w_.log, w_.copy, p, ledger_copies::kJournalStep,
                                              w_.running_balance, kRunName);
        if (result != rm::kOk) return failed(ledger_copies::kRoutine, rm::kInsert, result);
        return true;
    }

    // --- Close-down ----------------------------------------------------------

    // The closes, the end of a transaction of the step's own and the run
    // log; after a thrown error too (`worked` false), which aborts.
    int close_down(bool worked) {
        run::close_files(c_, w_.frame, {{ledger_copies::kRoutine, w_.copy.span()}});
        journal_lines::close(c_, block_, w_.line, w_.areas);
        run::close_files(c_, w_.frame,
                         {{pending_operations::kRoutine, w_.row.span()},
                          {kDefinitions, w_.tax_operation.span(), {w_.definition_area_1, w_.definition_area_2}}});
        integra::close_step(c_, w_.frame.rm, w_.log);
        if (const int ended = w_.unit.finish(c_, worked && ca::ok(c_) && !w_.failed); ended != rm::kOk)
            failed("TRANSACCION", rm::kEndTransaction, ended);
        return run::finish(c_, w_.frame);
    }

    ca::CommonArea c_;
    fld::Bytes block_, op_, account_, class_;
    Working& w_;
};

int oahor05(call_args::Args args, Working& w) {
    const auto set = parameter_set::receive(args);
    if (!set) {
        if (!args.empty() && args[0].data != nullptr && args[0].size >= ca::kSize)
            ca::fail(ca::from_args(args), std::string(kProgram) + ": lista de argumentos no valida");
        return 1;
    }
    return JournalStep(*set, w).run();
}

}  // namespace
}  // namespace vq::postings

VQ_PROGRAM(OAHOR05, vq::postings::Working, vq::postings::oahor05)

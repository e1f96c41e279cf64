// OAHOR159: the journal step of one operation on one account.
//
// The operation driver calls it after the settlement, with the
// OPERATION-PARAMETER-SET:
//   1 COMMON-AREA   2 OPERATION-BLOCK   3 OPERATION-RECORD   4 PRODUCT-RECORD
//   (not read)   5 ACCOUNT-RECORD   6 PRODUCT-CLASS-RECORD   7 CURRENCY-RECORD
//   (not read)
// It walks the pending-operation file OAHOA99 from its first row, turns
// each row of the account into one or two lines of the originating
// module's operation journal (layouts/journal_record.h), built and stored
// through the journal routine of the block's origin letter as every
// journal step's lines are (procedures/journal_lines.h) and, after a
// line, writes a copy of the movement into the ledger-copy file OAHOA06
// when the account asks for one.
// It writes no record images.
//
// The procedure, in order:
//   start         run record, message program "Oahor159", message code
//                 zero, step status "98", the system date of the call
//   balances      the journal and ledger balances from slot 16 (the
//                 account balance the driver read), the journal balance
//                 less (code "01") or plus (other codes) slots 1 and 2
//   walk          rows of other accounts passed over, zero amounts too
//                 unless the code is "20"; by the operation code:
//                   "03"   one cancellation line per row
//                   "18"   two early-settlement lines from the first row,
//                          then the walk ends
//                   other  one ordinary line per row (a tax line for row
//                          types "29" and "30"), then the ledger copy
//   end           OAHOA06, the journal routine, OAHOA99 and OPERA01
//                 closed; the run log
// What the caller sees: the lines and copies, the step status "00" when
// the walk ended normally ("98" after an empty file or a failure), and
// "V" written over a blank origin letter.
//
// All or nothing: called within the driver's transaction the step joins
// it; called alone it is its own transaction, kept only when it ends with
// the error flag '0'.
//
// Mended where the procedure as first written went wrong:
//   * A failed walk, journal store or ledger-copy insert ended the step
//     without a message and with the error flag '0', so the driver went on
//     to write the account over a half-written journal.  Each sets the flag
//     '1' with a message naming the routine, the function, the status and
//     the account.  So does a read of the tax operation's description
//     that fails other than by a missing record (a lock still held, an I/O
//     error), which the step took for a missing operation.
//   * An origin letter outside the table named no routine (or the one of
//     the line before): "Z", written by the settlement under the automatic
//     close, journals through OPERA04 as "V" does, and any other such
//     letter is refused with a message naming it.  A journal routine is
//     called only when it is linked in.
//   * A line whose operation code is in neither class list kept the class
//     of the line before it (none on the first line): such a code takes the
//     class of the direction the settlement gives the row, "1" for a code
//     it adds to the balance and "2" for one it subtracts.
//   * A "9999" deposit cancelled before its maturity comes with the net
//     amount, after the tax, in slot 17: its cancellation line takes the
//     capital the step left at 0x16c plus the interest (slot 18), so that
//     it shows the amount before the tax as every other cancellation line
//     does, beside the tax line.
//
// Chosen where the procedure leaves it open (cancellation lines): a
// capitalisation row (sub-type "0") has definition code "0000", line kind
// "4", amount zero and its own amount as second amount, which it also
// leaves as the capitalised-interest carry; any other row has the
// operation's definition code, its sub-type as line kind, slots 17 and 18
// as amount and the carry as second amount (the carry then back to zero);
// a tax row has "9971" ("29") or "9970" ("30"), the tax line's line kind,
// its own amount and no second amount, and leaves the carry alone.
#include <cstring>
#include <string>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/journal_record.h"
#include "layouts/ledger_copy_record.h"
#include "layouts/operation_records.h"
#include "layouts/pending_operation_record.h"
#include "layouts/product_records.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "procedures/access_call.h"
#include "procedures/failure.h"
#include "procedures/integra_log.h"
#include "procedures/journal_call.h"
#include "procedures/journal_lines.h"
#include "procedures/ledger_copy.h"
#include "procedures/pending_operations.h"
#include "procedures/run_frame.h"
#include "procedures/transaction.h"
#include "programa/operations/step_kit.h"

namespace vq::operations {
namespace {

namespace jr = journal_record;

constexpr std::string_view kProgram = "OAHOR159";
constexpr std::string_view kMessageProgram = "Oahor159";
constexpr std::string_view kDefinitions = "OPERA01";

struct Working {
    run::Frame frame;
    tx::Unit unit;
    integra::Log log;  // the ledger copies of this step are not imaged

    pending::Record row;
    jr::Record line;
    journal_call::Areas areas;
    ledger_copy::Record copy;
    operation::Record tax_definition;
    std::uint8_t definition_area_1[operation::kWorkAreaSize];
    std::uint8_t definition_area_2[operation::kWorkAreaSize];

    Decimal journal_balance{0, 2};
    Decimal ledger_balance{0, 2};
    Decimal capitalised_carry{0, 2};
    std::string start_date;  // the system date when the step started
    std::string edited_account;
    bool failed = false;

    Working() {
        std::memset(definition_area_1, ' ', sizeof definition_area_1);
        std::memset(definition_area_2, ' ', sizeof definition_area_2);
    }
};

bool is_one_of(std::string_view v, std::initializer_list<std::string_view> set) {
    for (std::string_view s : set)
        if (v == s) return true;
    return false;
}

class JournalStep {
public:
    JournalStep(const parameter_set::ParameterSet& p, Working& w)
        : c_(p.c), block_(p.block), op_(p.operation), account_(p.account), class_(p.product_class), w_(w) {}

    int run() {
        bool worked = false;
        return failure::with_close_down(
            [&] {
                if (begin()) {
                    start();
                    opening_balances();
                    walk();
                }
                worked = true;
            },
            [&] { return end(worked); });
    }

private:
    // --- Items of the call ---------------------------------------------------

    std::string_view operation_code() const { return operation::code.get(op_); }
    bool fixed_term() const { return product_class::product_class.equals(class_, product_class::kFixedTerm); }
    std::string_view ledger_switch() const { return account::ledger_copy_switch.get(account_); }
    fld::CBytes row() const { return w_.row.span(); }
    std::string_view row_type() const { return pending::row_type.get(row()); }
    std::string_view row_sub_type() const { return pending::sub_type.get(row()); }
    Decimal row_amount() const { return pending::amount.get(row()); }

    bool failed(std::string_view routine, int function, int status) {
        failure::fail_status(c_, kProgram, routine, function, status, w_.edited_account);
        w_.failed = true;
        return false;
    }

    // --- Start ---------------------------------------------------------------

    bool begin() {
        run::start_up(c_, w_.frame, kProgram);
        w_.edited_account = account::display_key(account_);
        if (const int begun = w_.unit.begin(c_); begun != rm::kOk)
            return failed("TRANSACCION", rm::kBeginTransaction, begun);
        return true;
    }

    void start() {
        ca::set_message_program(c_, kMessageProgram);
        ca::message_code.set(c_, std::int64_t{0});
        block::step_status.set(block_, block::kStepRunning);
        w_.start_date = host::now().date;
    }

    void opening_balances() {
        const Decimal balance = block::slot<16>.get(block_);
        const Decimal operation_amounts = block::slot<1>.get(block_) + block::slot<2>.get(block_);
        w_.ledger_balance = balance;
        w_.journal_balance = operation_code() == "01" ? balance - operation_amounts : balance + operation_amounts;
        w_.capitalised_carry = Decimal(0, 2);
    }

    // --- The walk ------------------------------------------------------------

    void walk() {
        pending_operations::Walk rows(c_, account::key.span(fld::CBytes(account_)), w_.row, pending_operations::journal_walk(operation_code()));
        while (rows.next()) {
            if (operation_code() == "03") {
                if (!cancellation_line()) return;
            } else if (operation_code() == "18") {
                if (early_settlement_lines()) block::step_status.set(block_, block::kStepDone);
                return;
            } else if (!ordinary_line() || !ordinary_copy()) {
                return;
            }
        }
        switch (rows.end()) {
            case pending_operations::Walk::End::kEndOfFile:
                block::step_status.set(block_, block::kStepDone);
                break;
            case pending_operations::Walk::End::kFailure:
                failed(pending_operations::kRoutine, rows.function(), rows.status());
                break;
            default:  // an empty file: no line, the status stays "98"
                break;
        }
    }

    // The class of a line: the class table, or for a code in neither list
    // the direction the settlement gives the row.
    std::string_view class_of_operation() const {
        const std::string_view by_table = jr::line_class_of(operation_code());
        if (!by_table.empty()) return by_table;
        return pending::is_credit_row_type(operation_code()) ? "1" : "2";
    }

    // Every field as an ordinary line holds it; the date of the call's
    // start unless the line takes the date again.
    void fill_line(bool date_again) {
        const host::Stamp now = host::now();
        journal_lines::fill(w_.line, {c_, block_, op_, account_, row()},
                            {class_of_operation(), now.time, Decimal::parse(date_again ? now.date : w_.start_date)});
    }

    // The line kind of a tax line: the operation's kind digit on a
    // fixed-term account, else "4".
    std::string_view tax_line_kind() const { return fixed_term() ? operation::kind_digit.get(op_) : "4"; }

    bool ordinary_line() {
        fill_line(true);
        if (jr::line_class.equals(w_.line, "1")) w_.journal_balance += row_amount();
        else w_.journal_balance -= row_amount();
        jr::balance_after.set(w_.line, w_.journal_balance);
        if (pending::is_tax_row_type(row_type()) && !tax_line()) return false;
        return store_line();
    }

    // A tax row: the tax operation's description, read again for each tax
    // row; the description put in before the read stands when the
    // operation is not on file.  A read that fails otherwise fails the step.
    bool tax_line() {
        const int result = journal_lines::read_tax_operation(c_, w_.frame, w_.tax_definition, op_,
                                                             w_.definition_area_1, w_.definition_area_2);
        if (!access::read_answered(result)) return failed(kDefinitions, rm::kGetEqual, result);
        journal_lines::tax_line(w_.line, row_type(), operation::description.get(w_.tax_definition), tax_line_kind());
        return true;
    }

    // One line per row; the journal balance does not move.
    bool cancellation_line() {
        fill_line(false);
        jr::Record& l = w_.line;
        const bool capitalisation = row_sub_type() == "0";
        if (capitalisation) {
            jr::line_class.set(l, "1");
            jr::operation_code.set(l, "00");
            jr::description.set(l, journal_lines::kCapitalisationText);
        } else {
            jr::line_class.set(l, "2");
        }
        if (journal_lines::cancellation_tax(l, row_type(), tax_line_kind())) {
            jr::line_amount.set(l, row_amount());
        } else if (capitalisation) {
            jr::definition_code.set(l, "0000");
            jr::line_kind.set(l, "4");
            jr::line_amount.set(l, Decimal(0, 2));
            jr::second_amount.set(l, row_amount());
            w_.capitalised_carry = row_amount();
        } else {
            jr::line_amount.set(l, steps::cancellation_before_tax(block_, account_, class_, ca::process_date.text(c_)));
            jr::second_amount.set(l, w_.capitalised_carry);
            w_.capitalised_carry = Decimal(0, 2);
        }
        jr::balance_after.set(l, w_.journal_balance);
        if (!store_line()) return false;
        return ledger_switch() != "S" || copy_row();
    }

    // Two lines from the first row: the settlement, then its interest.
    bool early_settlement_lines() {
        fill_line(false);
        journal_lines::settlement_line(w_.line, op_, account_);
        if (!store_line()) return false;
        if (ledger_switch() != "N" && !copy_row()) return false;
        fill_line(false);
        journal_lines::settlement_interest_line(w_.line);
        return store_line();
    }

    // Stores the line through the routine of the origin letter.
    bool store_line() {
        if (journal_lines::store(c_, {kProgram, w_.edited_account}, block_, w_.line, w_.areas)) return true;
        w_.failed = true;
        return false;
    }

    // --- Ledger copies -------------------------------------------------------

    bool ordinary_copy() { return ledger_switch() == "N" || copy_row(); }

    // The copy of the row with the ledger balance after it; none for a
    // fixed-term account, nor for code "02" on class "03".
    bool copy_row() {
        if (fixed_term()) return true;
        if (product_class::product_class.equals(class_, "03") && operation_code() == "02") return true;
        std::string code(operation_code());
        std::string sub_type(row_sub_type());
        const Decimal amount = row_amount();
        if (pending::is_tax_row_type(row_type())) code = row_type();
        if (row_type() == "01" && row_sub_type() == "0") {
            w_.ledger_balance += amount;
            code = "01";
        } else if (row_type() == "30") {
            w_.ledger_balance += amount;
        } else if (row_type() == "29") {
            w_.ledger_balance -= amount;
        } else {
            if (is_one_of(operation_code(), {"01", "05", "06", "21", "22", "25", "27", "30"}))
                w_.ledger_balance += amount;
            else
                w_.ledger_balance -= amount;
            if (operation_code() == "03" || (operation_code() == "18" && row_type() == "02")) sub_type = "3";
        }
        const std::string process_date(ca::process_date.text(c_));
        const ledger_copies::Posting p =
            ledger_copies::of_pending_row(row(), op_, block_, account::key.get(account_), process_date, code, sub_type);
        ledger_copy::Record& copy = w_.copy;
        copy.fill('0');
        const int result = ledger_copies::write(c_, w_.frame, w_.log, copy, p, ledger_copies::kOperationJournal,
                                              w_.ledger_balance, kProgram);
        if (result != rm::kOk) return failed(ledger_copies::kRoutine, rm::kInsert, result);
        return true;
    }

    // --- End -----------------------------------------------------------------

    // The closes, the end of a transaction of the step's own and the run
    // log; after a thrown error too (`worked` false), which aborts.
    int end(bool worked) {
        run::close_files(c_, w_.frame, {{ledger_copies::kRoutine, w_.copy.span()}});
        journal_lines::close(c_, block_, w_.line, w_.areas);
        run::close_files(c_, w_.frame,
                         {{pending_operations::kRoutine, w_.row.span()},
                          {kDefinitions, op_, {w_.definition_area_1, w_.definition_area_2}}});
        if (const int ended = w_.unit.finish(c_, worked && ca::ok(c_) && !w_.failed); ended != rm::kOk)
            failed("TRANSACCION", rm::kEndTransaction, ended);
        return run::finish(c_, w_.frame);
    }

    ca::CommonArea c_;
    fld::Bytes block_, op_, account_, class_;
    Working& w_;
};

int oahor159(call_args::Args args, Working& w) {
    const auto set = parameter_set::receive(args);
    if (!set) {
        if (!args.empty() && args[0].data != nullptr && args[0].size >= ca::kSize)
            ca::fail(ca::from_args(args), std::string(kProgram) + ": lista de argumentos no valida");
        return 1;
    }
    return JournalStep(*set, w).run();
}

}  // namespace
}  // namespace vq::operations

VQ_PROGRAM(OAHOR159, vq::operations::Working, vq::operations::oahor159)

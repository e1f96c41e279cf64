// OAHOR191: the operation driver, the entry point through which the suite
// has one operation carried out on one savings or fixed-term account.
//
// Parameters, by reference:
//   1 COMMON-AREA
//   2 OPERATION-BLOCK (486)     built here before the step; the caller's
//                               origin letter and batch marker kept
//   3 OPERATION-RECORD (121)    the operation's definition as the caller
//                               read it through OPERA01; flags 0x31 and
//                               0x32 set to "N"
//   4 OPERATION-REQUEST (242)   the operation asked for; only read
// It returns the run log's return code, or kPostedChargeFailed when the
// operation is posted and its charge collection failed
// (programa/operations/driver_result.h); the results are in the files, the
// block and the common area.
//
// The procedure, in order:
//    1 start-up       run record, program name, common-area byte 4 "2"
//    2 office         SCONA05, a missing office passed over
//    3 pending file   OAHOA99 emptied, every row of every account
//    4 context        product class, product, account (created when it is
//                     missing, from a key of the account's shape)
//    5 due test       programa/operations/due_test.h: a cancelled account
//                     or one whose capitalisation is more than a period
//                     overdue is refused (flag '1', why and the date due),
//                     the block untouched
//    6 hold pass      the first walk (programa/operations/hold_pass.h)
//    7-8 block        operation flags "N", the block, the currency
//                     (FCONA15; "MONEDA NACIONAL" and the symbol of the
//                     common area for "000"), the hold parameters (OAHOA47)
//    9 dispatch       "02"/"15" with the item switch "S" OAHOR41, "20"
//                     OAHOR40, "18" OAHOR31, "03" OAHOR06; any other code
//                     queues the request row itself (and for "04" to "07"
//                     with the item switch marks the item usable)
//   10 settlement     OAHOR04 (not for "20" with a zero first slot)
//   11 journal        OAHOR159
//   12 hold pass      the second walk: the held totals again
//   13 final update   the account read again and written as the steps left
//                     it in memory ("Cuenta de depositos no esta registrada"
//                     when it is gone)
//   14 charges        OAHOR156 for a class other than "02", when it is
//                     linked in; skipped while it is not
//   15 close-down     the files, the record-image log (the run log's entry
//                     is written with the operation's commit)
//
// All or nothing.  Steps 2 to 13 are one record-manager transaction over
// every file the call writes (account, movements, pending rows, holds,
// schedule rows, item registers, counters, journal lines, ledger copies,
// vouchers, record images): the called programs join it.  It is committed
// when step 13 is done, and rolled back (a refusal of the due test too)
// whenever the error flag is not '0' at the end of the operation or an
// error was thrown.  The driver's run-log entry is written inside that
// transaction, just before its end: a kept operation always has its entry
// (one commit), and a rolled-back one still has it, made again in a
// transaction of its own (the run log's inserts outlive a rollback).  An
// entry that cannot be written fails the call, and the operation is rolled
// back.  The charge collection runs after the commit, each charge item its
// own transaction: a failed charge leaves the operation posted and the
// item queued, and the driver answers kPostedChargeFailed with the flag
// '1' and a message that says the operation is posted and carries the
// charge's own message.  Another station's work on the same data root
// waits for the transaction and never sees its rows, so the emptying of
// the pending file never touches another station's rows in flight.  The
// call's commits
// (the operation, the charges, the run log's entries) are flushed to disk
// together, once, before it returns (rm::FlushHold).
//
// Mended where the procedure as first written went wrong:
//   * A failed file call, insert or update (pending file, product class,
//     product, account, currency, request row, item, holds, movements)
//     ended the call without a message and with the error flag '0', so the
//     caller took it for done.  Each sets the flag '1' with a message
//     naming the routine, the function, the status and the account.
//   * The second hold walk ended on any result, 84 included, and the final
//     update then stored partial held totals: it ends only as the first
//     walk does, and any other result is a failure with no final update.
//   * A step program, the settlement or the journal step that is not
//     linked in was called all the same and the driver went on as if it
//     had run: the call ends with the flag '1' and a message naming it.
//     OAHOR156 is called by name only when it is linked in.
//   * The due test stopped every account whose capitalisation was current
//     (process date before the next capitalisation date plus the
//     frequency), so an account took one operation a period, a savings
//     cancellation could never pass both it and OAHOR06's period check
//     ("000000233"), and the stop ended the call with the flag '0' and
//     nothing posted.  It now refuses only a cancelled account and one
//     more than a period overdue, with the flag '1' and a message
//     (due_test.h).
//   * The reads whose result the procedure passes over (the office, the
//     hold parameters, the item series count, the item of codes "04" to
//     "07") took a lock still held, an I/O error or a damaged file for a
//     missing record and went on (the count short, the item not marked):
//     found and not found are taken as before, any other answer fails the
//     call with the flag '1' and a message.
//   * An amount that does not fit the field it is written into (the
//     balance, a movement, a held total, a block slot) is refused: the
//     error flag '1', a message naming the field and the account, and the
//     operation rolled back like any failed one (layouts/overflow.h).
// Kept as the suite has it: a missing office is not looked at (the office
// fields then carry the request's office code); the emptying of the whole
// pending file; a
// settlement that found no pending row ("000110838") stops the call, which
// is then rolled back; the final update writes the account as the steps
// left it in memory over the one read again.
#include <cstring>
#include <string>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/currency_record.h"
#include "layouts/item_records.h"
#include "layouts/operation_records.h"
#include "layouts/overflow.h"
#include "layouts/pending_operation_record.h"
#include "layouts/product_records.h"
#include "layouts/schedule_record.h"
#include "layouts/system_records.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "procedures/access_call.h"
#include "procedures/account_file.h"
#include "procedures/failure.h"
#include "procedures/holds.h"
#include "procedures/integra_log.h"
#include "procedures/movement_file.h"
#include "procedures/pending_operations.h"
#include "procedures/run_frame.h"
#include "procedures/transaction.h"
#include "programa/operations/driver_result.h"
#include "programa/operations/due_test.h"
#include "programa/operations/hold_pass.h"

namespace vq::operations {
namespace {

constexpr std::string_view kProgram = "OAHOR191";

constexpr std::string_view kOffices = "SCONA05";
constexpr std::string_view kClasses = "OAHOA50";
constexpr std::string_view kProducts = "OAHOA01";
constexpr std::string_view kCurrencies = "FCONA15";
constexpr std::string_view kHoldParameters = "OAHOA47";
constexpr std::string_view kSchedule = "OAHOA87";
constexpr std::string_view kItemSeries = "OAHOA33";
constexpr std::string_view kItems = "OAHOA30";

constexpr std::string_view kItemOperation = "OAHOR41";
constexpr std::string_view kSeriesIssue = "OAHOR40";
constexpr std::string_view kEarlySettlement = "OAHOR31";
constexpr std::string_view kCancellation = "OAHOR06";
constexpr std::string_view kSettlement = "OAHOR04";
constexpr std::string_view kJournal = "OAHOR159";
constexpr std::string_view kChargeCollection = "OAHOR156";

constexpr std::string_view kAccountMissing = "Cuenta de depositos no esta registrada";

constexpr std::size_t kOfficeAreaSize = 29;
constexpr std::size_t kClassAreaSize = 34;
constexpr std::size_t kProductAreaSize = 10;

struct Working {
    run::Frame frame;
    integra::Log log;
    tx::Unit unit;

    office::Record office;
    std::uint8_t office_area[kOfficeAreaSize];
    product_class::Record product_class;
    std::uint8_t class_area[kClassAreaSize];
    product::Record product;
    std::uint8_t product_area[kProductAreaSize];
    account::Record account;
    account::KeyAreas account_areas;
    account::Record saved_account;
    currency::Record currency;
    std::uint8_t currency_area[currency::kKeyAreaSize];
    hold_parameter::Record hold_parameters;
    pending::Record request_row;
    pending::Record emptied_row;
    item_number::Record item_number;
    item::series::Record series;
    item::Record item;
    schedule::Record schedule_row;  // OAHOA87, only closed here
    holds::HoldArea hold;
    movements::MovementArea movement;

    std::string edited_account;
    bool reached_charges = false;
    bool run_logged = false;  // the driver's run-log entry is written
    int run_log_rc = 0;       // Smena04's return code then
    bool charge_failed = false;

    Working() {
        std::memset(office_area, ' ', sizeof office_area);
        std::memset(class_area, ' ', sizeof class_area);
        std::memset(product_area, ' ', sizeof product_area);
        std::memset(currency_area, ' ', sizeof currency_area);
        item_number::value.set(item_number, std::int64_t{0});
    }
};

bool is_one_of(std::string_view v, std::initializer_list<std::string_view> set) {
    for (std::string_view s : set)
        if (v == s) return true;
    return false;
}

// The numeric value of a two-character code as the request row takes it:
// its digits without the blanks around them ("7 " is 7); anything else 0.
std::int64_t numeric_value(std::string_view two) {
    std::size_t b = 0, e = two.size();
    while (b < e && two[b] == ' ') ++b;
    while (e > b && two[e - 1] == ' ') --e;
    std::int64_t v = 0;
    for (std::size_t i = b; i < e; ++i) {
        if (two[i] < '0' || two[i] > '9') return 0;
        v = v * 10 + (two[i] - '0');
    }
    return v;
}

class Driver {
public:
    Driver(ca::CommonArea c, fld::Bytes block, fld::Bytes operation, fld::CBytes request, Working& w)
        : c_(c), block_(block), op_(operation), request_(request), w_(w) {}

    int run() {
        w_.run_logged = false;
        w_.run_log_rc = 0;
        w_.charge_failed = false;
        bool worked = false;
        // The operation's commit, the charges' and the run log's entries
        // reach the disk in one flush before the caller has the answer.
        rm::FlushHold flushes;
        const int rc = failure::with_close_down(
            [&] {
                try {
                    work();
                } catch (const FieldOverflow& e) {
                    // An amount that does not fit its field: the operation
                    // is rolled back at the close-down, the message names
                    // the account.
                    throw e.in_account(w_.edited_account);
                }
                worked = true;
            },
            [&] { return close_down(worked); });
        if (const int st = flushes.release(); st != rm::kOk && ca::ok(c_))
            refused("las grabaciones de la cuenta " + w_.edited_account + " no llegaron al disco, resultado " +
                    std::to_string(st));
        return w_.charge_failed ? kPostedChargeFailed : rc;
    }

private:
    // --- Items of the call ---------------------------------------------------

    std::string_view operation_code() const { return operation::code.get(op_); }
    bool fixed_term() const {
        return product_class::product_class.equals(w_.product_class, product_class::kFixedTerm);
    }
    bool item_switch_on() const { return product_class::item_switch.equals(w_.product_class, "S"); }

    parameter_set::ParameterSet parameters(fld::Bytes eighth = {}) {
        parameter_set::ParameterSet p;
        p.c = c_;
        p.block = block_;
        p.operation = op_;
        p.product = w_.product.span();
        p.account = w_.account.span();
        p.product_class = w_.product_class.span();
        p.currency = w_.currency.span();
        p.eighth = eighth;
        return p;
    }

    bool failed(std::string_view routine, int function, int status) {
        failure::fail_status(c_, kProgram, routine, function, status, w_.edited_account);
        return false;
    }
    bool refused(const std::string& text) {
        ca::fail(c_, std::string(kProgram) + ": " + text);
        return false;
    }

    HoldPass hold_pass() {
        return HoldPass({c_, w_.frame, w_.log, op_, w_.product.span(), w_.account, w_.account_areas,
                         w_.product_class.span(), w_.hold, w_.movement, kProgram, w_.edited_account});
    }

    void image(std::string_view kind, std::string_view routine, fld::CBytes record) {
        integra::log_write(c_, w_.frame.rm, w_.log, kind, routine, kProgram, record);
    }

    // --- The work --------------------------------------------------------------

    void work() {
        start_up();
        if (const int begun = w_.unit.begin(c_); begun != rm::kOk) {
            failed("TRANSACCION", rm::kBeginTransaction, begun);
            return;
        }
        const bool posted = post_operation();
        end_transaction();
        if (posted && ca::ok(c_) && !fixed_term()) collect_charges();
    }

    // Steps 2 to 13; true once the final update is done.
    bool post_operation() {
        if (!read_office() || !empty_pending_file() || !read_context()) return false;
        if (!due_test_passed()) return false;
        if (!hold_pass().first_walk()) return false;
        operation::driver_flag_1.set(op_, "N");
        operation::driver_flag_2.set(op_, "N");
        build_block();
        if (!read_currency()) return false;
        if (!read_hold_parameters() || !dispatch()) return false;
        if (!settle() || !call_program(kJournal, parameters())) return false;
        if (!hold_pass().second_walk()) return false;
        return final_update();
    }

    // --- 1 Start-up ------------------------------------------------------------

    void start_up() {
        run::start_up(c_, w_.frame, kProgram);
        ca::operation_driver_marker.set(c_, "2");
        request::account_key(request_, w_.account);
        w_.edited_account = account::display_key(w_.account);
    }

    // --- 2 Office --------------------------------------------------------------

    // Found or not, the call goes on: after a miss the record holds the key
    // and the request's office code put in before the read.  Any other
    // answer is a failure.
    bool read_office() {
        office::Record& o = w_.office;
        office::institution_code.set(o, operation::institution_code.get(op_));
        office::office_code.set(o, request::operating_office.get(request_));
        office::accounting_office.set(o, request::operating_office.get(request_));
        const int result = w_.frame.access(c_, kOffices, rm::kGetEqual, o.span(), {w_.office_area}, 0, -2);
        return access::read_answered(result) || failed(kOffices, rm::kGetEqual, result);
    }

    // --- 3 Pending file --------------------------------------------------------

    bool empty_pending_file() {
        const pending_operations::Failure f = pending_operations::empty_file(c_, w_.emptied_row);
        return !f.failed() || failed(pending_operations::kRoutine, f.function, f.status);
    }

    // --- 4 Context -------------------------------------------------------------

    bool read_context() {
        const std::string institution(request::institution_code.get(request_));
        const std::string product_code(request::product.get(request_));
        product_class::key.set(w_.product_class, institution + product_code);
        int result = w_.frame.access(c_, kClasses, rm::kGetEqual, w_.product_class.span(), {w_.class_area}, 0, -2);
        if (result != rm::kOk) return failed(kClasses, rm::kGetEqual, result);
        product::key.set(w_.product, institution + product_code + std::string(request::currency.get(request_)));
        result = w_.frame.access(c_, kProducts, rm::kGetEqual, w_.product.span(), {w_.product_area}, 0, -2);
        if (result != rm::kOk) return failed(kProducts, rm::kGetEqual, result);
        return read_account();
    }

    bool read_account() {
        int result = account_file::call(c_, w_.frame, rm::kGetEqual, w_.account, w_.account_areas, 0, 0);
        if (result == rm::kNotOpen || result == rm::kKeyNotFound) {
            if (!create_account()) return false;
            result = account_file::call(c_, w_.frame, rm::kGetEqual, w_.account, w_.account_areas, 0, 0);
        }
        if (result != rm::kOk) return failed(account_file::routine(c_), rm::kGetEqual, result);
        return true;
    }

    // A missing account is created from the request, with the values of a
    // new account, and imaged; only a key of the account's shape is taken.
    bool create_account() {
        account::Record& a = w_.account;
        if (!request::created_account(request_, ca::user_number.num(c_), ca::station_number.num(c_), a))
            return refused("la clave " + w_.edited_account + " no es la de una cuenta; no se crea");
        const int result = account_file::call(c_, w_.frame, rm::kInsert, a, w_.account_areas, 0, 0);
        if (result != rm::kOk) return failed(account_file::routine(c_), rm::kInsert, result);
        image(integra::kInserted, account::kImageRoutine, a.span());
        return true;
    }

    // --- 5 Due test ------------------------------------------------------------

    // A cancelled account, or one whose capitalisation is more than a
    // period overdue, is refused: the flag, why, and the date it was due.
    bool due_test_passed() {
        const std::string_view next = account::next_period_end_date.text(w_.account);
        const DueTest t = due_test(next, ca::process_date.text(c_), product::capitalisation_frequency.get(w_.product),
                                   fixed_term());
        return t.due() || refused(due_refusal(t, next, w_.edited_account));
    }

    // --- 8 Block, currency, hold parameters -------------------------------------

    void build_block() {
        fld::Bytes b = block_;
        block::definition.set(b, operation::definition.get(op_));
        block::group.set(b, operation::group.get(op_));
        block::operation_code.set(b, "0" + std::string(operation_code()));
        fld::copy_bytes(block::operation_number, b, request::operation_number, request_);
        fld::copy_bytes(block::related_operation_number, b, request::operation_number, request_);
        fld::copy_bytes(block::operating_office, b, office::office_code, w_.office);
        fld::copy_bytes(block::second_office_code, b, office::accounting_office, w_.office);
        fld::copy_bytes(block::office_name, b, office::name, w_.office);
        block::institution_code.set(b, operation::institution_code.get(op_));
        block::reserved_date.set(b, std::int64_t{0});
        block::reserved_2.set(b, std::int64_t{0});
        block::reserved_4a.set(b, std::int64_t{0});
        block::reserved_4b.set(b, std::int64_t{0});
        block::reserved_6.set(b, std::int64_t{0});
        block::zero_all_slots(b);
        fld::copy_bytes(block::kind_digit, b, request::kind_digit, request_);
        fld::text_set(fld::bytes_of(block::operation_date, b), request::operation_date_or_none(request_));
        fld::copy_bytes(block::operation_time, b, request::operation_time, request_);
        block::item_count.set(b, "000");
        block::reserved_text.set(b, "");
        block::operation_reference_3.set(b, "");
        block::item_number.set(b, "");
        block::reserved_3.set(b, "");
        block::reserved_date_2.set(b, std::int64_t{0});
    }

    bool read_currency() {
        currency::Record& r = w_.currency;
        if (account::currency.equals(w_.account, currency::kNational)) {
            currency::set_national(r, ca::national_currency_symbol3.get(c_));
            return true;
        }
        currency::key.set(r, std::string(account::institution.get(w_.account)) +
                                 std::string(account::currency.get(w_.account)));
        const int result = w_.frame.access(c_, kCurrencies, rm::kGetEqual, r.span(), {w_.currency_area}, 0, -2);
        return result == rm::kOk || failed(kCurrencies, rm::kGetEqual, result);
    }

    // Found or not, the call goes on: without the product's record the
    // settlement receives the key and the switch "N".  Any other answer is
    // a failure.
    bool read_hold_parameters() {
        hold_parameter::Record& h = w_.hold_parameters;
        hold_parameter::key.set(h, std::string(account::institution.get(w_.account)) +
                                       std::string(account::product.get(w_.account)) +
                                       std::string(account::currency.get(w_.account)));
        hold_parameter::switch_flag.set(h, "N");
        const int result = w_.frame.access(c_, kHoldParameters, rm::kGetEqual, h.span(), {}, 0, -2);
        if (result == rm::kOk && hold_parameter::switch_expiry_date.text(h) < ca::process_date.text(c_))
            hold_parameter::switch_flag.set(h, "N");
        return access::read_answered(result) || failed(kHoldParameters, rm::kGetEqual, result);
    }

    // --- 9 Dispatch ------------------------------------------------------------

    bool dispatch() {
        const std::string_view code = operation_code();
        if ((code == "02" || code == "15") && item_switch_on()) {
            block::slot<1>.set(block_, request::amount.get(request_));
            fld::copy_bytes(block::item_number, block_, request::operation_reference_4, request_);
            return call_step(kItemOperation, w_.item_number.span());
        }
        if (code == "20") {
            if (!count_item_series()) return false;
            fld::copy_bytes(block::item_number, block_, request::operation_reference_4, request_);
            fld::copy_bytes(block::item_count, block_, request::series_item_count, request_);
            return call_step(kSeriesIssue, w_.item_number.span());
        }
        if (code == "18") {
            fld::copy_bytes(block::kind_digit, block_, request::kind_digit, request_);
            return call_step(kEarlySettlement);
        }
        if (code == "03") return call_step(kCancellation);
        if (!queue_request_row()) return false;
        block::slot<16>.set(block_, account::balance.get(w_.account));
        if (is_one_of(code, {"04", "05", "06", "07"}) && item_switch_on() &&
            !request::operation_reference_4.equals(request_, ""))
            return mark_item_usable();
        return true;
    }

    // A step program by name, released after the call; the driver's name
    // back in the common area.  False when the step set the flag.
    bool call_step(std::string_view program, fld::Bytes eighth = {}) {
        const bool ran = call_program(program, parameters(eighth));
        ca::enter_program(c_, kProgram);
        return ran;
    }

    bool call_program(std::string_view program, const parameter_set::ParameterSet& p) {
        if (!host::is_registered(program))
            return refused("programa " + std::string(program) + " no disponible para la cuenta " + w_.edited_account);
        host::call(program, p.areas().args());
        host::cancel(program);
        return ca::ok(c_);
    }

    // The request row of an operation no step program handles.
    bool queue_request_row() {
        pending::Record& r = w_.request_row;
        r = pending::Record();
        pending::account_key.set(r, account::key.get(w_.account));
        fld::copy_bytes(pending::entry_date, r, ca::process_date, c_);
        pending::row_type.set(r, operation_code());
        pending::sub_type.set(r, operation::kind_digit.get(op_));
        pending::detail_code.set(r, numeric_value(request::detail_code.text(request_)));
        fld::copy_bytes(pending::operation_number, r, request::operation_number, request_);
        fld::copy_bytes(pending::operation_reference_2, r, request::operation_reference_2, request_);
        fld::copy_bytes(pending::operation_reference_3, r, request::operation_reference_3, request_);
        fld::copy_bytes(pending::operation_reference_4, r, request::operation_reference_4, request_);
        pending::amount.set(r, request::amount.get(request_));
        fld::text_set(fld::bytes_of(pending::operation_date, r.span()), request::operation_date_or_none(request_));
        pending::description.set(r, request::description.get(request_));
        pending_operations::stamp(r, c_, std::stoll(host::now().date));
        const int result = pending_operations::insert(c_, r, pending_operations::kStepMode);
        if (result != rm::kOk) return failed(pending_operations::kRoutine, rm::kInsert, result);
        pending_operations::close(c_, r);  // result not tested
        return true;
    }

    // The account's item series, counted into its item series count.  The
    // count ends at another account's series or at the end of the file; a
    // read that fails (a lock still held, an I/O error) fails the call
    // rather than leave a short count.
    bool count_item_series() {
        item::series::Record& s = w_.series;
        std::int64_t count = 0;
        item::series::account_key.set(s, account::key.get(w_.account));
        item::series::first_item_number.set(s, std::int64_t{0});
        int function = rm::kGetGreaterOrEqual;
        int result = w_.frame.access(c_, kItemSeries, function, s.span(), {}, 0, 0);
        // Each get-next moves one series on.
        while (result == rm::kOk && item::series::account_key.equals(s, account::key.get(w_.account))) {
            ++count;
            function = rm::kGetNext;
            result = w_.frame.access(c_, kItemSeries, function, s.span(), {}, 0, 0);
        }
        if (!access::read_answered(result)) return failed(kItemSeries, function, result);
        account::item_series_count.set(w_.account, count);
        return true;
    }

    // Codes "04" to "07" with the item switch: the item of the request is
    // usable again.  A missing item is passed over; a read that fails is a
    // failure.
    bool mark_item_usable() {
        item::Record& i = w_.item;
        item::account_key.set(i, account::key.get(w_.account));
        fld::copy_bytes(item::item_number, i, request::operation_reference_4, request_);
        fld::copy_bytes(item_number::value, w_.item_number, request::operation_reference_4, request_);
        if (const int read = w_.frame.access(c_, kItems, rm::kGetEqual, i.span(), {}, 0, 0); read != rm::kOk)
            return access::read_answered(read) || failed(kItems, rm::kGetEqual, read);
        item::status.set(i, item::kUsable);
        item::stamp_user.set(i, ca::user_number.get(c_));
        item::stamp_station.set(i, ca::station_number.get(c_));
        item::stamp_marker.set(i, "1");
        item::stamp_time.set(i, Decimal::parse(host::now().time));
        item::stamp_date.set(i, ca::process_date.get(c_));
        const int result = w_.frame.access(c_, kItems, rm::kUpdate, i.span(), {}, 0, 0);
        if (result != rm::kOk) return failed(kItems, rm::kUpdate, result);
        image(integra::kUpdated, kItems, i.span());
        return true;
    }

    // --- 10 Settlement ---------------------------------------------------------

    bool settle() {
        if (operation_code() == "20" && block::slot<1>.get(block_).is_zero()) return true;
        return call_program(kSettlement, parameters(w_.hold_parameters.span()));
    }

    // --- 13 Final update -------------------------------------------------------

    bool final_update() {
        w_.saved_account = w_.account;
        int result = account_file::call(c_, w_.frame, rm::kGetEqual, w_.account, w_.account_areas, 0, 0);
        if (result == rm::kNotOpen || result == rm::kKeyNotFound) {
            ca::fail(c_, kAccountMissing);
            return false;
        }
        if (result != rm::kOk) return failed(account_file::routine(c_), rm::kGetEqual, result);
        account::Record& a = w_.account;
        a = w_.saved_account;
        fld::copy_bytes(account::last_operation_date, a, ca::process_date, c_);
        const host::Stamp now = host::now();
        account::stamp_user.set(a, ca::user_number.get(c_));
        account::stamp_station.set(a, ca::station_number.get(c_));
        account::stamp_time.set(a, Decimal::parse(now.time));
        account::stamp_marker.set(a, "1");
        account::stamp_date.set(a, Decimal::parse(now.date));
        result = account_file::call(c_, w_.frame, rm::kUpdate, a, w_.account_areas, 0, 0);
        if (result != rm::kOk) return failed(account_file::routine(c_), rm::kUpdate, result);
        image(integra::kUpdated, account::kImageRoutine, a.span());
        return true;
    }

    // --- The transaction ---------------------------------------------------------

    // The run log's entry joins the transaction; then it is kept when the
    // operation ends with the flag '0', rolled back otherwise.
    void end_transaction() {
        log_run();
        if (const int ended = w_.unit.finish(c_, ca::ok(c_)); ended != rm::kOk)
            failed("TRANSACCION", rm::kEndTransaction, ended);
    }

    // The driver's run-log entry, once per call.
    void log_run() {
        if (w_.run_logged) return;
        w_.run_logged = true;
        w_.run_log_rc = run::finish(c_, w_.frame);
    }

    // --- 14 Charge collection ----------------------------------------------------

    // Only when it is linked in.  The operation it follows is already
    // kept: a charge that fails is reported as such, with the operation
    // posted.  The block's operation number is the operation's own again after it
    // (a charge numbered by the accounting module's record takes the
    // block's number while it is collected), so the caller can tell the
    // operation's records from the charges'.
    void collect_charges() {
        w_.reached_charges = true;
        if (!host::is_registered(kChargeCollection)) return;
        const std::string number(block::operation_number.text(block_));
        host::call(kChargeCollection, parameters().areas().args());
        host::cancel(kChargeCollection);
        ca::enter_program(c_, kProgram);
        fld::text_set(fld::bytes_of(block::operation_number, block_), number);
        if (ca::ok(c_)) return;
        w_.charge_failed = true;
        const std::string charge = fld::trimmed(ca::message_text.get(c_));
        ca::fail(c_, std::string(kProgram) + ": operacion " + number + " registrada en la cuenta " +
                         w_.edited_account + "; cobro no realizado: " + charge);
    }

    // --- 15 Close-down -------------------------------------------------------------

    int close_down(bool worked) {
        if (!worked && w_.unit.own()) w_.unit.abort(c_);  // an error thrown inside the work
        if (w_.reached_charges || fixed_term()) close_first_routines();
        close_first_routines();
        pending_operations::close(c_, w_.emptied_row, 9999);
        run::close_files(c_, w_.frame,
                         {{kOffices, w_.office.span(), {w_.office_area}},
                          {kProducts, w_.product.span(), {w_.product_area}},
                          account_file::to_close(c_, w_.account, w_.account_areas),
                          {kClasses, w_.product_class.span(), {w_.class_area}},
                          w_.hold.to_close(),
                          {kItemSeries, w_.series.span()},
                          {kItems, w_.item.span()}});
        integra::close_step(c_, w_.frame.rm, w_.log);
        if (!w_.run_logged) {
            log_run();
        } else {
            // A call of the driver kept loaded finds the run log's function
            // at its start-up, as after any close-down.
            w_.frame.set_function(rm::kInsert);
        }
        return w_.run_log_rc;
    }

    // OAHOA99 three times, OAHOA47 and OAHOA87.
    void close_first_routines() {
        for (int n = 0; n < 3; ++n) pending_operations::close(c_, w_.emptied_row);
        run::close_files(c_, w_.frame,
                         {{kHoldParameters, w_.hold_parameters.span()}, {kSchedule, w_.schedule_row.span()}});
    }

    ca::CommonArea c_;
    fld::Bytes block_, op_;
    fld::CBytes request_;
    Working& w_;
};

int oahor191(call_args::Args args, Working& w) {
    const bool fits = args.size() >= 4 && args[0].data != nullptr && args[0].size >= ca::kSize &&
                      args[1].data != nullptr && args[1].size >= block::kSize && args[2].data != nullptr &&
                      args[2].size >= operation::kSize && args[3].data != nullptr &&
                      args[3].size >= request::kMinSize;
    if (!fits) {
        if (!args.empty() && args[0].data != nullptr && args[0].size >= ca::kSize)
            ca::fail(ca::from_args(args), std::string(kProgram) + ": lista de argumentos no valida");
        return 1;
    }
    return Driver(ca::from_args(args), args[1].bytes(), args[2].bytes(), args[3].bytes(), w).run();
}

}  // namespace
}  // namespace vq::operations

VQ_PROGRAM(OAHOR191, vq::operations::Working, vq::operations::oahor191)

// OAHOT152A: the periodic interest credit "ABONO INTERESES CUENTAS TIPO
// PLAZO FIJO EL ...".
//
// A daily-close run over the fixed-term entry file OAHOA80: each entry names
// a fixed-term account that pays its interest out during the term and the
// account that receives it (the credit account).  For each deposit still
// running (maturity strictly after the process date) the interest engine
// brings the accrued interest and the schedule rows up to date; the
// interest of the rows fallen due and still open is then
//   1. paid out of the deposit (operation "0998"/"6", code "18": the
//      pending rows "18" and "21"/"4"), and
//   2. credited into the credit account (operation "0997"/"3", code "01"
//      or "21"),
// each side through the settlement OAHOR04, the journal step OAHOR05, the
// account's hold totals and the unit rows OAHOR104, followed by the
// account's update (imaged "OAHOA02", "01", "OAHOT152") and the emptying of
// the pending file OAHOA99.  Every credit is listed on a 161-column report
// with subtotals per maturity date and per office, product and currency.
// Called by the daily close with the COMMON-AREA alone; its record images
// also go to INTEGRA5 for the length of the run.
//
// Where it goes beyond the routine it replaces
//   * One entry, both its sides, is one record-manager transaction (the
//     engine's rows, pending rows, postings, hold totals, unit rows, the
//     account updates and images, the emptying of OAHOA99); the posting
//     programs join it.  A failure anywhere rolls the whole entry back,
//     ends the run with the flag '1' and a message: interest never leaves
//     a deposit without reaching its credit account.  Entries committed
//     before stay.
//   * A failed account update, a credit account that cannot be read once
//     the deposit's side is posted, missing or wrong operation definitions,
//     a failed pending-row insert or emptying and an unexpected result of
//     the entry walk end the run with the flag '1' and a message naming
//     routine, function and status (the routine it replaces went on, or
//     ended without a message of its own).
//   * The credit amount is the signed sum of the due rows' open interest;
//     a sum at or below zero credits nothing (the routine it replaces kept
//     the absolute value of the running sum, paying interest not earned).
//   * The engine gets the deposit's own product-class record, read before
//     the call.
//   * The account is read again before each update and the record the
//     postings left put back, on both sides.
#include <cstring>
#include <string>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/currency_record.h"
#include "layouts/dates.h"
#include "layouts/edited.h"
#include "layouts/fixed_term_entry_record.h"
#include "layouts/operation_records.h"
#include "layouts/pending_operation_record.h"
#include "layouts/product_records.h"
#include "layouts/schedule_record.h"
#include "layouts/system_records.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "procedures/access_call.h"
#include "procedures/account_file.h"
#include "procedures/failure.h"
#include "procedures/holds.h"
#include "procedures/integra_log.h"
#include "procedures/interest_call.h"
#include "procedures/messages.h"
#include "procedures/pending_operations.h"
#include "procedures/run_frame.h"
#include "procedures/run_listing.h"
#include "procedures/spool.h"
#include "procedures/transaction.h"

namespace vq::fixedterm {
namespace {

constexpr std::string_view kProgram = "OAHOT152A";
constexpr std::string_view kRunProgram = "Oahot152a";
constexpr std::string_view kImageProgram = "OAHOT152";
constexpr std::string_view kEntries = "OAHOA80";
constexpr std::string_view kIntegra5Switch = "SI GRABA INTEGRA5";
constexpr std::string_view kTitle = "ABONO INTERESES CUENTAS TIPO PLAZO FIJO EL ";
constexpr std::string_view kTitleProduct = "002";
constexpr std::string_view kMissingProduct = "000117874";
constexpr std::string_view kTransaction = "transaccion de la cuenta";
constexpr std::string_view kNoDate = "99999900";
constexpr std::size_t kWidth = 161;

// The two operations of one credit.
struct Side {
    std::string_view definition;  // "0998" / "0997"
    std::string_view variant;     // "6" / "3"
};
constexpr Side kPayment{"0998", "6"};
constexpr Side kCredit{"0997", "3"};

// A group's count and its three sums.
struct Totals {
    std::int64_t count = 0;
    Decimal capital{0, 2}, interest{0, 2}, new_balance{0, 2};
    bool all_zero() const { return capital.is_zero() && interest.is_zero() && new_balance.is_zero(); }
};

// What one run works with; set afresh at every call.
struct Run {
    fixed_term_entry::Record entry;
    account::Record deposit, credit, kept;
    account_file::KeyAreas account_areas;
    product::Record product;
    std::uint8_t product_key[product::kKeySize];
    product_class::Record group_class, own_class, credit_class;
    std::uint8_t class_key[product_class::kKeyAreaSize];
    office::Record office;
    std::uint8_t office_key[office::kKeyAreaSize];
    currency::Record currency;
    std::uint8_t currency_key[currency::kKeyAreaSize];
    operation::Record operation;
    std::uint8_t operation_areas[2][operation::kWorkAreaSize];
    block::Record block;
    hold_parameter::Record hold_parameters;
    pending::Record row;
    schedule::Record schedule_row;
    holds::HoldArea hold_area;
    interest::WorkAmount work_amount;
    std::uint8_t engine_mode[2] = {'1', '8'};
    std::uint8_t engine_item[2] = {' ', ' '};
    tx::Unit unit;
    bool unit_open = false;

    // Break keys.
    std::string institution, class_key_held = "0000000", office_held = "000", product_held = "000",
                                      currency_held = "9999", maturity_held = "00000000";
    std::string class_description = std::string(30, ' ');
    std::string currency_name = std::string(20, ' ');
    Totals level1, level2;

    std::string date_text, time_text, title_day, title_month, title_year;
    listing::Pages pages;

    Run() {
        std::memset(product_key, ' ', sizeof product_key);
        std::memset(class_key, ' ', sizeof class_key);
        std::memset(office_key, ' ', sizeof office_key);
        std::memset(currency_key, ' ', sizeof currency_key);
        std::memset(operation_areas, ' ', sizeof operation_areas);
        block.fill(' ');
        block::operation_time.set(block, std::int64_t{0});
    }
};

struct Working {
    run::Frame frame;
    spool::Report report;
    integra::Log log;
    Run run;
};

// The credit of one entry: the amount and the days printed.
struct Credit {
    Decimal amount{0, 2};
    std::int64_t rows = 0;
};

class InterestCreditRun {
public:
    InterestCreditRun(ca::CommonArea c, Working& w) : c_(c), w_(w), f_(w.frame), r_(w.run) {
        process_date_ = std::string(ca::process_date.text(c));
    }

    int run() {
        return ca::with_close_down(
            [&] {
                start_up();
                walk_entries();
            },
            [&] { return close_down(); });
    }

private:
    // --- Start ------------------------------------------------------------

    void start_up() {
        ca::integra5_switch_text.set(c_, kIntegra5Switch);
        r_.date_text = edit::date_slashed(process_date_, false);
        const std::string_view started = run::start_time.text(f_.record);
        r_.time_text = std::string(started.substr(0, 2)) + ":" + std::string(started.substr(2, 2));
        if (r_.time_text[0] == '0') r_.time_text[0] = ' ';
        r_.title_day = process_date_.substr(6, 2);
        r_.title_month = dates::month_name(std::stoi(process_date_.substr(4, 2)));
        r_.title_year = process_date_.substr(0, 4);
        r_.institution = std::string(ca::institution_code.get(c_));
        w_.report.set_program("OAHOT152", "15", static_cast<int>(kWidth));
        spool::open_report(c_, f_, w_.report);
    }

    bool failed(std::string_view routine, int function, int status, fld::CBytes account) {
        ca::fail_status(c_, kProgram, routine, function, status,
                        account.empty() ? std::string() : account::display_key(account));
        return false;
    }
    bool refused(const std::string& what) {
        ca::fail(c_, std::string(kProgram) + ": " + what);
        return false;
    }

    // --- The walk -----------------------------------------------------------

    int read_entry(int function) { return f_.access(c_, kEntries, function, r_.entry, {}, 0, -2); }

    void walk_entries() {
        fixed_term_entry::account_key.set(r_.entry, r_.institution + std::string(17, '0'));
        int status = read_entry(rm::kGetGreaterOrEqual);
        if (status != rm::kOk) {
            if (status != rm::kNotOpen && status != rm::kEndOfFile)
                failed(kEntries, rm::kGetGreaterOrEqual, status, {});
            return;
        }
        while (status == rm::kOk) {
            if (!take_entry()) return;
            status = read_entry(rm::kGetNext);
        }
        if (status != rm::kEndOfFile) {
            failed(kEntries, rm::kGetNext, status, {});
            return;
        }
        subtotals();
    }

    // --- One entry ------------------------------------------------------------

    int read_account(account::Record& a, int function = rm::kGetEqual) {
        return account_file::call(c_, f_, function, a, r_.account_areas, 0, 0);
    }

    // A readable account with a period end: false skips the entry.
    bool selectable(account::Record& a, std::string_view key) {
        account::key.set(a, key);
        if (read_account(a) != rm::kOk) return false;
        return account::next_period_end_date.text(a) <= kNoDate;
    }

    // One entry; false when the run ends.
    bool take_entry() {
        if (!selectable(r_.credit, fixed_term_entry::credit_account_key(r_.entry))) return true;
        if (!selectable(r_.deposit, fixed_term_entry::account_key.get(r_.entry))) return true;
        if (!(account::maturity_date.text(r_.deposit) > std::string_view(process_date_))) return true;
        if (!read_deposit_product()) return false;
        if (!begin_entry()) return false;
        const bool done = credit_entry();
        return end_entry(done);
    }

    bool read_deposit_product() {
        const int status = read_product(r_.deposit);
        if (status == rm::kNotOpen || status == rm::kKeyNotFound) {
            ca::raise_message(c_, kMissingProduct);
            ca::enter_program(c_, kProgram);
            return false;
        }
        if (status != rm::kOk) return failed("OAHOA01", rm::kGetEqual, status, r_.deposit);
        return true;
    }

    int read_product(const account::Record& a) {
        product::institution_code.set(r_.product, account::institution.get(a));
        product::product_code.set(r_.product, account::product.get(a));
        product::currency_code.set(r_.product, account::currency.get(a));
        return f_.access(c_, "OAHOA01", rm::kGetEqual, r_.product, {r_.product_key}, 0, -2);
    }

    bool begin_entry() {
        const int status = r_.unit.begin(c_);
        if (status != rm::kOk) return failed(kTransaction, rm::kBeginTransaction, status, r_.deposit);
        r_.unit_open = true;
        return true;
    }

    // Kept when the entry went through; the detail line printed once kept.
    bool end_entry(bool done) {
        r_.unit_open = false;
        if (!done || !ca::ok(c_)) {
            r_.unit.abort(c_);
            return false;
        }
        const int status = r_.unit.commit(c_);
        if (status != rm::kOk) return failed(kTransaction, rm::kEndTransaction, status, r_.deposit);
        if (pending_line_) {
            pending_line_ = false;
            r_.level1.capital += line_capital_;
            r_.level1.interest += line_credit_.amount;
            r_.level1.new_balance += line_new_balance_;
            r_.level1.count = (r_.level1.count + 1) % 10000;
            print("01", detail_line());
        }
        return true;
    }

    // The entry inside its transaction: false when the run ends.
    bool credit_entry() {
        if (!interest()) return false;
        const Credit credit = credit_amount();
        if (credit.amount.signum() <= 0) return true;
        if (!group_breaks()) return false;
        if (!post_deposit_side(credit.amount)) return false;
        if (!post_credit_side(credit.amount)) return false;
        line_credit_ = credit;
        pending_line_ = true;
        return true;
    }

    void read_class(product_class::Record& pc, fld::CBytes a) {
        product_class::key.set(pc, std::string(account::institution.get(a)) + std::string(account::product.get(a)));
        product_class::product_class.set(pc, "01");
        product_class::description.set(pc, std::string(product_class::key.get(pc)));
        f_.access(c_, "OAHOA50", rm::kGetEqual, pc, {r_.class_key}, 0, -2);  // the preset stands on a miss
    }

    bool interest() {
        read_class(r_.own_class, r_.deposit);
        interest::accrue(interest::Items{c_, r_.product, r_.deposit, r_.own_class,
                                         fld::Bytes(r_.work_amount.bytes, interest::kWorkAmountSize),
                                         fld::Bytes(r_.engine_mode, 2), fld::Bytes(r_.engine_item, 2)});
        ca::enter_program(c_, kProgram);
        return ca::ok(c_);  // the engine's own message stays
    }

    // The open interest of the rows fallen due (every row under interest
    // period "9999"), summed with its sign.
    Credit credit_amount() {
        Credit k;
        const std::string_view key = account::key.get(r_.deposit);
        const bool every_row = account::interest_period.text(r_.deposit) == "9999";
        schedule::Record& row = r_.schedule_row;
        schedule::account_key.set(row, key);
        schedule::due_date.set(row, std::int64_t{0});
        int status = f_.access(c_, "OAHOA87", rm::kGetGreaterOrEqual, row, {}, 0, 0);
        for (; status == rm::kOk; status = f_.access(c_, "OAHOA87", rm::kGetNext, row, {}, 0, 0)) {
            if (!schedule::account_key.equals(row, key)) break;
            if (!every_row && schedule::due_date.text(row) > std::string_view(process_date_)) break;
            if (schedule::row_state.get(row) > std::string_view("1")) continue;
            ++k.rows;
            k.amount += schedule::period_interest.get(row) - schedule::interest_paid.get(row);
        }
        return k;
    }

    // --- Grouping -----------------------------------------------------------------

    bool group_breaks() {
        const fld::CBytes a = r_.deposit;
        if (!account::institution.equals(a, r_.institution)) {
            subtotals();
            r_.class_key_held = "0000000";
        }
        const std::string class_key = std::string(account::institution.get(a)) + std::string(account::product.get(a));
        if (class_key != r_.class_key_held) {
            subtotals();
            r_.class_key_held = class_key;
            r_.office_held = r_.product_held = "000";
            r_.currency_held = "9999";
            r_.pages.heading_needed = true;
            read_class(r_.group_class, a);
            r_.class_description = std::string(product_class::description.get(r_.group_class));
        }
        if (!account::office.equals(a, r_.office_held)) {
            subtotals();
            r_.office_held = std::string(account::office.get(a));
            read_office();
            r_.product_held = "000";
            r_.pages.heading_needed = true;
            r_.currency_held = "9999";
        }
        if (!account::product.equals(a, r_.product_held)) {
            subtotals();
            r_.product_held = std::string(account::product.get(a));
            r_.pages.heading_needed = true;
            r_.currency_held = "9999";
        }
        const std::string currency_key = "0" + std::string(account::currency.get(a));
        if (currency_key != r_.currency_held) {
            subtotals();
            r_.currency_held = currency_key;
            r_.pages.heading_needed = true;
            read_currency();
        }
        if (account::maturity_date.text(a) != r_.maturity_held) {
            level1_subtotal();
            r_.maturity_held = std::string(account::maturity_date.text(a));
        }
        return ca::ok(c_);
    }

    void read_office() {
        office::institution_code.set(r_.office, r_.institution);
        office::office_code.set(r_.office, r_.office_held);
        office::accounting_office.set(r_.office, r_.office_held);
        f_.access(c_, "SCONA05", rm::kGetEqual, r_.office, {r_.office_key}, 0, -2);  // not tested
    }

    void read_currency() {
        const std::string code = r_.currency_held.substr(1);
        if (code == currency::kNational) {
            r_.currency_name = std::string(ca::session_office_name.get(c_));
            return;
        }
        currency::institution_code.set(r_.currency, r_.institution);
        currency::currency_code.set(r_.currency, code);
        currency::name.set(r_.currency, code);
        f_.access(c_, "FCONA15", rm::kGetEqual, r_.currency, {r_.currency_key}, 0, -2);  // not tested
        r_.currency_name = std::string(currency::name.get(r_.currency));
    }

    // --- Posting -------------------------------------------------------------------

    bool read_operation(const Side& side) {
        operation::key.set(r_.operation,
                           r_.institution + std::string(side.definition) + std::string(side.variant));
        const int status = f_.access(c_, "OPERA01", rm::kGetEqual, r_.operation,
                                     {r_.operation_areas[0], r_.operation_areas[1]}, 0, -2);
        if (status != rm::kOk) return failed("OPERA01", rm::kGetEqual, status, {});
        const std::string_view code = operation::code.get(r_.operation);
        const bool right = side.definition == kPayment.definition ? code == "18" : (code == "01" || code == "21");
        if (!right)
            return refused("la operacion " + std::string(side.definition) + "/" + std::string(side.variant) +
                           " tiene el codigo " + std::string(code));
        return true;
    }

    void build_block(const account::Record& a) {
        block::Record& b = r_.block;
        const operation::Record& op = r_.operation;
        block::definition.set(b, operation::definition.get(op));
        block::group.set(b, operation::group.get(op));
        block::operation_code.set(b, "0" + std::string(operation::code.get(op)));
        block::operation_number.set(b, std::int64_t{0});
        block::related_operation_number.set(b, std::int64_t{0});
        block::operating_office.set(b, office::office_code.get(r_.office));
        block::second_office_code.set(b, office::accounting_office.get(r_.office));
        block::office_name.set(b, office::name.get(r_.office));
        block::institution_code.set(b, operation::institution_code.get(op));
        block::reserved_date.set(b, std::int64_t{0});
        block::reserved_2.set(b, std::int64_t{0});
        block::reserved_4a.set(b, std::int64_t{0});
        block::reserved_4b.set(b, std::int64_t{0});
        block::reserved_6.set(b, std::int64_t{0});
        block::zero_all_slots(b);
        block::cancellation_capital.set(b, Decimal(0, 2));
        // The six amounts before the cancellation capital, zero as it is.
        const fld::CBytes zero = fld::bytes_of(block::cancellation_capital, b.span());
        for (std::size_t k = 0; k < block::reserved_caller_2.width; k += 8)
            std::memcpy(b.bytes + block::reserved_caller_2.offset + k, zero.data(), 8);
        block::kind_digit.set(b, operation::kind_digit.get(op));
        block::operation_date.set(b, std::int64_t{0});
        block::item_count.set(b, "000");
        block::reserved_text.set(b, "");
        block::operation_reference_3.set(b, "");
        block::item_number.set(b, "");
        block::reserved_3.set(b, "");
        block::reserved_date_2.set(b, std::int64_t{0});
        block::origin_letter.set(b, "V");
        block::batch_marker.set(b, block::kBatch);
        block::set_slot_amount(b, 16, account::balance.get(a));
    }

    bool insert_row(const account::Record& a, std::string_view type, std::string_view digit, const Decimal& amount) {
        pending::Record& r = r_.row;
        r = pending::step_row(c_, account::key.get(a), type, digit, amount, "", std::stoll(host::now().date));
        const int status = pending::insert(c_, r, pending::kStepMode);
        if (status != rm::kOk) return failed(pending::kRoutine, rm::kInsert, status, a);
        return true;
    }

    // The product record and the product's hold parameters of the account.
    void read_parameters(const account::Record& a) {
        read_product(a);  // not tested
        hold_parameter::Record& h = r_.hold_parameters;
        hold_parameter::key.set(h, std::string(account::institution.get(a)) + std::string(account::product.get(a)) +
                                       std::string(account::currency.get(a)));
        hold_parameter::switch_flag.set(h, "N");
        const int status = f_.access(c_, "OAHOA47", rm::kGetEqual, h, {}, 0, -1);
        if (status == rm::kOk && hold_parameter::switch_expiry_date.text(h) < std::string_view(process_date_))
            hold_parameter::switch_flag.set(h, "N");
    }

    // OAHOR04, OAHOR05, the hold totals and OAHOR104 for the account.
    bool post(account::Record& a, product_class::Record& pc) {
        const parameter_set::ParameterSet seven{c_,         r_.block, r_.operation, r_.product, a, pc, r_.currency,
                                                fld::Bytes{}};
        parameter_set::ParameterSet eight = seven;
        eight.eighth = r_.hold_parameters;
        if (!call_step("OAHOR04", eight)) return false;
        if (!call_step("OAHOR05", seven)) return false;
        if (const holds::Failure h = holds::refresh_held_totals(c_, f_, r_.hold_area, a); h)
            return failed("OAHOA05", h.function, h.status, a);
        return call_step("OAHOR104", eight);
    }

    bool call_step(std::string_view program, const parameter_set::ParameterSet& p) {
        host::call(program, p.areas().args());
        host::cancel(program);
        ca::enter_program(c_, kProgram);
        return ca::ok(c_);  // the step's own message stays
    }

    bool post_deposit_side(const Decimal& amount) {
        if (!read_operation(kPayment)) return false;
        build_block(r_.deposit);
        if (!insert_row(r_.deposit, operation::code.get(r_.operation), operation::kind_digit.get(r_.operation),
                        amount))
            return false;
        if (!insert_row(r_.deposit, "21", "4", amount)) return false;
        read_parameters(r_.deposit);
        block::set_slot_amount(r_.block, 16, account::balance.get(r_.deposit));
        if (!post(r_.deposit, r_.group_class)) return false;
        if (!update_account(r_.deposit)) return false;
        return empty_pending(r_.deposit);
    }

    bool post_credit_side(const Decimal& amount) {
        account::key.set(r_.credit, fixed_term_entry::credit_account_key(r_.entry));
        const int status = read_account(r_.credit);
        if (status != rm::kOk) return failed(account_file::routine(c_), rm::kGetEqual, status, r_.credit);
        if (account::next_period_end_date.text(r_.credit) > kNoDate)
            return refused("la cuenta de abono " + account::display_key(r_.credit) + " no tiene fecha de fin de periodo");
        read_class(r_.credit_class, r_.credit);
        read_product(r_.credit);  // not tested
        line_capital_ = account::balance.get(r_.credit);
        if (!read_operation(kCredit)) return false;
        build_block(r_.credit);
        if (!insert_row(r_.credit, operation::code.get(r_.operation), operation::kind_digit.get(r_.operation), amount))
            return false;
        read_parameters(r_.credit);
        block::set_slot_amount(r_.block, 16, account::balance.get(r_.credit));
        if (!post(r_.credit, r_.credit_class)) return false;
        if (!update_account(r_.credit)) return false;
        if (!empty_pending(r_.credit)) return false;
        line_new_balance_ = account::balance.get(r_.credit);
        return true;
    }

    // The account as the postings left it, written over the one read again.
    bool update_account(account::Record& a) {
        r_.kept = a;
        const int read = read_account(a);
        if (read != rm::kOk) return failed(account_file::routine(c_), rm::kGetEqual, read, a);
        a = r_.kept;
        if (account::next_period_end_date.text(a) == "00000000" &&
            !product_class::product_class.equals(r_.group_class, product_class::kFixedTerm)) {
            const dates::Ymd process = *dates::parse_yyyymmdd(process_date_);
            const dates::Ymd end = dates::period_end(process, product::capitalisation_frequency.get(r_.product));
            account::next_period_end_date.set(a, std::stoll(dates::yyyymmdd(end)));
        }
        const host::Stamp now = host::now();
        account::stamp_user.set(a, ca::user_number.get(c_));
        account::stamp_station.set(a, ca::station_number.get(c_));
        account::stamp_time.set(a, Decimal::parse(now.time));
        account::stamp_marker.set(a, "1");
        account::stamp_date.set(a, ca::process_date.get(c_));
        const int status = read_account(a, rm::kUpdate);
        if (status != rm::kOk) return failed(account_file::routine(c_), rm::kUpdate, status, a);
        integra::log_write(c_, f_.rm, w_.log, integra::kUpdated, account::kImageRoutine, kImageProgram, a.span());
        return ca::ok(c_);
    }

    bool empty_pending(const account::Record& a) {
        const pending::Failure e = pending::empty_file(c_, r_.row);
        if (e.failed()) return failed(pending::kRoutine, e.function, e.status, a);
        return true;
    }

    // --- Subtotals and lines -------------------------------------------------------

    void level1_subtotal() {
        Totals& t = r_.level1;
        if (!t.all_zero()) print("01", subtotal_line(t));
        r_.level2.count = (r_.level2.count + t.count) % 10000;
        r_.level2.capital += t.capital;
        r_.level2.interest += t.interest;
        r_.level2.new_balance += t.new_balance;
        t = Totals{};
    }

    void subtotals() {
        level1_subtotal();
        if (!r_.level2.all_zero()) print("01", subtotal_line(r_.level2));
        r_.level2 = Totals{};
    }

    void print(std::string_view control, std::string_view text) {
        if (r_.pages.heading_needed) headings();
        spool::write_line(c_, f_, w_.report, control, text);
        r_.pages.count_line();
        if (r_.pages.past_page_length(c_)) r_.pages.heading_needed = true;
    }

    void headings() {
        r_.pages.page = (r_.pages.page + 1) % 10000;
        edit::PrintLine l1(kWidth), l2(kWidth), l3(kWidth), l5(kWidth), l7(kWidth), l8(kWidth);
        const std::string_view name = ca::institution_name.get(c_);
        l1.put(0, name.substr(0, 44)).put(88, kProgram).put(144, "PAGINA.-").put(157,
                                                                                edit::numeric(r_.pages.page, "ZZZ9"));
        l2.put(0, name.substr(44, 44)).put(143, "FECHA.-").put(151, r_.date_text);
        if (ca::is_practice(c_)) l2.put(86, "PRACTICAS");
        l3.put(144, "HORA.-").put(156, r_.time_text);
        l5.put(0, r_.class_description).put(141, r_.currency_name);
        l7.put(59, " FECHA DE").put(70, " No. ").put(76, " TASA DE ").put(86, "  NUMERO DE CUENTA ");
        l8.put(0, "  No. DE LIBRETA  ")
            .put(20, "         TITULAR DE LA CUENTA         ")
            .put(59, " APERTURA")
            .put(70, " DIAS")
            .put(76, " INTERES ")
            .put(86, "  ABONO INTERESES  ")
            .put(106, " SALDO  CAPITAL ")
            .put(125, "    INTERESES   ")
            .put(143, "  NUEVO  SALDO  ");
        const std::string rule(kWidth, '-');
        spool::write_line(c_, f_, w_.report, "99", l1);
        spool::write_line(c_, f_, w_.report, "01", l2);
        spool::write_line(c_, f_, w_.report, "01", l3);
        if (r_.product_held == kTitleProduct) {
            edit::PrintLine l4(kWidth);
            l4.put(46, kTitle).put(90, r_.title_day).put(93, r_.title_month).put(103, "DE ").put(106, r_.title_year);
            spool::write_line(c_, f_, w_.report, "02", l4);
        }
        spool::write_line(c_, f_, w_.report, "02", l5);
        spool::write_line(c_, f_, w_.report, "01", rule);
        spool::write_line(c_, f_, w_.report, "01", l7);
        spool::write_line(c_, f_, w_.report, "01", l8);
        spool::write_line(c_, f_, w_.report, "01", rule);
        r_.pages.line_count = 10;
        r_.pages.heading_needed = false;
    }

    static void amount_at(edit::PrintLine& l, std::size_t last, const Decimal& v, std::string_view picture) {
        l.put(last + 1 - picture.size(), edit::numeric(v, picture));
    }
    static constexpr std::string_view k14 = "ZZZ,ZZZ,ZZ9.99";
    static constexpr std::string_view k13 = "ZZ,ZZZ,ZZ9.99";

    edit::PrintLine detail_line() const {
        const fld::CBytes a = r_.deposit;
        const std::int64_t days = account::interest_period.text(a) == "9999"
                                      ? account::term_days.num(a)
                                      : line_credit_.rows * account::interest_period.num(a);
        edit::PrintLine l(kWidth);
        l.put(0, account::listing_key(a))
            .put(20, account::holder_name.get(a))
            .put(59, edit::date_slashed(account::accrual_start_date.text(a), false))
            .put(70, edit::numeric(days % 100000, "ZZZZ9"))
            .put(77, edit::numeric(account::account_rate.get(a), "Z9.99999"))
            .put(86, account::listing_key(r_.credit));
        amount_at(l, 123, line_capital_, k14);
        amount_at(l, 141, line_credit_.amount, k13);
        amount_at(l, 160, line_new_balance_, k14);
        return l;
    }

    static edit::PrintLine subtotal_line(const Totals& t) {
        edit::PrintLine l(kWidth);
        l.put(23, "No. DE LIBRETAS :").put(43, edit::numeric(t.count, "Z,ZZ9"));
        amount_at(l, 122, t.capital, k14);
        amount_at(l, 141, t.interest, k14);
        amount_at(l, 160, t.new_balance, k14);
        return l;
    }

    // --- Close-down -------------------------------------------------------------

    int close_down() {
        if (r_.unit_open) {  // an entry ended by a thrown error: none of it is kept
            r_.unit_open = false;
            r_.unit.abort(c_);
        }
        spool::record_totals(c_, f_, w_.report);
        spool::close_report(c_, f_, w_.report);
        run::close_files(c_, f_,
                         {{"FCONA15", r_.currency, {r_.currency_key}},
                          {"OAHOA01", r_.product, {r_.product_key}},
                          account_file::to_close(c_, r_.deposit, r_.account_areas),
                          {"OAHOA04", r_.row},
                          r_.hold_area.to_close(),
                          {"OAHOA50", r_.group_class, {r_.class_key}},
                          {"OAHOA47", r_.hold_parameters},
                          {kEntries, r_.entry},
                          {"OAHOA87", r_.schedule_row},
                          {"OPERA01", r_.operation, {r_.operation_areas[0], r_.operation_areas[1]}},
                          {"SCONA05", r_.office, {r_.office_key}}});
        pending::close(c_, r_.row, 9999);
        integra::close_step(c_, f_.rm, w_.log);
        ca::integra5_switch_text.set(c_, "");
        return run::finish(c_, f_);
    }

    ca::CommonArea c_;
    Working& w_;
    run::Frame& f_;
    Run& r_;
    std::string process_date_;
    // The entry in hand, listed once it is kept.
    Credit line_credit_;
    Decimal line_capital_{0, 2}, line_new_balance_{0, 2};
    bool pending_line_ = false;
};

int oahot152a(host::Args args, Working& w) {
    if (args.empty() || args[0].size < ca::kSize) return 1;
    ca::CommonArea c = ca::from_args(args);
    run::start_up(c, w.frame, kRunProgram);
    ca::enter_program(c, kProgram);
    w.run = Run{};
    return InterestCreditRun(c, w).run();
}

}  // namespace
}  // namespace vq::fixedterm

VQ_PROGRAM(OAHOT152A, vq::fixedterm::Working, vq::fixedterm::oahot152a)

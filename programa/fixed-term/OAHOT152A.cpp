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
#include "programa/fixed-term/fixed_term_run.h"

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
constexpr std::string_view kNoDate = "99999900";
constexpr std::size_t kWidth = 161;

// The two operations of one credit.
struct Side {
    std::string_view definition;  // "0998" / "0997"
    std::string_view variant;     // "6" / "3"
};
constexpr Side kPayment{"0998", "6"};
constexpr Side kCredit{"0997", "3"};

// What one run works with; set afresh at every call.
struct Run {
    fixed_term_entry::Record entry;
    account::Record deposit, credit, kept;
    account_file::KeyAreas account_areas;
    Areas areas;
    product_class::Record own_class, credit_class;
    schedule::Record schedule_row;
    interest_call::WorkAmount work_amount;
    std::uint8_t engine_mode[2] = {'1', '8'};
    std::uint8_t engine_item[2] = {' ', ' '};
    tx::Unit unit;
    bool unit_open = false;

    Breaks breaks;
    std::string maturity_held = "00000000";
    Totals level1, level2;
    HeadingTexts texts;
};

struct Working {
    run::Frame frame;
    RunReport report;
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
    InterestCreditRun(ca::CommonArea c, Working& w)
        : c_(c), w_(w), f_(w.frame), r_(w.run), a_(w.run.areas), posting_(c, w.frame, w.run.areas, kProgram) {
        process_date_ = std::string(ca::process_date.text(c));
    }

    int run() {
        return failure::with_close_down(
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
        r_.texts.build(process_date_, f_);
        r_.breaks.institution = std::string(ca::institution_code.get(c_));
        w_.report.report.set_program("OAHOT152", "15", static_cast<int>(kWidth));
        spool::open_report(c_, f_, w_.report.report);
    }

    bool failed(std::string_view routine, int function, int status, fld::CBytes account) {
        return posting_.failed(routine, function, status, account);
    }
    bool refused(const std::string& what) {
        ca::fail(c_, std::string(kProgram) + ": " + what);
        return false;
    }

    // --- The walk -----------------------------------------------------------

    int read_entry(int function) { return f_.access(c_, kEntries, function, r_.entry, {}, 0, -2); }

    void walk_entries() {
        fixed_term_entry::account_key.set(r_.entry, r_.breaks.institution + std::string(17, '0'));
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
        const int status = posting_.read_product(r_.deposit);
        if (status == rm::kNotOpen || status == rm::kKeyNotFound) {
            messages::raise_message(c_, kMissingProduct);
            ca::enter_program(c_, kProgram);
            return false;
        }
        if (status != rm::kOk) return failed("OAHOA01", rm::kGetEqual, status, r_.deposit);
        return true;
    }

    bool begin_entry() { return posting_.begin(r_.unit, r_.unit_open, r_.deposit); }

    // Kept when the entry went through; the detail line printed once kept.
    bool end_entry(bool done) {
        if (!posting_.end(r_.unit, r_.unit_open, done, r_.deposit)) return false;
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

    bool interest() {
        read_class(c_, f_, a_, r_.own_class, r_.deposit);
        return posting_.engine(r_.deposit, r_.own_class, r_.work_amount, r_.engine_mode, r_.engine_item);
    }

    // The open interest of the rows fallen due (every row under interest
    // period "9999"), summed with its sign.
    Credit credit_amount() {
        Credit k;
        const bool every_row = account::interest_period.text(r_.deposit) == "9999";
        k.amount = open_interest(c_, f_, r_.schedule_row, account::key.get(r_.deposit), process_date_, every_row,
                                 &k.rows);
        return k;
    }

    // --- Grouping -----------------------------------------------------------------

    bool group_breaks() {
        const fld::CBytes a = r_.deposit;
        r_.breaks.take(c_, f_, a_, a, r_.breaks.institution, w_.report.pages.heading_needed, [&] { subtotals(); });
        if (account::maturity_date.text(a) != r_.maturity_held) {
            level1_subtotal();
            r_.maturity_held = std::string(account::maturity_date.text(a));
        }
        return ca::ok(c_);
    }

    // --- Posting -------------------------------------------------------------------

    bool read_operation(const Side& side) {
        const int status = posting_.read_operation(r_.breaks.institution, side.definition, side.variant);
        if (status != rm::kOk) return failed("OPERA01", rm::kGetEqual, status, {});
        const std::string_view code = operation::code.get(a_.operation);
        const bool right = side.definition == kPayment.definition ? code == "18" : (code == "01" || code == "21");
        if (!right)
            return refused("la operacion " + std::string(side.definition) + "/" + std::string(side.variant) +
                           " tiene el codigo " + std::string(code));
        return true;
    }

    // The credit side too is posted under the office of the deposit's group.
    void build_block(const account::Record& a) {
        posting_.build_block(office::office_code.get(a_.office), account::balance.get(a));
    }

    bool insert_row(const account::Record& a, std::string_view type, std::string_view digit, const Decimal& amount) {
        return posting_.insert_row(a, type, digit, amount);
    }

    // The product record and the product's hold parameters of the account.
    void read_parameters(const account::Record& a) {
        posting_.read_product(a);  // not tested
        posting_.read_hold_parameters(std::string(account::institution.get(a)) + std::string(account::product.get(a)) +
                                          std::string(account::currency.get(a)),
                                      process_date_, -1);
    }

    bool post_deposit_side(const Decimal& amount) {
        if (!read_operation(kPayment)) return false;
        build_block(r_.deposit);
        if (!insert_row(r_.deposit, operation::code.get(a_.operation), operation::kind_digit.get(a_.operation),
                        amount))
            return false;
        if (!insert_row(r_.deposit, "21", "4", amount)) return false;
        read_parameters(r_.deposit);
        block::set_slot_amount(a_.block, 16, account::balance.get(r_.deposit));
        if (!posting_.post(r_.deposit, a_.group_class)) return false;
        if (!update_account(r_.deposit)) return false;
        return empty_pending(r_.deposit);
    }

    bool post_credit_side(const Decimal& amount) {
        account::key.set(r_.credit, fixed_term_entry::credit_account_key(r_.entry));
        const int status = read_account(r_.credit);
        if (status != rm::kOk) return failed(account_file::routine(c_), rm::kGetEqual, status, r_.credit);
        if (account::next_period_end_date.text(r_.credit) > kNoDate)
            return refused("la cuenta de abono " + account::display_key(r_.credit) + " no tiene fecha de fin de periodo");
        read_class(c_, f_, a_, r_.credit_class, r_.credit);
        posting_.read_product(r_.credit);  // not tested
        line_capital_ = account::balance.get(r_.credit);
        if (!read_operation(kCredit)) return false;
        build_block(r_.credit);
        if (!insert_row(r_.credit, operation::code.get(a_.operation), operation::kind_digit.get(a_.operation), amount))
            return false;
        read_parameters(r_.credit);
        block::set_slot_amount(a_.block, 16, account::balance.get(r_.credit));
        if (!posting_.post(r_.credit, r_.credit_class)) return false;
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
            !product_class::product_class.equals(a_.group_class, product_class::kFixedTerm)) {
            const dates::Ymd process = *dates::parse_yyyymmdd(process_date_);
            const dates::Ymd end = dates::period_end(process, product::capitalisation_frequency.get(a_.product));
            account::next_period_end_date.set(a, std::stoll(dates::yyyymmdd(end)));
        }
        posting_.stamp(a, ca::process_date.get(c_));
        const int status = read_account(a, rm::kUpdate);
        if (status != rm::kOk) return failed(account_file::routine(c_), rm::kUpdate, status, a);
        integra::log_write(c_, f_.rm, w_.log, integra::kUpdated, account::kImageRoutine, kImageProgram, a.span());
        return ca::ok(c_);
    }

    bool empty_pending(const account::Record& a) { return posting_.empty_pending(a); }

    // --- Subtotals and lines -------------------------------------------------------

    void level1_subtotal() {
        close_group(r_.level1, r_.level2, [&](const Totals& t) { print("01", subtotal_line(t)); });
    }

    void subtotals() {
        level1_subtotal();
        close_run(r_.level2, [&](const Totals& t) { print("01", subtotal_line(t)); });
    }

    void print(std::string_view control, std::string_view text) {
        w_.report.print(c_, f_, control, text, [&] { headings(); });
    }

    void headings() {
        edit::PrintLine l1(kWidth), l2(kWidth), l3(kWidth), l5(kWidth), l7(kWidth), l8(kWidth);
        const std::string_view name = ca::institution_name.get(c_);
        l1.put(0, name.substr(0, 44)).put(88, kProgram).put(144, "PAGINA.-").put(157,
                                                                                edit::numeric((w_.report.pages.page + 1) % 10000, "ZZZ9"));
        l2.put(0, name.substr(44, 44)).put(143, "FECHA.-").put(151, r_.texts.date);
        if (ca::is_practice(c_)) l2.put(86, "PRACTICAS");
        l3.put(144, "HORA.-").put(156, r_.texts.time);
        l5.put(0, r_.breaks.class_description).put(141, r_.breaks.currency_name);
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
        const HeadingTexts& x = r_.texts;
        edit::PrintLine l4(kWidth);
        l4.put(46, kTitle).put(90, x.day).put(93, x.month).put(103, "DE ").put(106, x.year);
        if (r_.breaks.product == kTitleProduct)
            w_.report.heading(c_, f_,
                              {{"99", l1}, {"01", l2}, {"01", l3}, {"02", l4}, {"02", l5}, {"01", rule}, {"01", l7},
                               {"01", l8}, {"01", rule}});
        else
            w_.report.heading(c_, f_,
                              {{"99", l1}, {"01", l2}, {"01", l3}, {"02", l5}, {"01", rule}, {"01", l7}, {"01", l8},
                               {"01", rule}});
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
            .put(20, account::holder_name.get(a).substr(0, 38))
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
        posting_.close_report(r_.unit, r_.unit_open, w_.report);
        run::close_files(c_, f_,
                         {a_.currency_file(),
                          a_.product_file(),
                          account_file::to_close(c_, r_.deposit, r_.account_areas),
                          {"OAHOA04", a_.row},
                          a_.hold_area.to_close(),
                          a_.class_file(),
                          {"OAHOA47", a_.hold_parameters},
                          {kEntries, r_.entry},
                          {"OAHOA87", r_.schedule_row},
                          a_.operation_file(),
                          a_.office_file()});
        return posting_.finish(w_.log, 9999);
    }

    ca::CommonArea c_;
    Working& w_;
    run::Frame& f_;
    Run& r_;
    Areas& a_;
    Posting posting_;
    std::string process_date_;
    // The entry in hand, listed once it is kept.
    Credit line_credit_;
    Decimal line_capital_{0, 2}, line_new_balance_{0, 2};
    bool pending_line_ = false;
};

int oahot152a(call_args::Args args, Working& w) {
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

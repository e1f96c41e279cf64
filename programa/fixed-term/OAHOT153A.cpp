// OAHOT153A: the renewal of matured fixed-term deposits "RENOVACIONES DE
// CUENTAS TIPO PLAZO FIJO EL ...".
//
// A daily-close run over the account file in key order, from institution
// "0001".  Every renewable fixed-term deposit (class "02", renewable flag
// "S", opened on or after the class's renewal cut-off) whose maturity date
// has come is renewed:
//   1. the interest engine brings its schedule rows up to date and the
//      finished term's interest I is summed from its open rows;
//   2. I is paid into the deposit (operation "0993"/"2", capitalisation:
//      the pending row "21"/"4", the operation record's code "01" while
//      the block keeps "18"), or, when its entry in OAHOA80 names a credit
//      account with a period end, out of the deposit ("0998"/"6": rows "18"
//      and "21") and into the credit account ("0997"/"3"), each side through
//      OAHOR04, OAHOR05, the hold totals and OAHOR104;
//   3. the next term starts: opening := maturity, maturity := maturity +
//      term (SCONR38), the rate from the product's tiers, the term row
//      (OAHOA90), the account update, the finished rows settled ("3") and
//      the new term's rows (OAHOR210), the provision row (OAHOA82)
//      deleted, the pending file emptied and the renewal record (OAHOA79).
// A deposit whose I is zero after a provision-mode engine call (and that
// is not paid in advance, interest period "9999") is renewed without any
// posting.  Every renewal is one line of the 172-column report, with group
// and run totals at every change of institution, product, office and
// currency.  Called by the daily close with the COMMON-AREA alone; its
// record images also go to INTEGRA5 for the length of the run.
//
// Where it goes beyond the routine it replaces
//   * One renewed deposit, from its engine call to its renewal record (both
//     posting chains, term row, account updates, schedule rows, provision
//     row, pending file, credit account), is one record-manager
//     transaction; the posting programs and OAHOR210 join it.  A failure
//     anywhere rolls the deposit back and ends the run with the flag '1'
//     and a message; deposits renewed before stay, and the run log records
//     the run.
//   * Failures the routine passed over end the run the same way: a credit
//     account that cannot be read once the deposit's side is posted, a
//     failed account update or credit write-back, a failed schedule-row
//     update or walk, a hold walk ended by an error, a failed provision-row
//     delete or pending-file delete, an engine or OAHOR210 failure, and an
//     unexpected result of the account walk.  Not found and end of file
//     stay no error.
//   * A fixed-term credit account (class "02") keeps its schedule rows: its
//     rows are not rebuilt after the credit (a rebuild would lose their
//     accrued and settled interest).
//   * The first engine call passes mode "01" always, and the engine gets
//     the deposit's own product record, so no result depends on the
//     account walked before.
#include <cstring>
#include <string>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/dates.h"
#include "layouts/edited.h"
#include "layouts/fixed_term_entry_record.h"
#include "layouts/renewal_record.h"
#include "layouts/schedule_record.h"
#include "layouts/side_records.h"
#include "layouts/term_record.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "procedures/account_file.h"
#include "procedures/failure.h"
#include "procedures/integra_log.h"
#include "procedures/interest_call.h"
#include "procedures/messages.h"
#include "procedures/pending_operations.h"
#include "procedures/run_frame.h"
#include "procedures/run_listing.h"
#include "procedures/spool.h"
#include "procedures/term_rates.h"
#include "procedures/transaction.h"
#include "programa/fixed-term/fixed_term_run.h"

namespace vq::fixedterm {
namespace {

constexpr std::string_view kProgram = "OAHOT153A";
constexpr std::string_view kRunProgram = "Oahot153a";
constexpr std::string_view kFirstInstitution = "0001";
constexpr std::string_view kEntries = "OAHOA80";
constexpr std::string_view kCreditFile = "OAHOA02";
constexpr std::string_view kIntegra5Switch = "SI GRABA INTEGRA5";
constexpr std::string_view kTitle = "  RENOVACIONES DE CUENTAS TIPO PLAZO FIJO EL ";
constexpr std::string_view kNoDate = "99999900";
constexpr std::string_view kPaidInAdvance = "9999";
constexpr std::string_view kRenewalContext = "2";
constexpr std::size_t kWidth = 172;
constexpr std::size_t kLinesPerCommit = 200;  // report lines written together

constexpr std::string_view kMissingProduct = "000117874";
constexpr std::string_view kMissingDefinition = "000009154";
constexpr std::string_view kNotInterestSettlement = "000009155";
constexpr std::string_view kMissingCredit = "000117851";
constexpr std::string_view kNotInterestCredit = "000117852";
constexpr std::string_view kNoTier = "000005977";

// The detail line of one renewal, kept until the renewal is committed.
struct Line {
    std::string reference, holder, expiry, new_expiry, credit_reference;
    std::int64_t term = 0;
    Decimal rate{0, 5};
    bool capital_shown = false;
    Decimal capital{0, 2}, interest{0, 2}, new_balance{0, 2};
};

// What one run works with; set afresh at every call.
struct Run {
    account::Record deposit, credit, kept, scratch;
    account_file::KeyAreas account_areas;
    Areas areas;
    product_class::Record credit_class;
    fixed_term_entry::Record entry;
    schedule::Record schedule_row;
    term::Record term_row;
    interest_reversal::Record reversal;
    renewal::Record renewal;
    interest_call::WorkAmount work_amount;
    std::uint8_t engine_mode[2] = {'0', '1'};
    std::uint8_t engine_item[2] = {' ', ' '};
    tx::Unit unit;
    bool unit_open = false;

    Breaks breaks;
    Totals group, total;
    HeadingTexts texts;
};

struct Working {
    run::Frame frame;
    RunReport report;
    integra::Log log;
    Run run;
};

class RenewalRun {
public:
    RenewalRun(ca::CommonArea c, Working& w)
        : c_(c), w_(w), f_(w.frame), r_(w.run), a_(w.run.areas), posting_(c, w.frame, w.run.areas, kProgram) {
        process_date_ = std::string(ca::process_date.text(c));
    }

    int run() {
        return failure::with_close_down(
            [&] {
                start_up();
                walk_accounts();
            },
            [&] { return close_down(); });
    }

private:
    // --- Start ------------------------------------------------------------

    void start_up() {
        ca::integra5_switch_text.set(c_, kIntegra5Switch);
        r_.texts.build(process_date_, f_);
        r_.breaks.institution = std::string(kFirstInstitution);
        w_.report.report.set_program("OAHOT153", "15", static_cast<int>(kWidth));
        w_.report.hold = true;  // lines of committed renewals, written by batches
        spool::open_report(c_, f_, w_.report.report);
    }

    bool failed(std::string_view routine, int function, int status, fld::CBytes account) {
        return posting_.failed(routine, function, status, account);
    }
    bool refused(const std::string& what) {
        ca::fail(c_, std::string(kProgram) + ": " + what);
        return false;
    }
    // A numbered message through SCONR53; the flag is '1' whatever SCONR53
    // leaves, so the run never ends on it as if it had succeeded.
    bool message(std::string_view code) {
        messages::raise_message(c_, code);
        ca::enter_program(c_, kProgram);
        ca::error_flag.set(c_, "1");
        return false;
    }

    // --- The walk -----------------------------------------------------------

    int read_walk(account::Record& a, int function) {
        return account_file::call(c_, f_, function, a, r_.account_areas, 0, 0);
    }
    // The deposit read again by key through the walk's routine: a read of
    // another account moves the routine's position.
    int reread_deposit(account::Record& into) {
        account::key.set(into, account::key.get(r_.deposit));
        return read_walk(into, rm::kGetEqual);
    }
    int read_credit(account::Record& a, int function) {
        return f_.access(c_, kCreditFile, function, a,
                         {r_.account_areas.key2, r_.account_areas.key3, r_.account_areas.key4,
                          r_.account_areas.key5, r_.account_areas.key6, r_.account_areas.key7},
                         0, 0);
    }

    void walk_accounts() {
        account::key.set(r_.deposit, std::string(kFirstInstitution) + std::string(17, '0'));
        int status = read_walk(r_.deposit, rm::kGetGreaterOrEqual);
        if (status != rm::kOk) {
            if (status != rm::kNotOpen && status != rm::kEndOfFile)
                failed(account_file::routine(c_), rm::kGetGreaterOrEqual, status, {});
            return;
        }
        while (status == rm::kOk) {
            if (!take_account()) return;
            status = read_walk(r_.deposit, rm::kGetNext);
        }
        if (status != rm::kEndOfFile) {
            failed(account_file::routine(c_), rm::kGetNext, status, {});
            return;
        }
        totals();
    }

    // One account of the walk; false when the run ends.
    bool take_account() {
        const fld::CBytes a = r_.deposit;
        if (account::next_period_end_date.text(a) > kNoDate) return true;
        if (account::balance.get(a).is_zero()) return true;
        r_.breaks.take(c_, f_, a_, a, account::institution.get(a), w_.report.pages.heading_needed, [&] { totals(); });
        if (!selected()) return true;
        if (!begin_account()) return false;
        Line line;
        const bool done = renew(line);
        return end_account(done, line);
    }

    bool selected() const {
        const fld::CBytes a = r_.deposit;
        const product_class::Record& k = a_.group_class;
        return product_class::product_class.equals(k, product_class::kFixedTerm) &&
               product_class::renewable_flag.equals(k, "S") &&
               account::maturity_date.text(a) <= std::string_view(process_date_) &&
               account::accrual_start_date.text(a) >= product_class::renewal_cutoff_date.text(k);
    }

    bool begin_account() { return posting_.begin(r_.unit, r_.unit_open, r_.deposit); }

    // Kept when the renewal went through; its line printed once kept.
    bool end_account(bool done, const Line& line) {
        if (!posting_.end(r_.unit, r_.unit_open, done, r_.deposit)) {
            if (ca::ok(c_)) refused("renovacion no terminada de la cuenta " + account::display_key(r_.deposit));
            return false;
        }
        if (line.capital_shown) r_.group.capital += line.capital;
        r_.group.interest += line.interest;
        r_.group.new_balance += line.new_balance;
        r_.group.count = (r_.group.count + 1) % 10000;
        print("01", detail_line(line));
        if (w_.report.held.size() >= kLinesPerCommit) w_.report.flush(c_, f_, kProgram);
        return ca::ok(c_);
    }

    // --- One renewal, inside its transaction --------------------------------

    // Whether the interest goes to a credit account ('1'), and the credit
    // account's key.
    bool pays_credit_ = false;

    bool renew(Line& line) {
        if (!engine()) return false;
        if (!find_credit_account()) return false;
        operation::code.set(a_.operation, "18");
        if (const int status = posting_.read_product(r_.deposit); status != rm::kOk) {
            if (status == rm::kNotOpen || status == rm::kKeyNotFound) return message(kMissingProduct);
            return failed("OAHOA01", rm::kGetEqual, status, r_.deposit);
        }
        Decimal interest = interest_sum();
        if (interest.is_zero() && account::interest_period.text(r_.deposit) == kPaidInAdvance) {
            pays_credit_ = false;
        } else if (interest.is_zero()) {
            if (!provision_engine()) return false;
            interest = interest_sum();
            if (interest.is_zero()) return renew_without_posting(line);
        }
        return renew_with_posting(line, interest);
    }

    // The interest engine for the deposit, mode "01" (any mode but "03").
    bool engine() {
        posting_.read_product(r_.deposit);  // the engine's product; missing, step 7.3 stops the run
        std::uint8_t mode[2] = {'0', '1'};
        std::memcpy(r_.engine_mode, mode, sizeof mode);
        return posting_.engine(r_.deposit, a_.group_class, r_.work_amount, r_.engine_mode, r_.engine_item);
    }

    // The engine in provision mode as of the maturity date, mode "18"; the
    // context word and the process date are put back whatever happens.
    bool provision_engine() {
        std::uint8_t mode[2] = {'1', '8'};
        std::memcpy(r_.engine_mode, mode, sizeof mode);
        const ca::ContextGuard provisions(c_, ca::kProvisions);
        const ca::ProcessDateGuard at_maturity(c_, account::maturity_date.text(r_.deposit));
        return posting_.engine(r_.deposit, a_.group_class, r_.work_amount, r_.engine_mode, r_.engine_item);
    }

    // The entry in OAHOA80 and its credit account: pays_credit_ when it
    // names a readable account with a period end.
    bool find_credit_account() {
        pays_credit_ = false;
        fixed_term_entry::account_key.set(r_.entry, account::key.get(r_.deposit));
        int status = f_.access(c_, kEntries, rm::kGetEqual, r_.entry, {}, 0, -2);
        if (status == rm::kNotOpen || status == rm::kKeyNotFound) return true;
        if (status != rm::kOk) return failed(kEntries, rm::kGetEqual, status, r_.deposit);
        account::key.set(r_.credit, fixed_term_entry::credit_account_key(r_.entry));
        status = read_credit(r_.credit, rm::kGetEqual);
        if (status == rm::kNotOpen || status == rm::kKeyNotFound) return true;
        if (status != rm::kOk) return failed(kCreditFile, rm::kGetEqual, status, r_.credit);
        pays_credit_ = account::next_period_end_date.text(r_.credit) <= kNoDate;
        status = reread_deposit(r_.deposit);
        if (status == rm::kNotOpen || status == rm::kKeyNotFound) {
            pays_credit_ = false;
            return true;
        }
        if (status != rm::kOk) return failed(account_file::routine(c_), rm::kGetEqual, status, r_.deposit);
        return true;
    }

    // I: over the deposit's rows due by the process date, what the open rows
    // ("1" or lower) accrued and have not settled.
    Decimal interest_sum() {
        return open_interest(c_, f_, r_.schedule_row, account::key.get(r_.deposit), process_date_, false);
    }

    // The line's first columns from the deposit as it stands.
    void describe(Line& line, std::string_view expiry, const Decimal& rate) {
        const fld::CBytes a = r_.deposit;
        line.reference = account::listing_key(a);
        line.holder = std::string(account::holder_name.get(a).substr(0, 38));
        line.expiry = edit::date_slashed(expiry, false);
        line.term = account::term_days.num(a);
        line.rate = rate;
        if (pays_credit_) {
            line.credit_reference = account::listing_key(r_.credit);
        } else {
            line.credit_reference = line.reference;
            line.capital_shown = true;
            line.capital = account::balance.get(a);
        }
    }

    // --- With posting ---------------------------------------------------------

    bool renew_with_posting(Line& line, const Decimal& interest) {
        describe(line, account::maturity_date.text(r_.deposit), account::account_rate.get(r_.deposit));
        line.interest = interest;
        build_renewal_record(interest);
        if (!post_deposit_side(line, interest)) return false;
        if (pays_credit_ && !interest.is_zero()) {
            if (!post_credit_side(line, interest)) return false;
        }
        return end_of_account(line, true);
    }

    bool read_definition(std::string_view institution, std::string_view definition, std::string_view variant,
                         std::string_view missing) {
        const int status = posting_.read_operation(institution, definition, variant);
        if (status == rm::kNotOpen || status == rm::kKeyNotFound) return message(missing);
        if (status != rm::kOk) return failed("OPERA01", rm::kGetEqual, status, {});
        return true;
    }

    std::string deposit_key10() const {
        const fld::CBytes a = r_.deposit;
        return std::string(account::institution.get(a)) + std::string(account::product.get(a)) +
               std::string(account::currency.get(a));
    }

    bool post_deposit_side(Line& line, const Decimal& interest) {
        const std::string_view definition = pays_credit_ ? "0998" : "0993";
        const std::string_view variant = pays_credit_ ? "6" : "2";
        if (!read_definition(ca::institution_code.get(c_), definition, variant, kMissingDefinition)) return false;
        if (!operation::code.equals(a_.operation, "18")) return message(kNotInterestSettlement);
        posting_.build_block(account::office.get(r_.deposit), account::balance.get(r_.deposit));
        if (pays_credit_ && !posting_.insert_row(r_.deposit, operation::code.get(a_.operation),
                                                 operation::kind_digit.get(a_.operation), interest))
            return false;
        if (!posting_.insert_row(r_.deposit, "21", "4", interest)) return false;
        if (const int status = posting_.read_product(r_.deposit); status != rm::kOk)
            return failed("OAHOA01", rm::kGetEqual, status, r_.deposit);
        if (!new_dates(line)) return false;
        posting_.read_hold_parameters(deposit_key10(), process_date_, -2);
        block::set_slot_amount(a_.block, 16, account::balance.get(r_.deposit));
        if (!pays_credit_) operation::code.set(a_.operation, "01");  // the block keeps "18"
        if (!posting_.post(r_.deposit, a_.group_class)) return false;
        // The routine's position back on the deposit; the posted copy goes on.
        r_.kept = r_.deposit;
        reread_deposit(r_.scratch);
        r_.deposit = r_.kept;
        if (!renew_term()) return false;
        return empty_pending(r_.deposit);
    }

    bool post_credit_side(Line& line, const Decimal& interest) {
        int status = read_credit(r_.credit, rm::kGetEqual);
        if (status != rm::kOk) return failed(kCreditFile, rm::kGetEqual, status, r_.credit);
        if (account::next_period_end_date.text(r_.credit) > kNoDate)
            return refused("la cuenta de abono " + account::display_key(r_.credit) + " no tiene fecha de fin de periodo");
        line.capital_shown = true;
        line.capital = account::balance.get(r_.credit);
        if (!read_definition(account::institution.get(r_.deposit), "0997", "3", kMissingCredit)) return false;
        const std::string_view code = operation::code.get(a_.operation);
        if (code != "01" && code != "21") return message(kNotInterestCredit);
        posting_.build_block(account::office.get(r_.credit), account::balance.get(r_.credit));
        if (!posting_.insert_row(r_.credit, code, operation::kind_digit.get(a_.operation), interest)) return false;
        if ((status = posting_.read_product(r_.credit)) != rm::kOk)
            return failed("OAHOA01", rm::kGetEqual, status, r_.credit);
        if ((status = read_class(c_, f_, a_, r_.credit_class, r_.credit)) != rm::kOk)
            return failed("OAHOA50", rm::kGetEqual, status, r_.credit);
        posting_.read_hold_parameters(deposit_key10(), process_date_, -2);
        block::set_slot_amount(a_.block, 16, account::balance.get(r_.credit));
        if (!posting_.post(r_.credit, r_.credit_class)) return false;
        if (!write_back_credit()) return false;
        if (!empty_pending(r_.credit)) return false;
        status = reread_deposit(r_.scratch);
        if (status != rm::kOk) return failed(account_file::routine(c_), rm::kGetEqual, status, r_.deposit);
        return true;
    }

    // The credit account as its posting left it: last movement date, stamps,
    // the update, and the rebuild of its rows unless it is itself a
    // fixed-term account.
    bool write_back_credit() {
        const account::Record posted = r_.credit;
        account::last_operation_date.set(r_.credit, std::stoll(process_date_));
        stamp_account(r_.credit);
        if (!update_account(r_.credit, kCreditFile)) return false;
        if (product_class::product_class.equals(r_.credit_class, product_class::kFixedTerm)) return true;
        r_.scratch = posted;
        return rebuild_rows(r_.scratch, r_.credit_class, false);
    }

    // --- Without posting --------------------------------------------------------

    bool renew_without_posting(Line& line) {
        if (!new_dates(line)) return false;
        if (!renew_term()) return false;
        describe(line, account::accrual_start_date.text(r_.deposit), account::account_rate.get(r_.deposit));
        build_renewal_record(Decimal(0, 2));
        return end_of_account(line, false);
    }

    // --- End of the account ---------------------------------------------------

    bool end_of_account(Line& line, bool posted) {
        int status = posting_.read_product(r_.deposit);
        if (status != rm::kOk) return failed("OAHOA01", rm::kGetEqual, status, r_.deposit);
        if ((status = read_class(c_, f_, a_, a_.group_class, r_.deposit)) != rm::kOk)
            return failed("OAHOA50", rm::kGetEqual, status, r_.deposit);
        line.new_balance = account::balance.get(pays_credit_ ? r_.credit : r_.deposit);
        return write_renewal_record(posted);
    }

    // --- The renewal of the term ------------------------------------------------

    // Opening := maturity; maturity := maturity + term (SCONR38, mode "2").
    bool new_dates(Line& line) {
        account::Record& a = r_.deposit;
        const std::string old_maturity(account::maturity_date.text(a));
        account::accrual_start_date.set(a, std::stoll(old_maturity));
        const auto ymd = dates::parse_yyyymmdd(old_maturity);
        std::string given = ymd ? dates::ddmmyyyy(*ymd) : std::string("00000000");
        std::uint8_t date_item[8], result_item[8], days_item[4], mode[1] = {'2'};
        std::memcpy(date_item, given.data(), 8);
        std::memset(result_item, '0', 8);
        fld::Digits<0, 4>{}.set(fld::Bytes(days_item), account::term_days.num(a));
        host::call("SCONR38", {c_.area(), call_args::area(date_item), call_args::area(result_item), call_args::area(days_item),
                               call_args::area(mode)});
        host::cancel("SCONR38");
        ca::enter_program(c_, kProgram);
        if (!ca::ok(c_)) return false;  // SCONR38's message stays
        const auto back = dates::parse_ddmmyyyy(std::string_view(reinterpret_cast<const char*>(result_item), 8));
        if (!back) return refused("SCONR38 no dio fecha de vencimiento para la cuenta " + account::display_key(a));
        account::maturity_date.set(a, std::stoll(dates::yyyymmdd(*back)));
        line.new_expiry = edit::date_slashed(account::maturity_date.text(a), false);
        return true;
    }

    void stamp_account(account::Record& a) {
        posting_.stamp(a, Decimal::parse(host::now().date));
    }

    // The account written over the stored one, read again first for the
    // routine's position; imaged as "OAHOA02" whichever routine wrote it.
    bool update_account(account::Record& a, std::string_view routine) {
        const bool walk = routine != kCreditFile;
        account::key.set(r_.scratch, account::key.get(a));
        int status = walk ? read_walk(r_.scratch, rm::kGetEqual) : read_credit(r_.scratch, rm::kGetEqual);
        if (status != rm::kOk) return failed(routine, rm::kGetEqual, status, a);
        status = walk ? read_walk(a, rm::kUpdate) : read_credit(a, rm::kUpdate);
        if (status != rm::kOk) return failed(routine, rm::kUpdate, status, a);
        integra::log_write(c_, f_.rm, w_.log, integra::kUpdated, account::kImageRoutine, kProgram, a.span());
        return true;
    }

    // The term row, the rate, the account update, the finished rows and the
    // new ones, the provision row.
    bool renew_term() {
        account::Record& a = r_.deposit;
        if (const int status = posting_.read_product(a); status != rm::kOk)
            return failed("OAHOA01", rm::kGetEqual, status, a);
        const Decimal rate = new_rate();
        if (!write_term_row(rate)) return false;
        account::account_rate.set(a, Decimal(term::RateWork::cut(rate)));  // cut to 8 digits
        account::period_opening_balance.set(a, account::balance.get(a));
        stamp_account(a);
        if (!update_account(a, account_file::routine(c_))) return false;
        if (!settle_rows()) return false;
        return delete_reversal();
    }

    // The lowest-numbered tier that fits the balance and the term, bounds
    // included; none: "000005977" and the account's own rate.
    Decimal new_rate() {
        const fld::CBytes a = r_.deposit;
        const Decimal balance = account::balance.get(a);
        const std::int64_t days = account::term_days.num(a);
        for (int n = 1; n <= product::kTierCount; ++n) {
            const fld::CBytes t = product::tier(a_.product.span(), n);
            if (product::tier_field::lower_bound.get(t) <= balance && balance <= product::tier_field::upper_bound.get(t) &&
                days <= product::tier_field::maximum_term_days.num(t))
                return product::tier_field::rate.get(t);
        }
        messages::warn(c_, kNoTier);
        ca::enter_program(c_, kProgram);
        return account::account_rate.get(a);
    }

    void stamp_term_row(const Decimal& rate) {
        term::Record& t = r_.term_row;
        for (std::size_t n = 1; n <= term::kRowCount; ++n) {
            const fld::Bytes row = term::row(t, n);
            term::row_field::lower_bound.set(row, Decimal(0, 2));
            term::row_field::upper_bound.set(row, Decimal(0, 2));
            term::row_field::term_days.set(row, std::int64_t{0});
            term::row_field::rate.set(row, Decimal(0, 5));
            term::row_field::whole_term_rate.set(row, Decimal(0, 5));
        }
        term::rate.set(t, rate);
        const host::Stamp now = host::now();
        term::user_number.set(t, ca::user_number.get(c_));
        term::station_number.set(t, ca::station_number.get(c_));
        term::written_marker.set(t, "1");
        term::write_time.set(t, Decimal::parse(now.time));
        term::write_date.set(t, Decimal::parse(now.date));
    }

    bool write_term_row(const Decimal& rate) {
        term::Record& t = r_.term_row;
        t.fill(' ');
        term::set_key_from_account(t, account::key.get(r_.deposit));
        term::date.set(t, account::accrual_start_date.num(r_.deposit));
        stamp_term_row(rate);
        int status = f_.access(c_, term::kRatesFile, rm::kInsert, t, {}, 0, 0);
        if (status == rm::kOk) {
            integra::log_write(c_, f_.rm, w_.log, integra::kInserted, term::kRatesFile, kProgram, t.span());
            return true;
        }
        if (status != rm::kDuplicateKey) return failed(term::kRatesFile, rm::kInsert, status, r_.deposit);
        if (account::interest_period.text(r_.deposit) == kPaidInAdvance) return true;  // the stored row stays
        status = f_.access(c_, term::kRatesFile, rm::kGetEqual, t, {}, 0, 0);
        if (status == rm::kKeyNotFound) return true;
        if (status != rm::kOk) return failed(term::kRatesFile, rm::kGetEqual, status, r_.deposit);
        stamp_term_row(rate);
        status = f_.access(c_, term::kRatesFile, rm::kUpdate, t, {}, 0, 0);
        if (status != rm::kOk) return failed(term::kRatesFile, rm::kUpdate, status, r_.deposit);
        integra::log_write(c_, f_.rm, w_.log, integra::kUpdated, term::kRatesFile, kProgram, t.span());
        return true;
    }

    // The finished term's open rows settled ("3", settled := accrued, paid
    // on the process date), then the new term's rows beside them.
    bool settle_rows() {
        const std::string_view key = account::key.get(r_.deposit);
        schedule::Record& row = r_.schedule_row;
        schedule::account_key.set(row, key);
        schedule::due_date.set(row, std::int64_t{0});
        int function = rm::kGetGreaterOrEqual;
        int status = f_.access(c_, "OAHOA87", function, row, {}, 0, 0);
        if (status == rm::kNotOpen || status == rm::kEndOfFile) return true;  // no rows, none built
        if (status != rm::kOk) return failed("OAHOA87", function, status, r_.deposit);
        while (status == rm::kOk && schedule::account_key.equals(row, key)) {
            if (schedule::is_pending(row)) {
                const host::Stamp now = host::now();
                schedule::row_state.set(row, std::string(1, schedule::kSettledAtRenewal));
                schedule::interest_paid.set(row, schedule::period_interest.get(row));
                schedule::payment_date.set(row, std::stoll(process_date_));
                schedule::stamp_user.set(row, ca::user_number.get(c_));
                schedule::stamp_station.set(row, ca::station_number.get(c_));
                schedule::stamp_marker.set(row, "1");
                schedule::stamp_time.set(row, Decimal::parse(now.time));
                schedule::stamp_date.set(row, Decimal::parse(now.date));
                status = f_.access(c_, "OAHOA87", rm::kUpdate, row, {}, 0, 0);
                if (status != rm::kOk) return failed("OAHOA87", rm::kUpdate, status, r_.deposit);
                integra::log_write(c_, f_.rm, w_.log, integra::kUpdated, "OAHOA87", kProgram, row.span());
            }
            function = rm::kGetNext;
            status = f_.access(c_, "OAHOA87", function, row, {}, 0, 0);
        }
        if (status != rm::kOk && status != rm::kEndOfFile) return failed("OAHOA87", function, status, r_.deposit);
        return rebuild_rows(r_.deposit, a_.group_class, true);
    }

    // OAHOR210 under the context word "2"; with `keep_rows` the account's
    // flag byte is "9" for the call, so the rows already there stay.
    bool rebuild_rows(account::Record& a, product_class::Record& pc, bool keep_rows) {
        const std::string flag_byte(account::stamp_marker.get(a));
        if (keep_rows) account::stamp_marker.set(a, "9");
        {
            const ca::ContextGuard renewal(c_, kRenewalContext);
            host::call("OAHOR210", {c_.area(), call_args::area(a.bytes), call_args::area(pc.bytes)});
            host::cancel("OAHOR210");
        }
        account::stamp_marker.set(a, flag_byte);
        ca::enter_program(c_, kProgram);
        return ca::ok(c_);  // OAHOR210's own message stays
    }

    // The deposit's provision row of the finished term, deleted.
    bool delete_reversal() {
        interest_reversal::Record& v = r_.reversal;
        interest_reversal::account_key.set(v, account::key.get(r_.deposit));
        int status = f_.access(c_, "OAHOA82", rm::kGetEqual, v, {}, 0, 0);
        if (status == rm::kNotOpen || status == rm::kKeyNotFound || status == rm::kEndOfFile) return true;
        if (status != rm::kOk) return failed("OAHOA82", rm::kGetEqual, status, r_.deposit);
        status = f_.access(c_, "OAHOA82", rm::kDelete, v, {}, 0, 0);
        if (status != rm::kOk) return failed("OAHOA82", rm::kDelete, status, r_.deposit);
        integra::log_write(c_, f_.rm, w_.log, integra::kDeleted, "OAHOA82", kProgram, v.span());
        return true;
    }

    bool empty_pending(const account::Record& a) { return posting_.empty_pending(a); }

    // --- The renewal record ---------------------------------------------------

    void build_renewal_record(const Decimal& interest) {
        const fld::CBytes a = r_.deposit;
        renewal::Record& k = r_.renewal;
        k.fill(' ');
        renewal::account_key.set(k, account::key.get(a));
        renewal::process_date.set(k, std::stoll(process_date_));
        renewal::built_time.set(k, std::stoll(host::now().time));
        renewal::opening_date.set(k, account::accrual_start_date.num(a));
        renewal::maturity_date.set(k, account::maturity_date.num(a));
        renewal::tier_from.set(k, account::term_amount_1.get(a));
        renewal::tier_to.set(k, account::term_amount_2.get(a));
        renewal::term_days.set(k, account::term_days.num(a));
        renewal::interest_period.set(k, account::interest_period.text(a));
        renewal::rate.set(k, account::account_rate.get(a));
        renewal::last_movement_date.set(k, account::last_operation_date.num(a));
        renewal::balance.set(k, account::balance.get(a));
        renewal::zeros.set(k, "00000000000000000");
        renewal::credit_account.set(k, pays_credit_ ? fixed_term_entry::credit_account_part.get(r_.entry)
                                                    : std::string_view("00000000000000000"));
        renewal::operation_number.set(k, std::int64_t{0});
        renewal::interest.set(k, interest);
    }

    void stamp_renewal_record(bool posted) {
        renewal::Record& k = r_.renewal;
        if (posted) renewal::operation_number.set(k, block::operation_number.num(a_.block));
        renewal::stamp_user.set(k, ca::user_number.get(c_));
        renewal::stamp_station.set(k, ca::station_number.get(c_));
        renewal::stamp_marker.set(k, "1");
        renewal::stamp_date.set(k, Decimal::parse(host::now().date));
    }

    bool write_renewal_record(bool posted) {
        renewal::Record& k = r_.renewal;
        stamp_renewal_record(posted);
        int status = f_.access(c_, renewal::kRoutine, rm::kInsert, k, {}, 0, 0);
        if (status == rm::kOk) {
            integra::log_write(c_, f_.rm, w_.log, integra::kInserted, renewal::kRoutine, kProgram, k.span());
            return true;
        }
        if (status != rm::kDuplicateKey) return failed(renewal::kRoutine, rm::kInsert, status, r_.deposit);
        f_.access(c_, renewal::kRoutine, rm::kGetEqual, k, {}, 0, 0);  // the stored row, not tested
        stamp_renewal_record(posted);
        status = f_.access(c_, renewal::kRoutine, rm::kUpdate, k, {}, 0, 0);
        if (status != rm::kOk) return failed(renewal::kRoutine, rm::kUpdate, status, r_.deposit);
        integra::log_write(c_, f_.rm, w_.log, integra::kUpdated, renewal::kRoutine, kProgram, k.span());
        return true;
    }

    // --- Totals and lines -------------------------------------------------------

    // The group line, then the run line: both at every break.
    void totals() {
        close_group(r_.group, r_.total, [&](const Totals& t) { print("01", total_line(t)); });
        close_run(r_.total, [&](const Totals& t) { print("01", total_line(t)); });
    }

    void print(std::string_view control, std::string_view text) {
        w_.report.print(c_, f_, control, text, [&] { headings(); });
    }

    void headings() {
        edit::PrintLine l1(kWidth), l2(kWidth), l3(kWidth), l4(kWidth), l5(kWidth), l7(kWidth), l8(kWidth);
        const std::string_view name = ca::institution_name.get(c_);
        const HeadingTexts& x = r_.texts;
        l1.put(0, name.substr(0, 44))
            .put(93, kProgram)
            .put(155, "PAGINA.-")
            .put(168, edit::numeric((w_.report.pages.page + 1) % 10000, "ZZZ9"));
        l2.put(0, name.substr(44, 44)).put(154, "FECHA.-").put(162, x.date);
        if (ca::is_practice(c_)) l2.put(92, "PRACTICAS");
        l3.put(155, "HORA.-").put(167, x.time);
        l4.put(54, kTitle).put(100, x.day).put(103, x.month).put(113, "DE ").put(116, x.year);
        l5.put(0, r_.breaks.class_description).put(152, r_.breaks.currency_name);
        l7.put(59, " FECHA DE").put(70, "  NUEVO  ").put(87, " TASA DE ");
        l8.put(0, "  No. DE LIBRETA  ")
            .put(20, "         TITULAR DE LA CUENTA         ")
            .put(59, "   VTO.  ")
            .put(70, "   VTO.  ")
            .put(81, "PLAZO")
            .put(87, " INTERES ")
            .put(97, "  ABONO INTERESES  ")
            .put(117, " SALDO  CAPITAL ")
            .put(136, "    INTERESES   ")
            .put(154, "  NUEVO  SALDO  ");
        const std::string rule(kWidth, '-');
        w_.report.heading(c_, f_,
                          {{"99", l1}, {"01", l2}, {"01", l3}, {"02", l4}, {"02", l5}, {"01", rule}, {"01", l7},
                           {"01", l8}, {"01", rule}});
    }

    static constexpr std::string_view kBalance = "ZZZ,ZZZ,ZZ9.99";  // 14
    static constexpr std::string_view kInterest = "Z,ZZZ,ZZ9.99-";  // 13

    static edit::PrintLine detail_line(const Line& x) {
        edit::PrintLine l(kWidth);
        l.put(0, x.reference)
            .put(20, x.holder)
            .put(59, x.expiry)
            .put(70, x.new_expiry)
            .put(82, edit::numeric(x.term, "ZZZ9"))
            .put(88, edit::numeric(x.rate, "Z9.99999"))
            .put(97, x.credit_reference);
        if (x.capital_shown) l.put(121, edit::numeric(x.capital, kBalance));
        l.put(140, edit::numeric(x.interest, kInterest));
        l.put(158, edit::numeric(x.new_balance, kBalance));
        return l;
    }

    static edit::PrintLine total_line(const Totals& t) {
        edit::PrintLine l(kWidth);
        l.put(23, "No. DE LIBRETAS :").put(43, edit::numeric(t.count, "Z,ZZ9"));
        l.put(121, edit::numeric(t.capital, kBalance));
        l.put(140, edit::numeric(t.interest, kInterest));
        l.put(158, edit::numeric(t.new_balance, kBalance));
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
                          {"OAHOA47", a_.hold_parameters},
                          a_.class_file(),
                          {renewal::kRoutine, r_.renewal},
                          {kEntries, r_.entry},
                          {"OAHOA82", r_.reversal},
                          {"OAHOA87", r_.schedule_row},
                          {term::kRatesFile, r_.term_row},
                          a_.operation_file(),
                          a_.office_file()});
        return posting_.finish(w_.log, 0);
    }

    ca::CommonArea c_;
    Working& w_;
    run::Frame& f_;
    Run& r_;
    Areas& a_;
    Posting posting_;
    std::string process_date_;
};

int oahot153a(call_args::Args args, Working& w) {
    if (args.empty() || args[0].size < ca::kSize) return 1;
    ca::CommonArea c = ca::from_args(args);
    run::start_up(c, w.frame, kRunProgram);
    ca::enter_program(c, kProgram);
    w.run = Run{};
    return RenewalRun(c, w).run();
}

}  // namespace
}  // namespace vq::fixedterm

VQ_PROGRAM(OAHOT153A, vq::fixedterm::Working, vq::fixedterm::oahot153a)

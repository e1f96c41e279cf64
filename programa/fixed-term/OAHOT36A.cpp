// OAHOT36A: the interest provision run "PROVISION DE INTERESES".
//
// A daily-close run over the institution's fixed-term accounts (product
// class "02") in key order.  For each account it asks the interest engine
// for the interest accrued so far in provision mode (I), takes the
// provision accumulated by the previous run (P, INTEREST-REVERSAL-RECORD,
// file OAHOA82) and what the settled schedule rows account for (S), and
// keeps the new accumulated provision A = I in OAHOA82:
//
//     N = I - (P - S)   the new provision of the day
//     A = (P - S) + N   the new accumulated provision (equals I)
//     B = balance + A   the new balance
//
// At each change of office, product or currency the group that ends posts
// one voucher "PROVISION INTERES PLAZO FIJO" for its total N (none for a
// product whose voucher code is "0000") and prints its total line.  The
// vouchers of the run carry one operation number of the operations
// module's counter (OPERA05).  220 columns, through the report spool.
// Called by the daily close with the COMMON-AREA alone.
//
// Origin letter 'V' ('A' under the context word "FCONT304"); the voucher
// posting turns it into 'Z' under the automatic-close marker.
//
// Where it goes beyond the routine it replaces
//   * One group is one record-manager transaction: its interest calls, its
//     OAHOA82 rows, the operation number drawn for it and its voucher.  A
//     failure rolls the group back, so a provision is never stored without
//     its posting (the next run would post only the difference); the
//     group's report lines are printed only once the group is committed.
//   * The engine's error flag is tested after every interest call: a
//     failed call ends the run with the engine's message (the routine it
//     replaces went on from a stale interest field).
//   * Unexpected results of the account walk, of OPERA05 and of the OAHOA82
//     write end the run with the error flag and a message naming routine,
//     function and status (it ended without a message of its own).
//   * The context word "PROVISIONES" is put around each interest call and
//     the caller's word put back after it, on every path.
//   * An account whose product has no class record is passed over (the
//     routine it replaces kept the class of the product before).
#include <algorithm>
#include <cstring>
#include <string>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/edited.h"
#include "layouts/operations_module_records.h"
#include "layouts/product_records.h"
#include "layouts/schedule_record.h"
#include "layouts/side_records.h"
#include "layouts/system_records.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "procedures/access_call.h"
#include "procedures/account_file.h"
#include "procedures/failure.h"
#include "procedures/group_voucher.h"
#include "procedures/integra_log.h"
#include "procedures/interest_call.h"
#include "procedures/messages.h"
#include "procedures/operation_numbering.h"
#include "procedures/run_frame.h"
#include "procedures/run_listing.h"
#include "procedures/spool.h"
#include "procedures/transaction.h"

namespace vq::fixedterm {
namespace {

constexpr std::string_view kProgram = "OAHOT36A";
constexpr std::string_view kVoucherText = "PROVISION INTERES PLAZO FIJO";
constexpr std::string_view kNoVoucher = "0000";
constexpr std::string_view kTransaction = "transaccion del grupo";
constexpr std::size_t kWidth = 220;
constexpr std::string_view kAmount = "---,---,---,--9.99";  // 18 positions
constexpr std::string_view kNoAccount = {};

// The totals of one group of office, product and currency.
struct Totals {
    std::int64_t accounts = 0;
    Decimal balance{0, 2}, held{0, 2}, previous{0, 2}, provision{0, 2}, accumulated{0, 2}, new_balance{0, 2};

    bool all_zero() const {
        return balance.is_zero() && previous.is_zero() && provision.is_zero() && accumulated.is_zero() &&
               new_balance.is_zero();
    }
};

// The figures of one account.
struct Figures {
    Decimal interest{0, 2};     // I
    Decimal settled{0, 2};      // S
    Decimal previous{0, 2};     // P
    Decimal provision{0, 2};    // N
    Decimal accumulated{0, 2};  // A
    Decimal new_balance{0, 2};  // B
    std::int64_t days = 0;
};

// What one run works with; set afresh at every call.
struct Run {
    account::Record account;
    account_file::KeyAreas account_areas;
    product::Record product;
    std::uint8_t product_key[product::kKeySize];
    product_class::Record product_class;
    std::uint8_t class_key[product_class::kKeyAreaSize];
    office::Record office;
    std::uint8_t office_key[office::kKeyAreaSize];
    interest_reversal::Record reversal;
    bool reversal_found = false;
    schedule::Record row;
    operation_counter::Record counter;
    interest_call::WorkAmount work_amount;
    std::uint8_t engine_mode[2] = {'1', '8'};
    std::uint8_t engine_item[2] = {' ', ' '};

    // The group in hand.
    std::string group_office, group_product, group_currency;
    std::string office_name = std::string(25, ' ');
    std::string class_description = std::string(30, ' ');
    std::string product_text = std::string(20, ' ');
    Totals totals;
    bool group_open = false;  // its transaction begun
    tx::Unit group_unit;
    listing::HeldLines held;

    // The number last taken from the counter.
    std::int64_t operation_number = 0;

    std::string date_text;
    listing::Pages pages;

    Run() {
        std::memset(product_key, ' ', sizeof product_key);
        std::memset(class_key, ' ', sizeof class_key);
        std::memset(office_key, ' ', sizeof office_key);
    }
};

struct Working {
    run::Frame frame;
    spool::Report report;
    integra::Log log;
    group_voucher::Voucher voucher;
    Run run;
};

class ProvisionRun {
public:
    ProvisionRun(ca::CommonArea c, Working& w) : c_(c), w_(w), f_(w.frame), r_(w.run) {
        institution_ = std::string(ca::institution_code.get(c));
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
        w_.voucher.items.origin[0] = ca::context_is(c_, "FCONT304") ? 'A' : 'V';
        w_.voucher.start_run();
        voucher::voucher_number.set(w_.voucher.line(), std::int64_t{0});
        r_.date_text = edit::date_slashed(process_date_, true);
        w_.report.set_program("OAHOT36A", "15", static_cast<int>(kWidth));
        spool::open_report(c_, f_, w_.report);
    }

    bool failed(std::string_view routine, int function, int status, bool with_account = true) {
        failure::fail_status(c_, kProgram, routine, function, status,
                        with_account ? account::display_key(r_.account) : std::string(kNoAccount));
        return false;
    }

    // --- The walk -----------------------------------------------------------

    int read_account(int function) { return account_file::call(c_, f_, function, r_.account, r_.account_areas, 0, 0); }

    void walk_accounts() {
        account::key.set(r_.account, institution_ + std::string(account::kKeySize - 4, '0'));
        int function = rm::kGetGreaterOrEqual;
        int status = read_account(function);
        if (status == rm::kNotOpen || status == rm::kEndOfFile) return;
        while (status == rm::kOk) {
            if (!account::institution.equals(r_.account, institution_)) {
                control_break();
                return;
            }
            if (!take_account()) return;
            status = read_account(function = rm::kGetNext);
        }
        if (status == rm::kEndOfFile && function == rm::kGetNext) {
            control_break();
            return;
        }
        failed(account::file_routine(c_), function, status, false);
    }

    bool passed_over() const {
        const fld::CBytes a = r_.account;
        return account::is_no_date(account::next_period_end_date.text(a)) || account::balance.get(a).is_zero() ||
               account::interest_period.text(a) == "9999";
    }

    // One account; false when the run ends.
    bool take_account() {
        if (passed_over()) return true;
        if (!product_class::institution_code.equals(r_.product_class, account::institution.get(r_.account)) ||
            !product_class::product_code.equals(r_.product_class, account::product.get(r_.account)))
            read_class();
        if (!product_class::product_class.equals(r_.product_class, product_class::kFixedTerm)) return true;
        if (!group_breaks()) return false;
        if (!begin_group()) return false;
        read_reversal();
        Figures x;
        x.days = day_count();
        if (!interest(x)) return false;
        x.settled = settled_difference();
        x.previous = interest_reversal::provisioned_interest.get(r_.reversal);
        x.provision = x.interest - (x.previous - x.settled);
        x.accumulated = (x.previous - x.settled) + x.provision;
        x.new_balance = account::balance.get(r_.account) + x.accumulated;
        add_to_totals(x);
        print("01", detail_line(x));
        return store_provision(x);
    }

    void read_class() {
        product_class::institution_code.set(r_.product_class, account::institution.get(r_.account));
        product_class::product_code.set(r_.product_class, account::product.get(r_.account));
        const int status = f_.access(c_, "OAHOA50", rm::kGetEqual, r_.product_class, {r_.class_key}, 0, -2);
        if (status != rm::kOk) product_class::product_class.set(r_.product_class, "");
    }

    // --- Control breaks -------------------------------------------------------

    bool group_breaks() {
        const fld::CBytes a = r_.account;
        bool product_break = false, currency_break = false;
        if (!account::office.equals(a, r_.group_office)) {
            if (!control_break()) return false;
            r_.group_office = std::string(account::office.get(a));
            read_office();
            product_break = currency_break = true;
            r_.pages.heading_needed = true;
        }
        if (product_break || !account::product.equals(a, r_.group_product)) {
            if (!control_break()) return false;
            r_.group_product = std::string(account::product.get(a));
            read_class();
            r_.class_description = std::string(product_class::description.get(r_.product_class));
            currency_break = true;
            r_.pages.heading_needed = true;
        }
        if (currency_break || !account::currency.equals(a, r_.group_currency)) {
            if (!control_break()) return false;
            r_.group_currency = std::string(account::currency.get(a));
            if (!read_product()) return false;
            r_.product_text = std::string(product::currency_name.get(r_.product));
            r_.pages.heading_needed = true;
        }
        return true;
    }

    void read_office() {
        office::institution_code.set(r_.office, institution_);
        office::office_code.set(r_.office, r_.group_office);
        office::name.set(r_.office, r_.group_office);  // stands when the office has no record
        office::accounting_office.set(r_.office, "");
        f_.access(c_, "SCONA05", rm::kGetEqual, r_.office, {r_.office_key}, 0, -2);
        r_.office_name = std::string(office::name.get(r_.office));
    }

    bool read_product() {
        product::institution_code.set(r_.product, institution_);
        product::product_code.set(r_.product, r_.group_product);
        product::currency_code.set(r_.product, r_.group_currency);
        const int status = f_.access(c_, "OAHOA01", rm::kGetEqual, r_.product, {r_.product_key}, 0, -2);
        if (status == rm::kNotOpen || status == rm::kKeyNotFound) {
            messages::raise_message(c_, "000009159");
            ca::enter_program(c_, kProgram);
            return false;
        }
        if (status != rm::kOk) return failed("OAHOA01", rm::kGetEqual, status);
        return true;
    }

    bool begin_group() {
        if (r_.group_open) return true;
        const int status = r_.group_unit.begin(c_);
        if (status != rm::kOk) return failed(kTransaction, rm::kBeginTransaction, status);
        r_.group_open = true;
        return true;
    }

    // The group that ends: its voucher, its total line, the commit, then
    // its lines on the report.
    bool control_break() {
        Totals& t = r_.totals;
        if (!t.all_zero()) {
            if (!voucher()) return false;
            print("01", total_line());
        }
        r_.totals = Totals{};
        if (r_.group_open) {
            r_.group_open = false;
            const int status = r_.group_unit.commit(c_);
            if (status != rm::kOk) {
                r_.held.drop();
                return failed(kTransaction, rm::kEndTransaction, status, false);
            }
        }
        if (!r_.held.empty()) r_.held.print(c_, f_, w_.report, kProgram);
        return ca::ok(c_);
    }

    bool voucher() {
        if (voucher::voucher_number.num(w_.voucher.line()) == 0 && !take_operation_number()) return false;
        const std::string_view scheme = product::provision_reversal_scheme.text(r_.product);
        if (scheme == kNoVoucher) return true;
        voucher::RunItems& items = w_.voucher.items;
        std::memcpy(w_.voucher.posting.code_6, scheme.data(), 4);
        std::memset(items.arg_8, ' ', sizeof items.arg_8);
        std::memcpy(items.arg_8, r_.office_name.data(), std::min<std::size_t>(25, r_.office_name.size()));
        items.arg_8_width = 25;
        const group_voucher::Entry entries[] = {{true, [&](voucher::Line& l) { fill_voucher_line(l); }}};
        group_voucher::post(c_, f_, w_.voucher, entries);
        ca::enter_program(c_, kProgram);
        return true;
    }

    // The counter's number: an existing counter's next number goes into
    // the voucher line at once; a new counter's "000001" only with the
    // first voucher filled, so a group that posts nothing leaves the next
    // group to take a fresh number.
    bool take_operation_number() {
        std::string key = institution_ + "000" + "00" + process_date_.substr(2, 2);
        const operation_numbering::Result n =
            operation_numbering::next_number(c_, f_, w_.log, r_.counter, key, kProgram,
                                   operation_numbering::Stamps{operation_numbering::Stamps::Date::SystemYymmdd, true});
        if (n.failed()) {
            ca::fail(c_, operation_numbering::failure_text(kProgram, n, key));
            return false;
        }
        r_.operation_number = n.number;
        if (n.number > 1) voucher::voucher_number.set(w_.voucher.line(), n.number);
        return true;
    }

    // The group's one line: its total provision, numbered with the number
    // the line holds, or else the number last taken.
    void fill_voucher_line(voucher::Line& l) {
        const std::int64_t held = voucher::voucher_number.num(l);
        group_voucher::fill_line(c_, l,
                                 {.institution = product::institution_code.get(r_.product),
                                  .currency = product::currency_code.get(r_.product),
                                  .offices = r_.group_office + std::string(office::accounting_office.get(r_.office)),
                                  .entry_class = product::posting_flag.get(r_.product),
                                  .voucher_number = Decimal(held != 0 ? held : r_.operation_number, 0),
                                  .ledger_account = "",
                                  .entry_kind = "2",
                                  .description = kVoucherText,
                                  .amount = r_.totals.provision,
                                  .second_description = kVoucherText});
    }

    // --- One account ------------------------------------------------------------

    void read_reversal() {
        r_.reversal = interest_reversal::Record();
        interest_reversal::account_key.set(r_.reversal, account::key.get(r_.account));
        interest_reversal::last_provision_date.set(r_.reversal, std::int64_t{0});
        interest_reversal::provisioned_interest.set(r_.reversal, Decimal(0, 2));
        const int status = f_.access(c_, "OAHOA82", rm::kGetEqual, r_.reversal, {}, 0, 0);
        r_.reversal_found = status == rm::kOk;
        if (!r_.reversal_found) {
            r_.reversal = interest_reversal::Record();
            interest_reversal::account_key.set(r_.reversal, account::key.get(r_.account));
            interest_reversal::last_provision_date.set(r_.reversal, std::int64_t{0});
            interest_reversal::provisioned_interest.set(r_.reversal, Decimal(0, 2));
        }
    }

    // Days from the opening date to the maturity date, or to the process
    // date while the account has not matured; only printed.
    std::int64_t day_count() {
        std::uint8_t from[8], to[8], days[4];
        std::memcpy(from, account::accrual_start_date.text(r_.account).data(), 8);
        const std::string_view maturity = account::maturity_date.text(r_.account);
        const std::string_view until = std::min(maturity, std::string_view(process_date_));
        std::memcpy(to, until.data(), 8);
        std::memset(days, '0', sizeof days);
        host::call("SCONR30", {c_.area(), call_args::area(from), call_args::area(to), call_args::area(days)});
        host::cancel("SCONR30");
        ca::enter_program(c_, kProgram);
        return fld::Digits<0, 4>{}.num(fld::CBytes(days));
    }

    bool interest(Figures& x) {
        std::uint8_t mode[2];
        std::memcpy(mode, r_.engine_mode, sizeof mode);
        {
            const ca::ContextGuard provisions(c_, ca::kProvisions);
            interest_call::accrue(interest_call::Items{c_, r_.product, r_.account, r_.product_class,
                                             fld::Bytes(r_.work_amount.bytes, interest_call::kWorkAmountSize),
                                             fld::Bytes(r_.engine_mode, 2), fld::Bytes(r_.engine_item, 2)});
        }
        std::memcpy(r_.engine_mode, mode, sizeof mode);
        ca::enter_program(c_, kProgram);
        if (!ca::ok(c_)) return false;  // the engine's own message stays
        x.interest = account::accrued_interest.get(r_.account);
        return true;
    }

    // S: over the account's pending rows that began by the process date,
    // what was accrued and not settled, for the rows with something settled.
    Decimal settled_difference() {
        const std::string_view key = account::key.get(r_.account);
        Decimal sum(0, 2);
        r_.row = schedule::Record();
        schedule::account_key.set(r_.row, key);
        schedule::due_date.set(r_.row, std::int64_t{0});
        int status = f_.access(c_, "OAHOA87", rm::kGetGreaterOrEqual, r_.row, {}, 0, 0);
        while (status == rm::kOk) {
            if (!schedule::account_key.equals(r_.row, key) ||
                schedule::period_start_date.text(r_.row) > std::string_view(process_date_))
                break;
            const Decimal paid = schedule::interest_paid.get(r_.row);
            if (schedule::is_pending(r_.row) && paid.signum() > 0)
                sum += schedule::period_interest.get(r_.row) - paid;
            status = f_.access(c_, "OAHOA87", rm::kGetNext, r_.row, {}, 0, 0);
        }
        return sum;
    }

    void add_to_totals(const Figures& x) {
        Totals& t = r_.totals;
        t.accounts = (t.accounts + 1) % 100000;
        t.balance += account::balance.get(r_.account);
        t.held = (t.held + account::held_amount.get(r_.account)).abs();
        t.previous += x.previous;
        t.provision += x.provision;
        t.accumulated += x.accumulated;
        t.new_balance += x.new_balance;
    }

    // The provision is kept unless the deposit matured before both the
    // process date and the last provision.
    bool store_provision(const Figures& x) {
        const std::string_view maturity = account::maturity_date.text(r_.account);
        if (maturity < std::string_view(process_date_) &&
            maturity < interest_reversal::last_provision_date.text(r_.reversal))
            return true;
        interest_reversal::Record& v = r_.reversal;
        fld::text_set(fld::bytes_of(interest_reversal::last_provision_date, v.span()), process_date_);
        interest_reversal::provisioned_interest.set(v, x.accumulated);
        interest_reversal::stamp_user.set(v, ca::user_number.get(c_));
        interest_reversal::stamp_station.set(v, ca::station_number.get(c_));
        interest_reversal::stamp_time.set(v, Decimal::parse(host::now().time));
        interest_reversal::stamp_marker.set(v, "1");
        interest_reversal::stamp_date.set(v, ca::process_date.get(c_));
        const int function = r_.reversal_found ? rm::kUpdate : rm::kInsert;
        const int status = f_.access(c_, "OAHOA82", function, v, {}, 0, 0);
        if (status != rm::kOk) return failed("OAHOA82", function, status);
        return true;
    }

    // --- Lines ------------------------------------------------------------------

    // Held with the group's lines; the headings first when a page is due.
    void print(std::string_view control, std::string_view text) {
        if (r_.pages.heading_needed) headings();
        r_.held.add(control, text);
        r_.pages.count_line();
        if (r_.pages.past_page_length(c_)) r_.pages.heading_needed = true;
    }

    void headings() {
        r_.pages.page = (r_.pages.page + 1) % 10000;
        edit::PrintLine l1(kWidth), l2(kWidth + 1), l3(kWidth), l4(kWidth), l5(kWidth), l7(kWidth);
        const std::string_view name = ca::institution_name.get(c_);
        l1.put(0, name.substr(0, 44)).put(124, kProgram).put(203, "PAGINA.-").put(216,
                                                                                 edit::numeric(r_.pages.page, "ZZZZ"));
        l2.put(0, name.substr(44, 44)).put(203, "FECHA.-").put(211, r_.date_text);
        if (ca::is_practice(c_)) l2.put(124, "PRACTICAS");
        l3.put(100, "PROVISION DE INTERESES");
        l4.put(95, r_.class_description);
        l5.put(0, r_.office_name).put(200, r_.product_text);
        l7.put(0, "   No. DE CUENTA   ")
            .put(20, "      APELLIDOS Y NOMBRES       ")
            .put(53, " APERTURA ")
            .put(64, "   VTO.   ")
            .put(75, "PLA.")
            .put(80, "DIAS")
            .put(85, "  TASA  ")
            .put(94, "  SALDO CONTABLE  ")
            .put(113, "     RETENCION    ")
            .put(132, "ACUMULADO ANTERIOR")
            .put(151, "    AL    ")
            .put(162, " NUEVA  PROVISION ")
            .put(181, " NUEVO  ACUMULADO ")
            .put(200, "    NUEVO SALDO    ");
        const std::string rule(kWidth, '-');
        r_.held.add("99", l1);
        r_.held.add("01", l2);
        r_.held.add("02", l3);
        r_.held.add("01", l4);
        r_.held.add("02", l5);
        r_.held.add("01", rule);
        r_.held.add("01", l7);
        r_.held.add("01", rule);
        r_.pages.line_count = 10;
        r_.pages.heading_needed = false;
    }

    // An amount right-aligned to `last`, the last position of its column.
    static void amount_at(edit::PrintLine& l, std::size_t last, const Decimal& v) {
        l.put(last + 1 - kAmount.size(), edit::numeric(v, kAmount));
    }

    edit::PrintLine detail_line(const Figures& x) const {
        const fld::CBytes a = r_.account;
        edit::PrintLine l(kWidth);
        l.put(0, account::listing_key(a))
            .put(20, account::holder_name.get(a).substr(0, 32))
            .put(53, edit::date_slashed(account::accrual_start_date.text(a), true))
            .put(64, edit::date_slashed(account::maturity_date.text(a), true))
            .put(76, edit::numeric(account::term_days.get(a), "ZZZZ"))
            .put(81, edit::numeric(x.days, "ZZZZ"))
            .put(85, edit::numeric(account::account_rate.get(a).rescale(4), "ZZZ9.9999"));
        amount_at(l, 111, account::balance.get(a));
        amount_at(l, 130, account::held_amount.get(a));
        amount_at(l, 149, x.previous);
        if (!x.previous.is_zero())
            l.put(151, edit::date_slashed(interest_reversal::last_provision_date.text(r_.reversal), true));
        amount_at(l, 179, x.provision);
        amount_at(l, 198, x.accumulated);
        amount_at(l, 218, x.new_balance);
        return l;
    }

    edit::PrintLine total_line() const {
        const Totals& t = r_.totals;
        edit::PrintLine l(kWidth);
        l.put(30, "No. DE LIBRETAS ").put(47, edit::numeric(t.accounts, "ZZZZ9"));
        amount_at(l, 111, t.balance);
        amount_at(l, 130, t.held);
        amount_at(l, 149, t.previous);
        amount_at(l, 179, t.provision);
        amount_at(l, 198, t.accumulated);
        amount_at(l, 218, t.new_balance);
        return l;
    }

    // --- Close-down -------------------------------------------------------------

    int close_down() {
        // A group still running ended by a failure: none of it is kept.
        if (r_.group_open) {
            r_.group_open = false;
            r_.group_unit.abort(c_);
        }
        r_.held.drop();
        spool::record_totals(c_, f_, w_.report);
        spool::close_report(c_, f_, w_.report);
        run::close_files(c_, f_,
                         {{"OAHOA01", r_.product, {r_.product_key}},
                          {account::file_routine(c_),
                           r_.account,
                           {r_.account_areas.key2, r_.account_areas.key3, r_.account_areas.key4, r_.account_areas.key5,
                            r_.account_areas.key6, r_.account_areas.key7}},
                          {"OAHOA87", r_.row},
                          {"SCONA05", r_.office, {r_.office_key}},
                          {operation_numbering::kCounters, r_.counter.span()}});
        w_.voucher.close_down(c_, f_);
        run::close_files(c_, f_,
                         {{"OAHOA50", r_.product_class, {r_.class_key}},
                          {"OAHOA82", r_.reversal},
                          {"OAHOA87", r_.row}});
        integra::close_step(c_, f_.rm, w_.log);
        return run::finish(c_, f_);
    }

    ca::CommonArea c_;
    Working& w_;
    run::Frame& f_;
    Run& r_;
    std::string institution_;
    std::string process_date_;
};

int oahot36a(call_args::Args args, Working& w) {
    if (args.empty() || args[0].size < ca::kSize) return 1;
    ca::CommonArea c = ca::from_args(args);
    run::start_up(c, w.frame, kProgram);
    w.run = Run{};
    return ProvisionRun(c, w).run();
}

}  // namespace
}  // namespace vq::fixedterm

VQ_PROGRAM(OAHOT36A, vq::fixedterm::Working, vq::fixedterm::oahot36a)

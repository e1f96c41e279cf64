// OAHOT168A: the interest-payment block of dormant accounts, a run of the
// daily close.
//
// It walks the savings accounts from the first account of the common
// area's institution to the end of the file and picks those idle for at
// least both inactivity thresholds (T1, T2) of their product class whose
// balance does not pass their interest limit (the account's own
// ACCOUNT-LIMIT-RECORD, else the product's default made positive).  For
// each it takes back the interest capitalised since it became dormant (the
// last movement date plus T1): the capitalisation movements (code "01"
// with "000000" at 0x2d) from the latest movement backwards to that day
// are summed, one movement "EXT.CAPITALIZACION INTER." is written for the
// sum (with its ledger copy where the product asks for one), the balance is
// lowered by it and the no-interest flag becomes "S", so that no interest
// is paid to the account any more.  Every selected account is listed on the
// spooled report "BLOQUEO PAGO DE INTERESES AL " (95 columns), and at each
// break of institution or office, currency and product the group's
// reversed interest is posted per category: the category's ledger account
// ("XXXX", side "1") and the counter line ("OAHO", side "0", posted under
// the context word "AL REVES"), then one FCONR96.
//
// Skipped: no next capitalisation date (above "99990000"), a zero balance,
// the no-interest flag "S" already, a fixed-term product, a product whose
// maintenance fee base is the unsigned packed zero (sign F), fewer days than
// either threshold, a balance above the limit.
//
// Start-up: every product outside the national currency must have its
// exchange rate for the process date in the accounting module (FCONA16) and
// in the foreign-currency module (OMEXA01, reached through the exception
// clause); a missing one stops the run before any account is touched with
// message "000001951".
//
// All or nothing per group: the reversal movements, ledger copies,
// counter, account updates and record images of a group's accounts, with
// the group's voucher, are one record-manager transaction, committed when
// the group closes; a group is listed once it has committed.  A failure
// rolls the running group back (its accounts keep their interest and carry
// no "S"; earlier groups stay posted), so a run started again takes them up
// and reverses them once.
//
// Where it goes beyond the run it replaces
//   * A failure is never reported as success: an unexpected status of the
//     product walk, an exchange-rate read, the account walk, a look-up, the
//     movement or ledger-copy insert, the counter or the account's update
//     or reading again ends the run with the error flag '1' and a message
//     naming the routine, the function, the status and the account; the
//     routines called (SCONR38, the posting routines) keep their own
//     message.  The normal end is silent.
//   * The reversal is the capitalised sum capped at the balance and never
//     below zero: an account whose balance is not above zero has nothing
//     reversed (no movement, the flag "S" and the update only), where the
//     run it replaces "reversed" a negative balance up to zero.
//   * An account that never moved (last movement date "00000000") became
//     dormant before any of its capitalisations: all of them count, with no
//     date arithmetic on a date that is none.
//   * The voucher line carries the system date at offset 393 (YYYYMMDD on
//     every category's lines) and the system time at 399, the voucher
//     line's own places for them.
//   * The operation number never wraps: a counter at 999999 ends the run.
// As stated: the fee base tested on its sign nibble (a zero with sign C is
// not zero); the reversal coded "01" with "000000" at 0x2d; the account
// update not imaged; a look-up that finds nothing keeps the other fields of
// the record read before, behind its defaults; a status of the movement
// walk other than 0 ends the walk and the sum so far is reversed; the
// voucher's close also for a group whose product posts no accounting
// (code "0000"); "TOTAL CUENTAS BLOQUEADAS" is never printed (its count is
// never raised).
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/accounting_records.h"
#include "layouts/common_area.h"
#include "layouts/edited.h"
#include "layouts/fixed.h"
#include "layouts/foreign_exchange_record.h"
#include "layouts/movement_record.h"
#include "layouts/operations_module_records.h"
#include "layouts/side_records.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "procedures/account_file.h"
#include "procedures/failure.h"
#include "procedures/group_voucher.h"
#include "procedures/integra_log.h"
#include "procedures/ledger_copy.h"
#include "procedures/messages.h"
#include "procedures/movement_file.h"
#include "procedures/operation_numbering.h"
#include "procedures/run_frame.h"
#include "procedures/run_listing.h"
#include "procedures/spool.h"
#include "procedures/transaction.h"
#include "programa/close-runs/dormancy.h"

namespace vq::close_runs {
namespace {

using dormancy::Failure;

constexpr std::string_view kProgram = "OAHOT168A";
constexpr std::string_view kRunName = "Oahot168a";
constexpr std::string_view kLimits = "OAHOA102";
constexpr std::string_view kRates = "FCONA16";
constexpr std::string_view kForeignRates = "OMEXA01";
constexpr std::string_view kRateMissing = "000001951";
constexpr std::string_view kReversalTime = "24595500";
constexpr std::string_view kReversalText = "EXT.CAPITALIZACION INTER.";
constexpr std::string_view kVoucherText = "BLOQUEO PAGO INTERESES A CUENTAS INMOVILIZADAS";
constexpr std::string_view kCounterLineContext = "AL REVES";
constexpr std::size_t kWidth = 95;
constexpr std::string_view kAmountPicture = "Z,ZZZ,ZZZ,ZZZ.ZZ";  // 16 positions

constexpr dormancy::Rules kRules{dormancy::Missing::KeepsOtherFields, true, true};

constexpr dormancy::ListingLayout kLayout{
    .report_label = "OAHOT168",
    .width = kWidth,
    .program_id = kProgram,
    .id_column = 57,
    .page_label = {77, "PAGINA.-"},
    .page_picture = "Z,ZZZ",
    .page_column = 90,
    .hour_label = {77, "HORA.-"},
    .hour_column = 90,
    .title = {28, "BLOQUEO PAGO DE INTERESES AL "},
    .date_column = 57,
    .class_column = 33,
    .caption = {44, "INMOVILIZADAS"},
    .currency_column = 75,
    .heading_5_width = kWidth,
    .column_headings = {{{0, " No.  DE CUENTA "},
                         {21, "          APELLIDOS Y  NOMBRES"},
                         {62, "EXTORNO  INTERES"},
                         {79, "  NUEVO  SALDO  "},
                         {}}},
};

// A category total: unsigned, 17 digits with 2 decimals.
using Total = Fixed<17, 2>;

struct Working {
    run::Frame frame;
    integra::Log log;
    spool::Report report;
    tx::Unit group_unit;
    account::Record account;
    account_file::KeyAreas account_keys;
    dormancy::Lookups lookups;
    account_limit::Record limit;
    movements::MovementArea movement;
    ledger_copy::Record copy;
    operation_counter::Record counter;
    exchange_rate::Record rate;
    foreign_exchange::Record foreign_rate;
    group_voucher::Voucher voucher;

    // Run state, set afresh at every start.
    dormancy::Held held;
    dormancy::Pages pages;
    listing::HeldLines held_lines;  // the running group's lines
    bool group_open = false;        // the group's transaction, begun at its first write
    std::array<Total, 4> category_totals;
    std::string operation_number;   // empty until obtained
};

class InterestBlock {
public:
    InterestBlock(ca::CommonArea c, Working& w)
        : c_(c), w_(w), f_(w.frame), breaks_(c, w.frame, w.lookups, w.held, w.pages, kRules),
          listing_(c, w.frame, w.report, w.pages, w.held, kLayout) {}

    int run() {
        return failure::with_close_down([&] { work(); }, [&] { return close_down(); });
    }

private:
    void work() {
        start_up();
        Failure f = check_exchange_rates();
        if (!f) {
            open_listing();
            f = walk();
        }
        if (f) {
            abandon_group();
            dormancy::report(c_, kProgram, f, w_.account);
        }
    }

    // --- Start-up -------------------------------------------------------------

    void start_up() {
        run::start_up(c_, f_, kRunName);
        w_.held = dormancy::Held();
        w_.pages = dormancy::Pages();
        w_.held_lines.drop();
        w_.group_open = false;
        w_.category_totals = {};
        w_.operation_number.clear();
        w_.voucher.items = voucher::RunItems();
        w_.voucher.items.arg_8_width = 20;
        listing_.hold_into(&w_.held_lines);
    }

    // Every product outside the national currency must have the exchange
    // rate of its currency for the process date in both modules.
    Failure check_exchange_rates() {
        product::Record& p = w_.lookups.product;
        std::memset(p.bytes, '0', product::kKeySize);
        int function = rm::kGetGreaterOrEqual;
        // Each read moves one product on along key 0; the check ends at the
        // end of the file.
        for (;; function = rm::kGetNext) {
            const int status = f_.access(c_, dormancy::kProducts, function, p.span(), {w_.lookups.product_key}, 0, -2);
            if (status == rm::kEndOfFile || (status == rm::kNotOpen && function == rm::kGetGreaterOrEqual)) break;
            if (status != rm::kOk) return {dormancy::kProducts, function, status, false};
            if (product::currency_code.equals(p, currency::kNational)) continue;
            if (Failure f = rate_exists(kRates, w_.rate.span())) return f;
            if (Failure f = rate_exists(kForeignRates, w_.foreign_rate.span())) return f;
        }
        w_.held.product_key.clear();
        return {};
    }

    // The rate of the product's currency for the process date in one
    // module's file, keyed alike: institution, currency, date.
    Failure rate_exists(std::string_view routine, fld::Bytes record) {
        const product::Record& p = w_.lookups.product;
        exchange_rate::institution_code.set(record, product::institution_code.get(p));
        exchange_rate::currency_code.set(record, product::currency_code.get(p));
        fld::copy_bytes(exchange_rate::date, record, ca::process_date, c_);
        const int status = f_.access(c_, routine, rm::kGetEqual, record, {}, 0, -2);
        if (status == rm::kNotOpen || status == rm::kKeyNotFound) {
            // The message is shown; the flag stays as SCONR53 leaves it.
            messages::raise_message(c_, kRateMissing);
            ca::enter_program(c_, kProgram);
            return {.flagged = true};
        }
        if (status != rm::kOk) return {routine, rm::kGetEqual, status, false};
        return {};
    }

    void open_listing() { listing_.open(); }

    // --- The walk ---------------------------------------------------------------

    int read_account(int function) {
        return account_file::call(c_, f_, function, w_.account, w_.account_keys, 0, 0);
    }

    Failure walk() {
        account::Record& a = w_.account;
        account::key.fill(a, '0');
        account::institution.set(a, ca::institution_code.get(c_));
        int function = rm::kGetGreaterOrEqual;
        int status = read_account(function);
        if (status == rm::kNotOpen || status == rm::kEndOfFile) return {};
        if (status != rm::kOk) return {account_file::routine(c_), function, status, false};
        if (Failure f = breaks_.start(a)) return f;
        // Each get-next moves one account on along key 0; the walk goes on
        // through every institution to the end of the file.
        while (status == rm::kOk) {
            if (Failure f = take_account()) return f;
            function = rm::kGetNext;
            status = read_account(function);
        }
        if (status != rm::kEndOfFile) return {account_file::routine(c_), function, status, false};
        return close_group();
    }

    Failure take_account() {
        account::Record& a = w_.account;
        if (dormancy::passed_over(a) || account::interest_stop_flag.equals(a, "S")) return {};
        if (Failure f = breaks_.apply(a, [&] { return close_group(); })) return f;
        if (Failure f = breaks_.read_product(a)) return f;
        if (product_class::product_class.equals(w_.lookups.product_class, product_class::kFixedTerm)) return {};
        if (bears_no_fee(w_.lookups.product)) return {};
        if (Failure f = read_limit()) return f;
        const std::int64_t days = dormancy::days_without_movement(c_, a, kProgram);
        if (days < breaks_.first_threshold() || days < breaks_.second_threshold()) return {};
        if (account::balance.get(a) > account_limit::limit.get(w_.limit)) return {};
        return block_account();
    }

    // The maintenance fee base is zero only as the unsigned packed zero.
    static bool bears_no_fee(fld::CBytes product) {
        static constexpr std::uint8_t kUnsignedZero[8] = {0, 0, 0, 0, 0, 0, 0, 0x0F};
        return std::memcmp(fld::bytes_of(product::maintenance_fee, product).data(), kUnsignedZero, 8) == 0;
    }

    // The interest limit: the product's default made positive, unless the
    // account has a limit record of its own.
    Failure read_limit() {
        account_limit::Record& l = w_.limit;
        account_limit::account_key.set(l, account::key.get(w_.account));
        account_limit::limit.set(l, product::default_account_limit.get(w_.lookups.product).abs());
        const int status = f_.access(c_, kLimits, rm::kGetEqual, l.span(), {}, 0, -2);
        if (status == rm::kOk || status == rm::kNotOpen || status == rm::kKeyNotFound) return {};
        return {kLimits, rm::kGetEqual, status, true};
    }

    // --- One selected account -------------------------------------------------------

    Failure block_account() {
        if (!w_.group_open) {
            if (Failure f = dormancy::begin(c_, w_.group_unit)) return f;
            w_.group_open = true;
        }
        Amount reversal;
        if (Failure f = reversal_amount(reversal)) return f;
        if (!reversal.is_zero())
            if (Failure f = write_reversal(reversal)) return f;
        list_account(reversal);
        account::Record& a = w_.account;
        account::balance.set(a, Amount(account::balance.get(a)) - reversal);
        account::interest_stop_flag.set(a, "S");
        return dormancy::rewrite_account(c_, f_, w_.log, a, w_.account_keys, dormancy::StampDate::System, {});
    }

    // The day the account became dormant, YYYYMMDD: its last movement date
    // plus T1 (SCONR38, dates DDMMYYYY).  An account that never moved has
    // been dormant from before its first capitalisation.
    Failure dormancy_date(std::string& date) {
        const std::string_view last = account::last_operation_date.text(w_.account);
        if (last == "00000000") {
            date = "00000000";
            return {};
        }
        std::uint8_t from[8], result[8], days[4], mode[1] = {'2'};
        std::memcpy(from, last.data() + 6, 2);
        std::memcpy(from + 2, last.data() + 4, 2);
        std::memcpy(from + 4, last.data(), 4);
        std::memset(result, '0', sizeof result);
        fld::Digits<0, 4>{}.set(fld::Bytes(days), breaks_.first_threshold());
        host::call("SCONR38", {c_.area(), call_args::area(from), call_args::area(result), call_args::area(days), call_args::area(mode)});
        host::cancel("SCONR38");
        ca::enter_program(c_, kProgram);
        if (!ca::ok(c_)) return {.flagged = true};
        const std::string_view r(reinterpret_cast<const char*>(result), sizeof result);
        date = std::string(r.substr(4, 4)) + std::string(r.substr(2, 2)) + std::string(r.substr(0, 2));
        return {};
    }

    // The capitalisation movements from the account's latest backwards to
    // its dormancy date, summed, capped at the balance; nothing for a
    // balance that is not above zero.
    Failure reversal_amount(Amount& reversal) {
        reversal = Amount();
        const Amount balance(account::balance.get(w_.account));
        if (balance <= Amount()) return {};
        std::string since;
        if (Failure f = dormancy_date(since)) return f;
        const std::string_view key = account::key.get(w_.account);
        movements::MovementArea& m = w_.movement;
        m.record = movement::Record();
        std::memset(m.record.bytes, '0', 42);
        movement::account_key.set(m.record, key);
        // Each read moves one movement back; the walk ends at another
        // account, before the dormancy date, at the balance or on a status.
        Fixed<17, 2> sum;
        for (int status = m.call(c_, f_, rm::kGetLast); status == rm::kOk; status = m.call(c_, f_, rm::kGetPrevious)) {
            const fld::CBytes r = m.record;
            if (movement::account_key.get(r) != key || movement::movement_date.text(r) < std::string_view(since)) break;
            if (movement::movement_code.equals(r, "01") && movement::operation.equals(r, "000000"))
                sum = sum + Amount(movement::amount.get(r));
            if (sum >= balance) {
                sum = balance;
                break;
            }
        }
        if (sum > Fixed<17, 2>()) reversal = sum;
        return {};
    }

    Failure write_reversal(const Amount& reversal) {
        if (Failure f = take_operation_number()) return f;
        movement::Record& m = w_.movement.record;
        const fld::CBytes a = w_.account;
        movements::fill_interest_movement(c_, m, {.account_key = account::key.get(a),
                                                  .process_date = ca::process_date.text(c_),
                                                  .time = kReversalTime,
                                                  .operation_number = w_.operation_number,
                                                  .description = kReversalText,
                                                  .amount = reversal});
        int status = movements::write(c_, f_, w_.log, w_.movement, kProgram);
        if (status != rm::kOk) return {movements::kRoutine, rm::kInsert, status, true};
        if (ledger_copies::asks_for_copy(w_.account, w_.lookups.product, ledger_copies::MarkerRule::Run)) {
            const auto after = Amount(account::balance.get(a)) - reversal;
            status = ledger_copies::write(c_, f_, w_.log, w_.copy, ledger_copies::of_movement(m), ledger_copies::kInterestReversal,
                                        after, kProgram);
            if (status != rm::kOk) return {ledger_copies::kRoutine, rm::kInsert, status, true};
        }
        return {};
    }

    // The run's operation number, once: the counter of the institution in
    // hand, three blanks and "0000", stamped with the system date YYMMDD.
    Failure take_operation_number() {
        if (!w_.operation_number.empty()) return {};
        const std::string key = w_.held.institution + "   0000";
        const operation_numbering::Result r = operation_numbering::next_number(c_, f_, w_.log, w_.counter, key, kProgram,
                                                           {operation_numbering::Stamps::Date::SystemYymmdd, true});
        if (r.failed()) return {.text = operation_numbering::failure_text(kProgram, r, key)};
        w_.operation_number = std::string(operation_counter::last_number.text(w_.counter));
        return {};
    }

    // --- The listing --------------------------------------------------------------

    void list_account(const Amount& reversal) {
        const fld::CBytes a = w_.account;
        const auto balance_after = Amount(account::balance.get(a)) - reversal;
        const char category = account::category.get(a)[0];
        if (category >= '0' && category <= '3') {
            Total& t = w_.category_totals[static_cast<std::size_t>(category - '0')];
            t = t + reversal;
        }
        listing_.print(listing_.line()
                           .put(0, dormancy::listed_key(a, 6))
                           .put(21, account::holder_name.get(a))
                           .put(63, edit::numeric(reversal, kAmountPicture))
                           .put(79, edit::numeric(balance_after, kAmountPicture))
                           .text());
    }

    // --- Groups and their vouchers ------------------------------------------------------

    // The running group's voucher and commit, then its lines on the report.
    Failure close_group() {
        bool any = false;
        for (const Total& t : w_.category_totals) any = any || !t.is_zero();
        if (any)
            if (Failure f = post_voucher()) return f;
        w_.category_totals = {};
        if (w_.group_open) {
            w_.group_open = false;
            if (Failure f = dormancy::commit(c_, w_.group_unit)) {
                w_.group_unit.abort(c_);
                w_.held_lines.drop();
                return f;
            }
        }
        w_.held_lines.print(c_, f_, w_.report, kProgram);
        if (!ca::ok(c_)) return {.flagged = true};
        return {};
    }

    // A failed run: the running group rolled back, its lines dropped.
    void abandon_group() {
        if (w_.group_open) w_.group_unit.abort(c_);
        w_.group_open = false;
        w_.held_lines.drop();
    }

    // The group's voucher: for a product that posts to accounting, per
    // category with a total its ledger account ("XXXX", side "1") and the
    // counter line ("OAHO", side "0", under "AL REVES"); then the close, on
    // the group's fields and the last line's ledger account, side and
    // amount.
    Failure post_voucher() {
        if (Failure f = take_operation_number()) return f;
        const fld::CBytes p = w_.lookups.product;
        const std::string_view ledgers[4] = {product::ledger_account_category0.get(p), product::ledger_account_category1.get(p),
                                             product::ledger_account_category2.get(p), product::ledger_account_category3.get(p)};
        const dormancy::Held& h = w_.held;
        const group_voucher::LineValues group{
            .institution = h.institution,
            .currency = std::string_view(h.currency).substr(1),
            .offices = h.office + h.office,
            .entry_class = product::posting_flag.get(p),
            .voucher_number = Decimal::parse(w_.operation_number),
            .description = kReversalText,
            .second_description = kVoucherText,
            .text_120 = "",  // four blanks here
        };
        const auto line = [&](std::string_view ledger, std::string_view side, const Total& total) {
            return [&group, ledger, side, &total, this](voucher::Line& l) {
                group_voucher::LineValues v = group;
                v.ledger_account = ledger;
                v.entry_kind = side;
                v.amount = Decimal(Amount(total)).abs();
                group_voucher::fill_line(c_, l, v);
            };
        };
        std::memcpy(w_.voucher.posting.code_6, "0000", 4);
        std::memcpy(w_.voucher.posting.module_15, "OAHO", 4);
        const bool posts = product::interest_credit_scheme.text(p) > std::string_view("0000");
        std::vector<group_voucher::Entry> entries;
        for (std::size_t category = 0; category < 4; ++category) {
            const Total& total = w_.category_totals[category];
            const bool has_total = posts && !total.is_zero();
            entries.push_back({has_total, line(ledgers[category], "1", total), "XXXX"});
            entries.push_back({has_total, line({}, "0", total), "OAHO", kCounterLineContext});
        }
        const group_voucher::Steps steps{
            .program = kProgram,
            .ends_at_error_flag = true,
            .before_close = [&](voucher::Line& l) { group_voucher::fill_group_fields(c_, l, group); },
        };
        if (!group_voucher::post(c_, f_, w_.voucher, entries, steps)) return {.flagged = true};
        if (!ca::ok(c_)) return {.flagged = true};
        return {};
    }

    // --- Close-down -------------------------------------------------------------------

    int close_down() {
        abandon_group();  // after a thrown error the running group is still open
        listing_.close();
        dormancy::Lookups& l = w_.lookups;
        run::close_files(c_, f_,
                         {w_.movement.to_close(), {ledger_copies::kRoutine, w_.copy.span()},
                          {operation_numbering::kCounters, w_.counter.span()}});
        w_.voucher.close_down(c_, f_);
        run::close_files(c_, f_,
                         {{kRates, w_.rate.span()}, {kForeignRates, w_.foreign_rate.span()}, l.product_file(),
                          account_file::to_close(c_, w_.account, w_.account_keys), {kLimits, w_.limit.span()},
                          l.class_file(), l.currency_file(), l.office_file()});
        integra::close_step(c_, f_.rm, w_.log);
        return run::finish(c_, f_);
    }

    ca::CommonArea c_;
    Working& w_;
    run::Frame& f_;
    dormancy::Breaks breaks_;
    dormancy::Listing listing_;
};

int oahot168a(call_args::Args args, Working& w) {
    if (args.empty() || args[0].data == nullptr || args[0].size < ca::kSize) return 1;
    return InterestBlock(ca::from_args(args), w).run();
}

}  // namespace
}  // namespace vq::close_runs

VQ_PROGRAM(OAHOT168A, vq::close_runs::Working, vq::close_runs::oahot168a)

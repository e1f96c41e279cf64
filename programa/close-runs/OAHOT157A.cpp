// OAHOT157A: the reclassification of dormant accounts, a run of the daily
// close.
//
// It walks the account file from the common area's institution to the end
// of the file and moves each savings account between the active and the
// dormant category by its days without movement: an active account
// ('0', '1') idle for at least the first inactivity threshold T1 of its
// product class becomes dormant ('2', '3'), a dormant one idle for fewer
// days becomes active again.  Each moved account is listed on the spooled
// report "CONTABILIZACION INMOVILIZADAS AL " (89 columns), its balance is
// recorded in the dormant-balance file OAHOA89 with the ledger account it
// leaves and the one it enters, and its category is rewritten.  After the
// walk the accounting pass posts the rows of OAHOA89 per group of ledger
// accounts, office and currency: the sum leaves the old category's ledger
// account and enters the new one's.
//
// Skipped: accounts with no next capitalisation date (above "99990000"), a
// zero balance, a fixed-term product (class "02") or a category outside
// '0' to '3' (which has no ledger account to move between).  Groups of the
// listing break on office, currency and product (dormancy.h).
//
// All or nothing
//   * One moved account is one record-manager transaction: the voucher
//     number's counter when it is taken, the balance row, the account's
//     update and its reading again, and their record images.  A failure
//     rolls the account back, so no balance is posted for a category that
//     did not change; the accounts committed before stay moved, and their
//     rows stay in OAHOA89 for the next run to post.  An account is listed
//     once it has committed.
//   * One group of the accounting pass is one transaction: its voucher and
//     the deletion of its rows.  A complete run thus leaves OAHOA89 empty;
//     a run that stops before its pass leaves its rows, and the next run
//     posts every row the file holds.  A group whose sum comes to zero
//     posts nothing and its rows are deleted all the same.
//
// Where it goes beyond the run it replaces
//   * A failure is never reported as success: an unexpected status of the
//     walk, the counter, the balance row, the account's update or reading
//     again, a look-up or the balance file ends the run with the error flag
//     '1' and a message naming the routine, the function, the status and
//     the account; a posting routine that fails leaves its own message.
//     The normal end is silent.
//   * The update's result is tested (above).
//   * A group's sum is signed: the voucher posts its magnitude, the entry
//     sides swapped when the sum is negative, so that rows of 100.00 and
//     -150.00 post 50.00 from the new ledger account back to the old one.
//     The listing's totals keep the unsigned sum (each addition keeps the
//     absolute value of the result).
//   * A look-up that finds no record leaves only its defaults (dormancy.h):
//     no other product's ledger accounts reach a balance row.
//   * The voucher line carries the process date at offset 393 and the
//     system time at 399, the voucher line's own places for them.
//   * The voucher number never wraps: a counter at 999999 ends the run with
//     a message.
// As stated: institution "0001" in the counter's key, the voucher line and
// the office read of the pass; balances of a million or more listed with
// their last six integer digits; a second row for an account (one still in
// OAHOA89) stops the run on the duplicate key.
#include <cstring>
#include <string>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/dormant_balance_record.h"
#include "layouts/edited.h"
#include "layouts/fixed.h"
#include "layouts/operations_module_records.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "procedures/account_file.h"
#include "procedures/failure.h"
#include "procedures/group_voucher.h"
#include "procedures/integra_log.h"
#include "procedures/operation_numbering.h"
#include "procedures/run_frame.h"
#include "procedures/spool.h"
#include "procedures/transaction.h"
#include "programa/close-runs/dormancy.h"

namespace vq::close_runs {
namespace {

using dormancy::Failure;

constexpr std::string_view kProgram = "OAHOT157A";
constexpr std::string_view kRunName = "Oahot157a";
constexpr std::string_view kBalances = "OAHOA89";
constexpr std::string_view kPassInstitution = "0001";
constexpr std::size_t kWidth = 89;
constexpr char kOrdinal = '\xA7';  // the ordinal sign of code page 850
constexpr std::string_view kVoucherText = "CUENTAS INMOVILIZADAS";
constexpr int kBalanceInsertMode = -1;
constexpr int kPassReadMode = -2;
constexpr int kCloseKeyNumber = 9999;

constexpr dormancy::Rules kRules{dormancy::Missing::ClearsOtherFields, false, false};

// The listing's group: accounts moved and the unsigned sum of their balances.
struct ListedGroup {
    std::int64_t accounts = 0;  // 9(9)
    Amount sum;
};

// The running group of the accounting pass.
struct PassGroup {
    std::string ledger_left, ledger_entered;  // 30 each, of the group's first row
    std::string office, currency;             // currency: "0" and the code
    Fixed<17, 2> sum;                         // signed
};

struct Working {
    run::Frame frame;
    integra::Log log;
    spool::Report report;
    tx::Unit unit;
    account::Record account;
    account_file::KeyAreas account_keys;
    dormancy::Lookups lookups;
    dormant_balance::Record row;
    operation_counter::Record counter;
    group_voucher::Voucher voucher;

    // Run state, set afresh at every start.
    std::string voucher_number;
    dormancy::Held held;
    dormancy::Pages pages;
    ListedGroup group;
};

constexpr dormancy::ListingLayout kLayout{
    .report_label = "OAHOT157",
    .width = kWidth,
    .program_id = kProgram,
    .id_column = 59,
    .page_label = {80, "PAG.-"},
    .page_picture = "ZZZZ",
    .page_column = 85,
    .hour_label = {},
    .hour_column = 0,
    .title = {23, "CONTABILIZACION INMOVILIZADAS AL  "},
    .date_column = 57,
    .class_column = 30,
    .caption = {},
    .currency_column = 69,
    .heading_5_width = kWidth,
    .column_headings = {{{0, " No.  DE CUENTA "},
                         {20, "          APELLIDOS Y  NOMBRES"},
                         {61, " F. SALDO "},
                         {72, "DIAS"},
                         {77, " IMPORTE"}}},
};

class Reclassification {
public:
    Reclassification(ca::CommonArea c, Working& w)
        : c_(c), w_(w), f_(w.frame), breaks_(c, w.frame, w.lookups, w.held, w.pages, kRules),
          listing_(c, w.frame, w.report, w.pages, w.held, kLayout) {}

    int run() {
        return failure::with_close_down([&] { work(); }, [&] { return close_down(); });
    }

private:
    void work() {
        start_up();
        bool reached_end = false;
        if (Failure f = walk(reached_end)) {
            dormancy::report(c_, kProgram, f, w_.account);
            return;
        }
        if (!reached_end) return;
        close_group();
        if (Failure f = post_balances()) dormancy::report(c_, kProgram, f, w_.row);
    }

    // --- Start-up -------------------------------------------------------------

    void start_up() {
        run::start_up(c_, f_, kRunName);
        w_.voucher_number = "000000";
        w_.held = dormancy::Held();
        w_.pages = dormancy::Pages();
        w_.group = ListedGroup();
        w_.voucher = group_voucher::Voucher();
        w_.voucher.start_run();
        listing_.open();
    }

    // --- The walk ---------------------------------------------------------------

    int read_account(int function) {
        return account_file::call(c_, f_, function, w_.account, w_.account_keys, 0, 0);
    }

    Failure walk(bool& reached_end) {
        account::Record& a = w_.account;
        account::key.fill(a, '0');
        account::institution.set(a, ca::institution_code.get(c_));
        int function = rm::kGetGreaterOrEqual;
        int status = read_account(function);
        if (status == rm::kNotOpen || status == rm::kEndOfFile) return {};  // no account: nothing to do
        if (status != rm::kOk) return {account_file::routine(c_), function, status, false};
        if (Failure f = breaks_.start(a)) return f;
        // Each get-next moves one account on along key 0; the walk ends on a
        // status other than 0, at the end of the file.
        while (status == rm::kOk) {
            if (Failure f = take_account()) return f;
            function = rm::kGetNext;
            status = read_account(function);
        }
        if (status != rm::kEndOfFile) return {account_file::routine(c_), function, status, false};
        reached_end = true;
        return {};
    }

    Failure take_account() {
        const fld::CBytes a = w_.account;
        if (dormancy::passed_over(a)) return {};
        if (Failure f = breaks_.apply(a, [&] { return close_group(); })) return f;
        if (Failure f = breaks_.read_product(a)) return f;
        if (product_class::product_class.equals(w_.lookups.product_class, product_class::kFixedTerm)) return {};
        const std::int64_t days = dormancy::days_without_movement(c_, a, kProgram);
        const char category = account::category.get(a)[0];
        const char moved_to = new_category(category, days);
        if (moved_to == category) return {};
        return move_account(category, moved_to, days);
    }

    // The dormancy test on T1: an active account idle for T1 days or more
    // becomes dormant, a dormant one idle for fewer days active again; the
    // category it keeps otherwise.  Only '0' to '3' have ledger accounts.
    char new_category(char category, std::int64_t days) const {
        if (category < '0' || category > '3') return category;
        const std::int64_t t1 = breaks_.first_threshold();
        const bool active = category <= '1';
        if (active && days >= t1) return static_cast<char>(category + 2);
        if (!active && days < t1) return static_cast<char>(category - 2);
        return category;
    }

    // --- One moved account ---------------------------------------------------------

    Failure move_account(char from, char to, std::int64_t days) {
        const std::string detail = detail_line(days);
        if (Failure f = dormancy::in_one_unit(c_, w_.unit, [&] { return record_move(from, to); })) return f;
        list_account(detail);
        return {};
    }

    Failure record_move(char from, char to) {
        if (w_.voucher_number == "000000")
            if (Failure f = take_voucher_number()) return f;
        build_row(from, to);
        const int status = f_.access(c_, kBalances, rm::kInsert, w_.row.span(), {}, 0, kBalanceInsertMode);
        if (status != rm::kOk) return {kBalances, rm::kInsert, status, true};
        image(kBalances, integra::kInserted, w_.row.span());
        account::category.set(w_.account, std::string_view(&to, 1));
        return dormancy::rewrite_account(c_, f_, w_.log, w_.account, w_.account_keys, dormancy::StampDate::System,
                                         kProgram);
    }

    // One voucher number per run, from the operations module's counter of
    // institution "0001", three blanks and the process year, stamped with
    // the process date.
    Failure take_voucher_number() {
        const std::string key =
            std::string(kPassInstitution) + "   " + std::string(ca::process_date.text(c_).substr(0, 4));
        const operation_numbering::Result r = operation_numbering::next_number(c_, f_, w_.log, w_.counter, key, kProgram,
                                                           {operation_numbering::Stamps::Date::Process, false});
        if (r.failed()) return {.text = operation_numbering::failure_text(kProgram, r, key)};
        w_.voucher_number = std::string(operation_counter::last_number.text(w_.counter));
        return {};
    }

    std::string_view ledger_account(char category) const {
        const fld::CBytes p = w_.lookups.product;
        switch (category) {
            case '0': return product::ledger_account_category0.get(p);
            case '1': return product::ledger_account_category1.get(p);
            case '2': return product::ledger_account_category2.get(p);
            default: return product::ledger_account_category3.get(p);
        }
    }

    // The account's balance row, from the account before its category
    // changes: the ledger account of the category it leaves and of the one
    // it enters.
    void build_row(char from, char to) {
        dormant_balance::Record& r = w_.row;
        const fld::CBytes a = w_.account;
        r = dormant_balance::Record();
        dormant_balance::institution_code.set(r, account::institution.get(a));
        dormant_balance::office.set(r, account::office.get(a));
        dormant_balance::currency.set(r, account::currency.get(a));
        dormant_balance::ledger_account_left.set(r, ledger_account(from));
        dormant_balance::ledger_account_entered.set(r, ledger_account(to));
        dormant_balance::product.set(r, account::product.get(a));
        fld::copy_bytes(dormant_balance::account_number_text, r, account::number_text, a);
        dormant_balance::check_character.set(r, account::check_character.get(a));
        dormant_balance::holder_name.set(r, account::holder_name.get(a));
        dormant_balance::holder_address.set(r, account::holder_address.get(a));
        fld::copy_bytes(dormant_balance::balance, r, account::balance, a);
        dormant_balance::currency_name.set(r, w_.held.currency_name);
        dormant_balance::voucher_number.set(r, Decimal::parse(w_.voucher_number));
        dormant_balance::currency_symbol.set(r, currency::symbol.get(w_.lookups.currency));
        fld::copy_bytes(dormant_balance::process_date, r, ca::process_date, c_);
        dormant_balance::class_description.set(r, product_class::description.get(w_.lookups.product_class));
        dormant_balance::stamp_user.set(r, ca::user_number.get(c_));
        dormant_balance::stamp_station.set(r, ca::station_number.get(c_));
        dormant_balance::stamp_date_yymmdd.set(r, Decimal::parse(host::now().date.substr(2)));
    }

    void image(std::string_view routine, std::string_view kind, fld::CBytes record) {
        integra::log_write(c_, f_.rm, w_.log, kind, routine, kProgram, record);
    }

    // --- The listing --------------------------------------------------------------

    std::string detail_line(std::int64_t days) const {
        const fld::CBytes a = w_.account;
        return listing_.line()
            .put(0, dormancy::listed_key(a, 5))
            .put(20, account::holder_name.get(a))
            .put(61, edit::date_slashed(account::last_operation_date.text(a), true))
            .put(72, edit::numeric(days, "ZZZZ"))
            .put(77, edit::numeric(account::balance.get(a), "ZZZ,ZZZ.ZZ"))
            .text();
    }

    void list_account(const std::string& detail) {
        ListedGroup& g = w_.group;
        g.accounts = (g.accounts + 1) % 1000000000;
        g.sum = Decimal(Decimal(g.sum) + account::balance.get(w_.account)).abs();
        listing_.print(detail);
    }

    // The total line of a group whose sum is not zero.
    Failure close_group() {
        ListedGroup& g = w_.group;
        if (!g.sum.is_zero()) {
            listing_.print(listing_.line()
                              .put(0, "TOTAL ")
                              .put(24, std::string("    N") + kOrdinal + " CUENTAS")
                              .put(55, edit::numeric(g.accounts, "ZZ,ZZZ,ZZZ"))
                              .put(78, edit::total(g.sum, "ZZZZ,ZZZ.ZZ", "group.sum"))
                              .text());
        }
        g = ListedGroup();
        return {};
    }

    // --- The accounting pass -----------------------------------------------------------

    int read_row(int function) { return f_.access(c_, kBalances, function, w_.row.span(), {}, 0, kPassReadMode); }

    // Every row of OAHOA89 in key order, in groups of the first six
    // characters of both ledger accounts, the office and the currency; each
    // group's voucher and the deletion of its rows one transaction.
    Failure post_balances() {
        dormant_balance::Record& r = w_.row;
        dormant_balance::key.fill(r, '0');
        dormant_balance::ledger_account_left.set(r, "");
        dormant_balance::ledger_account_entered.set(r, "");
        int function = rm::kGetGreaterOrEqual;
        int status = read_row(function);
        if (status == rm::kNotOpen || status == rm::kEndOfFile) return {};
        if (status != rm::kOk) return {kBalances, function, status, false};
        PassGroup group;
        if (Failure f = begin_pass_group(group)) return f;
        // Each get-next moves one row on along the key; the pass ends on a
        // status other than 0.
        for (;;) {
            group.sum = group.sum + Amount(dormant_balance::balance.get(r));
            status = f_.access(c_, kBalances, rm::kDelete, r.span(), {}, 0, 0);
            if (status != rm::kOk) return abandon({kBalances, rm::kDelete, status, false});
            function = rm::kGetNext;
            status = read_row(function);
            if (status == rm::kEndOfFile) return end_pass_group(group);
            if (status != rm::kOk) return abandon({kBalances, function, status, false});
            if (same_group(group)) continue;
            if (Failure f = end_pass_group(group)) return f;
            if (Failure f = begin_pass_group(group)) return f;
        }
    }

    bool same_group(const PassGroup& g) const {
        const fld::CBytes r = w_.row;
        return dormant_balance::ledger_account_left.get(r).substr(0, 6) == std::string_view(g.ledger_left).substr(0, 6) &&
               dormant_balance::ledger_account_entered.get(r).substr(0, 6) ==
                   std::string_view(g.ledger_entered).substr(0, 6) &&
               dormant_balance::office.equals(r, g.office) &&
               "0" + std::string(dormant_balance::currency.get(r)) == g.currency;
    }

    Failure begin_pass_group(PassGroup& g) {
        const fld::CBytes r = w_.row;
        g.ledger_left = std::string(dormant_balance::ledger_account_left.get(r));
        g.ledger_entered = std::string(dormant_balance::ledger_account_entered.get(r));
        g.office = std::string(dormant_balance::office.get(r));
        g.currency = "0" + std::string(dormant_balance::currency.get(r));
        g.sum = Fixed<17, 2>();
        return dormancy::begin(c_, w_.unit);
    }

    Failure end_pass_group(const PassGroup& g) {
        Failure f = post_group(g);
        if (!f) f = dormancy::commit(c_, w_.unit);
        if (f) w_.unit.abort(c_);
        return f;
    }

    Failure abandon(Failure f) {
        w_.unit.abort(c_);
        return f;
    }

    // The group's voucher: its sum out of the ledger account left and into
    // the ledger account entered (sides '1' and '2'), the sides the other
    // way round for a negative sum; a zero sum posts nothing.
    Failure post_group(const PassGroup& g) {
        if (g.sum.is_zero()) return {};
        if (Failure f = breaks_.read_office_record(kPassInstitution, g.office)) return f;
        group_voucher::LineValues line{
            .institution = kPassInstitution,
            .currency = std::string_view(g.currency).substr(1),
            .offices = g.office + std::string(office::second_office(w_.lookups.office)),
            .entry_class = "D",
            .voucher_number = Decimal::parse(w_.voucher_number),
            .description = kVoucherText,
            .amount = Decimal(g.sum).abs(),
            .second_description = kVoucherText,
            .stamp_date = group_voucher::StampDate::Process,
        };
        std::memcpy(w_.voucher.posting.code_6, "0000", 4);
        std::memcpy(w_.voucher.posting.module_7, "XXXX", 4);
        std::memcpy(w_.voucher.posting.module_15, "OAHO", 4);
        const bool negative = g.sum.is_negative();
        const auto side = [&](std::string_view ledger, std::string_view kind) {
            return [&line, ledger, kind, this](voucher::Line& l) {
                line.ledger_account = ledger;
                line.entry_kind = kind;
                group_voucher::fill_line(c_, l, line);
            };
        };
        const group_voucher::Entry entries[] = {
            {true, side(g.ledger_left, negative ? "2" : "1")},
            {true, side(g.ledger_entered, negative ? "1" : "2")},
        };
        if (!group_voucher::post(c_, f_, w_.voucher, entries, {.program = kProgram, .ends_at_error_flag = true}))
            return {.flagged = true};
        if (!ca::ok(c_)) return {.flagged = true};
        return {};
    }

    // --- Close-down -------------------------------------------------------------------

    int close_down() {
        listing_.close();
        dormancy::Lookups& l = w_.lookups;
        run::close_files(c_, f_,
                         {l.product_file(), account_file::to_close(c_, w_.account, w_.account_keys),
                          {operation_numbering::kCounters, w_.counter.span()}});
        w_.voucher.close_down(c_, f_);
        run::close_files(c_, f_, {{kBalances, w_.row.span()}, l.class_file(), l.currency_file(), l.office_file()});
        f_.access(c_, kBalances, rm::kClose, w_.row.span(), {}, kCloseKeyNumber, 0);
        return run::finish(c_, f_);
    }

    ca::CommonArea c_;
    Working& w_;
    run::Frame& f_;
    dormancy::Breaks breaks_;
    dormancy::Listing listing_;
};

int oahot157a(call_args::Args args, Working& w) {
    if (args.empty() || args[0].data == nullptr || args[0].size < ca::kSize) return 1;
    return Reclassification(ca::from_args(args), w).run();
}

}  // namespace
}  // namespace vq::close_runs

VQ_PROGRAM(OAHOT157A, vq::close_runs::Working, vq::close_runs::oahot157a)

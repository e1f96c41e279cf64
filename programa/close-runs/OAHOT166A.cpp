// OAHOT166A: the automatic blocking of dormant accounts, a run of the
// daily close.
//
// It walks the accounts of the common area's institution and blocks every
// savings account idle for at least the first inactivity threshold T1 of
// its product class, whatever its category: the account's blocked flag
// becomes "S", a BLOCK-RECORD with the reason "CUENTA INMOVILIZADA" is
// written into OAHOA08, the account is rewritten and listed on the spooled
// report "BLOQUEO AUTOMATICO DE CUENTAS AL " (64 columns), with the count
// of accounts blocked per office, currency and product.  It moves no money
// and posts no accounting.
//
// Skipped: accounts with no next capitalisation date (above "99990000"), a
// zero balance, the blocked flag "S" already, or a product of class "02",
// "04" or "05".  The walk ends at the end of the file or at the first
// account of another institution.  Groups break on office, currency and
// product (dormancy.h); a look-up that finds no record keeps the other
// fields of the record read before, behind its defaults.
//
// All or nothing: one blocked account is one record-manager transaction,
// its block record, its update, its reading again and their record images;
// a failure rolls the account back (the accounts blocked before stay
// blocked), and an account is listed once it has committed.  An account
// that already has a block record (result 5) gets the flag, no second
// record and no image of it, and is listed.
//
// Where it goes beyond the run it replaces: a failure is never reported as
// success.  An unexpected status of the walk, the block record, the update
// or the reading again, or of a look-up, ends the run with the error flag
// '1' and a message naming the routine, the function, the status and the
// account; the failure's close-down keeps the context word and closes no
// group.  A normal end (end of file, another institution) is silent and
// blanks the context word.  A walk that finds no account at all ends
// silently through the failure's close-down, as stated: nothing is listed
// and the context word is kept.
//
// As stated: the new block record is imaged with change kind "01"; heading
// line 5 is printed 66 characters wide; the product record and the
// account's ACCOUNT-LIMIT-RECORD are read (no rule of the run uses them)
// and both routines are closed.
#include <cstring>
#include <string>

#include "layouts/account_record.h"
#include "layouts/block_record.h"
#include "layouts/common_area.h"
#include "layouts/edited.h"
#include "layouts/side_records.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "procedures/account_file.h"
#include "procedures/failure.h"
#include "procedures/integra_log.h"
#include "procedures/run_frame.h"
#include "procedures/spool.h"
#include "procedures/transaction.h"
#include "programa/close-runs/dormancy.h"

namespace vq::close_runs {
namespace {

using dormancy::Failure;

constexpr std::string_view kProgram = "OAHOT166A";
constexpr std::string_view kRunName = "Oahot166a";
constexpr std::string_view kBlocks = "OAHOA08";
constexpr std::string_view kLimits = "OAHOA102";
constexpr std::size_t kWidth = 64;
constexpr std::size_t kCurrencyHeadingWidth = 66;
constexpr char kOrdinal = '\xA7';  // the ordinal sign of code page 850

constexpr dormancy::Rules kRules{dormancy::Missing::KeepsOtherFields, false, false};

bool never_blocked(std::string_view product_class) {
    return product_class == "02" || product_class == "04" || product_class == "05";
}

struct Working {
    run::Frame frame;
    integra::Log log;
    spool::Report report;
    tx::Unit unit;
    account::Record account;
    account_file::KeyAreas account_keys;
    dormancy::Lookups lookups;
    block::Record block;
    account_limit::Record limit;

    // Run state, set afresh at every start.
    dormancy::Held held;
    dormancy::Pages pages;
    std::int64_t blocked_in_group = 0;  // 9(9)
};

constexpr dormancy::ListingLayout kLayout{
    .report_label = "OAHOT166",
    .width = kWidth,
    .program_id = kProgram,
    .id_column = 45,
    .page_label = {55, "PAG.-"},
    .page_picture = "ZZZZ",
    .page_column = 60,
    .hour_label = {},
    .hour_column = 0,
    .title = {11, "BLOQUEO AUTOMATICO DE CUENTAS AL "},
    .date_column = 44,
    .class_column = 17,
    .caption = {29, "INMOVILIZADAS"},
    .currency_column = 46,
    .heading_5_width = kCurrencyHeadingWidth,
    .column_headings = {{{0, "   No. DE LIBRETA"}, {24, "          APELLIDOS Y NOMBRES"}, {}, {}, {}}},
};

// How the walk ended.
enum class End { Normal, NothingToDo, Failed };

class Blocking {
public:
    Blocking(ca::CommonArea c, Working& w)
        : c_(c), w_(w), f_(w.frame), breaks_(c, w.frame, w.lookups, w.held, w.pages, kRules),
          listing_(c, w.frame, w.report, w.pages, w.held, kLayout) {}

    int run() {
        End end = End::Failed;
        return failure::with_close_down([&] { end = work(); }, [&] { return close_down(end); });
    }

private:
    End work() {
        start_up();
        const End end = walk();
        if (end == End::Normal) close_group();
        return end;
    }

    // --- Start-up -------------------------------------------------------------

    void start_up() {
        run::start_up(c_, f_, kRunName);
        w_.held = dormancy::Held();
        w_.pages = dormancy::Pages();
        w_.blocked_in_group = 0;
        listing_.open();
    }

    // --- The walk ---------------------------------------------------------------

    int read_account(int function) {
        return account_file::call(c_, f_, function, w_.account, w_.account_keys, 0, 0);
    }

    End failed(const Failure& f) {
        dormancy::report(c_, kProgram, f, w_.account);
        return End::Failed;
    }

    End walk() {
        account::Record& a = w_.account;
        account::key.fill(a, '0');
        account::institution.set(a, ca::institution_code.get(c_));
        int function = rm::kGetGreaterOrEqual;
        int status = read_account(function);
        if (status == rm::kNotOpen || status == rm::kEndOfFile) return End::NothingToDo;
        if (status != rm::kOk) return failed({account_file::routine(c_), function, status, false});
        if (Failure f = breaks_.start(a)) return failed(f);
        // Each get-next moves one account on along key 0; the walk ends at
        // the end of the file, at another institution or on a failure.
        while (status == rm::kOk) {
            if (!account::institution.equals(a, ca::institution_code.get(c_))) return End::Normal;
            if (Failure f = take_account()) return failed(f);
            function = rm::kGetNext;
            status = read_account(function);
        }
        if (status != rm::kEndOfFile) return failed({account_file::routine(c_), function, status, false});
        return End::Normal;
    }

    Failure take_account() {
        account::Record& a = w_.account;
        if (dormancy::passed_over(a) || account::blocked_flag.equals(a, "S")) return {};
        if (Failure f = breaks_.apply(a, [&] { return close_group(); })) return f;
        if (Failure f = breaks_.read_product(a)) return f;
        if (never_blocked(product_class::product_class.get(w_.lookups.product_class))) return {};
        if (Failure f = read_limit()) return f;
        const std::int64_t days = dormancy::days_without_movement(c_, a, kProgram);
        if (days < breaks_.first_threshold()) return {};
        return block_account();
    }

    // The account's own limit, read as the run always read it; no rule of
    // the run uses it.
    Failure read_limit() {
        account_limit::Record& l = w_.limit;
        account_limit::account_key.set(l, account::key.get(w_.account));
        account_limit::limit.set(l, product::default_account_limit.get(w_.lookups.product).abs());
        const int status = f_.access(c_, kLimits, rm::kGetEqual, l.span(), {}, 0, -2);
        if (status == rm::kOk || status == rm::kNotOpen || status == rm::kKeyNotFound) return {};
        return {kLimits, rm::kGetEqual, status, true};
    }

    // --- One blocked account -------------------------------------------------------

    Failure block_account() {
        const std::string detail = detail_line();
        if (Failure f = dormancy::in_one_unit(c_, w_.unit, [&] { return record_block(); })) return f;
        list_account(detail);
        return {};
    }

    Failure record_block() {
        account::Record& a = w_.account;
        account::blocked_flag.set(a, "S");
        block::fill_dormant(w_.block, account::key.get(a), ca::user_number.num(c_), ca::station_number.num(c_),
                            std::stoll(host::now().time), ca::process_date.num(c_));
        const int status = f_.access(c_, kBlocks, rm::kInsert, w_.block.span(), {}, 0, 0);
        if (status == rm::kOk)
            integra::log_write(c_, f_.rm, w_.log, integra::kUpdated, kBlocks, kProgram, w_.block.span());
        else if (status != rm::kDuplicateKey)
            return {kBlocks, rm::kInsert, status, true};
        return dormancy::rewrite_account(c_, f_, w_.log, a, w_.account_keys, dormancy::StampDate::Process, kProgram);
    }

    // --- The listing --------------------------------------------------------------

    std::string detail_line() const {
        const fld::CBytes a = w_.account;
        return listing_.line()
            .put(0, dormancy::listed_key(a, 7))
            .put(24, account::holder_name.get(a))
            .text();
    }

    void list_account(const std::string& detail) {
        w_.blocked_in_group = (w_.blocked_in_group + 1) % 1000000000;
        listing_.print(detail);
    }

    Failure close_group() {
        if (w_.blocked_in_group != 0)
            listing_.print(listing_.line()
                              .put(11, std::string("    N") + kOrdinal + " CUENTAS")
                              .put(30, edit::numeric(w_.blocked_in_group, "ZZ,ZZZ,ZZZ"))
                              .text());
        w_.blocked_in_group = 0;
        return {};
    }

    // --- Close-down -------------------------------------------------------------------

    int close_down(End end) {
        listing_.close();
        dormancy::Lookups& l = w_.lookups;
        run::close_files(c_, f_,
                         {l.product_file(), account_file::to_close(c_, w_.account, w_.account_keys),
                          {kBlocks, w_.block.span()}, l.class_file(), l.currency_file(), {kLimits, w_.limit.span()},
                          l.office_file()});
        if (end == End::Normal) ca::clear_context(c_);
        return run::finish(c_, f_);
    }

    ca::CommonArea c_;
    Working& w_;
    run::Frame& f_;
    dormancy::Breaks breaks_;
    dormancy::Listing listing_;
};

int oahot166a(call_args::Args args, Working& w) {
    if (args.empty() || args[0].data == nullptr || args[0].size < ca::kSize) return 1;
    return Blocking(ca::from_args(args), w).run();
}

}  // namespace
}  // namespace vq::close_runs

VQ_PROGRAM(OAHOT166A, vq::close_runs::Working, vq::close_runs::oahot166a)

// OAHOR98: the deposit-insurance report, charge check, debit notes and
// vouchers, second step of the fund charge (OAHOR97 calls it).
//
// Walks the work file OAHOA44 in key order and re-reads each account; an
// account closed or left at zero since the base was computed is passed
// over.  The charge of an account (the FSD amount, or for a foreign
// currency the account-currency one) becomes its balance when the balance
// is not above it, and the work record is rewritten.  Every account is
// listed on the 112-column report "FONDO SEGURO DE DEPOSITOS AL  " (spool
// "OAHOR98 ", codes "10" and "112") with a total line per group of office,
// currency and product; when the clients are charged (switch 'S') each
// charged account gets a debit note in OAHOA35; each group posts one
// two-line voucher "FONDO SEGURO DEPOSITO" through FCONR04 and one FCONR96,
// numbered from the accounting module's counter FCONA06 once per office.
// At its normal end it calls OAHOR99 (the notes, then the charge posting).
// Run log under "Oahor98".
//
// Groups: the product memory holds the product code's last digit only, so
// a product whose code does not begin "00" forms a group of its own at
// every account, with its own total line and voucher.  The account count
// on the total lines is never reset: it counts every account listed so far.
//
// Where it goes beyond the procedure it replaces:
//   * Each group is one record-manager transaction: its work-record
//     rewrites, its notes, its counter update and its voucher, with its
//     report lines held and printed when it commits.  A failure rolls the
//     group in progress back and stops the run with the error flag '1' and
//     a message naming the routine, function, result, account and group;
//     the groups before it stay committed, and OAHOR99 is not called.
//   * The block's voucher number, when set, numbers the run's first office
//     group; every later office draws its own from the counter.
#include <cstring>
#include <string>

#include "layouts/account_record.h"
#include "layouts/accounting_records.h"
#include "layouts/common_area.h"
#include "layouts/currency_record.h"
#include "layouts/deposit_insurance_records.h"
#include "layouts/edited.h"
#include "layouts/fee_records.h"
#include "layouts/fixed.h"
#include "layouts/product_records.h"
#include "layouts/system_records.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "procedures/account_file.h"
#include "procedures/debit_notes.h"
#include "procedures/failure.h"
#include "procedures/group_voucher.h"
#include "procedures/run_frame.h"
#include "procedures/run_listing.h"
#include "procedures/spool.h"
#include "procedures/transaction.h"
#include "programa/charges/deposit_insurance.h"

namespace vq::charges {
namespace {

constexpr std::string_view kProgram = "OAHOR98";
constexpr std::string_view kProgramName = "Oahor98";
constexpr std::string_view kReportLabel = "OAHOR98 ";
constexpr std::string_view kNextStep = "OAHOR99";
constexpr std::string_view kProducts = "OAHOA01";
constexpr std::string_view kClasses = "OAHOA50";
constexpr std::string_view kOffices = "SCONA05";
constexpr std::string_view kCurrencies = "FCONA15";
constexpr std::string_view kCounters = "FCONA06";
constexpr std::string_view kTransaction = "BTRV";
constexpr std::size_t kLineWidth = 112;
constexpr std::string_view kVoucherText = "FONDO SEGURO DEPOSITO";
constexpr std::string_view kVoucherSecondText = "Cargo Fondo Seguro Depositos";

constexpr std::string_view kDetailPicture = "ZZZZ,ZZ9.99-";  // 12, the balances and the average
constexpr std::string_view kDetailChargePicture = "ZZZ,ZZ9.99";
constexpr std::string_view kCountPicture = "ZZZ,ZZZ,ZZ9";
constexpr std::string_view kFirstTotalPicture = "ZZ,ZZZ,ZZZ,ZZ9.99";
constexpr std::string_view kTotalPicture = "ZZZZZ,ZZ9.99";  // 12
constexpr std::string_view kChargeTotalPicture = "ZZZZ,ZZ9.99";

using Total = Fixed<17, 2>;

bool tolerated(int status) { return status == rm::kOk || status == rm::kNotOpen || status == rm::kKeyNotFound; }

struct Working {
    run::Frame frame;
    deposit_insurance::Record work;
    account::Record account;
    account_file::KeyAreas account_areas;
    product::Record product;
    std::uint8_t product_area[product::kKeySize];
    product_class::Record product_class;
    std::uint8_t class_area[product_class::kKeyAreaSize];
    office::Record office;
    std::uint8_t office_area[office::kKeyAreaSize];
    currency::Record currency;
    std::uint8_t currency_area[currency::kKeyAreaSize];
    numbering::Record counter;
    std::uint8_t counter_area[5];
    debit_note::Record note;
    spool::Report report;
    listing::HeldLines held;
    listing::Pages pages;
    group_voucher::Voucher voucher;
    tx::Unit unit;
    Working() {
        std::memset(product_area, ' ', sizeof product_area);
        std::memset(class_area, ' ', sizeof class_area);
        std::memset(office_area, ' ', sizeof office_area);
        std::memset(currency_area, ' ', sizeof currency_area);
        std::memset(counter_area, ' ', sizeof counter_area);
        // The fund's vouchers go to the accounting module as module "XXXX",
        // with a 15-character argument 11.
        std::memcpy(voucher.posting.module_7, "XXXX", sizeof voucher.posting.module_7);
        voucher.items.arg_11_width = 15;
    }
};

// Text placed at a column (from 0) of a line, cut at the line's end.
void put(std::string& line, std::size_t column, std::string_view text) {
    if (column >= line.size()) return;
    line.replace(column, std::min(text.size(), line.size() - column), text.substr(0, line.size() - column));
}

// An edited value right-aligned to end at `last` (from 0).
void put_ending(std::string& line, std::size_t last, const std::string& edited) {
    put(line, last + 1 - edited.size(), edited);
}

// The five values a line shows: three month-end balances, the average, the charge.
struct Columns {
    Decimal value[5] = {Decimal(0, 2), Decimal(0, 2), Decimal(0, 2), Decimal(0, 2), Decimal(0, 2)};
};

class Report98 {
public:
    Report98(ca::CommonArea c, call_args::Args args, Working& w)
        : c_(c), args_(args), block_(insurance::block_of(args)), w_(w) {}

    int run() {
        run::start_up(c_, w_.frame, kProgramName);
        return failure::with_close_down([&] { normal_end_ = !block_.empty() && walk(); }, [&] { return close_down(); });
    }

private:
    // --- Walk -------------------------------------------------------------

    bool walk() {
        start_report();
        deposit_insurance::account_key.set(w_.work, std::string(institution()) + std::string(17, '0'));
        int status = w_.frame.access(c_, insurance::kWorkFile, rm::kGetGreaterOrEqual, w_.work, {}, 0, 0);
        if (status == rm::kNotOpen || status == rm::kEndOfFile) return true;
        if (status != rm::kOk) return stop(insurance::kWorkFile, rm::kGetGreaterOrEqual, status, false);
        column_dates();
        while (status == rm::kOk) {
            if (!take_record()) return false;
            status = w_.frame.access(c_, insurance::kWorkFile, rm::kGetNext, w_.work, {}, 0, 0);
        }
        if (status != rm::kEndOfFile) return stop(insurance::kWorkFile, rm::kGetNext, status, true);
        return close_group();
    }

    bool take_record() {
        fld::copy_bytes(account::key, w_.account, deposit_insurance::account_key, w_.work);
        const int status = account_file::call(c_, w_.frame, rm::kGetEqual, w_.account, w_.account_areas);
        if (status == rm::kNotOpen || status == rm::kKeyNotFound) return true;
        if (status != rm::kOk) return stop(account_file::routine(c_), rm::kGetEqual, status, true);
        if (account::next_period_end_date.text(w_.account) > insurance::kClosedAccount) return true;
        if (account::balance.get(w_.account).is_zero()) return true;
        if (!breaks()) return false;
        if (!open_group()) return false;
        if (!check_charge()) return false;
        detail_line();
        if (group_number_ == "000000" && !draw_voucher_number()) return false;
        return queue_note();
    }

    // --- Groups -------------------------------------------------------------

    bool breaks() {
        if (!account::institution.equals(w_.account, institution())) {
            if (!close_group()) return false;
            w_.pages.heading_needed = true;
            office_ = "000";
            currency_ = "9999";
            product_digit_ = '0';
        }
        if (!account::office.equals(w_.account, office_)) {
            if (!close_group()) return false;
            w_.pages.heading_needed = true;
            group_number_ = "000000";
            if (!first_office_.empty()) fsd_block::voucher_number_text.set(block_, "000000");
            office_ = std::string(account::office.get(w_.account));
            currency_ = "9999";
            product_digit_ = '0';
            read_office();
            if (first_office_.empty()) first_office_ = office_;
        }
        const std::string currency = "0" + std::string(account::currency.get(w_.account));
        if (currency != currency_) {
            if (!close_group()) return false;
            w_.pages.heading_needed = true;
            currency_ = currency;
            read_currency();
            product_digit_ = '0';
        }
        const std::string_view product = account::product.get(w_.account);
        if (product != std::string("00") + product_digit_) {
            if (!close_group()) return false;
            w_.pages.heading_needed = true;
            if (!read_product()) return false;
            product_digit_ = product.back();
        }
        return true;
    }

    void read_office() {
        office::institution_code.set(w_.office, institution());
        office::office_code.set(w_.office, office_);
        office::name.set(w_.office, office_);
        w_.frame.access(c_, kOffices, rm::kGetEqual, w_.office, {w_.office_area}, 0, -2);
        office_name_ = std::string(office::name.get(w_.office));
    }

    void read_currency() {
        const std::string code = currency_.substr(1);
        if (code == deposit_insurance::kLocalCurrency) {
            currency_name_ = std::string(ca::national_currency_name.get(c_));
            return;
        }
        currency::institution_code.set(w_.currency, institution());
        currency::currency_code.set(w_.currency, code);
        currency::name.set(w_.currency, code);
        w_.frame.access(c_, kCurrencies, rm::kGetEqual, w_.currency, {w_.currency_area}, 0, -2);
        currency_name_ = std::string(currency::name.get(w_.currency));
    }

    // The product (its first ledger account and currency symbol; blank when
    // it has no record) and its class (its description, or its key).
    bool read_product() {
        const std::string key = std::string(account::institution.get(w_.account)) +
                                std::string(account::product.get(w_.account)) +
                                std::string(account::currency.get(w_.account));
        product::key.set(w_.product, key);
        product::ledger_account_category0.set(w_.product, "");
        product::currency_symbol.set(w_.product, "");
        int status = w_.frame.access(c_, kProducts, rm::kGetEqual, w_.product, {w_.product_area}, 0, -2);
        if (!tolerated(status)) return stop(kProducts, rm::kGetEqual, status, true);
        product_class::key.set(w_.product_class, key.substr(0, 7));
        product_class::description.set(w_.product_class, key.substr(0, 7));
        status = w_.frame.access(c_, kClasses, rm::kGetEqual, w_.product_class, {w_.class_area}, 0, -2);
        if (!tolerated(status)) return stop(kClasses, rm::kGetEqual, status, true);
        class_description_ = std::string(product_class::description.get(w_.product_class));
        return true;
    }

    bool open_group() {
        if (group_open_) return true;
        const int status = w_.unit.begin(c_);
        if (status != rm::kOk) return stop(kTransaction, rm::kBeginTransaction, status, true);
        group_open_ = true;
        return true;
    }

    // The group's voucher, its total line, its lines printed and its
    // writes committed.
    bool close_group() {
        if (!post_voucher()) return false;
        if (!totals_.value[0].is_zero() || !totals_.value[1].is_zero() || !totals_.value[2].is_zero() ||
            !totals_.value[3].is_zero() || !totals_.value[4].is_zero())
            total_line();
        totals_ = Columns();
        if (!group_open_) return true;
        w_.held.print(c_, w_.frame, w_.report, kProgram);
        const int status = w_.unit.commit(c_);
        group_open_ = false;
        if (status != rm::kOk) return stop(kTransaction, rm::kEndTransaction, status, false);
        return true;
    }

    // --- One account ----------------------------------------------------------

    bool check_charge() {
        charge_ = insurance::charge_of(w_.work);
        const Decimal balance = account::balance.get(w_.account);
        if (balance > charge_) return true;
        charge_ = balance;
        insurance::set_charge(w_.work, charge_);
        const int status = w_.frame.access(c_, insurance::kWorkFile, rm::kUpdate, w_.work, {}, 0, 0);
        if (status != rm::kOk) return stop(insurance::kWorkFile, rm::kUpdate, status, true);
        return true;
    }

    void detail_line() {
        using namespace deposit_insurance;
        Columns v;
        if (is_local(w_.work)) {
            v.value[0] = base_balance_3.get(w_.work);
            v.value[1] = base_balance_2.get(w_.work);
            v.value[2] = base_balance_1.get(w_.work);
            v.value[3] = average_base.get(w_.work);
        } else {
            v.value[0] = own_balance_3.get(w_.work);
            v.value[1] = own_balance_2.get(w_.work);
            v.value[2] = own_balance_1.get(w_.work);
            v.value[3] = own_average_base.get(w_.work);
        }
        v.value[4] = charge_;
        // The totals and the voucher amount are unsigned: each sum keeps its
        // absolute value.
        for (int i = 0; i < 5; ++i) totals_.value[i] = Total((totals_.value[i] + v.value[i]).abs());
        voucher_amount_ = Total((Decimal(voucher_amount_) + charge_).abs());
        ++account_count_;

        std::string line(kLineWidth, ' ');
        const fld::CBytes a = w_.account;
        put(line, 0, account::office.get(a));
        put(line, 3, "-");
        put(line, 4, account::product.get(a).substr(2, 1));
        put(line, 5, "-");
        put(line, 6, account::currency.get(a));
        put(line, 9, "-");
        put(line, 10, account::number_text.get(a).substr(2, 5));
        put(line, 15, "-");
        put(line, 16, account::check_character.get(a));
        put(line, 18, account::holder_name.get(a).substr(0, 36));
        constexpr std::size_t ends[] = {65, 77, 89, 101};
        for (int i = 0; i < 4; ++i) put_ending(line, ends[i], edit::numeric(v.value[i], kDetailPicture));
        put_ending(line, 111, edit::numeric(v.value[4], kDetailChargePicture));
        print("01", line);
    }

    void total_line() {
        std::string line(kLineWidth, ' ');
        put(line, 0, "TOTAL ");
        put(line, 11, "    N\xA7 CUENTAS");
        put_ending(line, 39, edit::numeric(account_count_, kCountPicture));
        put_ending(line, 64, edit::total(totals_.value[0], kFirstTotalPicture, "totals.value_1"));
        put_ending(line, 76, edit::total(totals_.value[1], kTotalPicture, "totals.value_2"));
        put_ending(line, 88, edit::total(totals_.value[2], kTotalPicture, "totals.value_3"));
        put_ending(line, 100, edit::total(totals_.value[3], kTotalPicture, "totals.value_4"));
        put_ending(line, 111, edit::total(totals_.value[4], kChargeTotalPicture, "totals.charge"));
        print("01", line);
    }

    bool queue_note() {
        if (!fsd_block::client_charge.equals(block_, fsd_block::kCharged)) return true;
        if (deposit_insurance::fsd_amount.get(w_.work).is_zero() &&
            deposit_insurance::own_fsd_amount.get(w_.work).is_zero())
            return true;
        debit_notes::fill(c_, w_.note,
                          {w_.account, charge_, currency_name_, product::currency_symbol.get(w_.product),
                           group_number_, ca::process_date.text(c_), class_description_, 0});
        const int status = debit_notes::queue(c_, w_.frame, w_.note);
        if (status != rm::kOk) return stop(debit_notes::kQueue, rm::kInsert, status, true);
        return true;
    }

    // --- Report -----------------------------------------------------------------

    void start_report() {
        w_.report.set_program(kReportLabel, "10", static_cast<int>(kLineWidth));
        spool::open_report(c_, w_.frame, w_.report);
        w_.voucher.start_run();
        w_.voucher.items.origin[0] = 'A';
        institution_name_ = std::string(ca::institution_name.get(c_));
        institution_name_.resize(88, ' ');
    }

    void column_dates() {
        using namespace deposit_insurance;
        column_dates_[0] = edit::date_slashed(month_end_3.text(w_.work), true);
        column_dates_[1] = edit::date_slashed(month_end_2.text(w_.work), true);
        column_dates_[2] = edit::date_slashed(month_end_1.text(w_.work), true);
    }

    void print(std::string_view control, const std::string& text) {
        if (w_.pages.heading_needed) headings();
        w_.held.add(control, text);
        w_.pages.count_line();
        if (w_.pages.past_page_length(c_)) w_.pages.heading_needed = true;
    }

    void headings() {
        w_.pages.heading_needed = false;
        w_.pages.page = (w_.pages.page + 1) % 10000;
        std::string l(kLineWidth, ' ');
        put(l, 0, std::string_view(institution_name_).substr(0, 44));
        put(l, 69, kProgram);
        put(l, 102, "PAG.-");
        put_ending(l, 111, edit::numeric(w_.pages.page, "ZZZ9"));
        w_.held.add("99", l);
        l.assign(kLineWidth, ' ');
        put(l, 0, std::string_view(institution_name_).substr(44, 44));
        if (ca::is_practice(c_)) put(l, 74, "PRACTICAS");
        w_.held.add("01", l);
        l.assign(kLineWidth, ' ');
        put(l, 36, "FONDO SEGURO DE DEPOSITOS AL  ");
        put(l, 66, edit::date_slashed(ca::process_date.text(c_), false));
        w_.held.add("02", l);
        l.assign(kLineWidth, ' ');
        put(l, 0, std::string_view(office_name_).substr(0, 25));
        put(l, 44, std::string_view(class_description_).substr(0, 30));
        put(l, 92, std::string_view(currency_name_).substr(0, 20));
        w_.held.add("02", l);
        const std::string dashes(kLineWidth, '-');
        w_.held.add("01", dashes);
        l.assign(kLineWidth + 2, ' ');
        put(l, 55, "    SALDO       SALDO       SALDO       SALDO   IMPORTE DE");
        w_.held.add("01", l);
        l.assign(kLineWidth + 2, ' ');
        put(l, 0, " No.  DE LIBRETA");
        put(l, 19, "        APELLIDOS Y  NOMBRES");
        put(l, 56, column_dates_[0]);
        put(l, 68, column_dates_[1]);
        put(l, 80, column_dates_[2]);
        put(l, 91, "  PROMEDIO    F.S.D.  ");
        w_.held.add("01", l);
        w_.held.add("01", dashes);
        w_.pages.line_count = 9;
    }

    // --- Vouchers -----------------------------------------------------------------

    // The office group's number: the block's when set, else the counter of
    // the run's first office, year and voucher kind, one more (1 when the
    // counter does not exist yet).
    bool draw_voucher_number() {
        const std::string_view in_block = fsd_block::voucher_number_text.get(block_);
        if (in_block != "000000") {
            group_number_ = std::string(in_block);
            return true;
        }
        numbering::institution_code.set(w_.counter, institution());
        numbering::office_code.set(w_.counter, first_office_);
        numbering::year.set(w_.counter, ca::process_date.text(c_).substr(0, 4));
        numbering::kind.set(w_.counter, fsd_block::voucher_kind.get(block_));
        int status = w_.frame.access(c_, kCounters, rm::kGetEqual, w_.counter, {w_.counter_area}, 0, 0);
        int function = rm::kUpdate;
        std::int64_t last = 1;
        if (status == rm::kOk) {
            last = static_cast<std::int64_t>(numbering::last_number.get(w_.counter).rescale(0).units()) + 1;
        } else if (status == rm::kKeyNotFound) {
            function = rm::kInsert;
        } else {
            return stop(kCounters, rm::kGetEqual, status, true);
        }
        numbering::last_number.set(w_.counter, Decimal(last, 0));
        const host::Stamp now = host::now();
        numbering::user_number.set(w_.counter, ca::user_number.get(c_));
        numbering::station_number.set(w_.counter, ca::station_number.get(c_));
        numbering::update_time.set(w_.counter, Decimal::parse(now.time));
        numbering::update_date.set(w_.counter, Decimal::parse(now.date));
        status = w_.frame.access(c_, kCounters, function, w_.counter, {w_.counter_area}, 0, 0);
        if (status != rm::kOk) return stop(kCounters, function, status, true);
        char text[16];
        std::snprintf(text, sizeof text, "%06lld", static_cast<long long>(last % 1000000));
        group_number_ = text;
        fsd_block::voucher_number_text.set(block_, group_number_);
        return true;
    }

    bool post_voucher() {
        const Decimal amount = voucher_amount_;
        voucher_amount_ = Total();
        if (fsd_block::voucher_switch.equals(block_, fsd_block::kNoVouchers) || amount.is_zero()) return true;
        const bool charged = fsd_block::client_charge.equals(block_, fsd_block::kCharged);
        const std::string first_ledger(charged ? product::ledger_account_category0.get(w_.product)
                                               : fsd_block::alternate_ledger.get(block_));
        const std::string counterpart(fsd_block::counterpart_ledger.get(block_));
        const group_voucher::Entry entries[] = {
            {true, [&](voucher::Line& l) { fill_line(l, first_ledger, "1", amount); }},
            {true, [&](voucher::Line& l) { fill_line(l, counterpart, "2", amount); }},
        };
        group_voucher::post(c_, w_.frame, w_.voucher, entries);
        ca::enter_program(c_, kProgram);
        return true;
    }

    void fill_line(voucher::Line& line, std::string_view ledger, std::string_view kind, const Decimal& amount) {
        group_voucher::fill_line(c_, line,
                                 {.institution = institution(),
                                  .currency = std::string_view(currency_).substr(1),
                                  .offices = office_ + first_office_,
                                  .entry_class = fsd_block::voucher_kind.get(block_),
                                  .voucher_number = Decimal::parse(group_number_),
                                  .ledger_account = ledger,
                                  .entry_kind = kind,
                                  .description = kVoucherText,
                                  .amount = amount,
                                  .second_description = kVoucherSecondText,
                                  .operation_code = "000000",
                                  .time_digits = 6});
    }

    // --- Failure and end -----------------------------------------------------------

    std::string_view institution() const { return ca::institution_code.get(c_); }

    bool stop(std::string_view routine, int function, int status, bool with_account) {
        std::string text = failure::status_text(kProgram, routine, function, status,
                                           with_account ? account::display_key(w_.account) : std::string());
        if (group_open_)
            text += "; grupo oficina " + office_ + " moneda " + currency_.substr(1) + " producto " +
                    std::string(account::product.get(w_.account)) + " no registrado";
        ca::fail(c_, text);
        return false;
    }

    int close_down() {
        if (group_open_) w_.unit.abort(c_);
        group_open_ = false;
        w_.held.drop();
        spool::record_totals(c_, w_.frame, w_.report);
        spool::close_report(c_, w_.frame, w_.report);
        if (normal_end_) {
            insurance::call_step(kNextStep, args_);
            ca::enter_program(c_, kProgram);
        }
        w_.voucher.close_down(c_, w_.frame);
        w_.frame.access(c_, insurance::kWorkFile, rm::kClose, w_.work, {}, insurance::kFinalCloseKeyNumber, 0);
        debit_notes::close_queue(c_, w_.frame, w_.note);
        return run::finish(c_, w_.frame);
    }

    ca::CommonArea c_;
    call_args::Args args_;
    fld::Bytes block_;
    Working& w_;
    bool normal_end_ = false;
    bool group_open_ = false;

    std::string institution_name_;
    std::string column_dates_[3];
    std::string office_name_, currency_name_, class_description_;

    std::string office_ = "000";
    std::string currency_ = "9999";
    char product_digit_ = '0';
    std::string first_office_;
    std::string group_number_ = "000000";

    Decimal charge_{0, 2};
    Columns totals_;
    Total voucher_amount_;
    std::int64_t account_count_ = 0;
};

int oahor98(call_args::Args args, Working& w) {
    if (args.empty() || args[0].size < ca::kSize) return 1;
    Report98 report(ca::from_args(args), args, w);
    return report.run();
}

}  // namespace
}  // namespace vq::charges

VQ_PROGRAM(OAHOR98, vq::charges::Working, vq::charges::oahor98)

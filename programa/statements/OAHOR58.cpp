// OAHOR58: the balance listing "LISTADO DE SALDOS DEPOSITOS".
//
// One line per savings or fixed-term account of the institution whose
// office, product and currency the selection files choose, with its
// accounting balance, held amount, available balance, interest accrued to
// the process date and dates; grouped by office, category, product and
// currency (the order of key 6 of the account file), each group on its own
// page with a total line.  132 columns, through the report spool.  Called
// by the suite's menu.
//
// Parameters: COMMON-AREA; option X(1) ("S": detail lines only for the
// accounts whose last movement was on the process date, the totals still
// counting every selected account); the offices, products and currencies
// file names (SELECTION-FILE-NAME, 45 characters each).
//
// Interest to date: the interest engine for each account (OAHOR209 with
// mode "18" for class "02", else OAHOR140 or OAHOR141 by calculation
// kind); for class "02" the printed interest is then the sum of the
// account's pending schedule rows due by the process date.
//
// Messages (SCONR53), each ending the run with what was printed so far:
// "000000783" product of a new group not found; "000001835" next
// period-end date before the process date; "000001836" next period-end
// date before the start of its own interest period (both checks for
// classes other than "02").
//
// Where it goes beyond the routine it replaces
//   * The start of the interest period is the first day of the month
//     (frequency - 1) months before the period-end month, the year
//     borrowed across January (20240229 with frequency "06" starts
//     20230901); the routine it replaces dropped the sign of the month and
//     never borrowed, so valid accounts stopped the whole listing.  A
//     frequency outside "01" to "12" ("99", never) places no period and is
//     not checked; a period-end month outside 01 to 12 is a period end of
//     no period and stops the listing with "000001836".
//   * A read that fails otherwise than the listing handles it, a selection
//     file name that could lead out of the temporary folder, and an
//     interest call that comes back with the error flag set end the run
//     with the flag and a message (the engine's own, for the last).
//   * The term printed for class "02" is the last three digits of the
//     4-digit term in days, as the listing has always printed it.
#include <cstring>
#include <string>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/dates.h"
#include "layouts/edited.h"
#include "layouts/product_records.h"
#include "layouts/schedule_record.h"
#include "layouts/system_records.h"
#include "platform/host/runtime.h"
#include "procedures/access_call.h"
#include "procedures/account_file.h"
#include "procedures/failure.h"
#include "procedures/interest_call.h"
#include "procedures/messages.h"
#include "procedures/run_frame.h"
#include "procedures/schedule_interest.h"
#include "procedures/selection_files.h"
#include "procedures/spool.h"

namespace vq::statements {
namespace {

constexpr std::string_view kProgram = "OAHOR58";
constexpr std::size_t kWidth = 132;
constexpr std::string_view kE14 = "---,---,---.--";
constexpr std::string_view kE13 = "--,---,---.--";
constexpr std::string_view kE11 = "----,---.--";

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
    schedule::Record row;
    interest_call::WorkAmount work_amount;
    std::uint8_t engine_mode[2] = {'1', '8'};
    std::uint8_t engine_item[2] = {' ', ' '};

    // Heading texts.
    std::string date_text, hour_text, minute_text;
    std::string office_name = std::string(25, ' ');
    std::string category_title = std::string(29, ' ');
    std::string class_description = std::string(30, ' ');
    std::string product_description = std::string(20, ' ');
    bool fixed_term_group = false;
    std::int64_t page = 0;
    std::int64_t line_count = 0;
    bool new_page = false;

    // The group in print and its totals.
    bool has_group = false;
    std::string group_office, group_currency, group_product, group_category;
    std::int64_t accounts = 0;
    Decimal balance_total{0, 2}, held_total{0, 2}, available_total{0, 2}, interest_total{0, 2};

    Run() {
        std::memset(product_key, ' ', sizeof product_key);
        std::memset(class_key, ' ', sizeof class_key);
        std::memset(office_key, ' ', sizeof office_key);
    }
};

struct Working {
    run::Frame frame;
    spool::Report report;
    selection::SelectionFiles selection;
    Run run;
};

struct Parameters {
    char option = ' ';
    std::span<std::uint8_t> offices, products, currencies;
};

// The first day of the interest period that ends with the next period-end
// date, for a frequency of 1 to 12 months; the month borrowed across the
// year.  Empty when the frequency places no period; "" also stands for a
// period end whose month is no month (the caller tells the two apart).
struct PeriodStart {
    bool checked = false;
    std::string date;  // YYYYMMDD, or empty for a period end of no month
};

PeriodStart period_start(std::string_view period_end, std::string_view frequency) {
    bool numeric = true;
    const auto months =
        fld::display_get(fld::CBytes(reinterpret_cast<const std::uint8_t*>(frequency.data()), 2), 0, false, &numeric);
    const int n = static_cast<int>(months.units());
    if (!numeric || n < 1 || n > 12) return {};
    const auto end =
        fld::display_get(fld::CBytes(reinterpret_cast<const std::uint8_t*>(period_end.data()), 8), 0, false, &numeric);
    const int year = static_cast<int>(end.units() / 10000);
    const int month = static_cast<int>(end.units() / 100 % 100);
    if (!numeric || month < 1 || month > 12) return {true, ""};
    int m = month - (n - 1), y = year;
    if (m < 1) {
        m += 12;
        --y;
    }
    return {true, dates::yyyymmdd(dates::Ymd{y, m, 1})};
}

class Listing {
public:
    Listing(ca::CommonArea c, const Parameters& p, Working& w)
        : c_(c), p_(p), f_(w.frame), report_(w.report), selection_(w.selection), r_(w.run) {
        institution_ = std::string(ca::institution_code.get(c));
        process_date_ = std::string(ca::process_date.text(c));
    }

    // A thrown error closes the report and the files and stamps the run's
    // end on its way out, without the totals of a listing it cut short.
    int run() {
        return failure::with_close_down(
            [&] {
                if (open_selection_files()) {
                    heading_texts();
                    open_report();
                    walk_accounts();
                }
            },
            [&] { return close_down(); },
            [&] {
                spool::close_report(c_, f_, report_);
                close_files_and_finish();
            });
    }

private:
    // --- Start ------------------------------------------------------------

    bool open_selection_files() {
        const int refused = selection_.open(p_.offices, p_.products, p_.currencies);
        if (refused == 0) return true;
        static constexpr const char* kWhich[] = {"", "oficinas", "productos", "monedas"};
        ca::fail(c_, std::string(kProgram) + ": nombre del archivo de seleccion de " + kWhich[refused] + " no valido");
        return false;
    }

    void heading_texts() {
        r_.date_text = edit::date_slashed(process_date_, false);
        const std::string_view started = run_record::start_time.text(f_.record);
        r_.hour_text = std::string(started.substr(0, 2));
        if (r_.hour_text[0] == '0') r_.hour_text[0] = ' ';
        r_.minute_text = std::string(started.substr(2, 2));
    }

    void open_report() {
        report_.set_program("OAHOR58 ", "15", 199);
        spool::open_report(c_, f_, report_);
    }

    bool failed(std::string_view routine, int function, int status) {
        failure::fail_status(c_, kProgram, routine, function, status, account::display_key(r_.account));
        return false;
    }

    // --- The walk -----------------------------------------------------------

    int read_account(int function) { return account_file::call(c_, f_, function, r_.account, r_.account_areas, 6, -2); }

    void walk_accounts() {
        std::memset(r_.account_areas.key6, '0', sizeof r_.account_areas.key6);
        std::memcpy(r_.account_areas.key6, institution_.data(), 4);
        int function = rm::kGetGreaterOrEqual;
        int status = read_account(function);
        if (status == rm::kNotOpen || status == rm::kEndOfFile) return;
        // Each get-next moves one account on; the walk ends on a status.
        while (status == rm::kOk) {
            if (!account::institution.equals(r_.account, institution_)) {
                group_total();
                return;
            }
            if (listed() && !take_account()) return;
            function = rm::kGetNext;
            status = read_account(function);
        }
        if (status == rm::kEndOfFile) {
            group_total();
            return;
        }
        failed(account::file_routine(c_), function, status);
    }

    bool listed() {
        const std::string_view next_end = account::next_period_end_date.text(r_.account);
        if (next_end == account::kStoppedDate || account::is_no_date(next_end)) return false;
        if (account::balance.get(r_.account).is_zero()) return false;
        return selection_.chosen(account::office.get(r_.account), account::product.get(r_.account),
                                 account::currency.get(r_.account));
    }

    // One selected account; false when the run ends.
    bool take_account() {
        if (group_changed() && !start_group()) return false;
        if (!r_.fixed_term_group && !period_checks()) return false;
        if (!interest_to_date()) return false;
        add_to_totals();
        if (p_.option == 'S' && account::last_operation_date.text(r_.account) != std::string_view(process_date_))
            return true;
        if (r_.new_page) page_heading();
        print("01", detail_line());
        if (++r_.line_count > ca::lines_per_page.num(c_)) r_.new_page = true;
        return true;
    }

    bool group_changed() const {
        return !r_.has_group || !account::office.equals(r_.account, r_.group_office) ||
               !account::currency.equals(r_.account, r_.group_currency) ||
               !account::product.equals(r_.account, r_.group_product) ||
               !account::category.equals(r_.account, r_.group_category);
    }

    bool start_group() {
        group_total();
        r_.has_group = true;
        r_.group_office = std::string(account::office.get(r_.account));
        r_.group_currency = std::string(account::currency.get(r_.account));
        r_.group_product = std::string(account::product.get(r_.account));
        r_.group_category = std::string(account::category.get(r_.account));
        read_office();
        if (!read_product() || !read_product_class()) return false;
        set_category_title();
        r_.new_page = true;
        return true;
    }

    void read_office() {
        office::institution_code.set(r_.office, institution_);
        office::office_code.set(r_.office, r_.group_office);
        const int status = f_.access(c_, "SCONA05", rm::kGetEqual, r_.office, {r_.office_key}, 0, -2);
        r_.office_name = status == rm::kOk ? std::string(office::name.get(r_.office)) : r_.group_office;
        r_.office_name.resize(25, ' ');
    }

    bool read_product() {
        product::institution_code.set(r_.product, institution_);
        product::product_code.set(r_.product, r_.group_product);
        product::currency_code.set(r_.product, r_.group_currency);
        const int status = f_.access(c_, "OAHOA01", rm::kGetEqual, r_.product, {r_.product_key}, 0, -2);
        if (status == rm::kNotOpen || status == rm::kKeyNotFound) {
            messages::raise_message(c_, "000000783");
            return false;
        }
        if (status != rm::kOk) return failed("OAHOA01", rm::kGetEqual, status);
        r_.product_description = std::string(product::currency_name.get(r_.product));
        return true;
    }

    bool read_product_class() {
        product_class::institution_code.set(r_.product_class, institution_);
        product_class::product_code.set(r_.product_class, r_.group_product);
        const int status = f_.access(c_, "OAHOA50", rm::kGetEqual, r_.product_class, {r_.class_key}, 0, -2);
        if (status == rm::kNotOpen || status == rm::kKeyNotFound) {
            product_class::description.set(r_.product_class, product_class::key.get(r_.product_class));
            product_class::product_class.set(r_.product_class, "01");
        } else if (status != rm::kOk) {
            return failed("OAHOA50", rm::kGetEqual, status);
        }
        r_.class_description = std::string(product_class::description.get(r_.product_class));
        r_.fixed_term_group = product_class::product_class.equals(r_.product_class, product_class::kFixedTerm);
        return true;
    }

    void set_category_title() {
        static constexpr std::string_view kTitles[] = {"ACTIVAS SIN FINES DE LUCRO", "ACTIVAS CON FINES DE LUCRO",
                                                       "INACTIVAS SIN FINES DE LUCRO", "INACTIVAS CON FINES DE LUCRO"};
        const char category = r_.group_category[0];
        if (category >= '0' && category <= '3') {
            r_.category_title = std::string(kTitles[category - '0']);
            r_.category_title.resize(29, ' ');
        }
    }

    bool period_checks() {
        const std::string_view period_end = account::next_period_end_date.text(r_.account);
        if (period_end < std::string_view(process_date_)) {
            messages::raise_message(c_, "000001835");
            return false;
        }
        const PeriodStart start = period_start(period_end, product::capitalisation_frequency.get(r_.product));
        if (start.checked && (start.date.empty() || period_end < std::string_view(start.date))) {
            messages::raise_message(c_, "000001836");
            return false;
        }
        return true;
    }

    bool interest_to_date() {
        interest_call::accrue(interest_call::Items{c_, r_.product, r_.account, r_.product_class,
                                         fld::Bytes(r_.work_amount.bytes, interest_call::kWorkAmountSize),
                                         fld::Bytes(r_.engine_mode, 2), fld::Bytes(r_.engine_item, 2)});
        ca::enter_program(c_, kProgram);
        if (!ca::ok(c_)) return false;  // the engine's own message stays
        if (r_.fixed_term_group)
            account::accrued_interest.set(r_.account,
                                          schedule::interest_to_date(c_, f_, account::key.get(r_.account), r_.row));
        return true;
    }

    Decimal available() const { return account::available_balance(r_.account); }

    void add_to_totals() {
        r_.balance_total += account::balance.get(r_.account);
        r_.interest_total += account::accrued_interest.get(r_.account);
        r_.held_total += account::held_amount.get(r_.account);
        r_.available_total += available();
        ++r_.accounts;
    }

    // --- Lines ----------------------------------------------------------------

    void print(std::string_view control, std::string_view text) { spool::write_line(c_, f_, report_, control, text); }

    // Columns counted from 1, as the listing's layout gives them.
    static edit::PrintLine& at(edit::PrintLine& line, std::size_t column, std::string_view text) {
        return line.put(column - 1, text);
    }

    void page_heading() {
        ++r_.page;
        edit::PrintLine l1(kWidth), l2(kWidth), l3(kWidth), l4(kWidth), l5(kWidth), l6(kWidth);
        const std::string_view name = ca::institution_name.get(c_);
        at(l1, 1, name.substr(0, 44));
        at(l1, 76, ca::listing_heading_code.get(c_));
        at(l1, 77, "-OAHOR58");
        at(l1, 116, "PAGINA.-");
        at(l1, 128, edit::numeric(r_.page, "Z,ZZZ"));
        at(l2, 1, name.substr(44, 44));
        if (ca::is_practice(c_)) at(l2, 76, "PRACTICAS");
        at(l2, 115, "FECHA.-");
        at(l2, 123, r_.date_text);
        at(l3, 116, "HORA.-");
        at(l3, 128, r_.hour_text);
        at(l3, 130, ":");
        at(l3, 131, r_.minute_text);
        at(l4, 54, "LISTADO DE SALDOS DEPOSITOS");
        at(l5, 52, r_.class_description);
        at(l6, 1, r_.office_name);
        at(l6, 56, r_.category_title);
        at(l6, 113, r_.product_description);
        const std::string rule(kWidth, '-');
        print("99", l1);
        print("01", l2);
        print("01", l3);
        print("02", l4);
        print("01", l5);
        print("02", l6);
        print("01", rule);
        print("01", column_headings());
        print("01", rule);
        r_.line_count = 10;
        r_.new_page = false;
    }

    edit::PrintLine column_headings() const {
        edit::PrintLine l(kWidth);
        at(l, 1, "   No. DE LIBRETA");
        if (r_.fixed_term_group) {
            at(l, 20, "          NOMBRE DEL AHORRISTA  VTO.  ");
        } else {
            at(l, 20, "     NOMBRE DEL AHORRISTA");
            at(l, 50, "U. MOVTO");
        }
        at(l, 62, "SALDO CONTABLE");
        at(l, 77, "  RETENCION");
        at(l, 91, "  DISPONIBLE");
        at(l, 106, "  INTERES");
        at(l, 118, r_.fixed_term_group ? " APERTURA PLAZO" : "   APERTURA    ");
        return l;
    }

    // D10: a YYYYMMDD date as ZZ/ZZ/ZZZZ of its DDMMYYYY digits.
    static std::string day_month_year(std::string_view yyyymmdd) {
        const std::string ddmmyyyy = std::string(yyyymmdd.substr(6, 2)) + std::string(yyyymmdd.substr(4, 2)) +
                                     std::string(yyyymmdd.substr(0, 4));
        const Decimal digits =
            fld::display_get(fld::CBytes(reinterpret_cast<const std::uint8_t*>(ddmmyyyy.data()), 8), 0, false, nullptr);
        return edit::numeric(digits, "ZZ/ZZ/ZZZZ");
    }

    edit::PrintLine detail_line() const {
        const fld::CBytes a = r_.account;
        edit::PrintLine l(kWidth);
        at(l, 1, account::listing_key(a));
        at(l, 21, account::holder_name.get(a).substr(0, 29));
        at(l, 51,
           edit::date_slashed(
               r_.fixed_term_group ? account::maturity_date.text(a) : account::last_operation_date.text(a), true));
        at(l, 62, edit::numeric(account::balance.get(a), kE14));
        at(l, 77, edit::numeric(account::held_amount.get(a), kE13));
        at(l, 91, edit::numeric(available(), kE14));
        at(l, 106, edit::numeric(account::accrued_interest.get(a), kE11));
        at(l, 118, day_month_year(account::accrual_start_date.text(a)));
        if (r_.fixed_term_group) {
            const std::string_view term = account::term_days.text(a).substr(1, 3);
            const Decimal days =
                fld::display_get(fld::CBytes(reinterpret_cast<const std::uint8_t*>(term.data()), 3), 0, false, nullptr);
            at(l, 129, edit::numeric(days, "ZZZ"));
        }
        return l;
    }

    void group_total() {
        if (r_.balance_total.is_zero() && r_.interest_total.is_zero() && r_.available_total.is_zero()) {
            reset_totals();
            return;
        }
        if (r_.new_page) page_heading();
        edit::PrintLine l(kWidth);
        at(l, 21, "No. DE LIBRETAS ");
        at(l, 37, edit::numeric(r_.accounts, "ZZ,ZZZ"));
        at(l, 63, edit::total(r_.balance_total, kE14, "balance_total"));
        at(l, 78, edit::total(r_.held_total, kE13, "held_total"));
        at(l, 92, edit::total(r_.available_total, kE14, "available_total"));
        at(l, 107, edit::total(r_.interest_total, kE11, "interest_total"));
        print("01", l);
        reset_totals();
    }

    void reset_totals() {
        r_.accounts = 0;
        r_.balance_total = r_.held_total = r_.available_total = r_.interest_total = Decimal(0, 2);
    }

    // --- Close-down -------------------------------------------------------------

    int close_down() {
        spool::record_totals(c_, f_, report_);
        spool::close_report(c_, f_, report_);
        return close_files_and_finish();
    }

    int close_files_and_finish() {
        run::close_files(c_, f_,
                         {{account::file_routine(c_),
                           r_.account,
                           {r_.account_areas.key2, r_.account_areas.key3, r_.account_areas.key4, r_.account_areas.key5,
                            r_.account_areas.key6, r_.account_areas.key7}},
                          {"OAHOA01", r_.product, {r_.product_key}},
                          {"OAHOA50", r_.product_class, {r_.class_key}},
                          {"SCONA05", r_.office, {r_.office_key}},
                          {"OAHOA87", r_.row}});
        selection_.close();
        return run::finish(c_, f_);
    }

    ca::CommonArea c_;
    const Parameters& p_;
    run::Frame& f_;
    spool::Report& report_;
    selection::SelectionFiles& selection_;
    Run& r_;
    std::string institution_;
    std::string process_date_;
};

int oahor58(call_args::Args args, Working& w) {
    if (args.empty() || args[0].size < ca::kSize) return 1;
    ca::CommonArea c = ca::from_args(args);
    if (args.size() < 5 || args[1].size < 1 || args[2].size < selection::kListingNameSize ||
        args[3].size < selection::kListingNameSize || args[4].size < selection::kListingNameSize) {
        ca::fail(c, "OAHOR58: llamada sin la opcion y los tres nombres de seleccion");
        return 1;
    }
    run::start_up(c, w.frame, kProgram);
    w.run = Run{};
    Parameters p;
    p.option = static_cast<char>(args[1].data[0]);
    p.offices = args[2].bytes().first(selection::kListingNameSize);
    p.products = args[3].bytes().first(selection::kListingNameSize);
    p.currencies = args[4].bytes().first(selection::kListingNameSize);
    return Listing(c, p, w).run();
}

}  // namespace
}  // namespace vq::statements

VQ_PROGRAM(OAHOR58, vq::statements::Working, vq::statements::oahor58)

// OAHOT05 (also OAHOT05A): the maturity report of the month,
// "VENCIMIENTOS CUENTAS TIPO PLAZO FIJO EN <month> DE <year>".
//
// The fixed-term accounts (product class "02") of the offices, products and
// currencies the selection files choose, with their capital and their
// interest up to maturity, grouped by product, currency, office and
// maturity date; subtotals per maturity date (level 1) and per office
// (level 2), no grand total.  169 columns, through the report spool.  A
// listing: the interest to maturity is printed, never written.
//
// Parameters: COMMON-AREA; the offices, products and currencies file names
// (SELECTION-FILE-NAME, 250 characters each); the option X(1): "T" every
// account with capital, "V" every account matured before the process date,
// anything else the accounts matured before the process date within its
// month.
//
// Interest up to maturity: the interest engine (OAHOR209, mode "18") with
// the account's maturity date as the process date, then the sum of the
// account's pending schedule rows due by the maturity date.  The process
// date is put back before anything else happens.
//
// Where it goes beyond the routine it replaces
//   * A read that fails otherwise than the walk expects, and an interest
//     call that comes back with the error flag set, end the report with
//     the flag and a message (the engine's own, for the latter); the lines
//     printed so far stay.
//   * The title line is printed in every heading block (the routine it
//     replaces tested a product field that it never set to "002").
//   * The rate is printed as stored, with five decimals, in 7 positions;
//     a rate of 10 or more gives up decimals rather than integer digits.
//   * The selection files are closed at the close-down.
#include <cstring>
#include <string>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/currency_record.h"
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
#include "procedures/run_frame.h"
#include "procedures/run_listing.h"
#include "procedures/schedule_interest.h"
#include "procedures/selection_files.h"
#include "procedures/spool.h"

namespace vq::fixedterm {
namespace {

constexpr std::string_view kProgram = "OAHOT05";
constexpr std::string_view kRunProgram = "Oahot05a";
constexpr std::string_view kFolder = ":\\varq\\sistemas\\temp\\";
constexpr std::size_t kWidth = 169;
constexpr std::string_view kAmount = "ZZZZ,ZZZ,ZZ9.99";  // 15 positions

// One level of subtotals: a 4-digit count and three unsigned sums.
struct Totals {
    std::int64_t count = 0;
    Decimal capital{0, 2}, interest{0, 2}, with_interest{0, 2};

    bool printable() const {
        return count != 1 && !(capital.is_zero() && interest.is_zero() && with_interest.is_zero());
    }
    // The sums keep the absolute value of each result, as unsigned fields.
    void add(std::int64_t n, const Decimal& k, const Decimal& i, const Decimal& t) {
        count = (count + n) % 10000;
        capital = (capital + k).abs();
        interest = (interest + i).abs();
        with_interest = (with_interest + t).abs();
    }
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
    currency::Record currency;
    std::uint8_t currency_key[currency::kKeyAreaSize];
    schedule::Record row;
    interest_call::WorkAmount work_amount;
    std::uint8_t engine_mode[2] = {'1', '8'};
    std::uint8_t engine_item[2] = {' ', ' '};

    // Heading texts.
    std::string date_text, time_text, month_text, year_text;
    std::string office_name = std::string(25, ' ');
    std::string class_description = std::string(30, ' ');
    std::string currency_name = std::string(20, ' ');
    listing::Pages pages;

    // The group in print.
    std::string group_office = "000";
    std::string group_currency = "9999";  // "0" + currency code
    std::string last_maturity;
    Totals level1, level2;

    Run() {
        std::memset(product_key, ' ', sizeof product_key);
        std::memset(class_key, ' ', sizeof class_key);
        std::memset(office_key, ' ', sizeof office_key);
        std::memset(currency_key, ' ', sizeof currency_key);
    }
};

struct Working {
    run::Frame frame;
    spool::Report report;
    selection::SelectionFiles selection;
    Run run;
};

struct Parameters {
    std::span<std::uint8_t> offices, products, currencies;
    char option = ' ';
};

// Where a walk goes next.
enum class Next { Continue, NextClass, End };

class MaturityReport {
public:
    MaturityReport(ca::CommonArea c, const Parameters& p, Working& w)
        : c_(c), p_(p), f_(w.frame), report_(w.report), selection_(w.selection), r_(w.run) {
        institution_ = std::string(ca::institution_code.get(c));
        process_date_ = std::string(ca::process_date.text(c));
    }

    int run() {
        return failure::with_close_down(
            [&] {
                heading_texts();
                // A refused name or a file that cannot be opened selects
                // nothing; the report then lists nothing.
                selection_.open(p_.offices, p_.products, p_.currencies, kFolder);
                open_report();
                walk_classes();
            },
            [&] { return close_down(); });
    }

private:
    // --- Start ------------------------------------------------------------

    void heading_texts() {
        r_.date_text = edit::date_slashed(process_date_, false);
        const std::string_view started = run_record::start_time.text(f_.record);
        r_.time_text = std::string(started.substr(0, 2)) + ":" + std::string(started.substr(2, 2));
        if (r_.time_text[0] == '0') r_.time_text[0] = ' ';
        r_.month_text = dates::title_month_name(std::stoi(process_date_.substr(4, 2)));
        r_.year_text = process_date_.substr(0, 4);
    }

    void open_report() {
        report_.set_program("OAHOT05 ", "15", static_cast<int>(kWidth));
        spool::open_report(c_, f_, report_);
    }

    void failed(std::string_view routine, int function, int status, bool with_account = true) {
        failure::fail_status(c_, kProgram, routine, function, status,
                        with_account ? account::display_key(r_.account) : std::string());
    }

    // --- The product walk ---------------------------------------------------

    int read_class(int function) {
        return f_.access(c_, "OAHOA50", function, r_.product_class, {r_.class_key}, 0, -2);
    }

    void walk_classes() {
        product_class::key.set(r_.product_class, "0000000");
        int function = rm::kGetGreaterOrEqual;
        for (int status = read_class(function);; status = read_class(function = rm::kGetNext)) {
            if (status == rm::kNotOpen || status == rm::kEndOfFile) return;
            if (status != rm::kOk) return failed("OAHOA50", function, status, false);
            if (!product_class::product_class.equals(r_.product_class, product_class::kFixedTerm)) continue;
            if (!selection_.products.chosen(product_class::product_code.get(r_.product_class))) continue;
            if (walk_accounts() == Next::End) return;
        }
    }

    int read_account(int function) {
        return account_file::call(c_, f_, function, r_.account, r_.account_areas, 7, -2);
    }

    // The accounts of the class record's product; End when the run ends.
    Next walk_accounts() {
        r_.group_office = "000";
        r_.group_currency = "9999";
        r_.pages.heading_needed = true;
        r_.class_description = std::string(product_class::description.get(r_.product_class));
        std::memset(r_.account_areas.key7, '0', sizeof r_.account_areas.key7);
        std::memcpy(r_.account_areas.key7, institution_.data(), 4);
        std::memcpy(r_.account_areas.key7 + 4, product_class::product_code.get(r_.product_class).data(), 3);
        int status = read_account(rm::kGetGreaterOrEqual);
        if (status == rm::kNotOpen || status == rm::kEndOfFile) return Next::NextClass;
        if (status != rm::kOk) {
            failed(account::file_routine(c_), rm::kGetGreaterOrEqual, status);
            return Next::End;
        }
        for (;;) {
            const Next next = take_account();
            if (next == Next::End) return next;
            if (next == Next::NextClass) return subtotals_or_end(true);
            status = read_account(rm::kGetNext);
            if (status == rm::kEndOfFile) return subtotals_or_end(true);
            if (status != rm::kOk) {
                failed(account::file_routine(c_), rm::kGetNext, status);
                return Next::End;
            }
        }
    }

    Next subtotals_or_end(bool both) {
        subtotal_level1();
        if (both) subtotal_level2();
        return Next::NextClass;
    }

    Next take_account() {
        const fld::CBytes a = r_.account;
        if (!account::institution.equals(a, "0001") ||
            !account::institution.equals(a, product_class::institution_code.get(r_.product_class)) ||
            !account::product.equals(a, product_class::product_code.get(r_.product_class)))
            return Next::NextClass;
        if (account::is_no_date(account::next_period_end_date.text(a))) return Next::Continue;
        if (account::balance.get(a).is_zero()) return Next::Continue;
        if (!selection_.offices.chosen(account::office.get(a))) return Next::Continue;
        if (!selection_.currencies.chosen(account::currency.get(a))) return Next::Continue;
        if (!matures_as_asked(account::maturity_date.text(a))) return Next::Continue;
        if (!group(a)) return Next::End;
        if (!interest_to_maturity()) return Next::End;
        list_account();
        return Next::Continue;
    }

    bool matures_as_asked(std::string_view maturity) const {
        if (p_.option == 'T') return true;
        if (!(maturity < std::string_view(process_date_))) return false;
        return p_.option == 'V' || maturity.substr(0, 6) == std::string_view(process_date_).substr(0, 6);
    }

    // --- Grouping -------------------------------------------------------------

    bool group(fld::CBytes a) {
        const std::string currency = "0" + std::string(account::currency.get(a));
        if (currency != r_.group_currency) {
            subtotal_level1();
            subtotal_level2();
            if (!read_currency_name(account::currency.get(a))) return false;
            r_.group_currency = currency;
            r_.group_office = "000";
            r_.pages.heading_needed = true;
            read_product(a);
        }
        if (!account::office.equals(a, r_.group_office)) {
            subtotal_level1();
            subtotal_level2();
            if (!read_office_name(account::office.get(a))) return false;
            r_.group_office = std::string(account::office.get(a));
            r_.pages.heading_needed = true;
        }
        if (account::maturity_date.text(a) != std::string_view(r_.last_maturity)) {
            subtotal_level1();
            r_.last_maturity = std::string(account::maturity_date.text(a));
        }
        return true;
    }

    bool read_currency_name(std::string_view code) {
        if (code == "000") {
            r_.currency_name = std::string(ca::national_currency_name.get(c_));
            return true;
        }
        currency::institution_code.set(r_.currency, institution_);
        currency::currency_code.set(r_.currency, code);
        currency::name.set(r_.currency, code);
        const int status = f_.access(c_, "FCONA15", rm::kGetEqual, r_.currency, {r_.currency_key}, 0, -2);
        if (status != rm::kOk && status != rm::kNotOpen && status != rm::kKeyNotFound) {
            failed("FCONA15", rm::kGetEqual, status);
            return false;
        }
        r_.currency_name = std::string(currency::name.get(r_.currency));
        return true;
    }

    bool read_office_name(std::string_view code) {
        office::institution_code.set(r_.office, institution_);
        office::office_code.set(r_.office, code);
        office::name.set(r_.office, code);
        const int status = f_.access(c_, "SCONA05", rm::kGetEqual, r_.office, {r_.office_key}, 0, -2);
        if (status != rm::kOk && status != rm::kNotOpen && status != rm::kKeyNotFound) {
            failed("SCONA05", rm::kGetEqual, status);
            return false;
        }
        r_.office_name = std::string(office::name.get(r_.office));
        return true;
    }

    // The product goes to the interest engine; a product that is not found
    // leaves the area as it stood, as the routine it replaces did.
    void read_product(fld::CBytes a) {
        product::institution_code.set(r_.product, institution_);
        product::product_code.set(r_.product, account::product.get(a));
        product::currency_code.set(r_.product, account::currency.get(a));
        f_.access(c_, "OAHOA01", rm::kGetEqual, r_.product, {r_.product_key}, 0, -2);
    }

    // --- Interest up to maturity ---------------------------------------------

    bool interest_to_maturity() {
        const std::string maturity(account::maturity_date.text(r_.account));
        const ca::ProcessDateGuard as_of_maturity(c_, maturity);
        std::uint8_t mode[2];
        std::memcpy(mode, r_.engine_mode, sizeof mode);
        interest_call::accrue(interest_call::Items{c_, r_.product, r_.account, r_.product_class,
                                         fld::Bytes(r_.work_amount.bytes, interest_call::kWorkAmountSize),
                                         fld::Bytes(r_.engine_mode, 2), fld::Bytes(r_.engine_item, 2)});
        std::memcpy(r_.engine_mode, mode, sizeof mode);
        ca::enter_program(c_, kProgram);
        if (!ca::ok(c_)) return false;  // the engine's own message stays
        account::accrued_interest.set(r_.account,
                                      schedule::interest_to_date(c_, f_, account::key.get(r_.account), r_.row));
        return true;
    }

    void list_account() {
        const Decimal capital = account::balance.get(r_.account);
        const Decimal interest = account::accrued_interest.get(r_.account);
        r_.level1.add(1, capital, interest, capital + interest);
        print("01", detail_line());
    }

    // --- Subtotals --------------------------------------------------------------

    void subtotal_level1() {
        if (r_.level1.printable()) print("01", subtotal_line(r_.level1));
        r_.level2.add(r_.level1.count, r_.level1.capital, r_.level1.interest, r_.level1.with_interest);
        r_.level1 = Totals{};
    }

    void subtotal_level2() {
        if (r_.level2.printable()) print("01", subtotal_line(r_.level2));
        r_.level2 = Totals{};
    }

    // --- Lines ------------------------------------------------------------------

    void write(std::string_view control, std::string_view text) { spool::write_line(c_, f_, report_, control, text); }

    // A detail or subtotal line, after the headings when they are due.
    void print(std::string_view control, std::string_view text) {
        if (r_.pages.heading_needed) headings();
        write(control, text);
        r_.pages.count_line();
        if (r_.pages.past_page_length(c_)) r_.pages.heading_needed = true;
    }

    void headings() {
        r_.pages.page = (r_.pages.page + 1) % 10000;
        edit::PrintLine l1(kWidth), l2(kWidth), l3(kWidth), title(kWidth), l4(kWidth), l6(kWidth), l7(kWidth);
        const std::string_view name = ca::institution_name.get(c_);
        l1.put(0, name.substr(0, 44)).put(96, kProgram).put(152, "PAGINA.-").put(165, edit::numeric(r_.pages.page, "ZZZZ"));
        l2.put(0, name.substr(44, 44)).put(151, "FECHA.-").put(159, r_.date_text);
        if (ca::is_practice(c_)) l2.put(94, "PRACTICAS");
        l3.put(152, "HORA.-").put(164, r_.time_text);
        title.put(56, "VENCIMIENTOS CUENTAS TIPO PLAZO FIJO EN ").put(96, r_.month_text).put(106, "DE ").put(109,
                                                                                                          r_.year_text);
        l4.put(0, r_.office_name).put(72, r_.class_description).put(149, r_.currency_name);
        l6.put(0, "   VTOS.").put(73, "FECHA").put(90, "TASA");
        l7.put(12, " No.  DE LIBRETA")
            .put(43, "NOMBRE AHORRISTA")
            .put(72, "APERTURA")
            .put(82, "DIAS")
            .put(88, "INTERES")
            .put(109, "C A P I T A L")
            .put(130, "I N T E R E S")
            .put(153, "S A L D O");
        const std::string rule(kWidth, '-');
        write("99", l1);
        write("01", l2);
        write("01", l3);
        write("02", title);
        write("02", l4);
        write("01", rule);
        write("01", l6);
        write("01", l7);
        write("01", rule);
        r_.pages.line_count = 10;
        r_.pages.heading_needed = false;
    }

    // The rate as stored (five decimals) in 7 positions; from 10 on, the
    // integer digits take the places of the last decimals.
    static std::string rate_text(const Decimal& rate) {
        const std::string whole = std::to_string(static_cast<long long>(rate.rescale(0).units()));
        const int decimals = std::max(0, 6 - static_cast<int>(whole.size()));
        std::string digits = rate.rescale(decimals).str();
        if (digits.size() > 7) digits = digits.substr(digits.size() - 7);
        return std::string(7 - digits.size(), ' ') + digits;
    }

    edit::PrintLine detail_line() const {
        const fld::CBytes a = r_.account;
        const Decimal capital = account::balance.get(a);
        const Decimal interest = account::accrued_interest.get(a);
        edit::PrintLine l(kWidth);
        l.put(1, edit::date_slashed(account::maturity_date.text(a), true))
            .put(12, account::listing_key(a))
            .put(32, account::holder_name.get(a).substr(0, 38))
            .put(71, edit::date_slashed(account::accrual_start_date.text(a), false))
            .put(83, edit::numeric(account::term_days.get(a), "ZZZZ"))
            .put(90, rate_text(account::account_rate.get(a)))
            .put(111, edit::numeric(capital, kAmount))
            .put(132, edit::numeric(interest, kAmount))
            .put(154, edit::numeric(capital + interest, kAmount));
        return l;
    }

    static edit::PrintLine subtotal_line(const Totals& t) {
        edit::PrintLine l(kWidth);
        l.put(31, "No. DE LIBRETAS :")
            .put(51, edit::numeric(t.count, "ZZZZ9"))
            .put(111, edit::numeric(t.capital, kAmount))
            .put(132, edit::numeric(t.interest, kAmount))
            .put(154, edit::numeric(t.with_interest, kAmount));
        return l;
    }

    // --- Close-down -------------------------------------------------------------

    int close_down() {
        spool::record_totals(c_, f_, report_);
        spool::close_report(c_, f_, report_);
        run::close_files(c_, f_,
                         {{"FCONA15", r_.currency, {r_.currency_key}},
                          {"OAHOA01", r_.product, {r_.product_key}},
                          {account::file_routine(c_),
                           r_.account,
                           {r_.account_areas.key2, r_.account_areas.key3, r_.account_areas.key4, r_.account_areas.key5,
                            r_.account_areas.key6, r_.account_areas.key7}},
                          {"OAHOA50", r_.product_class, {r_.class_key}},
                          {"OAHOA87", r_.row},
                          {"SCONA05", r_.office, {r_.office_key}}});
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

int oahot05(call_args::Args args, Working& w) {
    if (args.empty() || args[0].size < ca::kSize) return 1;
    ca::CommonArea c = ca::from_args(args);
    if (args.size() < 5 || args[1].size < selection::kMaturityNameSize ||
        args[2].size < selection::kMaturityNameSize || args[3].size < selection::kMaturityNameSize ||
        args[4].size < 1) {
        ca::fail(c, "OAHOT05: llamada sin los tres nombres de seleccion y la opcion");
        return 1;
    }
    run::start_up(c, w.frame, kRunProgram);
    ca::enter_program(c, kProgram);
    w.run = Run{};
    Parameters p;
    p.offices = args[1].bytes().first(selection::kMaturityNameSize);
    p.products = args[2].bytes().first(selection::kMaturityNameSize);
    p.currencies = args[3].bytes().first(selection::kMaturityNameSize);
    p.option = static_cast<char>(args[4].data[0]);
    return MaturityReport(c, p, w).run();
}

}  // namespace
}  // namespace vq::fixedterm

VQ_PROGRAM(OAHOT05, vq::fixedterm::Working, vq::fixedterm::oahot05)
namespace {
const bool vq_alias_OAHOT05A = ::vq::host::register_alias("OAHOT05A", "OAHOT05");
}

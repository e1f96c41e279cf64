// OAHOT22A: the balance-range scale "ESCALA DE CUANTIA".
//
// For the accounts of one currency, per office, product and holding type:
// how many accounts hold a balance within each balance range of their
// product and holding type (BALANCE-RANGE-RECORD, OAHOA18), and the sum of
// their balances.  Two passes: the first walks the institution's accounts
// and counts them into the range-total work file OAHOA19, one record per
// office, currency, product, holding type and range; the second walks
// OAHOA19 in key order and prints it through the report spool, a page
// group per office, currency and product, a sub-title per holding type and
// a total per product.  Called by the suite's menu.
//
// Parameters: COMMON-AREA; the selection, positions 5-7 the currency of
// the accounts to count, 8-27 a sub-title for the title line.
//
// It builds no run record and writes no run log, and it leaves its
// file-access routines open.
//
// Where it goes beyond the routine it replaces
//   * OAHOA19 is emptied at the start of every run: the totals are this
//     run's alone, and a second run gives the same report, not the sum of
//     both.
//   * A product and holding type without a range record count every
//     positive balance in the one range 0.01 to 9,999,999,999,999.99;
//     ranges 2 to 10 hold nothing then (never the previous product's
//     ranges), so a negative balance there ends the run with "000002953",
//     as any balance outside every range does.  A range whose limits are
//     not valid packed numbers (blanks) holds nothing either.
//   * A failed read or write ends the run, as before, and sets the error
//     flag with a message naming the routine, function and status.
#include <cstring>
#include <string>

#include "layouts/account_record.h"
#include "layouts/balance_range_records.h"
#include "layouts/common_area.h"
#include "layouts/edited.h"
#include "layouts/system_records.h"
#include "platform/host/runtime.h"
#include "procedures/access_call.h"
#include "procedures/account_file.h"
#include "procedures/failure.h"
#include "procedures/messages.h"
#include "procedures/run_frame.h"
#include "procedures/spool.h"

namespace vq::statements {
namespace {

constexpr std::string_view kProgram = "OAHOT22A";
constexpr std::string_view kProgramName = "Oahot22a";
constexpr std::string_view kRanges = "OAHOA18";
constexpr std::string_view kTotals = "OAHOA19";
constexpr std::size_t kWidth = 77;
constexpr std::size_t kSelectionSize = 27;

// The range limits of the range record in hand; a range that holds no
// balance is absent.
struct Range {
    Decimal lower{0, 2};
    Decimal upper{0, 2};
    bool present = false;
};

// What one run works with; set afresh at every call.
struct Run {
    account::Record account;
    account_file::KeyAreas account_areas;
    balance_range::Record range_record;
    Range ranges[balance_range::kRangeCount];
    range_total::Record total;  // the range total in hand
    bool total_in_hand = false;
    bool total_stored = false;       // read from the file: updated, not inserted
    range_total::Record total_read;  // the area of the total's look-up

    // The report pass.
    range_total::Record row;
    std::string date_text;
    std::string institution_name;  // 88
    std::string office_name;       // 25
    std::string selection_title;   // 20, from the selection
    std::string kind_title;        // 14, from the holding type
    int line_counter = 0;
    bool new_page = false;
    std::string group_institution, group_office = "   ", group_currency, group_product, group_type;
    std::int64_t product_count = 0;
    Decimal product_sum{0, 2};
};

struct Working {
    run::Frame frame;
    spool::Report report;
    Run run;
};

class Scale {
public:
    Scale(ca::CommonArea c, std::span<const std::uint8_t> selection, Working& w)
        : c_(c), f_(w.frame), report_(w.report), r_(w.run) {
        currency_ = std::string(reinterpret_cast<const char*>(selection.data()) + 4, 3);
        r_.selection_title.assign(reinterpret_cast<const char*>(selection.data()) + 7, 20);
        institution_ = std::string(ca::institution_code.get(c));
    }

    // A thrown error closes the report on its way out, without the totals
    // of a report it cut short.
    void run() {
        open_report();
        failure::with_close_down(
            [&] {
                if (empty_totals() && count_accounts()) print_report();
            },
            [&] {
                close_report();
                return 0;
            },
            [&] { spool::close_report(c_, f_, report_); });
    }

private:
    // --- Start and end ---------------------------------------------------

    void open_report() {
        report_.set_program(kProgramName, "10", 70);
        spool::open_report(c_, f_, report_);
    }

    void close_report() {
        spool::record_totals(c_, f_, report_);
        spool::close_report(c_, f_, report_);
    }

    bool failed(std::string_view routine, int function, int status, bool with_account) {
        failure::fail_status(c_, kProgram, routine, function, status,
                        with_account ? account::display_key(r_.account) : std::string());
        return false;
    }

    // Every record of the work file goes before the count: this run's
    // totals stand alone.
    bool empty_totals() {
        range_total::Record any;
        for (;;) {  // each delete removes one record; the walk ends at 9
            int status = f_.access(c_, kTotals, rm::kGetFirst, any, {}, 0, 0);
            if (status == rm::kEndOfFile) return true;
            if (status != rm::kOk) return failed(kTotals, rm::kGetFirst, status, false);
            status = f_.access(c_, kTotals, rm::kDelete, any, {}, 0, 0);
            if (status != rm::kOk) return failed(kTotals, rm::kDelete, status, false);
        }
    }

    // --- First pass: counting -------------------------------------------

    bool count_accounts() {
        account::key.set(r_.account, institution_ + std::string(17, '0'));
        int function = rm::kGetGreaterOrEqual;
        int status = account_file::call(c_, f_, function, r_.account, r_.account_areas);
        if (status == rm::kNotOpen || status == rm::kEndOfFile) return write_total();
        // Each get-next moves one account on; the walk ends on a status.
        while (status == rm::kOk) {
            if (!account::institution.equals(r_.account, institution_)) break;
            if (counts()) {
                if (!load_ranges()) return false;
                const int n = range_of(account::balance.get(r_.account));
                if (n == 0) {
                    messages::raise_message(c_, "000002953");
                    return false;
                }
                if (!take_total(n)) return false;
                add_account();
            }
            function = rm::kGetNext;
            status = account_file::call(c_, f_, function, r_.account, r_.account_areas);
        }
        if (status != rm::kOk && status != rm::kEndOfFile)
            return failed(account::file_routine(c_), function, status, false);
        return write_total();
    }

    bool counts() const {
        return !account::balance.get(r_.account).is_zero() &&
               !account::is_no_date(account::next_period_end_date.text(r_.account)) &&
               account::currency.equals(r_.account, currency_);
    }

    std::string range_key() const {
        return std::string(account::institution.get(r_.account)) + std::string(account::currency.get(r_.account)) +
               std::string(account::product.get(r_.account)) + std::string(account::holder_type.get(r_.account));
    }

    bool load_ranges() {
        const std::string key = range_key();
        if (balance_range::key.equals(r_.range_record, key)) return true;
        r_.range_record = balance_range::Record();
        balance_range::key.set(r_.range_record, key);
        auto first = balance_range::range(r_.range_record.span(), 1);
        balance_range::range_field::lower_limit.set(first, Decimal::parse("0.01"));
        balance_range::range_field::upper_limit.set(first, Decimal::parse("9999999999999.99"));
        const int status = f_.access(c_, kRanges, rm::kGetEqual, r_.range_record, {}, 0, -2);
        if (status == rm::kNotOpen || status == rm::kKeyNotFound) {
            for (Range& range : r_.ranges) range = Range{};
            r_.ranges[0] = Range{Decimal::parse("0.01"), Decimal::parse("9999999999999.99"), true};
            balance_range::key.set(r_.range_record, key);
            return true;
        }
        if (status != rm::kOk) return failed(kRanges, rm::kGetEqual, status, true);
        for (int n = 1; n <= balance_range::kRangeCount; ++n) {
            auto bytes = balance_range::range(fld::CBytes(r_.range_record), n);
            bool lower_valid = true, upper_valid = true;
            Range& range = r_.ranges[n - 1];
            range.lower = balance_range::range_field::lower_limit.get(bytes, &lower_valid);
            range.upper = balance_range::range_field::upper_limit.get(bytes, &upper_valid);
            range.present = lower_valid && upper_valid;
        }
        return true;
    }

    // The first range, 1 to 10, that holds the balance; 0 when none does.
    int range_of(const Decimal& balance) const {
        for (int n = 1; n <= balance_range::kRangeCount; ++n) {
            const Range& range = r_.ranges[n - 1];
            if (range.present && range.lower <= balance && balance <= range.upper) return n;
        }
        return 0;
    }

    // The total of the account's range, continued when the file holds it.
    bool take_total(int n) {
        range_total::Record wanted;
        range_total::institution_code.set(wanted, account::institution.get(r_.account));
        range_total::office_code.set(wanted, account::office.get(r_.account));
        range_total::currency_code.set(wanted, account::currency.get(r_.account));
        range_total::product_code.set(wanted, account::product.get(r_.account));
        range_total::holding_type.set(wanted, account::holder_type.get(r_.account));
        range_total::lower_limit.set(wanted, r_.ranges[n - 1].lower.abs());
        range_total::upper_limit.set(wanted, r_.ranges[n - 1].upper.abs());
        if (r_.total_in_hand && range_total::key.get(r_.total) == range_total::key.get(wanted)) return true;
        if (!write_total()) return false;

        r_.total = wanted;
        range_total::account_count.set(r_.total, std::int64_t{0});
        range_total::balance_sum.set(r_.total, Decimal(0, 2));
        r_.total_read = r_.total;
        r_.total_in_hand = true;
        r_.total_stored = f_.access(c_, kTotals, rm::kGetEqual, r_.total_read, {}, 0, 0) == rm::kOk;
        if (r_.total_stored) {
            range_total::account_count.set(r_.total, range_total::account_count.get(r_.total_read));
            range_total::balance_sum.set(r_.total, range_total::balance_sum.get(r_.total_read));
        }
        return true;
    }

    void add_account() {
        range_total::account_count.set(r_.total, range_total::account_count.get(r_.total) + Decimal::integer(1));
        const Decimal sum = range_total::balance_sum.get(r_.total) + account::balance.get(r_.account);
        range_total::balance_sum.set(r_.total, sum.abs());
    }

    bool write_total() {
        if (!r_.total_in_hand) return true;
        if (range_total::account_count.get(r_.total).is_zero() && range_total::balance_sum.get(r_.total).is_zero())
            return true;
        const int function = r_.total_stored ? rm::kUpdate : rm::kInsert;
        const int status = f_.access(c_, kTotals, function, r_.total, {}, 0, 0);
        if (status != rm::kOk) return failed(kTotals, function, status, false);
        return true;
    }

    // --- Second pass: the report ----------------------------------------

    void print_report() {
        r_.date_text = edit::date_slashed(ca::process_date.text(c_), true);
        r_.row.fill('0');
        int function = rm::kGetGreaterOrEqual;
        int status = f_.access(c_, kTotals, function, r_.row, {}, 0, 0);
        if (status == rm::kNotOpen || status == rm::kEndOfFile) return;
        if (status == rm::kOk) first_row();
        // Each get-next moves one total on; the walk ends on a status.
        while (status == rm::kOk) {
            compare_groups();
            detail();
            function = rm::kGetNext;
            status = f_.access(c_, kTotals, function, r_.row, {}, 0, 0);
        }
        if (status == rm::kEndOfFile) {
            product_total();
            group_close();
        } else {
            failed(kTotals, function, status, false);
        }
    }

    std::string row_institution() const { return std::string(range_total::institution_code.get(r_.row)); }
    std::string row_office() const { return std::string(range_total::office_code.get(r_.row)); }
    std::string row_currency() const { return std::string(range_total::currency_code.get(r_.row)); }
    std::string row_product() const { return std::string(range_total::product_code.get(r_.row)); }
    std::string row_type() const { return std::string(range_total::holding_type.get(r_.row)); }

    void first_row() {
        look_up_institution();
        // The office key is taken with the office's name; an office "000"
        // keeps it unset, so the comparison below starts its group again.
        if (row_office() != "000") {
            look_up_office();
            r_.group_office = row_office();
        }
        r_.group_institution = row_institution();
        r_.group_currency = row_currency();
        r_.group_product = row_product();
        r_.group_type = row_type();
        r_.new_page = true;
        kind_title();
    }

    void set_group_keys() {
        r_.group_institution = row_institution();
        r_.group_office = row_office();
        r_.group_currency = row_currency();
        r_.group_product = row_product();
        r_.group_type = row_type();
    }

    // From the outermost key in: each change starts its group, and a
    // change of institution makes the office and currency start again.
    void compare_groups() {
        if (row_institution() != r_.group_institution) {
            product_total();
            group_close();
            look_up_institution();
            r_.group_institution = row_institution();
            r_.new_page = true;
            kind_title();
            r_.group_office = "000";
            r_.group_currency = "999";
        }
        if (row_office() != r_.group_office) {
            product_total();
            group_close();
            look_up_office();
            set_group_keys();
            r_.new_page = true;
            kind_title();
        }
        if (row_currency() != r_.group_currency) {
            product_total();
            group_close();
            set_group_keys();
            r_.new_page = true;
            kind_title();
        }
        if (row_product() != r_.group_product) {
            product_total();
            group_close();
            set_group_keys();
            r_.new_page = true;
            kind_title();
        }
        if (row_type() != r_.group_type) {
            kind_change();
            r_.group_type = row_type();
            kind_title();
        }
    }

    void look_up_institution() {
        institution::Record rec;
        institution::institution_code.set(rec, row_institution());
        const int status = f_.access(c_, "SCONA03", rm::kGetEqual, rec, {}, 0, -2);
        r_.institution_name = status == rm::kOk ? std::string(institution::name.get(rec)) : row_institution();
        r_.institution_name.resize(88, ' ');
    }

    void look_up_office() {
        office::Record rec;
        std::uint8_t key_area[office::kKeyAreaSize];
        std::memset(key_area, ' ', sizeof key_area);
        office::institution_code.set(rec, row_institution());
        office::office_code.set(rec, row_office());
        const int status = f_.access(c_, "SCONA05", rm::kGetEqual, rec, {key_area}, 0, -2);
        r_.office_name = status == rm::kOk ? std::string(office::name.get(rec)) : row_office();
        r_.office_name.resize(25, ' ');
    }

    // --- Lines ------------------------------------------------------------

    void print(std::string_view control, std::string_view text) { spool::write_line(c_, f_, report_, control, text); }

    void count_lines(int n) {
        r_.line_counter += n;
        if (r_.line_counter > page_length()) r_.new_page = true;
    }

    int page_length() const { return static_cast<int>(ca::lines_per_page.num(c_)); }

    void heading_if_due() {
        if (r_.new_page) page_heading();
    }

    static edit::PrintLine bars() {
        edit::PrintLine line(kWidth);
        for (std::size_t at : {0, 41, 53, 76}) line.put(at, "|");
        return line;
    }

    static std::string_view product_line_text(std::string_view product, std::size_t& column) {
        struct Row {
            std::string_view product, text;
            std::size_t column;
        };
        static constexpr Row kRows[] = {
            {"001", "(AHORROS)", 34},
            {"002", "(PLAZO  FIJO)", 32},
            {"003", "(AHORROS-ORDENES DE PAGO)", 26},
            {"004", "(AHORROS-CTS)", 32},
            {"005", "(DEPOSITOS EN GARANTIA)", 27},
            {"006", "    (LIBRETA  DORADA)    ", 27},
        };
        for (const Row& row : kRows)
            if (row.product == product) {
                column = row.column;
                return row.text;
            }
        return {};
    }

    void page_heading() {
        print("99", edit::PrintLine(kWidth)
                        .put(0, std::string_view(r_.institution_name).substr(0, 44))
                        .put(48, kProgramName)
                        .put(59, "FECHA.-")
                        .put(67, r_.date_text));
        edit::PrintLine second(kWidth);
        second.put(0, std::string_view(r_.institution_name).substr(44, 44));
        if (ca::is_practice(c_)) second.put(48, "PRACTICAS");
        print("01", second);
        print("01", edit::PrintLine(kWidth).put(0, r_.office_name));
        print("02", edit::PrintLine(kWidth).put(19, "ESCALA DE CUANTIA").put(38, r_.selection_title));
        std::size_t column = 0;
        std::string_view product_text = product_line_text(r_.group_product, column);
        if (!product_text.empty()) print("01", edit::PrintLine(kWidth).put(column, product_text));
        const std::string rule(kWidth, '-');
        print("02", rule);
        print("01", edit::PrintLine(kWidth)
                        .put(0, "|")
                        .put(14, "R  A  N  G  O")
                        .put(41, "I No.CUENTAS")
                        .put(53, "|")
                        .put(59, "I M P O R T E")
                        .put(76, "|"));
        print("01", rule);
        r_.line_counter = 10;
        r_.new_page = false;
    }

    static std::string_view holding_type_title(std::string_view type) {
        if (type == "1") return "INDIVIDUALES";
        if (type == "2") return "MANCOMUNADAS";
        if (type == "3") return "ASOCIATIVAS";
        if (type == "4") return "MENORES";
        if (type == "5") return "SOLIDARIAS";
        return {};
    }

    void kind_title() {
        std::string_view title = holding_type_title(row_type());
        if (!title.empty()) r_.kind_title = std::string(title);
        heading_if_due();
        print("01", bars().put(2, r_.kind_title));
        print("01", bars());
        count_lines(2);
    }

    edit::PrintLine closing_rule() const { return bars().fill(1, 40, '-').fill(42, 52, '-').fill(54, 75, '-'); }

    void kind_change() {
        heading_if_due();
        if (r_.group_type == "0") return;
        print("01", bars());
        print("01", closing_rule());
        print("01", bars());
        count_lines(3);
    }

    void product_total() {
        if (r_.product_count != 0 || !r_.product_sum.is_zero()) {
            heading_if_due();
            print("01", bars());
            print("01", bars()
                            .put(15, "TOTAL")
                            .put(43, edit::numeric(r_.product_count, "Z,ZZZ,ZZZ"))
                            .put(55, edit::total(r_.product_sum, "Z,ZZZ,ZZZ,ZZZ,ZZZ.ZZ", "product_sum")));
            count_lines(1);
        }
        r_.product_count = 0;
        r_.product_sum = Decimal(0, 2);
    }

    void group_close() {
        if (r_.group_type == "0") return;
        heading_if_due();
        print("01", closing_rule());
        count_lines(1);
    }

    void detail() {
        const Decimal count = range_total::account_count.get(r_.row);
        const Decimal sum = range_total::balance_sum.get(r_.row);
        edit::PrintLine line = bars();
        line.put(2, edit::numeric(range_total::lower_limit.get(r_.row), "Z,ZZZ,ZZZ,ZZZ,ZZ9"))
            .put(19, " A")
            .put(23, edit::numeric(range_total::upper_limit.get(r_.row), "Z,ZZZ,ZZZ,ZZZ,ZZ9"))
            .put(43, edit::numeric(count, "Z,ZZZ,ZZZ"))
            .put(55, edit::numeric(sum, "Z,ZZZ,ZZZ,ZZZ,ZZZ.ZZ"));
        r_.product_count += static_cast<std::int64_t>(count.units());
        r_.product_sum += sum;
        heading_if_due();
        print("01", line);
        count_lines(1);
    }

    ca::CommonArea c_;
    run::Frame& f_;
    spool::Report& report_;
    Run& r_;
    std::string currency_;
    std::string institution_;
};

int oahot22a(call_args::Args args, Working& w) {
    if (args.empty() || args[0].size < ca::kSize) return 1;
    ca::CommonArea c = ca::from_args(args);
    if (args.size() < 2 || args[1].size < kSelectionSize) {
        ca::fail(c, "OAHOT22A: llamada sin el parametro de seleccion");
        return 1;
    }
    direct::load_on_first_call(w.frame.rm);
    ca::enter_program(c, kProgramName);
    w.run = Run{};
    Scale(c, std::span<const std::uint8_t>(args[1].data, args[1].size), w).run();
    return 0;
}

}  // namespace
}  // namespace vq::statements

VQ_PROGRAM(OAHOT22A, vq::statements::Working, vq::statements::oahot22a)

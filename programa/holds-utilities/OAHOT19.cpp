// OAHOT19 (also called OAHOT19A): the holds listing "R E T E N C I O N E S".
//
// Lists the active holds of the savings accounts of institution "0001",
// selected by hold reason, on the spooled report "OAHOT19 " (print density
// "15", 167 columns): one line per hold with the account, the holder's
// name, the reason, the hold and expiry dates, the cheque or loan data and
// the held amount, grouped by office, product and currency, each group on
// a new page with a total when the total is not zero.  A guarantee hold
// (reason "05") shows whether its loan is current, cancelled or not known
// to the credits module.  It only reads data files.
//
// Items: common area; HOLD-REASON-SELECTION X(100): character 100 "X"
// selects every reason; otherwise a hold of reason n (01 to 99) is listed
// when character n is "X", and a reason that is not 01 to 99 (blank, "00",
// not digits) counts as "04".
//
// The institution "0001" is the listing's own, not the common area's.
//
// Reason texts: those of the reason table for "00" to "10"; a code the
// table has no text for prints blank when it is "11" to "99" and "OTRAS"
// when it is no two-digit code at all.
//
// Failures: a read that answers what no step expects (84 locked included)
// ends the listing with the error flag '1' and a message naming the
// routine, the function, the result and the account; the report is
// finished and closed, the files closed and the run log written.  Missing
// office, product, class, account or loan records do not stop it: their
// defaults print.  A look-up by greater-or-equal counts a record of
// another key as not found, so another office's or product's name is never
// printed for a missing one.
#include <cstring>
#include <string>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/decimal.h"
#include "layouts/edited.h"
#include "layouts/hold_record.h"
#include "layouts/loan_record.h"
#include "layouts/product_records.h"
#include "layouts/system_records.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "procedures/account_file.h"
#include "procedures/failure.h"
#include "procedures/holds.h"
#include "procedures/loans.h"
#include "procedures/run_frame.h"
#include "procedures/spool.h"

namespace vq::holds_utilities {
namespace {

constexpr std::string_view kProgram = "OAHOT19";
constexpr std::string_view kInstitution = "0001";
constexpr std::size_t kWidth = 167;
constexpr std::string_view kAmountPicture = "Z,ZZZ,ZZZ,ZZZ,ZZZ.ZZ";
constexpr std::string_view kDatePicture = "ZZ/ZZ/ZZZZ";
constexpr char kOrdinal = '\xA7';  // "º" in code page 850

struct Working {
    run::Frame frame;
    spool::Report report;
    holds::HoldArea hold;
    account::Record account;
    account_file::KeyAreas account_keys;
    product::Record product;
    std::uint8_t product_key[product::kKeySize];
    product_class::Record product_class;
    std::uint8_t class_key[product_class::kKeyAreaSize];
    office::Record office;
    std::uint8_t office_key[office::kKeyAreaSize];
    loans::LoanArea loan;
};

// A report line of 167 columns.
class Line {
public:
    Line() : text_(kWidth, ' ') {}
    Line& put(std::size_t column, std::string_view s) {
        for (std::size_t i = 0; i < s.size() && column + i < kWidth; ++i) text_[column + i] = s[i];
        return *this;
    }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

std::string date_edited(std::string_view yyyymmdd) {
    if (yyyymmdd.size() != 8) return std::string(10, ' ');
    const std::string ddmmyyyy = std::string(yyyymmdd.substr(6, 2)) + std::string(yyyymmdd.substr(4, 2)) +
                                 std::string(yyyymmdd.substr(0, 4));
    bool valid = true;
    const Decimal n = fld::display_get(fld::CBytes(reinterpret_cast<const std::uint8_t*>(ddmmyyyy.data()), 8), 0,
                                       false, &valid);
    return edit::numeric(n, kDatePicture);
}

// The code the selection goes by.
std::string selection_code(std::string_view reason) {
    const bool digits = reason.size() == 2 && reason[0] >= '0' && reason[0] <= '9' && reason[1] >= '0' &&
                        reason[1] <= '9';
    if (!digits || reason == "00") return std::string(hold::kReasonOther);
    return std::string(reason);
}

std::string reason_text(std::string_view code) {
    const bool digits = code.size() == 2 && code[0] >= '0' && code[0] <= '9' && code[1] >= '0' && code[1] <= '9';
    if (!digits) return std::string(hold::reason_text(hold::kReasonOther));
    return std::string(hold::reason_text(code));
}

// What ended a listing that did not run to its end.
struct Failure {
    std::string_view routine;
    int function = 0;
    int status = 0;
    std::string account;
    explicit operator bool() const { return status != 0; }
};

class Listing {
public:
    Listing(ca::CommonArea c, Working& w, std::string_view selection) : c_(c), w_(w), selection_(selection) {}

    Failure run() {
        prepare_headings();
        spool::open_report(c_, w_.frame, w_.report);
        Failure f = walk();
        spool::record_totals(c_, w_.frame, w_.report);
        spool::close_report(c_, w_.frame, w_.report);
        return f;
    }

private:
    // --- Headings -------------------------------------------------------------

    void prepare_headings() {
        w_.report.set_program("OAHOT19 ", "15", static_cast<int>(kWidth));
        const std::string_view name = ca::institution_name.get(c_);
        const host::Stamp now = host::now();
        heading1_ = Line().put(0, name.substr(0, 44)).put(93, kProgram).put(148, "PAGINA.-").text();
        Line h2;
        h2.put(0, name.substr(44, 44));
        if (ca::is_practice(c_)) h2.put(92, "PRACTICAS");
        h2.put(149, "FECHA.-").put(157, edit::date_slashed(ca::process_date.text(c_), false));
        heading2_ = h2.text();
        std::string time = now.time.substr(0, 2) + ":" + now.time.substr(2, 2);
        if (time[0] == '0') time[0] = ' ';
        heading3_ = Line().put(148, "HORA.-").put(162, time).text();
        office_heading_ = std::string(25, ' ');
        class_heading_ = std::string(30, ' ');
        currency_heading_ = std::string(20, ' ');
    }

    void print_headings() {
        ++page_;
        const std::string page = edit::numeric(page_ % 10000, "Z,ZZZ");
        write("99", Line().put(0, heading1_).put(162, page).text());
        write("01", heading2_);
        write("01", heading3_);
        write("02", Line().put(73, "R E T E N C I O N E S").text());
        write("02", Line().put(0, office_heading_).put(70, class_heading_).put(147, currency_heading_).text());
        write("01", std::string(kWidth, '-'));
        write("01", Line().put(78, "FECHA").put(88, "FECHA").put(97, "COD").put(127, "PLA").text());
        const std::string ordinal(1, kOrdinal);
        write("01", Line()
                        .put(0, "   N" + ordinal + "  LIBRETA")
                        .put(29, "APELLIDOS Y NOMBRE")
                        .put(64, "MOTIVO")
                        .put(77, "RETENCION")
                        .put(89, "VTO.")
                        .put(97, "BCO")
                        .put(103, "N" + ordinal + " CTA.CTE.")
                        .put(117, "N" + ordinal + "  CHEQUE")
                        .put(128, "ZA")
                        .put(134, "UBICACION")
                        .put(153, "IMPORTE")
                        .text());
        write("01", std::string(kWidth, '-'));
        line_counter_ = 10;
        page_break_ = false;
    }

    void write(std::string_view control, const std::string& text) {
        spool::write_line(c_, w_.frame, w_.report, control, text);
    }

    void print_total() {
        if (!total_.is_zero()) {
            if (page_break_) print_headings();
            write("02", Line()
                            .put(40, "T O T A L   R E T E N C I O N")
                            .put(147, edit::total(total_, kAmountPicture, "held_total"))
                            .text());
        }
        total_ = Decimal(0, 2);
    }

    // --- The walk over the holds ----------------------------------------------

    Failure walk() {
        hold::Record& h = w_.hold.record;
        hold::key0.fill(h, '0');
        hold::account_key.set(h, kInstitution);
        int function = rm::kGetGreaterOrEqual;
        // Each read moves one hold on along key 0; the walk ends on the first
        // status other than 0 or the first hold of another institution.
        for (;;) {
            const int result = w_.hold.call(c_, w_.frame, function, -2);
            if (result != rm::kOk) {
                const bool first = function == rm::kGetGreaterOrEqual;
                if (first && (result == rm::kNotOpen || result == rm::kEndOfFile)) return {};
                if (!first && result == rm::kEndOfFile) {
                    print_total();
                    return {};
                }
                return {holds::kRoutine, function, result, {}};
            }
            function = rm::kGetNext;
            if (!hold::is_active(h)) continue;
            if (!hold::account_key.get(h).starts_with(kInstitution)) {
                print_total();
                return {};
            }
            if (Failure f = list(h)) return f;
        }
    }

    std::string_view office_of(fld::CBytes h) const { return hold::account_key.get(h).substr(4, 3); }
    std::string_view product_of(fld::CBytes h) const { return hold::account_key.get(h).substr(7, 3); }
    std::string_view currency_of(fld::CBytes h) const { return hold::account_key.get(h).substr(10, 3); }

    Failure list(const hold::Record& h) {
        if (office_of(h) != office_) {
            print_total();
            office_ = office_of(h);
            if (Failure f = read_office()) return f;
            currency_heading_ = std::string(20, ' ');
            product_ = "   ";  // a product no hold carries: the product break follows
            page_break_ = true;
        }
        if (product_of(h) != product_ || currency_of(h) != currency_) {
            print_total();
            product_ = product_of(h);
            currency_ = currency_of(h);
            if (Failure f = read_product()) return f;
            page_break_ = true;
        }
        if (!selected(h)) return {};
        Line detail;
        if (Failure f = build_detail(h, detail)) return f;
        total_ += hold::held_amount.get(h);
        if (page_break_) print_headings();
        write("01", detail.text());
        ++line_counter_;
        if (line_counter_ > ca::lines_per_page.num(c_)) page_break_ = true;
        return {};
    }

    bool selected(const hold::Record& h) const {
        if (selection_[99] == 'X') return true;
        const std::string code = selection_code(hold::reason.get(h));
        const int n = (code[0] - '0') * 10 + (code[1] - '0');
        return selection_[static_cast<std::size_t>(n - 1)] == 'X';
    }

    // --- Look-ups ---------------------------------------------------------------

    static bool not_found(int result) {
        return result == rm::kNotOpen || result == rm::kKeyNotFound || result == rm::kEndOfFile;
    }

    Failure read_office() {
        office_heading_ = office_ + std::string(22, ' ');
        office::Record& o = w_.office;
        office::institution_code.set(o, kInstitution);
        office::office_code.set(o, office_);
        const int result = w_.frame.access(c_, "SCONA05", rm::kGetGreaterOrEqual, o.span(), {w_.office_key}, 0, -2);
        if (result == rm::kOk) {
            if (office::key.get(o) == std::string(kInstitution) + office_)
                office_heading_ = std::string(std::string_view(reinterpret_cast<const char*>(o.bytes) + 7, 25));
            return {};
        }
        if (not_found(result)) return {};
        return {"SCONA05", rm::kGetGreaterOrEqual, result, {}};
    }

    Failure read_product() {
        const std::string product_key = std::string(kInstitution) + product_ + currency_;
        currency_heading_ = currency_ + std::string(17, ' ');
        product::Record& p = w_.product;
        product::key.set(p, product_key);
        std::memcpy(w_.product_key, product_key.data(), product::kKeySize);
        int result = w_.frame.access(c_, "OAHOA01", rm::kGetGreaterOrEqual, p.span(), {w_.product_key}, 0, -2);
        if (result == rm::kOk && product::key.get(p) == product_key)
            currency_heading_ = std::string(product::currency_name.get(p));
        else if (result != rm::kOk && !not_found(result))
            return {"OAHOA01", rm::kGetGreaterOrEqual, result, {}};

        const std::string class_key = std::string(kInstitution) + product_;
        class_heading_ = class_key + std::string(23, ' ');
        product_class::Record& k = w_.product_class;
        product_class::key.set(k, class_key);
        result = w_.frame.access(c_, "OAHOA50", rm::kGetGreaterOrEqual, k.span(), {w_.class_key}, 0, -2);
        if (result == rm::kOk && product_class::key.get(k) == class_key)
            class_heading_ = std::string(product_class::description.get(k));
        else if (result != rm::kOk && !not_found(result))
            return {"OAHOA50", rm::kGetGreaterOrEqual, result, {}};
        return {};
    }

    Failure build_detail(const hold::Record& h, Line& d) {
        const std::string_view key = hold::account_key.get(h);
        const std::string account_text = account::display_key(h);
        d.put(0, std::string(key.substr(4, 3)) + "-" + std::string(key.substr(7, 3)) + "-" +
                     std::string(key.substr(10, 3)) + "-" + std::string(key.substr(15, 5)) + "-" +
                     std::string(key.substr(20, 1)));

        account::Record& a = w_.account;
        account::key.set(a, key);
        const int result = account_file::call(c_, w_.frame, rm::kGetEqual, a, w_.account_keys, 0, -2);
        const bool found = result == rm::kOk;
        if (!found && !not_found(result)) return {account_file::routine(c_), rm::kGetEqual, result, account_text};
        d.put(20, found ? account::holder_name.get(a).substr(0, 37) : "NO EXISTE APELLIDOS Y NOMBRE");

        const std::string code = selection_[99] == 'X' ? std::string(hold::reason.get(h))
                                                       : selection_code(hold::reason.get(h));
        d.put(58, reason_text(code));
        const bool opening_date = product_of(h) == "002" && found;
        d.put(75, date_edited(opening_date ? account::accrual_start_date.text(a) : hold::hold_date.text(h)));
        d.put(86, date_edited(hold::expiry_date.text(h)));

        if (hold::reason.equals(h, hold::kReasonGuarantee)) {
            const std::string_view ref = hold::loan_reference.get(h);
            d.put(101, std::string(ref.substr(0, 8)) + " " + std::string(ref.substr(8, 2)) + "-" +
                           std::string(ref.substr(10, 4)) + " " + std::string(ref.substr(14, 4)) + "/" +
                           std::string(ref.substr(18, 6)));
            std::string state;
            if (Failure f = loan_state(h, state)) return {f.routine, f.function, f.status, account_text};
            d.put(131, state);
        } else {
            d.put(97, hold::cheque_bank.text(h));
            d.put(101, hold::cheque_account.get(h));
            d.put(117, hold::cheque_number.get(h));
            if (hold::reason.equals(h, hold::kReasonCheque)) {
                if (hold::state.equals(h, "01")) d.put(128, "MP ");
                if (hold::state.equals(h, "02")) d.put(128, "OP ");
            }
            d.put(131, hold::location.get(h));
        }
        d.put(147, edit::numeric(hold::held_amount.get(h), kAmountPicture));
        return {};
    }

    // The loan of a guarantee: current when the credits module holds it
    // with status "00", cancelled when only with "99".
    Failure loan_state(const hold::Record& h, std::string& state) {
        state = "NO REGISTRADO   ";
        const std::string_view ref = hold::loan_reference.get(h);
        for (std::string_view status : {loan::kCurrent, loan::kCancelled}) {
            loan::Record& l = w_.loan.record;
            l.fill('0');
            loan::institution.set(l, kInstitution);
            loan::reference_first.set(l, ref.substr(0, 8));
            loan::status.set(l, status);
            loan::reference_rest.set(l, ref.substr(8, 16));
            const int result = w_.loan.call(c_, w_.frame, rm::kGetEqual);
            if (result == rm::kOk) {
                state = status == loan::kCurrent ? "PTMO. VIGENTE   " : "PTMO. CANCELADO ";
                return {};
            }
            if (result != rm::kNotOpen && result != rm::kKeyNotFound) return {loans::kRoutine, rm::kGetEqual, result, {}};
        }
        return {};
    }

    ca::CommonArea c_;
    Working& w_;
    std::string_view selection_;
    std::string heading1_, heading2_, heading3_;
    std::string office_heading_, class_heading_, currency_heading_;
    std::string office_ = "000";
    std::string product_ = "000";
    std::string currency_ = "   ";  // no hold carries it: the first hold opens a group
    Decimal total_{0, 2};
    std::int64_t page_ = 0;
    std::int64_t line_counter_ = 0;
    bool page_break_ = true;
};

int oahot19(call_args::Args args, Working& w) {
    if (args.empty() || args[0].data == nullptr || args[0].size < ca::kSize) return 3;
    ca::CommonArea c = ca::from_args(args);
    run::start_up(c, w.frame, kProgram);
    if (args.size() < 2 || args[1].data == nullptr || args[1].size < 100) {
        ca::fail(c, std::string(kProgram) + ": lista de argumentos no valida");
        return run::finish(c, w.frame);
    }
    const std::string_view selection(reinterpret_cast<const char*>(args[1].data), 100);
    // The product-class and loan routines stay open, as the listing leaves them.
    const auto close_down = [&] {
        return run::close_down(c, w.frame,
                               {{"OAHOA01", w.product.span(), {w.product_key}},
                                account_file::to_close(c, w.account, w.account_keys),
                                w.hold.to_close(),
                                {"SCONA05", w.office.span(), {w.office_key}}});
    };
    // A thrown error closes the report (without the totals of a listing it
    // cut short) and the files, and stamps the run's end before it leaves.
    return failure::with_close_down(
        [&] {
            if (Failure f = Listing(c, w, selection).run())
                failure::fail_status(c, kProgram, f.routine, f.function, f.status, f.account);
        },
        close_down,
        [&] {
            spool::close_report(c, w.frame, w.report);
            close_down();
        });
}

}  // namespace
}  // namespace vq::holds_utilities

VQ_PROGRAM(OAHOT19, vq::holds_utilities::Working, vq::holds_utilities::oahot19)
namespace {
const bool vq_alias_OAHOT19A = ::vq::host::register_alias("OAHOT19A", "OAHOT19");
}

// OAHOR234: the narrow single-copy voucher.
//
// The voucher of one teller operation on a savings or fixed-term account
// in one column of 40 characters, for narrow printers: printed twice in a
// row, the second time with "COPIA" on the operator line, every printed
// line also kept as a voucher copy (kind "TI", program "OAHOR134", through
// Opera87).  The teller vouchers OAHOR179 and OAHOR179A call it with their
// seven items (OPERATION-PARAMETER-SET) when the user's voucher variant is
// "5" or "7", and keep it loaded: every call resets what it keeps of a
// voucher (pass counter, copy mark, line sequence, lines, the tax-line and
// closing-text switches) before use.
//
// Before printing, the interest engine brings the caller's account up to
// date when the account has a next period end; the voucher prints none of
// that interest.  The document goes to the printer routine under the
// operation name, form code "0003", codes "00", "00" and the first printer
// code of the set-up, no font, code 4 "00", code 5 "07"; the common area's
// page-control value is "0093" before every line.
//
// Where it goes beyond the routine it replaces
//   * A result of the first per-user printer set-up read other than 0, 3
//     and 4 ends the program before anything is printed with the error
//     flag and a message naming SCONA54 and the result: a voucher that was
//     never printed is not reported as printed.
//   * The side record (OAHOA106) gives the short layout only when it is
//     the account's own: the get-greater-or-equal may find a later
//     account's record, which says nothing of this account.
#include <cstring>
#include <string>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/edited.h"
#include "layouts/movement_record.h"
#include "layouts/operation_records.h"
#include "layouts/schedule_record.h"
#include "layouts/side_records.h"
#include "layouts/system_records.h"
#include "layouts/tax_records.h"
#include "layouts/voucher_records.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "procedures/failure.h"
#include "procedures/interest_call.h"
#include "procedures/printing.h"
#include "procedures/run_frame.h"
#include "programa/printing/operation_items.h"
#include "programa/printing/voucher_copies.h"

namespace vq::printing {
namespace {

constexpr std::string_view kProgram = "OAHOR234";
constexpr std::string_view kCopyProgram = "OAHOR134";
constexpr std::size_t kWidth = 40;
constexpr std::string_view kPageControl = "0093";
constexpr std::string_view kCopyMark = "COPIA";

// Check-protected amounts: every leading zero and separator an asterisk.
constexpr std::string_view kAmount16 = "*,***,***,***.**";       // ten integer digits
constexpr std::string_view kAmount18 = "***,***,***,***.**";     // twelve integer digits
constexpr std::string_view kAmount12 = "*,***,***.**";           // seven integer digits
constexpr std::string_view kBalance16 = "-----,---,--9.99";      // floating minus

struct Working {
    run::Frame frame;
    print::Setup setup;
    print::Document document;
    voucher_copies::Copy copy;
    office::Record office;
    std::uint8_t office_area[office::kKeyAreaSize];
    tax_parameter::Record tax;
    account_side::Record side;
    voucher_message::Record message;
    movement::Record movement;
    std::uint8_t movement_keys[3][48];
    schedule::Record schedule;
    interest_call::WorkAmount work_amount;
    std::uint8_t engine_item[2] = {' ', ' '};
    Working() {
        std::memset(office_area, ' ', sizeof office_area);
        std::memset(movement_keys, ' ', sizeof movement_keys);
    }
};

struct AmountLine {
    std::string_view label;
    Decimal amount;
};

class NarrowVoucher {
public:
    NarrowVoucher(const parameter_set::ParameterSet& p, Working& w) : p_(p), c_(p.c), w_(w) {}

    int run() {
        run::start_up(c_, w_.frame, kProgram);
        copy_mark_ = ca::context_word.equals(c_, "COPIAS") ? std::string(kCopyMark) : std::string();
        return failure::with_close_down([&] { work(); }, [&] { return close_down(); });
    }

private:
    std::string_view code() const { return operation::code.get(p_.operation); }
    std::string_view product_class() const { return product_class::product_class.get(p_.product_class); }
    Decimal slot(int n) const { return block::slot_amount(p_.block, n); }
    Decimal cash() const { return slot(3); }
    Decimal note() const { return slot(4); }
    Decimal cheques() const { return slot(5); }
    Decimal tax_amount() const { return slot(6); }
    Decimal capital() const { return slot(17); }
    Decimal interest() const { return slot(18); }

    bool no_voucher() const {
        const std::string_view flag = operation::driver_flag_2.get(p_.operation);
        if (flag == "N" || flag == "n") return true;
        return code() == "02" && (product_class() == "00" || product_class() == "03");
    }

    void work() {
        if (no_voucher()) return;
        w_.copy.start(c_, p_, voucher_copy::kNarrowKind, kCopyProgram);
        if (!read_own_setup()) return;
        read_tax();
        read_office();
        accrue_interest();
        build_amount_block();
        read_message();
        choose_layout();
        for (int pass = 0; pass < 2; ++pass)
            if (!print_pass()) return;
    }

    // --- Reads ------------------------------------------------------------

    bool read_own_setup() {
        printer_setup::user_key.set(w_.setup.user, ca::user_number.text(c_));
        printer_setup::font_name.set(w_.setup.user, "Courier 17cpi");
        printer_setup::first_code.set(w_.setup.user, "10");
        printer_setup::second_code.set(w_.setup.user, "00");
        printer_setup::third_code.set(w_.setup.user, "13");
        const int status =
            w_.frame.access(c_, "SCONA54", rm::kGetEqual, w_.setup.user, {w_.setup.second_area}, 0, -2);
        if (status == rm::kOk || status == rm::kNotOpen || status == rm::kKeyNotFound) return true;
        failure::fail_status(c_, kProgram, "SCONA54", rm::kGetEqual, status, account::display_key(p_.account));
        return false;
    }

    void read_tax() {
        tax_parameter::institution_code.set(w_.tax, operation::institution_code.get(p_.operation));
        const int status = w_.frame.access(c_, "OITFA03", rm::kGetEqual, w_.tax, {}, 0, -2);
        tax_lines_ = status == rm::kOk;
        if (status == rm::kOk || status == rm::kNotOpen || status == rm::kKeyNotFound) return;
        w_.frame.rm.set_status(status);
        direct::report_unexpected(w_.frame.rm, c_, "OITFA03 ", rm::kGetEqual, true);
    }

    void read_office() {
        office::institution_code.set(w_.office, operation::institution_code.get(p_.operation));
        office::office_code.set(w_.office, block::operating_office.get(p_.block));
        office::short_name.set(w_.office, block::office_name.get(p_.block).substr(0, 15));
        w_.frame.access(c_, "SCONA05", rm::kGetEqual, w_.office, {w_.office_area}, 0, -2);
    }

    void accrue_interest() {
        if (account::next_period_end_date.num(p_.account) > 99999900) return;
        interest_call::Items items{c_, p_.product, p_.account, p_.product_class, fld::Bytes(w_.work_amount.bytes)};
        if (product_class() == product_class::kFixedTerm) {
            const auto saved = fld::keep(operation::code, p_.operation);
            items.mode = operation::code.span(p_.operation);
            items.item = fld::Bytes(w_.engine_item);
            interest_call::accrue(items);
            saved.put_back(p_.operation);
        } else {
            interest_call::accrue(items);
        }
        ca::current_program_name.set(c_, kProgram);
    }

    void read_message() {
        voucher_message::institution_code.set(w_.message, operation::institution_code.get(p_.operation));
        closing_text_ = w_.frame.access(c_, "OPERA12", rm::kGetEqual, w_.message, {}, 0, -2) == rm::kOk &&
                        !voucher_message::text.equals(w_.message, "");
    }

    void choose_layout() {
        static constexpr std::string_view kShortCodes[] = {"01", "04", "07", "21", "22", "27"};
        for (std::string_view s : kShortCodes)
            if (code() == s) {
                short_layout_ = true;
                return;
            }
        account_side::account_key.set(w_.side, account::key.get(p_.account));
        const int status = w_.frame.access(c_, "OAHOA106", rm::kGetGreaterOrEqual, w_.side, {}, 0, -2);
        short_layout_ = status == rm::kOk && account_side::account_key.get(w_.side) == account::key.get(p_.account);
    }

    // --- The amount block ---------------------------------------------------

    void build_amount_block() {
        slots_.assign(4, AmountLine{"", Decimal()});
        total_ = Decimal();
        total_computed_ = false;
        if (code() == "03" || code() == "18") {
            total_computed_ = true;
            if (capital() > Decimal()) slots_[0] = {"CAPITAL", capital()};
            if (interest() > Decimal()) slots_[1] = {"INTERES", interest()};
            else if (interest() < Decimal()) slots_[1] = {"DSTO.INTERES", interest().abs()};
            if (tax_amount() > Decimal()) slots_[2] = {"ITF", tax_amount()};
            total_ = capital() + interest() - tax_amount();
            if (account::interest_period.text(p_.account) == "9999" &&
                account::maturity_date.num(p_.account) > ca::process_date.num(c_) &&
                product_class() == product_class::kFixedTerm && code() == "03")
                total_ = capital();
            if (total_ > Decimal()) slots_[3] = {"*   TOTAL   *", total_};
            return;
        }
        int lines = 0;
        auto take = [&](std::string_view label, const Decimal& amount) {
            if (!(amount > Decimal())) return;
            slots_[static_cast<std::size_t>(lines++)] = {label, amount};
            single_amount_ = amount;
        };
        take("EFECTIVO", cash());
        take("CHEQUES", cheques());
        take("NOTA", note());
        if (lines == 1) return;  // no total computed
        total_ = cash() + cheques() + note();
        total_computed_ = true;
        // Two lines: the total in slot 3; none or three: in slot 4.
        slots_[lines == 2 ? 2 : 3] = {"**  TOTAL  **", total_};
    }

    // The copy record's amount: the operation amount in the full layout;
    // in the short one the block's total, or the one payment line's amount
    // when a single line left no total.
    Decimal stored_amount() const {
        if (!short_layout_) return slot(1);
        return total_computed_ ? total_ : single_amount_;
    }

    // --- The lines ----------------------------------------------------------

    static edit::PrintLine line() { return edit::PrintLine(kWidth); }

    static std::string date_of(std::string_view yyyymmdd, bool blank_day_zero) {
        return edit::date_slashed(yyyymmdd, blank_day_zero);
    }

    std::string operator_line() const {
        return line().at(1, "OPERADOR : ").at(12, ca::user_number.text(c_)).at(36, copy_mark_).text();
    }

    std::vector<std::string> header_lines() const {
        std::vector<std::string> l;
        l.push_back(line().at(1, ca::voucher_heading_text.get(c_).substr(0, kWidth)).text());
        l.push_back(line().at(1, office::short_name.get(w_.office)).text());
        edit::PrintLine taxpayer = line().at(1, "RUC: ").at(6, ca::institution_taxpayer_number.get(c_));
        if (ca::run_mode.equals(c_, "2")) taxpayer.at(29, "PRACTICAS");
        l.push_back(taxpayer.text());
        l.push_back(line().at(1, "OPERACION: ").at(12, operation::description.get(p_.operation)).text());
        l.push_back(operator_line());
        const std::string time = host::now().time;
        std::string hour = time.substr(0, 2);
        if (hour[0] == '0') hour[0] = ' ';
        l.push_back(line()
                        .at(1, "FECHA         : ")
                        .at(17, date_of(ca::process_date.text(c_), true))
                        .at(31, "HORA:")
                        .at(36, hour)
                        .at(38, ":")
                        .at(39, time.substr(2, 2))
                        .text());
        l.push_back(line().at(1, "NO.CUENTA:").at(12, account::listing_key(p_.account)).text());
        l.push_back(line().at(12, account::holder_name.get(p_.account).substr(0, 29)).text());
        const std::string_view currency_name = account::currency.equals(p_.account, "000")
                                                   ? ca::national_currency_name.get(c_)
                                                   : product::currency_name.get(p_.product);
        l.push_back(line().at(1, "MONEDA     : ").at(14, currency_name).text());
        if (block::operation_date.num(p_.block) != 0) {
            l.push_back(line()
                            .at(1, ca::value_date_label_code.equals(c_, "00") ? "F.Valuta " : "F.Valor  ")
                            .at(10, ": ")
                            .at(12, date_of(block::operation_date.text(p_.block), true))
                            .text());
        }
        l.push_back(line()
                        .at(1, "TRANSACC.: ")
                        .at(13, block::operating_office.get(p_.block))
                        .at(16, "-")
                        .at(17, block::operation_number.text(p_.block))
                        .text());
        l.push_back(line().rule(1, kWidth, '=').text());
        return l;
    }

    std::string amount_line(const AmountLine& a) const {
        return line().at(1, a.label).at(25, edit::numeric(a.amount, kAmount16)).text();
    }

    std::vector<std::string> tax_lines() const {
        if (!tax_lines_) return {};
        return {line().at(1, "BASE IMPONIBLE ").at(23, edit::numeric(cash() + note(), kAmount18)).text(),
                line()
                    .at(1, "ITF ")
                    .at(17, voucher_copies::printed_tax_rate(w_.tax))
                    .at(23, "%")
                    .at(29, edit::numeric(tax_amount(), kAmount12))
                    .text()};
    }

    std::vector<std::string> closing_lines() const {
        std::vector<std::string> l(5, line().text());
        l.push_back(line().rule(1, kWidth, '-').text());
        l.push_back(line().at(1, account::holder_name.get(p_.account)).text());
        if (closing_text_) l.push_back(line().at(1, voucher_message::text.get(w_.message).substr(0, kWidth)).text());
        return l;
    }

    std::vector<std::string> voucher_lines() const {
        std::vector<std::string> l = header_lines();
        auto append = [&](const std::vector<std::string>& more) { l.insert(l.end(), more.begin(), more.end()); };
        if (short_layout_) {
            for (const AmountLine& a : {AmountLine{"EFECTIVO", cash()}, AmountLine{"CHEQUES", cheques()},
                                        AmountLine{"NOTA", note()}})
                if (a.amount > Decimal()) l.push_back(amount_line(a));
            append(tax_lines());
        } else {
            for (const AmountLine& a : slots_)
                if (!a.label.empty()) l.push_back(amount_line(a));
            append(tax_lines());
            l.push_back(line().at(1, "NUEVO SALDO").at(20, edit::numeric(account::balance.get(p_.account), kBalance16)).text());
            static constexpr std::string_view kNoDates[] = {"00", "01", "03", "04", "05", "06"};
            bool dated = true;
            for (std::string_view s : kNoDates) dated = dated && product_class() != s;
            if (dated) {
                l.push_back(line().at(1, "APERTURA: ").at(12, date_of(account::accrual_start_date.text(p_.account), false)).text());
                l.push_back(line().at(1, "VTO.    : ").at(12, date_of(account::maturity_date.text(p_.account), false)).text());
            }
        }
        append(closing_lines());
        return l;
    }

    // --- Printing -------------------------------------------------------------

    // One print of the voucher; false when the printer routine refused a
    // line (the document is then ended and nothing more is printed).
    bool print_pass() {
        const std::vector<std::string> lines = voucher_lines();
        print::look_up_setup(c_, w_.frame, w_.setup);
        w_.document.set_form({operation::description.get(p_.operation), "0003", "00", "00", w_.setup.first_code(), "",
                              "00", "07"});
        for (std::size_t n = 0; n < lines.size(); ++n) {
            ca::narrow_width_limit.set(c_, Decimal::parse(kPageControl));
            if (!w_.document.print_line(c_, lines[n])) {
                w_.document.end_after_failure(c_);
                return false;
            }
            if (w_.copy.sequence() == 4) {
                // The operator line of the first print: the copy and every
                // later print carry the copy mark.
                copy_mark_ = std::string(kCopyMark);
                print_request::line_text.set(w_.document.request, operator_line());
            }
            w_.copy.keep(c_, w_.frame, w_.document.request, stored_amount());
        }
        w_.document.end(c_);
        return true;
    }

    int close_down() {
        return run::close_down(c_, w_.frame,
                               {{"SCONA54", w_.setup.user, {w_.setup.second_area}},
                                {"OAHOA04", w_.movement, {w_.movement_keys[0], {w_.movement_keys[1], 42}, {w_.movement_keys[2], 42}}},
                                {"OPERA12", w_.message},
                                {"OITFA03", w_.tax},
                                {"OAHOA87", w_.schedule},
                                {"OAHOA106", w_.side},
                                {"SCONA05", w_.office, {w_.office_area}}});
    }

    const parameter_set::ParameterSet& p_;
    ca::CommonArea c_;
    Working& w_;
    std::string copy_mark_;
    bool tax_lines_ = false;
    bool closing_text_ = false;
    bool short_layout_ = false;
    std::vector<AmountLine> slots_;
    Decimal total_;
    bool total_computed_ = false;
    Decimal single_amount_;
};

int oahor234(call_args::Args args, Working& w) {
    const auto p = received_items(args, kProgram);
    if (!p) return 1;
    return NarrowVoucher(*p, w).run();
}

}  // namespace
}  // namespace vq::printing

VQ_PROGRAM(OAHOR234, vq::printing::Working, vq::printing::oahor234)

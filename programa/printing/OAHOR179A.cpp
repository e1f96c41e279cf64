// OAHOR179A: the settlement voucher of an account cancellation.
//
// One document of 126-column lines with two copies side by side, like the
// teller-operation voucher, showing how the amount paid out is made up:
// capital balance, discount of interest already paid, subtotal, interest
// credited, amount to pay, the tax base and rate and the transaction tax,
// with "CUENTA CANCELADA".  The amounts are rebuilt from the movements the
// operation itself posted on the account (its movements whose operation
// number is the transaction number); the sums stay in the caller's
// operation block (0x174 to 0x19b) and the capital balance in the caller's
// account record.  Every line is first stored as a voucher copy (Opera87,
// kind "NT", program "Oahor179a", the amount to pay) and then printed under
// the operation name, form code "0126", codes "00", "00" and the third
// printer code, the set-up's font, code 4 "00" and the first printer code;
// the end call carries the cashier line.
//
// The hand-over to the narrow voucher by voucher variant, the reprint
// ("COPIAS"), the copy marks and the two passes are those of OAHOR179.
#include <cstring>
#include <string>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/edited.h"
#include "layouts/movement_record.h"
#include "layouts/operation_records.h"
#include "layouts/product_records.h"
#include "layouts/side_records.h"
#include "layouts/system_records.h"
#include "layouts/tax_records.h"
#include "layouts/voucher_records.h"
#include "platform/host/runtime.h"
#include "procedures/failure.h"
#include "procedures/printing.h"
#include "procedures/run_frame.h"
#include "programa/printing/teller_voucher.h"
#include "programa/printing/operation_items.h"
#include "programa/printing/voucher_copies.h"

namespace vq::printing {
namespace {

// Turns the movements one operation posted on an account into a settlement statement, then stores
// it and prints it. work() reads the tax and office records, settle() adds up the movements, and
// sequence() lays out the lines from those sums. sequence() is called once by the store pass and
// again by the print pass, with different copy marks in force. The passes share the print setup,
// the document form and the sums, so settling comes first and storing comes before printing.
constexpr std::string_view kProgram = "Oahor179a";
constexpr std::string_view kDiscountOperation = "009872";

// Twenty columns wide, so an amount placed at column 31 or 97 ends at 50 or 116, exactly over the
// rules drawn by dashes().
constexpr std::string_view kAmount20 = "-,---,---,---,---.--";
// Thirteen columns with eight integer digits and no sign position, a narrower range than kAmount20
// gives.
constexpr std::string_view kAmount13 = "ZZ,ZZZ,ZZZ.ZZ";
// The five trailing B positions bring the width to 12, so a number at column 49 runs up to the
// label at 61. The right-hand picture has 7 columns and, from column 120, ends on column 126.
constexpr std::string_view kNumberLeft = "ZZZ,ZZZBBBBB";
constexpr std::string_view kNumberRight = "ZZZ,ZZZ";

// The settlement work fields of the operation block (slots 17 to 21).
constexpr int kCreditSlot = 17;         // 0x174
constexpr int kSettlementSlot = 18;     // 0x17c
constexpr int kRemainderSlot = 19;      // 0x184
constexpr int kDiscountSlot = 20;       // 0x18c
constexpr int kCancellationSlot = 21;   // 0x194

// The caller of the voucher class owns this storage, and the class keeps a reference to it. The
// raw byte areas have no initial value of their own, so the constructor blanks them before any
// file call receives them.
struct Working {
    run::Frame frame;
    print::Setup setup;
    print::Document document;
    voucher_copies::Copy copy;
    voucher_format::Record voucher_format;
    tax_parameter::Record tax;
    office::Record office;
    std::uint8_t office_area[office::kKeyAreaSize];
    account_side::Record side;
    movement::Record movement;
    std::uint8_t movement_key_1[48];
    std::uint8_t movement_key_2[42];
    std::uint8_t movement_key_3[42];
    Working() {
        std::memset(office_area, ' ', sizeof office_area);
        std::memset(movement_key_1, ' ', sizeof movement_key_1);
        std::memset(movement_key_2, ' ', sizeof movement_key_2);
        std::memset(movement_key_3, ' ', sizeof movement_key_3);
    }
};

// The three derived figures come from discount, credit and cancellation; settlement takes no part.
// With discount 5, credit 20 and cancellation 1020, capital is 5 + 1020 - 20 = 1005, subtotal is
// 1000 and the amount to pay is 1020. The terms cancel, so to_pay() equals the cancellation total.
struct Sums {
    Decimal discount, credit, settlement, cancellation;
    Decimal capital() const { return discount + cancellation - credit; }
    Decimal subtotal() const { return capital() - discount; }
    Decimal to_pay() const { return subtotal() + credit; }
};

class SettlementVoucher {
public:
    SettlementVoucher(const parameter_set::ParameterSet& p, Working& w) : p_(p), c_(p.c), w_(w) {}

    // The early returns in work() are ordinary ends of the run: they come back through
    // with_close_down, which is also given the finish step.
    int run() {
        teller::hand_over(p_, w_.frame, w_.voucher_format);
        run::start_up(c_, w_.frame, kProgram);
        ca::current_program_name.set(c_, kProgram);
        ca::print_key_second.set(c_, "0" + std::string(block::operating_office.get(p_.block)));
        return failure::with_close_down([&] { work(); }, [&] { return run::finish(c_, w_.frame); });
    }

private:
    std::string_view code() const { return operation::code.get(p_.operation); }
    std::string_view product_class() const { return product_class::product_class.get(p_.product_class); }
    // Reads the common area afresh at each call, so work() and print_pass() agree only while the
    // context word stays unchanged between them.
    bool reprint() const { return ca::context_word.equals(c_, "COPIAS"); }

    void work() {
        // A driver flag of N, in either case, suppresses the voucher, but a reprint goes ahead
        // whatever the flag says.
        const std::string_view flag = operation::driver_flag_2.get(p_.operation);
        if (!reprint() && (flag == "N" || flag == "n")) return;
        // The copy is started before the product class test, so operation 02 on class 00 or 03
        // leaves with the copy started but no line stored or printed.
        w_.copy.start(c_, p_, voucher_copy::kTellerKind, kProgram, false);
        if (code() == "02" && (product_class() == "00" || product_class() == "03")) return;
        read_records();
        // Must precede both passes: their lines take the amounts from sums_, and keep() is handed
        // the amount to pay.
        settle();
        store_pass();
        print_pass();
    }

    void read_records() {
        tax_parameter::institution_code.set(w_.tax, operation::institution_code.get(p_.operation));
        w_.frame.access(c_, "OITFA03", rm::kGetEqual, w_.tax, {}, 0, -2);
        office::institution_code.set(w_.office, operation::institution_code.get(p_.operation));
        office::office_code.set(w_.office, block::operating_office.get(p_.block));
        // The name is filled in from the operation block before the read, so cashier() has an
        // office name even when the office file supplies none.
        office::short_name.set(w_.office, block::office_name.get(p_.block).substr(0, 15));
        w_.frame.access(c_, "SCONA05", rm::kGetEqual, w_.office, {w_.office_area}, 0, -2);
    }

    // --- Settlement amounts from the operation's own movements ------------

    int movement_call(int function) {
        // The same record and key areas go into every call, so the get-next calls carry on from
        // the position the first read set.
        return w_.frame.access(c_, "OAHOA04", function, w_.movement,
                               {w_.movement_key_1, w_.movement_key_2, w_.movement_key_3}, 0, 0);
    }

    void settle() {
        // The loop relies on the five slot numbers being consecutive; a slot added between them
        // would be cleared too.
        for (int slot = kCreditSlot; slot <= kCancellationSlot; ++slot) block::set_slot_amount(p_.block, slot, Decimal());
        auto& m = w_.movement;
        // Fills with the character 0, not binary zero, so the search starts at the low end of the
        // account's keys. The account key has to be set after the fill.
        std::memset(m.bytes, '0', 42);
        movement::account_key.set(m, account::key.get(p_.account));
        const std::string_view transaction = block::operation_number.text(p_.block);
        // Reading stops at the first status other than kOk or at the first movement of another
        // account. With no matching movement the sums stay zero.
        for (int status = movement_call(rm::kGetGreaterOrEqual); status == rm::kOk;
             status = movement_call(rm::kGetNext)) {
            if (movement::account_key.get(m) != account::key.get(p_.account)) break;
            // Skips without ending the loop, since the account's movements of other operations may
            // lie between the ones wanted. The numbers are compared as text, so leading zeros
            // count.
            if (movement::operation_number.text(m) != transaction) continue;
            const Decimal amount = movement::amount.get(m);
            const std::string_view movement_code = movement::movement_code.get(m);
            // The discount is picked by operation and the other three sums by movement code, as
            // independent tests. A movement of operation 009872 with code 03 therefore adds to
            // both discount and cancellation.
            if (movement::operation.get(m) == kDiscountOperation) sums_.discount += amount;
            if (movement_code == "01") sums_.credit += amount;
            if (movement_code == "18") sums_.settlement += amount;
            if (movement_code == "03") sums_.cancellation += amount;
        }
        // Replaces the balance in the caller's record, and the new value is still there after the
        // program returns.
        account::balance.set(p_.account, sums_.capital());
        block::set_slot_amount(p_.block, kCreditSlot, sums_.credit);
        block::set_slot_amount(p_.block, kSettlementSlot, sums_.settlement);
        // With discount 5, credit 20 and cancellation 1020 this stores 1005 - (1020 - 5) = -10, so
        // the slot can be negative.
        block::set_slot_amount(p_.block, kRemainderSlot, sums_.capital() - (sums_.cancellation - sums_.discount));
        block::set_slot_amount(p_.block, kDiscountSlot, sums_.discount);
        block::set_slot_amount(p_.block, kCancellationSlot, sums_.cancellation);
    }

    // --- The lines ---------------------------------------------------------

    static std::string amount(const Decimal& v) { return edit::numeric(v, kAmount20); }

    // Serves twice: as the line below the heading and as the text of the end call. The left half
    // cuts the taxpayer number to 11 characters, which keeps it clear of the right half starting
    // at column 62.
    std::string cashier() const {
        const std::string_view user = ca::user_number.text(c_);
        const std::string_view office_name = office::short_name.get(w_.office);
        const std::string_view ruc = ca::institution_taxpayer_number.get(c_);
        return teller::line()
            .at(1, "CAJERO :")
            .at(10, user)
            .at(25, office_name)
            .at(41, "RUC: ")
            .at(46, ruc.substr(0, 11))
            .at(62, "CAJERO :")
            .at(71, user)
            .at(80, office_name)
            .at(105, "RUC :")
            .at(110, ruc)
            .text();
    }
    std::string date_line() const {
        // Date and time are taken once per line, so the two halves show the same moment.
        const std::string date = edit::date_slashed(ca::process_date.text(c_), true);
        const std::string time = voucher_copies::printed_time(true);
        const std::int64_t number = block::operation_number.num(p_.block);
        return teller::line()
            .at(1, "FECHA  :")
            .at(10, date)
            .at(22, "HORA :")
            .at(29, time)
            .at(39, "TRANSAC.:")
            .at(49, edit::numeric(number, kNumberLeft))
            .at(61, " FECHA  :")
            .at(71, date)
            .at(87, "HORA :")
            .at(95, time)
            .at(109, "TRANSAC.:")
            .at(120, edit::numeric(number, kNumberRight))
            .text();
    }
    std::string account_line() const {
        edit::PrintLine l = teller::line()
                                .at(1, "CUENTA :")
                                .at(10, account::listing_key(p_.account))
                                .at(30, account::holder_name.get(p_.account).substr(0, 27));
        teller::account_right(l, p_.account);
        return l.text();
    }
    std::string operation_line() const {
        const std::string_view name = operation::description.get(p_.operation);
        return teller::line()
            .at(1, name)
            .at(35, teller::currency_name(p_))
            .at(62, name)
            .at(96, product::currency_name.get(p_.product))
            .text();
    }
    // The right half repeats the left 66 columns further on: label 6 to 72, amount 31 to 97.
    static std::string amount_line(std::string_view label, const Decimal& v) {
        return teller::line().at(6, label).at(31, amount(v)).at(72, label).at(97, amount(v)).text();
    }
    static std::string dashes() { return teller::line().rule(31, 50, '-').rule(97, 116, '-').text(); }
    std::string tax_base() const {
        return teller::line()
            .at(20, "BASE IMPONIBLE ")
            .at(35, teller::currency_symbol(p_))
            .at(39, edit::numeric(sums_.to_pay(), kAmount13))
            .text();
    }
    std::string tax_rate() const {
        return edit::PrintLine(82).at(20, "ITF ").at(35, voucher_copies::printed_tax_rate(w_.tax)).at(41, "%").text();
    }
    std::string tax_amount() const {
        // The tax is taken from slot 6 of the operation block as the caller left it; this class
        // does not calculate it from the base and rate.
        return teller::line()
            .at(15, "MONTO ITF ")
            .at(30, teller::currency_symbol(p_))
            .at(34, edit::numeric(block::slot_amount(p_.block, 6), kAmount13))
            .at(87, "CUENTA CANCELADA")
            .text();
    }
    std::string holder_document() const {
        return teller::line()
            .at(11, account::holder_document_kind.get(p_.account))
            .at(14, account::holder_document_number.get(p_.account))
            .text();
    }

    // The fixed sequence: four blank lines for the configured institution,
    // then the 25 lines.
    std::vector<std::string> sequence() const {
        // The heading is built from the marks in force at the time of the call, so set left_mark_
        // and right_mark_ before calling.
        std::vector<std::string> l;
        l.insert(l.end(), leading_blanks(), teller::blank());
        const std::string blank = teller::blank();
        for (const std::string& s :
             {teller::heading(c_, left_mark_, right_mark_), cashier(), date_line(), account_line(), teller::rule(),
              operation_line(), blank, amount_line("Saldo Capital", sums_.capital()),
              amount_line("Descuento Interes Pagado", sums_.discount), dashes(), amount_line("Sub Total", sums_.subtotal()),
              amount_line("Abono Interes", sums_.credit), dashes(), amount_line("SALDO A PAGAR", sums_.to_pay()), blank,
              blank, tax_base(), tax_rate(), tax_amount(), blank, blank, blank, teller::signature_rule(p_.product_class),
              teller::holder_name(p_.account), holder_document()})
            l.push_back(s);
        return l;
    }

    // Also gives the heading's index in sequence(), which store_pass() uses: 4 after the blank
    // lines, otherwise 0.
    std::size_t leading_blanks() const { return teller::starts_with_blank_lines(c_) ? 4 : 0; }

    // --- Store pass and print pass ---------------------------------------------

    void store_pass() {
        // The setup and form prepared here also serve print_pass(), which sets neither.
        print::look_up_setup(c_, w_.frame, w_.setup);
        w_.document.set_form({operation::description.get(p_.operation), "0126", "00", "00", w_.setup.third_code(),
                              w_.setup.font_name(), "00", w_.setup.first_code()});
        // The stored lines carry the copy mark even on a first printing; print_pass() clears it
        // afterwards unless this is a reprint.
        left_mark_ = "COPIA";
        right_mark_ = "COPIA";
        std::vector<std::string> lines = sequence();
        for (std::size_t n = 0; n < lines.size(); ++n) {
            if (n == leading_blanks()) {
                // The side record is read before the heading is stored; its
                // result is not used.
                account_side::Record& side = w_.side;
                side.fill('0');
                account_side::account_key.set(side, account::key.get(p_.account));
                w_.frame.access(c_, "OAHOA106", rm::kGetGreaterOrEqual, side, {}, 0, -2);
            }
            // While the copy's sequence is 0 the heading is stored in place of lines[n]. Without
            // leading blanks lines[0] is the heading anyway; with them, the heading takes the
            // place of a blank line.
            const std::string text = w_.copy.sequence() == 0 ? teller::heading(c_, left_mark_, right_mark_) : lines[n];
            print_request::line_text.set(w_.document.request, text);
            print_request::blanks_80.fill(w_.document.request, ' ');
            w_.copy.keep(c_, w_.frame, w_.document.request, sums_.to_pay());
        }
    }

    void print_pass() {
        if (!reprint()) {
            left_mark_.clear();
            right_mark_.clear();
        }
        for (const std::string& text : sequence())
            if (!w_.document.print_line(c_, text)) {
                // A refused line closes the document here, and the return keeps the normal end
                // call from following.
                w_.document.end_after_failure(c_);
                return;
            }
        // The end call carries the cashier line.
        print_request::line_text.set(w_.document.request, cashier());
        w_.document.end(c_);
    }

    const parameter_set::ParameterSet& p_;
    ca::CommonArea c_;
    Working& w_;
    // settle() only adds to these totals, so it must run once per object; a second run would
    // double them.
    Sums sums_;
    std::string left_mark_, right_mark_;
};

int oahor179a(call_args::Args args, Working& w) {
    // Without a usable parameter set the call returns 1 before the hand-over or any start-up, so
    // there is nothing to close down.
    const auto p = received_items(args, kProgram);
    if (!p) return 1;
    return SettlementVoucher(*p, w).run();
}

}  // namespace
}  // namespace vq::printing

VQ_PROGRAM(OAHOR179A, vq::printing::Working, vq::printing::oahor179a)

// OAHOR179: the teller-operation voucher.
//
// The voucher of one teller operation on a savings or fixed-term account:
// one document of 126-column lines carrying two copies side by side, the
// left one in columns 1 to 61 and the fuller right one in columns 62 to
// 126 (in the wide layout it also lists the account's last five movements
// with their running balance, the held and available amounts and the
// accrued interest).  Every line is first stored as a voucher copy
// (Opera87, kind "NT") and then printed, one request per line, under the
// operation name, form code "0126", codes "00", "00" and the third printer
// code, the set-up's font, code 4 "00" and the first printer code as code 5.
//
// The suite calls it once per operation after the posting, with the
// OPERATION-PARAMETER-SET.  When the user's voucher variant (SCONA06) is
// "5" or "7" it first hands the same items to the narrow voucher OAHOR234.
// A caller that sets the context word "COPIAS" asks for a reprint: the
// voucher is printed even for an operation marked not to print, and both
// copies carry "COPIA".
//
// Choices made where the routine it replaces leaves them open
//   * The short layout through the side record (OAHOA106) is taken only
//     when the record found is the account's own (same 21-byte key).
//   * Movement mark rule 12 ("NC"): programa/printing/movement_marks.h.
//   * The opening and maturity dates, and a recent movement's value date,
//     print in their eight columns as dd/mm/yy.
//   * A negative value in the two sign positions prints "- ".
//   * For a fixed-term account "INTERES ACUMULADO" prints the schedule sum
//     (the interest of its pending rows due by the process date); it prints
//     zero when the account was opened on the process date.
//   * The configured institution identifier (the taxpayer number that asks
//     for four blank lines first): programa/printing/teller_voucher.h.
#include <cstring>
#include <string>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/currency_record.h"
#include "layouts/edited.h"
#include "layouts/movement_record.h"
#include "layouts/operation_records.h"
#include "layouts/product_records.h"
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
#include "programa/printing/movement_marks.h"
#include "programa/printing/teller_voucher.h"
#include "programa/printing/operation_items.h"
#include "programa/printing/voucher_copies.h"

namespace vq::printing {
namespace {

// Gathers what one teller operation needs, then builds the same list of lines twice, first to
// store it and then to print it. The work runs in a fixed order: the account is read again,
// accrued interest is settled, the money rows are filled, recent movements are walked backwards
// and a layout is chosen. Later steps depend on earlier ones, because the interest step may change
// amount slots that the money rows read, and the line builders read the members those steps fill.
// The store pass also sets the form and the copy marks that the print pass takes over.
constexpr std::string_view kProgram = "OAHOR179";

// Print formats.
constexpr std::string_view kAmount20 = "-,---,---,---,---.--";
// In picture notation Z blanks a leading zero, so this all-Z picture leaves a zero amount blank,
// while the 9.99 ending of kAmount15 prints it as 0.00.
constexpr std::string_view kAmount13 = "ZZ,ZZZ,ZZZ.ZZ";
constexpr std::string_view kAmount15 = "ZZ,ZZZ,ZZ9.99";  // and two sign positions
constexpr std::string_view kRate = "9.9999";
// Seven digit positions and six blanks make 13 characters, which fill columns 48 to 60 up to the
// right copy's label at 61.
constexpr std::string_view kNumberLeft = "ZZZ,ZZZBBBBBB";
constexpr std::string_view kNumberRight = "ZZZ,ZZZ";
constexpr std::string_view kMovNumber = "ZZZZZZB";
constexpr std::string_view kMovAmount = "--,---,---.--";
// Twelve characters and a two-character tail from column 112 end at column 125. The fifth entry's
// picture is one wider and starts one column earlier, so both balances end in the same column.
constexpr std::string_view kMovBalance = "ZZZZZ,ZZZ.ZZ";     // and two sign positions
constexpr std::string_view kMovBalance5 = "ZZ,ZZZ,ZZZ.ZZ";   // and two sign positions

// Holds the record buffers and key areas for one call. The key areas have to stay untouched
// between a positioning read and the next or previous reads that continue from it.
struct Working {
    run::Frame frame;
    print::Setup setup;
    print::Document document;
    voucher_copies::Copy copy;
    voucher_format::Record voucher_format;
    account::KeyAreas account_keys;
    tax_parameter::Record tax;
    office::Record office;
    std::uint8_t office_area[office::kKeyAreaSize];
    voucher_message::Record message;
    account_side::Record side;
    schedule::Record schedule;
    movement::Record movement;
    std::uint8_t movement_key_1[48];
    std::uint8_t movement_key_2[42];
    std::uint8_t movement_key_3[42];
    interest_call::WorkAmount work_amount;
    std::uint8_t engine_item[2] = {' ', ' '};
    Working() {
        // The key areas start as blanks so that no file call is handed uninitialised bytes.
        std::memset(office_area, ' ', sizeof office_area);
        std::memset(movement_key_1, ' ', sizeof movement_key_1);
        std::memset(movement_key_2, ' ', sizeof movement_key_2);
        std::memset(movement_key_3, ' ', sizeof movement_key_3);
    }
};

// One row of the left copy's money block. With symbol left true, a row without an amount still
// shows the currency symbol; setting it to false removes the symbol too.
struct Detail {
    std::string label;
    Decimal amount;
    bool symbol = true;
};

// One line of the recent-movement list. The balance is the account's balance just after this
// movement, worked out backwards from the current one.
struct RecentMovement {
    std::string date;  // dd/mm/yyyy, blank when the entry is empty
    std::int64_t number = 0;
    std::string mark;
    Decimal amount;
    std::int64_t value_date = 0;  // the movement's value date, YYYYMMDD
    Decimal balance;
    bool shown() const { return !fld::trimmed(date).empty() || !amount.is_zero(); }
};

// The balance pictures have no sign position, so the sign follows the number. Both results are two
// characters long, which keeps the line's columns fixed.
std::string signed_tail(const Decimal& v) { return v.is_negative() ? "- " : "  "; }

class TellerVoucher {
public:
    // Keeps a reference to the parameter set, so the set must outlive this object.
    TellerVoucher(const parameter_set::ParameterSet& p, Working& w) : p_(p), c_(p.c), w_(w) {}

    int run() {
        // The narrow voucher gets its turn before this program's own start-up, and outside the
        // close-down guard below.
        teller::hand_over(p_, w_.frame, w_.voucher_format);
        run::start_up(c_, w_.frame, kProgram);
        ca::print_key_second.set(c_, "0" + std::string(block::operating_office.get(p_.block)));
        // The finishing call is passed separately from the work, so work() can simply return early
        // when there is nothing to print.
        return failure::with_close_down([&] { work(); }, [&] { return run::finish(c_, w_.frame); });
    }

private:
    std::string_view code() const { return operation::code.get(p_.operation); }
    std::string_view product_class() const { return product_class::product_class.get(p_.product_class); }
    bool reprint() const { return ca::context_word.equals(c_, "COPIAS"); }
    // Reads the slot afresh on each call, so a value written by set_slot_amount is seen by later
    // steps. Slot 1 is the operation amount, 3 cash, 4 note, 5 cheques, 6 tax, 17 capital and 18
    // interest.
    Decimal slot(int n) const { return block::slot_amount(p_.block, n); }
    Decimal operation_amount() const { return slot(1); }
    Decimal cash() const { return slot(3); }
    Decimal note() const { return slot(4); }
    Decimal cheques() const { return slot(5); }
    Decimal tax_amount() const { return slot(6); }
    // Cheques stay out of the base: cash 100.00, cheques 50.00 and note 20.00 give 120.00.
    Decimal tax_base() const { return cash() + note(); }
    // Needs exactly eight nines. The interest and movement steps use a wider test around 99999900,
    // so a value such as 99999950 counts as closed there but does not print the cancelled line.
    bool cancelled() const { return account::next_period_end_date.text(p_.account) == "99999999"; }
    // Decides whether the opening and maturity dates appear in the wide layout. The listed product
    // classes leave those columns blank; other classes show them.
    bool shows_dates() const {
        for (std::string_view s : {"00", "01", "03", "04", "05", "06"})
            if (product_class() == s) return false;
        return true;
    }

    void work() {
        const std::string_view flag = operation::driver_flag_2.get(p_.operation);
        // A reprint request overrides the do-not-print flag, which is accepted in either case.
        if (!reprint() && (flag == "N" || flag == "n")) return;
        w_.copy.start(c_, p_, voucher_copy::kTellerKind, kProgram);
        // This combination leaves after the copy has been started but before any line is stored or
        // printed, so the order of these two statements matters.
        if (code() == "02" && (product_class() == "00" || product_class() == "03")) return;
        read_records();
        // Must follow the account read and precede build_details, since a reprint of a closed
        // account splits slot 17 into capital and interest here.
        accrued_ = accrued_interest();
        build_details();
        read_recent_movements();
        read_message();
        // Both passes use this one decision, so the stored and the printed voucher have the same
        // layout.
        short_layout_ = chooses_short_layout();
        store_pass();
        print_pass();
    }

    // --- 3. Reads -------------------------------------------------------

    void read_records() {
        auto& k = w_.account_keys;
        // Reads into the account record of the parameter set itself, so the later steps work on
        // what the file holds after the posting.
        w_.frame.access(c_, account::file_routine(c_), rm::kGetEqual, p_.account,
                        {k.key2, k.key3, k.key4, k.key5, k.key6, k.key7}, 0, -2);
        tax_parameter::institution_code.set(w_.tax, operation::institution_code.get(p_.operation));
        // The outcome is kept because the right copy's tax line is replaced by a blank line when
        // the tax record was not read.
        tax_read_ = w_.frame.access(c_, "OITFA03", rm::kGetEqual, w_.tax, {}, 0, -2) == rm::kOk;
        office::institution_code.set(w_.office, operation::institution_code.get(p_.operation));
        office::office_code.set(w_.office, block::operating_office.get(p_.block));
        // The short name is filled from the operation block before the read, so the cashier line
        // has an office name even if the read leaves the record as it was.
        office::short_name.set(w_.office, block::office_name.get(p_.block).substr(0, 15));
        w_.frame.access(c_, "SCONA05", rm::kGetEqual, w_.office, {w_.office_area}, 0, -2);
    }

    // --- 4. Accrued interest --------------------------------------------

    Decimal accrued_interest() {
        // Values above 99999900 mark a closed account. Its interest is taken as recorded, with no
        // call to the interest routine.
        if (account::next_period_end_date.num(p_.account) > 99999900) {
            const Decimal accrued = account::accrued_interest.get(p_.account);
            // On a reprint slot 17 is taken to hold capital and interest together. With 1,050.00
            // there and 50.00 accrued, slot 18 becomes 50.00 and slot 17 becomes 1,000.00. A first
            // printing leaves both slots alone.
            if (reprint()) {
                block::set_slot_amount(p_.block, 18, accrued);
                block::set_slot_amount(p_.block, 17, slot(17) - accrued);
            }
            return accrued;
        }
        interest_call::Items items{c_, p_.product, p_.account, p_.product_class, fld::Bytes(w_.work_amount.bytes)};
        if (product_class() == product_class::kFixedTerm) {
            // The operation code's own bytes are lent to the interest routine as its mode item.
            // They must be put back afterwards, because code() still decides the money rows and
            // the layout.
            const auto saved = fld::keep(operation::code, p_.operation);
            items.mode = operation::code.span(p_.operation);
            items.item = fld::Bytes(w_.engine_item);
            interest_call::accrue(items);
            saved.put_back(p_.operation);
            // Puts this program's name back in the common area after the interest call.
            ca::current_program_name.set(c_, kProgram);
            return schedule_sum();
        }
        // For other classes the result comes back in the account record, so the field is read
        // after the call.
        interest_call::accrue(items);
        ca::current_program_name.set(c_, kProgram);
        return account::accrued_interest.get(p_.account);
    }

    // The interest of the pending rows due by the process date.
    Decimal schedule_sum() {
        auto& row = w_.schedule;
        // Zeros behind the account key give the lowest possible key, so the first read lands on
        // the account's earliest schedule row.
        row.fill('0');
        schedule::account_key.set(row, account::key.get(p_.account));
        Decimal sum;
        int status = w_.frame.access(c_, "OAHOA87", rm::kGetGreaterOrEqual, row, {}, 0, -2);
        // Stops at the first row of another account or the first one due after the process date,
        // which relies on the rows coming in due-date order within the account.
        while (status == rm::kOk && schedule::account_key.get(row) == account::key.get(p_.account) &&
               schedule::due_date.num(row) <= ca::process_date.num(c_)) {
            // Counts what is still owed on a pending row: interest of 30.00 with 10.00 already
            // paid adds 20.00. Rows that are not pending add nothing.
            if (schedule::is_pending(row)) sum += schedule::period_interest.get(row) - schedule::interest_paid.get(row);
            status = w_.frame.access(c_, "OAHOA87", rm::kGetNext, row, {}, 0, -2);
            // End of file is a normal way out. Another failure is set in the frame and reported,
            // and the loop condition then ends the walk.
            if (status != rm::kOk && status != rm::kEndOfFile) {
                w_.frame.rm.set_status(status);
                direct::report_unexpected(w_.frame.rm, c_, "OAHOA87 ", rm::kGetNext, true);
            }
        }
        return sum;
    }

    // --- 6. Detail block ---------------------------------------------------

    void build_details() {
        // Four rows exist from here on, whichever branch fills them, because the wide layout
        // indexes rows 0 to 3 without checking.
        details_.assign(4, Detail{});
        // Operations other than "03" and "18" are broken down by means of payment, with the rows
        // packed upwards. Those two show capital, interest and tax in fixed rows instead.
        if (code() != "03" && code() != "18") {
            int entries = 0;
            // Adds a row just for an amount above zero. At most three rows are taken, so the
            // fourth stays free for the total.
            auto take = [&](const char* label, const Decimal& amount) {
                if (!(amount > Decimal())) return;
                details_[static_cast<std::size_t>(entries++)] = {label, amount};
            };
            take("EFECTIVO", cash());
            take("CHEQUES", cheques());
            take("NOTA", note());
            const Decimal total = cash() + cheques() + note();
            // A single means of payment needs no total, so the other three rows are emptied,
            // symbols included.
            if (entries == 1) {
                for (std::size_t n = 1; n < 4; ++n) details_[n] = {"", Decimal(), false};
            } else if (entries == 2) {
                details_[3] = {"", Decimal(), false};
                // With two entries the total follows directly: cash 100.00 and note 50.00 give
                // EFECTIVO, NOTA, a total of 150.00 and an empty row.
                details_[2] = {"**  TOTAL  **", total};
            } else {
                // Reached with three entries or with none; in both cases the total takes the last
                // row.
                details_[3] = {"**  TOTAL  **", total};
            }
            return;
        }
        // When no capital was given, the operation amount stands in for it. This must come before
        // slot 17 is copied into capital on the next line.
        if (slot(17).is_zero() && !operation_amount().is_zero()) block::set_slot_amount(p_.block, 17, operation_amount());
        const Decimal capital = slot(17), interest = slot(18);
        if (capital > Decimal()) details_[0] = {"CAPITAL", capital};
        if (interest > Decimal()) details_[1] = {"INTERES", interest};
        else if (interest < Decimal()) details_[1] = {"DSTO.INTERES", interest};
        // Tax is stored negated because it is deducted, and the row's picture has a floating minus
        // to show that.
        if (tax_amount() > Decimal()) details_[2] = {"ITF", -tax_amount()};
        // Capital 1,000.00, interest 25.00 and tax 0.05 give 1,024.95.
        Decimal total = capital + interest - tax_amount();
        // For a fixed-term operation "03" with period "9999" and a maturity still ahead, the total
        // is the capital alone, although the interest and tax rows keep their amounts.
        if (account::interest_period.text(p_.account) == "9999" &&
            account::maturity_date.num(p_.account) > ca::process_date.num(c_) &&
            product_class() == product_class::kFixedTerm && code() == "03")
            total = capital;
        if (total > Decimal()) details_[3] = {"*   TOTAL   *", total};
    }

    // --- 7. Recent movements -----------------------------------------------

    bool of_account(fld::CBytes m) const { return movement::account_key.get(m) == account::key.get(p_.account); }

    // Passes the same record and the same three key areas each time, so next and previous calls
    // continue from where the last call stood.
    int movement_call(int function) {
        return w_.frame.access(c_, "OAHOA04", function, w_.movement,
                               {w_.movement_key_1, w_.movement_key_2, w_.movement_key_3}, 0, -2);
    }

    // Positions just past the newest movement wanted, then steps backwards through up to five
    // movements, undoing each one to find the balance before it.
    void read_recent_movements() {
        recent_.assign(5, RecentMovement{});
        const bool closed = account::next_period_end_date.num(p_.account) >= 99999900;
        // The day after the process date is formed by plain addition. A date ending in 31 becomes
        // one ending in 32, which is no calendar day but still sorts after that day's movements
        // and before the next month.
        const std::string from = account::next_period_end_date.num(p_.account) > 99999900
                                     ? std::string("99999999")
                                     : std::to_string(ca::process_date.num(c_) + 1);
        auto& m = w_.movement;
        m.fill('0');
        movement::account_key.set(m, account::key.get(p_.account));
        std::memcpy(m.bytes + movement::movement_date.offset, from.data(), 8);
        // The key area gets the same account and date as the record, with zeros elsewhere, so both
        // describe the same starting point. The first 21 bytes are the account key.
        std::memset(w_.movement_key_1, '0', sizeof w_.movement_key_1);
        std::memcpy(w_.movement_key_1, m.bytes, 21);
        std::memcpy(w_.movement_key_1 + movement::movement_date.offset, from.data(), 8);

        bool latest = false;
        bool only_first = false;
        int status = movement_call(rm::kGetGreaterOrEqual);
        for (;;) {
            // Running off the end of the file is normal when nothing follows the account. The walk
            // then begins with a previous call and can still fill all five entries.
            if (status == rm::kNotOpen || status == rm::kEndOfFile) break;
            if (status != rm::kOk) {
                // After another failure the walk tries just the first entry instead of five.
                only_first = true;
                break;
            }
            // The record now in the buffer belongs to another account, so the backward walk has to
            // step off it before it takes anything.
            if (!of_account(m)) break;
            if (closed || movement::movement_date.num(m) <= ca::process_date.num(c_)) {
                // The record in the buffer is itself the newest movement to list, so the backward
                // walk uses it without reading again.
                latest = true;
                break;
            }
            status = movement_call(rm::kGetNext);
        }

        Decimal running = account::balance.get(p_.account);
        const int first_entry = only_first ? 0 : 4;
        // Fills from the last entry towards the first, which leaves the oldest movement at the top
        // of the printed list.
        for (int e = first_entry; e >= 0; --e) {
            if (!(latest && e == first_entry)) {
                // Remembers the bytes of the movement just handled. Previous calls are repeated
                // while the same 170 bytes come back, so one movement is not listed and subtracted
                // twice.
                const std::string used(reinterpret_cast<const char*>(m.bytes), 170);
                do {
                    status = movement_call(rm::kGetPrevious);
                } while (status == rm::kOk && std::memcmp(m.bytes, used.data(), 170) == 0);
                // An account with fewer than five movements leaves the lower-numbered entries
                // empty, and shown_movements() passes over them.
                if (status != rm::kOk || !of_account(m)) break;
            }
            RecentMovement& r = recent_[static_cast<std::size_t>(e)];
            r.date = edit::date_slashed(movement::movement_date.text(m), false);
            // Keeps the last five digits: 1234567 prints as 34567.
            r.number = movement::operation_number.num(m) % 100000;
            r.mark = marks::movement_mark(m, account::product.get(p_.account));
            const Decimal amount = movement::amount.get(m).abs();
            r.amount = amount;
            r.value_date = movement::value_date.num(m);
            // The balance is stored before this movement is undone. With 500.00 now and a newest
            // credit of 200.00, that entry shows 500.00 and the one before it 300.00; if that one
            // is a debit of 50.00, the next older shows 350.00.
            r.balance = running.abs();
            if (marks::is_credit(movement::movement_code.get(m))) running -= amount;
            else running += amount;
        }
    }

    // --- 8. Voucher message, 9. layout ---------------------------------------

    void read_message() {
        voucher_message::institution_code.set(w_.message, operation::institution_code.get(p_.operation));
        // A blank message counts as not read, so nothing is placed beside the holder's document.
        message_read_ = w_.frame.access(c_, "OPERA12", rm::kGetEqual, w_.message, {}, 0, -2) == rm::kOk &&
                        !voucher_message::text.equals(w_.message, "");
    }

    // The listed codes settle the matter without a read; other operations depend on the side
    // record.
    bool chooses_short_layout() {
        for (std::string_view s : {"01", "04", "07", "21", "22", "27"})
            if (code() == s) return true;
        account_side::Record& side = w_.side;
        side.fill('0');
        // Zeros after the account key make the read find the account's first side record, or else
        // the next account's, which is why the key is compared afterwards.
        account_side::account_key.set(side, account::key.get(p_.account));
        return w_.frame.access(c_, "OAHOA106", rm::kGetGreaterOrEqual, side, {}, 0, -2) == rm::kOk &&
               account_side::account_key.get(side) == account::key.get(p_.account);
    }

    // --- 5. The lines -----------------------------------------------------------

    static edit::PrintLine line() { return teller::line(); }

    std::string symbol() const { return teller::currency_symbol(p_); }
    std::string movement_symbol() const { return std::string(currency::symbol.get(p_.currency)) + " "; }
    static std::string short_date(std::string_view yyyymmdd) {
        const std::string d = edit::date_slashed(yyyymmdd, false);
        // Drops the century from dd/mm/yyyy: the first six characters and the last two turn
        // 05/04/2031 into 05/04/31.
        return d.substr(0, 6) + d.substr(8, 2);
    }
    std::string held(const Decimal& v) const { return edit::numeric(v, kAmount15) + signed_tail(v); }

    std::string heading() const { return teller::heading(c_, left_mark_, right_mark_); }
    std::string cashier() const {
        const bool practice = ca::run_mode.equals(c_, "2");
        const std::string_view user = ca::user_number.text(c_);
        const std::string_view office_name = office::short_name.get(w_.office);
        const std::string_view ruc = ca::institution_taxpayer_number.get(c_);
        edit::PrintLine l = line().at(1, "CAJERO :").at(10, user);
        if (practice) l.at(19, "PRA");
        // The left copy is narrow, so the taxpayer number is cut to 11 characters here, while the
        // right copy prints it uncut.
        l.at(23, office_name).at(39, "RUC: ").at(44, ruc.substr(0, 11));
        l.at(62, "CAJERO :").at(71, user).at(80, office_name);
        if (practice) l.at(96, "PRACTICAS");
        return l.at(105, "RUC :").at(110, ruc).text();
    }
    std::string date_line() const {
        const std::string date = edit::date_slashed(ca::process_date.text(c_), true);
        const std::string time = voucher_copies::printed_time(true);
        const std::int64_t number = block::operation_number.num(p_.block);
        return line()
            .at(1, "FECHA  :")
            .at(10, date)
            .at(22, "HORA :")
            .at(29, time)
            .at(38, "TRANSAC.:")
            .at(48, edit::numeric(number, kNumberLeft))
            .at(61, " FECHA  :")
            .at(71, date)
            .at(87, "HORA :")
            .at(95, time)
            .at(109, "TRANSAC.:")
            .at(120, edit::numeric(number, kNumberRight))
            .text();
    }
    // The holder name is cut to 25 characters, ending at column 54, so it cannot run into the
    // right copy at column 62.
    std::string account_line() const {
        edit::PrintLine l = line()
                                .at(1, "CUENTA :")
                                .at(10, account::listing_key(p_.account))
                                .at(30, account::holder_name.get(p_.account).substr(0, 25));
        teller::account_right(l, p_.account);
        return l.text();
    }
    std::string operation_wide() const {
        return line()
            .at(1, operation::description.get(p_.operation))
            .at(35, teller::currency_name(p_))
            .at(63, "FECHA")
            .at(71, "TRANS TM")
            .at(88, "IMPORTE     VALUTA")
            .at(113, "SALDO      179")
            .text();
    }
    std::string operation_short() const {
        const std::string_view name = operation::description.get(p_.operation);
        const std::string_view currency = product::currency_name.get(p_.product);
        return line().at(1, name).at(35, currency).at(63, name).at(97, currency).text();
    }
    std::string movement_rule() const { return line().rule(62, 125, '-').text(); }

    // Adds a movement to the right half of a line whose left half is already filled. The fifth one
    // shares the tax-base line and uses wider pictures.
    void recent_line(edit::PrintLine& l, const RecentMovement& r, bool fifth) const {
        l.at(62, r.date).at(73, edit::numeric(r.number, kMovNumber)).at(80, r.mark);
        l.at(84, edit::numeric(r.amount, fifth ? kAmount13 : kMovAmount));
        // A value date of zero leaves its columns blank instead of printing a date made of zeros.
        if (r.value_date != 0) l.at(99, short_date(std::to_string(r.value_date)));
        if (fifth) l.at(107, movement_symbol()).at(111, edit::numeric(r.balance, kMovBalance5) + signed_tail(r.balance));
        else l.at(108, movement_symbol()).at(112, edit::numeric(r.balance, kMovBalance) + signed_tail(r.balance));
    }
    // The shown entries in order 1 to 5 take recent-movement lines 1 to 4
    // and the base line's right part.
    std::vector<const RecentMovement*> shown_movements() const {
        // Closes the gaps: with three movements stored in entries 2 to 4, the first line shows
        // entry 2. The pointers lead into recent_, so that list must not be refilled while they
        // are in use.
        std::vector<const RecentMovement*> shown;
        for (const RecentMovement& r : recent_)
            if (r.shown()) shown.push_back(&r);
        return shown;
    }
    std::string detail_line(int n) const {
        const Detail& d = details_[static_cast<std::size_t>(n)];
        edit::PrintLine l = line().at(1, d.label);
        if (d.symbol) l.at(16, symbol());
        l.at(22, edit::numeric(d.amount, kAmount20));
        const auto shown = shown_movements();
        // Row n also carries the nth shown movement, so the two halves of the line are independent
        // and either may be empty.
        if (static_cast<std::size_t>(n) < shown.size()) recent_line(l, *shown[static_cast<std::size_t>(n)], false);
        return l.text();
    }
    std::string base_wide() const {
        edit::PrintLine l =
            line().at(20, "BASE IMPONIBLE ").at(35, symbol()).at(39, edit::numeric(tax_base(), kAmount13));
        const auto shown = shown_movements();
        if (shown.size() > 4) recent_line(l, *shown[4], true);
        return l.text();
    }
    std::string base_short() const {
        return line().at(15, "BASE IMPONIBLE ").at(30, symbol()).at(34, edit::numeric(tax_base(), kAmount13)).text();
    }
    // Returns the line unfinished so that callers can add the right half: retention, the cancelled
    // notice, or nothing in the short layout.
    edit::PrintLine tax_left() const {
        edit::PrintLine l = line().at(15, "ITF ");
        l.at(19, voucher_copies::printed_tax_rate(w_.tax)).at(25, "%");
        return l.at(30, symbol()).at(34, edit::numeric(tax_amount(), kAmount13));
    }
    std::string tax_with_retention() const {
        edit::PrintLine l = tax_left();
        if (shows_dates()) l.at(62, "APERTURA:  ").at(73, short_date(account::accrual_start_date.text(p_.account)));
        return l.at(83, "RETENCION").at(106, symbol()).at(110, held(account::held_amount.get(p_.account))).text();
    }
    std::string tax_cancelled() const { return tax_left().at(85, "CUENTA CANCELADA").text(); }
    std::string maturity() const {
        edit::PrintLine l = line();
        if (shows_dates()) l.at(62, "VTO.    :  ").at(73, short_date(account::maturity_date.text(p_.account)));
        // The available amount is the balance less the held amount: 800.00 with 150.00 held prints
        // 650.00.
        const Decimal available =
            (account::balance.get(p_.account) - account::held_amount.get(p_.account)).abs();
        return l.at(83, "DISPONIBLE").at(106, symbol()).at(110, held(available)).text();
    }
    std::string accrued_line() const {
        // This zero applies to all product classes in the wide layout; accrued_ itself keeps its
        // value.
        const bool opened_today = account::accrual_start_date.num(p_.account) == ca::process_date.num(c_);
        const Decimal shown = opened_today ? Decimal() : accrued_;
        return line().at(83, "INTERES ACUMULADO").at(106, symbol()).at(110, held(shown)).text();
    }
    std::string right_tax() const {
        return line()
            .at(64, "BASE IMPONIBLE ")
            .at(79, symbol())
            .at(83, edit::numeric(tax_base(), kAmount13))
            .at(96, " ITF ")
            .at(101, voucher_copies::printed_tax_rate(w_.tax))
            .at(107, "%")
            .at(109, symbol())
            .at(113, edit::numeric(tax_amount(), kAmount13))
            .text();
    }
    std::string short_detail(const char* label, const Decimal& amount) const {
        // A means of payment that was not used still takes up a blank line, so the lines below
        // keep their place on the form.
        if (!(amount > Decimal())) return blank();
        const std::string a = edit::numeric(amount, kAmount20);
        return line().at(1, label).at(16, symbol()).at(22, a).at(62, label).at(77, symbol()).at(83, a).text();
    }
    std::string holder_document() const {
        edit::PrintLine l = line()
                                .at(11, account::holder_document_kind.get(p_.account))
                                .at(14, account::holder_document_number.get(p_.account));
        if (message_read_) l.at(62, voucher_message::text.get(w_.message));
        return l.text();
    }
    static std::string blank() { return teller::blank(); }

    // 9. The line sequence of the layout, without the end call.
    std::vector<std::string> sequence() const {
        std::vector<std::string> l;
        // The four extra lines move the whole voucher down, and the store pass keeps them as
        // records too.
        if (teller::starts_with_blank_lines(c_)) l.insert(l.end(), 4, blank());
        for (const std::string& s : {heading(), cashier(), date_line(), account_line(), teller::rule()}) l.push_back(s);
        // Both branches add ten lines here and three after the tax line, so the two layouts have
        // the same height. A line added to one needs its counterpart in the other.
        if (short_layout_) {
            l.push_back(operation_short());
            l.push_back(blank());
            l.push_back(short_detail("EFECTIVO", cash()));
            l.push_back(short_detail("CHEQUES", cheques()));
            l.push_back(short_detail("NOTA", note()));
            l.push_back(blank());
            l.push_back(base_short());
            if (cancelled()) l.push_back(tax_cancelled());
            else l.push_back(tax_left().text());
            l.push_back(blank());
            l.push_back(blank());
        } else {
            l.push_back(operation_wide());
            l.push_back(movement_rule());
            for (int n = 0; n < 4; ++n) l.push_back(detail_line(n));
            l.push_back(base_wide());
            if (cancelled()) {
                l.push_back(tax_cancelled());
                // Two blank lines take the place of the maturity and accrued-interest lines, which
                // a cancelled account does not show.
                l.push_back(blank());
                l.push_back(blank());
            } else {
                l.push_back(tax_with_retention());
                l.push_back(maturity());
                l.push_back(accrued_line());
            }
        }
        l.push_back(tax_read_ ? right_tax() : blank());
        if (short_layout_) {
            l.push_back(teller::holder_name(p_.account));
            l.push_back(holder_document());
            l.push_back(blank());
        } else {
            l.push_back(teller::signature_rule(p_.product_class));
            l.push_back(teller::holder_name(p_.account));
            l.push_back(holder_document());
        }
        return l;
    }

    // --- 10. Store pass, 11. print pass ---------------------------------------

    void set_form() {
        // The look-up has to come first, because the printer codes and font in the form are taken
        // from its result.
        print::look_up_setup(c_, w_.frame, w_.setup);
        w_.document.set_form({operation::description.get(p_.operation), "0126", "00", "00", w_.setup.third_code(),
                              w_.setup.font_name(), "00", w_.setup.first_code()});
    }

    void store_pass() {
        // The form is set here once and the print pass relies on it, so this pass must run first.
        set_form();
        // The first record of the call holds the heading marked "COPIA" in
        // place of its own line, and the marks stay for the whole pass.
        left_mark_ = "COPIA";
        right_mark_ = "COPIA";
        // Built after the marks are set, since the heading takes their values at this moment.
        std::vector<std::string> lines = sequence();
        for (std::string& text : lines) {
            // When the voucher starts with blank lines, the first of them is replaced by the
            // heading, which then appears again in its own place. Without them the heading
            // replaces an identical one.
            if (w_.copy.sequence() == 0) text = heading();
            print_request::line_text.set(w_.document.request, text);
            // The stored record is built in the document's own request area, so the part behind
            // the text is blanked for each line.
            print_request::blanks_80.fill(w_.document.request, ' ');
            w_.copy.keep(c_, w_.frame, w_.document.request, operation_amount());
        }
    }

    void print_pass() {
        // A first printing clears the marks left by the store pass, while a reprint keeps them. It
        // must happen before sequence() builds the heading again.
        if (!reprint()) {
            left_mark_.clear();
            right_mark_.clear();
        }
        for (const std::string& text : sequence())
            if (!w_.document.print_line(c_, text)) {
                // A refused line stops the printing and takes the failure ending in place of the
                // normal end call.
                w_.document.end_after_failure(c_);
                return;
            }
        w_.document.end(c_);
    }

    const parameter_set::ParameterSet& p_;
    ca::CommonArea c_;
    Working& w_;
    // These flags start as false, so a record that was not read counts as absent when the lines
    // are built.
    bool tax_read_ = false;
    bool message_read_ = false;
    bool short_layout_ = false;
    Decimal accrued_;
    std::vector<Detail> details_;
    std::vector<RecentMovement> recent_;
    std::string left_mark_, right_mark_;
};

int oahor179(call_args::Args args, Working& w) {
    const auto p = received_items(args, kProgram);
    // Without a usable set of items the program returns 1 before start-up, so there is nothing to
    // close down. Otherwise p stays alive here for as long as the voucher refers to it.
    if (!p) return 1;
    return TellerVoucher(*p, w).run();
}

}  // namespace
}  // namespace vq::printing

VQ_PROGRAM(OAHOR179, vq::printing::Working, vq::printing::oahor179)

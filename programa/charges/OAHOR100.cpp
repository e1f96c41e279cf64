// OAHOR100: the deposit-insurance charge posting, last step of the fund
// charge (OAHOR99 calls it at its normal end).
//
// Nothing is done when the clients are not charged (switch 'N').
// Otherwise every work record of OAHOA44 of the common area's institution
// charges its account, unless the account is gone, closed (next period end
// above "99990000") or at zero: a debit movement "23" "FONDO SEGURO
// DEPOSITOS   " for the charge (the FSD amount, or the account-currency one
// for a foreign currency) with the block's voucher number and month-end
// date 1, its ledger copy (never for a fixed-term class "02", nor for a
// marker 'N', ' ' or 'M'), and the account rewritten: the balance lowered
// (nothing keeps it from going negative), "99999999" as next period end
// when it reaches zero, and the interest lowered by the interest the charge
// would have earned:
//   savings classes "01", "03", "04", "05": the product's rate cut to 3
//     decimals, kind '1' f = R/100/30 and kind '2' f = R/36000, times the
//     days from the process date to the next period end (OAHOR11); kind '9'
//     compounds a daily factor that is zero, so f = 0;
//   any other class: the account's rate cut to 3 decimals over the year
//     base B (360 for an opening up to 2000-08-31, 365 after),
//     f = (1 + R/100/B)^frequency - 1, or (1 + R/100)^(term/B) - 1 for a
//     frequency "9999"; 0 when the deposit opened on the process date, and
//     for a fixed-term deposit past its maturity; for class "02" the
//     adjustment (rounded half away from zero) times term / frequency.
// A record with both charges zero writes no movement or ledger copy; the
// account is still rewritten with new stamps.  No record image is written.
// Run log under "Oahor100".
//
// Where it goes beyond the procedure it replaces:
//   * Each account is one record-manager transaction: movement, ledger copy
//     and account update are stored together or not at all.
//   * A failure (any result the step does not expect, a work file unreadable
//     after its first record included) stops the run with the error flag '1'
//     and a message naming the routine, function, result and account; the
//     accounts before it stay charged, the failing one is unchanged.
//   * The interest factor starts at zero for every account, so a product of
//     an unknown calculation kind gets no adjustment (not the previous
//     account's).
#include <cmath>
#include <cstring>
#include <string>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/deposit_insurance_records.h"
#include "layouts/ledger_copy_record.h"
#include "layouts/movement_record.h"
#include "layouts/product_records.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "procedures/account_file.h"
#include "procedures/failure.h"
#include "procedures/ledger_copy.h"
#include "procedures/movement_file.h"
#include "procedures/run_frame.h"
#include "procedures/transaction.h"
#include "programa/charges/deposit_insurance.h"

namespace vq::charges {
namespace {

constexpr std::string_view kProgram = "OAHOR100";
constexpr std::string_view kProgramName = "Oahor100";
constexpr std::string_view kProducts = "OAHOA01";
constexpr std::string_view kClasses = "OAHOA50";
constexpr std::string_view kDayCount = "OAHOR11";
constexpr std::string_view kTransaction = "BTRV";
constexpr std::string_view kMovementCode = "23";
constexpr std::string_view kMovementText = "FONDO SEGURO DEPOSITOS   ";
constexpr std::string_view kFixedTerm = "02";

bool tolerated(int status) { return status == rm::kOk || status == rm::kNotOpen || status == rm::kKeyNotFound; }

bool is_savings_class(std::string_view cls) { return cls == "01" || cls == "03" || cls == "04" || cls == "05"; }

struct Working {
    run::Frame frame;
    deposit_insurance::Record work;
    account::Record account;
    account_file::KeyAreas account_areas;
    product::Record product;
    std::uint8_t product_area[product::kKeySize];
    product_class::Record product_class;
    std::uint8_t class_area[product_class::kKeyAreaSize];
    movements::MovementArea movement;
    ledger_copy::Record copy;
    tx::Unit unit;
    Working() {
        std::memset(product_area, ' ', sizeof product_area);
        std::memset(class_area, ' ', sizeof class_area);
    }
};

class ChargePosting {
public:
    ChargePosting(ca::CommonArea c, call_args::Args args, Working& w) : c_(c), block_(insurance::block_of(args)), w_(w) {}

    int run() {
        run::start_up(c_, w_.frame, kProgramName);
        return failure::with_close_down(
            [&] {
                if (block_.empty() || fsd_block::client_charge.equals(block_, fsd_block::kNotCharged)) return;
                walk();
            },
            [&] { return close_down(); });
    }

private:
    void walk() {
        deposit_insurance::account_key.set(w_.work, std::string(institution()) + std::string(17, '0'));
        int status = w_.frame.access(c_, insurance::kWorkFile, rm::kGetGreaterOrEqual, w_.work, {}, 0, 0);
        if (status == rm::kNotOpen || status == rm::kEndOfFile) return;
        int function = rm::kGetGreaterOrEqual;
        while (status == rm::kOk) {
            if (!deposit_insurance::institution_code.equals(w_.work, institution())) return;
            if (!take_record()) return;
            function = rm::kGetNext;
            status = w_.frame.access(c_, insurance::kWorkFile, rm::kGetNext, w_.work, {}, 0, 0);
        }
        if (status != rm::kEndOfFile) stop(insurance::kWorkFile, function, status, false);
    }

    bool take_record() {
        fld::copy_bytes(account::key, w_.account, deposit_insurance::account_key, w_.work);
        const int status = account_file::call(c_, w_.frame, rm::kGetEqual, w_.account, w_.account_areas);
        if (status == rm::kNotOpen || status == rm::kKeyNotFound) return true;
        if (status != rm::kOk) return stop(account_file::routine(c_), rm::kGetEqual, status, true);
        if (account::next_period_end_date.text(w_.account) > insurance::kClosedAccount) return true;
        if (account::balance.get(w_.account).is_zero()) return true;
        if (!read_product_if_needed()) return false;
        if (const int begun = w_.unit.begin(c_); begun != rm::kOk)
            return stop(kTransaction, rm::kBeginTransaction, begun, true);
        if (!charge_account()) {
            w_.unit.abort(c_);
            return false;
        }
        const int committed = w_.unit.commit(c_);
        if (committed != rm::kOk) return stop(kTransaction, rm::kEndTransaction, committed, true);
        return true;
    }

    // The product and its class at each change of institution, product and
    // currency; a record not found keeps the presets (kind '1', class "01").
    bool read_product_if_needed() {
        const std::string key = std::string(account::institution.get(w_.account)) +
                                std::string(account::product.get(w_.account)) +
                                std::string(account::currency.get(w_.account));
        if (key == product_key_) return true;
        product_key_ = key;
        product::key.set(w_.product, key);
        product::calculation_kind.set(w_.product, "1");
        std::memset(w_.product.bytes + 1823, ' ', 30);
        int status = w_.frame.access(c_, kProducts, rm::kGetEqual, w_.product, {w_.product_area}, 0, -2);
        if (!tolerated(status)) return stop(kProducts, rm::kGetEqual, status, true);
        product_class::key.set(w_.product_class, key.substr(0, 7));
        product_class::product_class.set(w_.product_class, "01");
        status = w_.frame.access(c_, kClasses, rm::kGetEqual, w_.product_class, {w_.class_area}, 0, -2);
        if (!tolerated(status)) return stop(kClasses, rm::kGetEqual, status, true);
        return true;
    }

    bool charge_account() {
        const Decimal charge = insurance::charge_of(w_.work);
        const Decimal balance_after = account::balance.get(w_.account) - charge;
        const bool no_charge = deposit_insurance::fsd_amount.get(w_.work).is_zero() &&
                               deposit_insurance::own_fsd_amount.get(w_.work).is_zero();
        if (!no_charge) {
            if (!write_movement(charge)) return false;
            if (asks_for_copy() && !write_ledger_copy(balance_after)) return false;
        }
        return update_account(charge, balance_after);
    }

    bool write_movement(const Decimal& charge) {
        movement::Record& m = w_.movement.record;
        using namespace movement;
        account_key.set(m, account::key.get(w_.account));
        fld::copy_bytes(movement_date, m, ca::process_date, c_);
        movement_time.set(m, Decimal::parse(host::now().time));
        office.set(m, "000");
        movement_code.set(m, kMovementCode);
        movement_kind.set(m, std::int64_t{4});
        reference_kind.set(m, std::int64_t{0});
        operation.set(m, "000000");
        fld::copy_bytes(operation_number, m, fsd_block::voucher_number, block_);
        operation_reference_2.set(m, "000");
        std::memset(m.bytes + 60, ' ', 45);
        amount.set(m, charge);
        fld::copy_bytes(operation_date, m, deposit_insurance::month_end_1, w_.work);
        fld::copy_bytes(value_date, m, ca::process_date, c_);
        description.set(m, kMovementText);
        debit_credit_class.set(m, kDebit);
        stamp_user.set(m, ca::user_number.get(c_));
        stamp_station.set(m, ca::station_number.get(c_));
        stamp_marker.set(m, "1");
        stamp_date.set(m, Decimal::parse(host::now().date));
        const int status = w_.movement.call(c_, w_.frame, rm::kInsert);
        if (status != rm::kOk) return stop(movements::kRoutine, rm::kInsert, status, true);
        return true;
    }

    bool asks_for_copy() const {
        if (product_class::product_class.equals(w_.product_class, kFixedTerm)) return false;
        const std::string_view marker = account::ledger_copy_switch.get(w_.account);
        return !(marker == "N" || marker == " " || marker.empty() || marker == "M");
    }

    bool write_ledger_copy(const Decimal& balance_after) {
        ledger_copies::Posting posting = ledger_copies::of_movement(w_.movement.record);
        posting.second_date = "00000000";
        ledger_copies::build(c_, w_.copy, posting, ledger_copies::kDepositInsurance, balance_after);
        const int status = w_.frame.access(c_, ledger_copies::kRoutine, rm::kInsert, w_.copy, {}, 0, 0);
        if (status != rm::kOk) return stop(ledger_copies::kRoutine, rm::kInsert, status, true);
        return true;
    }

    bool update_account(const Decimal& charge, const Decimal& balance_after) {
        const double factor = interest_factor();
        Decimal adjustment = Decimal::from_double(charge.to_double() * factor, 2, Round::HalfAway);
        if (product_class::product_class.equals(w_.product_class, kFixedTerm))
            adjustment = adjustment * Decimal(periods(), 0);
        account::balance.set(w_.account, balance_after);
        account::accrued_interest.set(w_.account, account::accrued_interest.get(w_.account) - adjustment);
        if (balance_after.is_zero()) account::next_period_end_date.set(w_.account, Decimal::parse(account::kCancelledDate));
        const host::Stamp now = host::now();
        account::stamp_user.set(w_.account, ca::user_number.get(c_));
        account::stamp_station.set(w_.account, ca::station_number.get(c_));
        account::stamp_time.set(w_.account, Decimal::parse(now.time));
        account::stamp_marker.set(w_.account, "1");
        account::stamp_date.set(w_.account, Decimal::parse(now.date));
        const int status = account_file::call(c_, w_.frame, rm::kUpdate, w_.account, w_.account_areas);
        if (status != rm::kOk) return stop(account_file::routine(c_), rm::kUpdate, status, true);
        return true;
    }

    // The days from the process date to the next period end (savings) or
    // the maturity (any other class), as OAHOR11 counts them.
    std::int64_t day_count(bool savings) {
        char from[8], to[8], days[4];
        std::memcpy(from, ca::process_date.text(c_).data(), 8);
        std::memcpy(to,
                    (savings ? account::next_period_end_date.text(w_.account) : account::maturity_date.text(w_.account))
                        .data(),
                    8);
        std::memset(days, '0', sizeof days);
        host::call(kDayCount, {c_.area(), call_args::area(w_.product.bytes), call_args::area(w_.product_class.bytes),
                               call_args::area(from), call_args::area(to), call_args::area(days)});
        host::cancel(kDayCount);
        ca::enter_program(c_, kProgram);
        return std::stoll(std::string(days, 4));
    }

    double interest_factor() {
        const std::string_view cls = product_class::product_class.get(w_.product_class);
        const bool savings = is_savings_class(cls);
        const std::int64_t days = day_count(savings);
        const std::string_view process = ca::process_date.text(c_);
        if (cls == kFixedTerm && account::maturity_date.text(w_.account) < process) return 0;
        if (savings) {
            const double rate = product::base_rate.get(w_.product).rescale(3, Round::Cut).to_double();
            const std::string_view kind = product::calculation_kind.get(w_.product);
            if (kind == "1") return rate / 100 / 30 * static_cast<double>(days);
            if (kind == "2") return rate / 36000 * static_cast<double>(days);
            return 0;  // '9': a daily factor that is zero; any other kind: no adjustment
        }
        const double rate = account::account_rate.get(w_.account).rescale(3, Round::Cut).to_double();
        const double base = account::accrual_start_date.text(w_.account) <= "20000831" ? 360 : 365;
        const std::int64_t frequency = account::interest_period.num(w_.account);
        double f = 0;
        if (frequency != 9999)
            f = std::pow(1 + rate / 100 / base, static_cast<double>(frequency)) - 1;
        else
            f = std::pow(1 + rate / 100, static_cast<double>(account::term_days.num(w_.account)) / base) - 1;
        if (account::accrual_start_date.text(w_.account) == process) f = 0;
        return f;
    }

    // term / frequency, a frequency of 0 counting as 1; "9999": term / term.
    std::int64_t periods() const {
        const std::int64_t term = account::term_days.num(w_.account);
        std::int64_t frequency = account::interest_period.num(w_.account);
        if (frequency == 9999) frequency = term;
        if (frequency == 0) return term == 0 && account::interest_period.num(w_.account) == 9999 ? 0 : term;
        return term / frequency;
    }

    std::string_view institution() const { return ca::institution_code.get(c_); }

    bool stop(std::string_view routine, int function, int status, bool with_account) {
        failure::fail_status(c_, kProgram, routine, function, status,
                        with_account ? account::display_key(w_.account) : std::string());
        return false;
    }

    int close_down() {
        w_.frame.access(c_, insurance::kWorkFile, rm::kClose, w_.work, {}, insurance::kFinalCloseKeyNumber, 0);
        return run::finish(c_, w_.frame);
    }

    ca::CommonArea c_;
    fld::Bytes block_;
    Working& w_;
    std::string product_key_ = "0000000000";
};

int oahor100(call_args::Args args, Working& w) {
    if (args.empty() || args[0].size < ca::kSize) return 1;
    ChargePosting posting(ca::from_args(args), args, w);
    return posting.run();
}

}  // namespace
}  // namespace vq::charges

VQ_PROGRAM(OAHOR100, vq::charges::Working, vq::charges::oahor100)

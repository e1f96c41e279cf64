// OAHOR97: the deposit-insurance base, first step of the fund charge.
//
// Called with the common area and the FSD-PARAMETER-BLOCK.  Walks the
// account file from the common area's institution on and, for every
// savings account that is open, has a balance, is of the office asked
// ("000": every office) and is not of a fixed-term class ("02"), rebuilds
// its balances at the ends of the three months before the process date's
// month from its current balance and its movements, caps each at the
// insured limit, averages them (rounded half away from zero) and applies
// the fund rate.  A foreign-currency account's balances are converted at
// the accounting module's rate of month-end date 1 (FCONA16), and its
// average and charge converted back at that rate cut to 2 decimals.  One
// DEPOSIT-INSURANCE-RECORD per account into OAHOA44; an account without
// movements in the three months and without a closing balance gets none.
// At the end of the account file it calls OAHOR98 (which carries the chain
// on) and cancels it.  Run log under "Oahor97".
//
// Where it goes beyond the procedure it replaces: every stop but the end of
// the account file sets the error flag '1' with a message naming the
// routine, function, result and account (a leftover work record included:
// the work file is the caller's to empty first); a rate that does not exist
// gives message "000001201" and the flag.  A client charge switch other
// than 'S' or 'N' is refused before anything is read, so the later steps
// never disagree on what a blank means.  The records already written stay:
// the work file is rebuilt by the next run.
#include <cstring>
#include <string>

#include "layouts/account_record.h"
#include "layouts/accounting_records.h"
#include "layouts/common_area.h"
#include "layouts/deposit_insurance_records.h"
#include "layouts/movement_record.h"
#include "layouts/product_records.h"
#include "platform/host/runtime.h"
#include "procedures/account_file.h"
#include "procedures/failure.h"
#include "procedures/messages.h"
#include "procedures/movement_file.h"
#include "procedures/run_frame.h"
#include "programa/charges/deposit_insurance.h"

namespace vq::charges {
namespace {

constexpr std::string_view kProgram = "OAHOR97";
constexpr std::string_view kProgramName = "Oahor97";
constexpr std::string_view kNextStep = "OAHOR98";
constexpr std::string_view kClasses = "OAHOA50";
constexpr std::string_view kRates = "FCONA16";
constexpr std::string_view kNoRate = "000001201";
constexpr std::string_view kFixedTerm = "02";

struct Working {
    run::Frame frame;
    account::Record account;
    account_file::KeyAreas account_areas;
    product_class::Record product_class;
    std::uint8_t class_area[product_class::kKeyAreaSize];
    movements::MovementArea movement;
    exchange_rate::Record rate;
    deposit_insurance::Record work;
    Working() { std::memset(class_area, ' ', sizeof class_area); }
};

// The signed sums of one account's movements: debits add, credits take away.
struct Sums {
    Decimal month[3] = {Decimal(0, 2), Decimal(0, 2), Decimal(0, 2)};  // M-1, M-2, M-3
    Decimal later{0, 2};                                               // after month-end date 1
};

class Base {
public:
    Base(ca::CommonArea c, call_args::Args args, Working& w) : c_(c), args_(args), block_(insurance::block_of(args)), w_(w) {}

    int run() {
        run::start_up(c_, w_.frame, kProgramName);
        return failure::with_close_down(
            [&] {
                if (walk()) {
                    insurance::call_step(kNextStep, args_);
                    ca::enter_program(c_, kProgram);
                }
            },
            [&] { return close_down(); });
    }

private:
    bool walk() {
        if (!block_accepted()) return false;
        month_ends_ = insurance::month_ends(ca::process_date.text(c_));
        for (int i = 0; i < 3; ++i) first_days_[i] = month_ends_[i].substr(0, 6) + "01";
        account::key.set(w_.account, std::string(ca::institution_code.get(c_)) + std::string(17, '0'));
        int status = account_file::call(c_, w_.frame, rm::kGetGreaterOrEqual, w_.account, w_.account_areas);
        if (status == rm::kNotOpen || status == rm::kEndOfFile) return true;
        int function = rm::kGetGreaterOrEqual;
        while (status == rm::kOk) {
            if (!take_account()) return false;
            function = rm::kGetNext;
            status = account_file::call(c_, w_.frame, rm::kGetNext, w_.account, w_.account_areas);
        }
        if (status != rm::kEndOfFile) return stop(account_file::routine(c_), function, status, false);
        return true;
    }

    bool block_accepted() {
        if (block_.empty()) {
            ca::fail(c_, std::string(kProgram) + ": falta el bloque de parametros del fondo de seguro");
            return false;
        }
        const std::string_view charge = fsd_block::client_charge.get(block_);
        if (charge == fsd_block::kCharged || charge == fsd_block::kNotCharged) return true;
        ca::fail(c_, std::string(kProgram) + ": indicador de cargo al cliente no valido '" + std::string(charge) +
                         "' (S o N)");
        return false;
    }

    bool take_account() {
        if (account::next_period_end_date.text(w_.account) > insurance::kClosedAccount) return true;
        if (account::balance.get(w_.account).is_zero()) return true;
        const std::string_view filter = fsd_block::office_filter.get(block_);
        if (filter != fsd_block::kEveryOffice && !account::office.equals(w_.account, filter)) return true;
        if (!read_class()) return false;
        if (product_class::product_class.equals(w_.product_class, kFixedTerm)) return true;
        Sums sums;
        if (!walk_movements(sums)) return false;
        const Decimal closing = account::balance.get(w_.account) + sums.later;
        if (sums.month[0].is_zero() && sums.month[1].is_zero() && sums.month[2].is_zero() && closing.is_zero())
            return true;
        return write_record(closing, sums);
    }

    // Read only when institution or product change; a product without a
    // class record counts as "01".
    bool read_class() {
        const std::string key =
            std::string(account::institution.get(w_.account)) + std::string(account::product.get(w_.account));
        if (key == class_key_) return true;
        class_key_ = key;
        product_class::key.set(w_.product_class, key);
        product_class::product_class.set(w_.product_class, "01");
        const int status = w_.frame.access(c_, kClasses, rm::kGetEqual, w_.product_class, {w_.class_area}, 0, -2);
        if (status == rm::kOk || status == rm::kNotOpen || status == rm::kKeyNotFound) return true;
        return stop(kClasses, rm::kGetEqual, status, true);
    }

    bool walk_movements(Sums& sums) {
        movement::Record& m = w_.movement.record;
        std::memset(m.bytes, '0', 42);
        fld::copy_bytes(movement::account_key, m, account::key, w_.account);
        int status = w_.movement.call(c_, w_.frame, rm::kGetGreaterOrEqual);
        if (status == rm::kNotOpen || status == rm::kEndOfFile) return true;
        int function = rm::kGetGreaterOrEqual;
        while (status == rm::kOk) {
            if (movement::account_key.get(m) != account::key.get(w_.account)) return true;
            add_movement(sums);
            function = rm::kGetNext;
            status = w_.movement.call(c_, w_.frame, rm::kGetNext);
        }
        if (status == rm::kEndOfFile) return true;
        return stop(movements::kRoutine, function, status, true);
    }

    void add_movement(Sums& sums) const {
        const movement::Record& m = w_.movement.record;
        Decimal amount = movement::amount.get(m);
        if (!movement::debit_credit_class.equals(m, movement::kDebit)) amount = -amount;
        const std::string_view date = movement::movement_date.text(m);
        if (date > month_ends_[0]) {
            sums.later += amount;
            return;
        }
        for (int i = 0; i < 3; ++i)
            if (date >= first_days_[i] && date <= month_ends_[i]) sums.month[i] += amount;
    }

    bool write_record(const Decimal& closing, const Sums& sums) {
        deposit_insurance::Record& r = w_.work;
        r.fill(0);
        deposit_insurance::account_key.set(r, account::key.get(w_.account));
        const auto zero = [&r](auto... field) { (field.set(r, Decimal(0, 2)), ...); };
        using namespace deposit_insurance;
        zero(closing_balance, base_balance_3, base_balance_2, base_balance_1, own_balance_3, own_balance_2,
             own_balance_1, average_base, own_average_base, fsd_amount, own_fsd_amount, deposit_insurance::exchange_rate);
        deposit_insurance::month_end_1.set(r, Decimal::parse(month_ends_[0]));
        deposit_insurance::month_end_2.set(r, Decimal::parse(month_ends_[1]));
        deposit_insurance::month_end_3.set(r, Decimal::parse(month_ends_[2]));
        deposit_insurance::closing_balance.set(r, closing);

        Decimal base[3];  // month-end 1, 2, 3
        base[0] = closing;
        base[1] = base[0] + sums.month[0];
        base[2] = base[1] + sums.month[1];
        deposit_insurance::own_balance_1.set(r, base[0]);
        deposit_insurance::own_balance_2.set(r, base[1]);
        deposit_insurance::own_balance_3.set(r, base[2]);

        const bool local = deposit_insurance::is_local(r);
        Decimal rate2(0, 2);
        if (!local) {
            Decimal rate(1, 0);
            if (!read_rate(rate)) return false;
            for (Decimal& b : base) b = (b * rate).rescale(2, Round::Cut);
            rate2 = rate.rescale(2, Round::Cut);
            deposit_insurance::exchange_rate.set(r, rate2);
        }
        deposit_insurance::base_balance_1.set(r, base[0]);
        deposit_insurance::base_balance_2.set(r, base[1]);
        deposit_insurance::base_balance_3.set(r, base[2]);

        const Decimal limit = fsd_block::insured_limit.get(block_);
        Decimal capped(0, 2);
        for (const Decimal& b : base) capped += b > limit ? limit : b;
        const Decimal average = rounded(Decimal::divide(capped, Decimal(3, 0), 3, Round::Cut));
        deposit_insurance::average_base.set(r, average);

        const Decimal fund = Decimal::divide(fsd_block::rate.get(block_), Decimal(100, 0), 7, Round::Cut);
        deposit_insurance::fsd_amount.set(r, (average * fund).rescale(2, Round::Cut));
        if (!local) {
            const Decimal divisor = rate2.is_zero() ? Decimal(1, 2) : rate2;  // a zero rate divides as 0.01
            const Decimal own_average = rounded(Decimal::divide(average, divisor, 3, Round::Cut));
            deposit_insurance::own_average_base.set(r, own_average);
            deposit_insurance::own_fsd_amount.set(r, (own_average * fund).rescale(2, Round::Cut));
        }
        const int status = w_.frame.access(c_, insurance::kWorkFile, rm::kInsert, r, {}, 0, 0);
        if (status != rm::kOk) return stop(insurance::kWorkFile, rm::kInsert, status, true);
        return true;
    }

    // A quotient carried to 3 decimals, rounded half away from zero to 2.
    static Decimal rounded(const Decimal& q3) { return q3.rescale(2, Round::HalfAway); }

    // The rate of month-end date 1; results 3 and 4: no rate, message
    // "000001201".
    bool read_rate(Decimal& rate) {
        exchange_rate::institution_code.set(w_.rate, ca::institution_code.get(c_));
        exchange_rate::currency_code.set(w_.rate, account::currency.get(w_.account));
        exchange_rate::date.set(w_.rate, Decimal::parse(month_ends_[0]));
        exchange_rate::rate.set(w_.rate, Decimal(1, 0));
        const int status = w_.frame.access(c_, kRates, rm::kGetEqual, w_.rate, {}, 0, -2);
        if (status == rm::kNotOpen || status == rm::kKeyNotFound) {
            messages::raise_message(c_, kNoRate);
            ca::fail(c_, failure::status_text(kProgram, kRates, rm::kGetEqual, status, account::display_key(w_.account)) +
                             " (mensaje " + std::string(kNoRate) + ": sin tipo de cambio al " + month_ends_[0] + ")");
            return false;
        }
        if (status != rm::kOk) return stop(kRates, rm::kGetEqual, status, true);
        rate = exchange_rate::rate.get(w_.rate);
        return true;
    }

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
    call_args::Args args_;
    fld::Bytes block_;
    Working& w_;
    std::array<std::string, 3> month_ends_;
    std::string first_days_[3];
    std::string class_key_;
};

int oahor97(call_args::Args args, Working& w) {
    if (args.empty() || args[0].size < ca::kSize) return 1;
    Base base(ca::from_args(args), args, w);
    return base.run();
}

}  // namespace
}  // namespace vq::charges

VQ_PROGRAM(OAHOR97, vq::charges::Working, vq::charges::oahor97)

// OAHOT32A: the monthly account-maintenance fee of the daily close.
//
// Walks the whole account file in key order (it does not stop at another
// institution).  An account is passed over when its next period-end date
// is above "99990000", its balance is zero, its product class is "02",
// "04" or "05", its product charges no fee (a maintenance-fee amount of
// zero, also a product that cannot be read) or it is exempt ('S').  Its fee
// is its special fee's absolute value (OAHOA103), otherwise the fee of its
// balance range in the product's fee table (procedures/maintenance_fee.h).
// When the balance does not exceed the fee, the fee is left pending in
// OAHOA62 and the account is not touched; a zero fee is passed over;
// otherwise the fee is charged: the debit movement "26" at the run's time
// "24585800" with "MANTENIMIENTO DE CUENTA", a ledger copy where the
// account or its product asks for one (its 'S' or blank marker settled to
// 'L'), the account updated and read again, a debit note queued in OAHOA35
// and a report line.  One operation number, drawn from the operations
// module's counter at the first charge, serves the whole run.
//
// Groups of office, currency and product, in the walk's order: at each
// change (office, then currency, then product) the group ends: its fees
// are posted as one voucher, a line for the accounts of category '0' on
// the product's first ledger account and one for the others on its second,
// then its total line is printed.  At the end the debit notes are printed
// by OAHOR57 (context word blank).  Report "OAHOT32A", codes "10" and
// "064" (fee_report.h); record images under "OAHOT32"; run log "Oahot32a".
//
// All or nothing per group: every write of a group (pending fees,
// movements, ledger copies, account updates and their images, debit notes,
// the counter when it is drawn there, the voucher and the group's report
// lines) is one record-manager transaction, committed at the group's end.
// A failure rolls back the group in progress, so no fee is taken from a
// client without reaching the accounting.
//
// Where it goes beyond the procedure it replaces
//   * A failure is never reported as success: a result that no step
//     expects ends the run through its close-down (spool and files closed,
//     the run log written, OAHOR57 not called) with the error flag '1' and
//     a message naming the routine, the function, the result, the account
//     and the group rolled back.  An empty account file (first read 3 or
//     9) stays a silent end.
//   * A run started again takes up the groups not yet committed: an account
//     that already carries the day's fee movement of this run, or the day's
//     pending fee (its insert answers 5), was settled by a group a run of
//     the same day committed, and is passed over.
//   * An office break forces the currency break, as the procedure means it
//     to: the heading's currency name is set again for the new office's
//     first group (the currency held used to be set to "0000", which an
//     account in currency "000" matched).
//   * An operation counter that stands at 999999 is a failure rather than
//     a number "000000".
#include <string>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/fee_records.h"
#include "layouts/product_records.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "procedures/group_voucher.h"
#include "procedures/ledger_copy.h"
#include "procedures/maintenance_fee.h"
#include "programa/charges/fee_run.h"

namespace vq::charges {
namespace {

constexpr std::string_view kPendingFees = "OAHOA62";
constexpr std::string_view kVoucherSecondText = "CARGO DE MANTENIMIENTO";

const FeeRunRules kRules{
    "OAHOT32A",
    "Oahot32a",
    "OAHOT32",
    maintenance_fee::kActiveRunTime,
    false,
    0,
    {"OAHOT32A", "", 45, " No.  DE CUENTA ", "ZZZZ,ZZ9.99", 64, false, "ZZ,ZZZ,ZZ9", "ZZZ,ZZZ,ZZZ,ZZ9.99"},
    ledger_copies::kMaintenanceFee,
};

struct Working {
    FeeRunFiles files;
    pending_fee::Record pending;
};

class ActiveAccounts : public FeeRun {
public:
    ActiveAccounts(ca::CommonArea c, Working& w) : FeeRun(c, w.files, kRules), pending_(w.pending) {}

private:
    bool take_account() override {
        if (account::next_period_end_date.text(w_.account) > std::string_view("99990000")) return true;
        const Decimal balance = account::balance.get(w_.account);
        if (balance.is_zero()) return true;
        if (!breaks() || !read_product_if_needed()) return false;
        const std::string_view cls = product_class::product_class.get(w_.product_class);
        if (cls == "02" || cls == "04" || cls == "05") return true;
        const bool special = read_special_fee();
        if (product::maintenance_fee.get(w_.product).is_zero() || account::fee_exemption_flag.equals(w_.account, "S"))
            return true;
        const Decimal fee = fee_of(special, balance);
        bool charged = false;
        if (!already_charged(charged)) return false;
        if (charged) return true;  // by a group of this day's run that was committed
        if (balance <= fee) return leave_pending(fee);
        if (fee.is_zero()) return true;
        return charge(fee);
    }

    bool leave_pending(const Decimal& fee) {
        if (!open_group()) return false;
        const host::Stamp now = host::now();
        pending_fee::Record& p = pending_;
        fld::copy_bytes(pending_fee::account_key, p, account::key, w_.account);
        fld::copy_bytes(pending_fee::date, p, ca::process_date, c_);
        pending_fee::fee.set(p, fee);
        pending_fee::stamp_user.set(p, ca::user_number.get(c_));
        pending_fee::stamp_station.set(p, ca::station_number.get(c_));
        pending_fee::stamp_marker.set(p, "1");
        pending_fee::stamp_time.set(p, Decimal::parse(now.time));
        pending_fee::stamp_date.set(p, Decimal::parse(now.date));
        const int status = f_.access(c_, kPendingFees, rm::kInsert, p, {}, 0, 0);
        if (status == rm::kDuplicateKey) return true;  // left pending by a committed group of this day
        if (status != rm::kOk) return stop(kPendingFees, rm::kInsert, status, true);
        image(integra::kInserted, kPendingFees, p.span());
        return true;
    }

    bool charge(const Decimal& fee) {
        report_.detail(c_, w_.account, fee, false);
        count_in_group(fee);
        const Decimal balance = account::balance.get(w_.account) - fee;
        account::balance.set(w_.account, balance);
        if (account::category.equals(w_.account, "0"))
            first_total_ = first_total_ + Total(fee);
        else
            second_total_ = second_total_ + Total(fee);
        return open_group() && operation_number() &&
               write_movement(fee, maintenance_fee::kFeeText, system_date()) && write_ledger_copy(balance, true) &&
               update_account(system_date(), true) && queue_note(fee, system_date());
    }

    // A line per total, on the product's first and second ledger accounts.
    void post_group_voucher() override {
        const std::string_view first_ledger = product::ledger_account_category0.get(w_.product);
        const std::string_view second_ledger = product::ledger_account_category1.get(w_.product);
        if (!(first_total_.is_zero() && second_total_.is_zero()) && !blank4(first_ledger)) {
            const group_voucher::Entry entries[] = {
                {first_total_.is_positive(), [&](voucher::Line& l) { line(l, first_ledger, first_total_); }},
                {!blank4(second_ledger) && second_total_.is_positive(),
                 [&](voucher::Line& l) { line(l, second_ledger, second_total_); }},
            };
            group_voucher::post(c_, f_, w_.voucher, entries);
        }
        first_total_ = Total();
        second_total_ = Total();
    }

    void line(voucher::Line& l, std::string_view ledger, const Total& total) {
        fill_line(l, ledger, total, maintenance_fee::kFeeText, kVoucherSecondText);
    }

    void close_own_files() override { run::close_files(c_, f_, {{kPendingFees, pending_}}); }
    std::string_view note_context() const override { return {}; }

    pending_fee::Record& pending_;
    Total first_total_, second_total_;  // accounts of category '0'; of the others
};

int oahot32a(call_args::Args args, Working& w) {
    if (args.empty() || args[0].size < ca::kSize) return 1;
    ActiveAccounts run(ca::from_args(args), w);
    return run.run();
}

}  // namespace
}  // namespace vq::charges

VQ_PROGRAM(OAHOT32A, vq::charges::Working, vq::charges::oahot32a)

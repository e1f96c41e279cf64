#include "programa/operations/schedule_rows.h"

#include <cstring>
#include <optional>
#include <string>

#include "platform/host/clock.h"
#include "procedures/failure.h"
#include "procedures/messages.h"

namespace vq::operations::settlement {

void ScheduleRows::position_on_schedule() {
    sched() = schedule::Record();
    schedule::account_key.set(sched(), account::key.get(account_));
    schedule::due_date.set(sched(), std::int64_t{0});
}

void ScheduleRows::stamp_schedule_row() {
    const host::Stamp now = host::now();
    schedule::stamp_user.set(sched(), ca::user_number.get(c_));
    schedule::stamp_station.set(sched(), ca::station_number.get(c_));
    schedule::stamp_marker.set(sched(), "1");
    schedule::stamp_time.set(sched(), Decimal::parse(now.time));
    schedule::stamp_date.set(sched(), Decimal::parse(now.date));
}

bool ScheduleRows::after_accrual_start() {
    return schedule::due_date.text(sched()) > account::accrual_start_date.text(account_);
}

// Spreads an amount over the account's open periods, oldest first; a
// period paid in full is closed on the process date, and a cancellation
// closes every period it touches.  What exceeds the eligible periods is
// dropped.  These updates are not imaged.
bool ScheduleRows::distribute_over_schedule(const Decimal& amount) {
    Decimal remaining = amount;
    const bool settlement = operation_code() == "18";
    const bool cancellation = operation_code() == "03";
    const bool at_maturity = account::interest_period.text(account_) == "9999";
    position_on_schedule();
    int function = rm::kGetGreaterOrEqual;
    // Each read moves one period on; the walk ends at the account's last
    // period or once the amount is spread.
    for (;;) {
        const int result = schedule_call(function);
        if (result == rm::kEndOfFile || (result == rm::kNotOpen && function == rm::kGetGreaterOrEqual)) return true;
        if (result != rm::kOk) return failed(kSchedule, function, result);
        if (!is_accounts_row()) return true;
        function = rm::kGetNext;
        if (!schedule::is_pending(sched()) || !after_accrual_start()) continue;
        if (settlement && !at_maturity && schedule::due_date.text(sched()) > process_date()) continue;
        const Decimal due = schedule::period_interest.get(sched());
        const Decimal paid = schedule::interest_paid.get(sched());
        const Decimal outstanding = due - paid;
        if (remaining <= outstanding) {
            schedule::interest_paid.set(sched(), paid + remaining);
            remaining = Decimal(0, 2);
        } else {
            // An overpaid period comes down to its due amount and its
            // excess rejoins what is left to spread.
            schedule::interest_paid.set(sched(), paid + outstanding);
            remaining -= outstanding;
        }
        if (due == schedule::interest_paid.get(sched()) && due.signum() > 0) {
            schedule::row_state.set(sched(), std::string(1, schedule::kPaid));
            schedule::payment_date.set(sched(), ca::process_date.get(c_));
        }
        if (cancellation) schedule::row_state.set(sched(), std::string(1, schedule::kPaid));
        stamp_schedule_row();
        if (const int updated = schedule_call(rm::kUpdate); updated != rm::kOk)
            return failed(kSchedule, rm::kUpdate, updated);
        if (remaining.signum() <= 0) return true;
    }
}

// The totals of the account's periods after its accrual start, whatever
// their state: due into slot 5, paid kept for the vouchers.
bool ScheduleRows::open_schedule_sums() {
    Decimal due(0, 2);
    w_.open_schedule_paid = Decimal(0, 2);
    block::slot<5>.set(block_, due);
    position_on_schedule();
    int function = rm::kGetGreaterOrEqual;
    // Each read moves one period on; the walk ends at the account's last.
    for (;;) {
        const int result = schedule_call(function);
        const bool first = function == rm::kGetGreaterOrEqual;
        if (result == rm::kEndOfFile || (first && result == rm::kNotOpen)) break;
        if (result != rm::kOk) return failed(kSchedule, function, result);
        if (!is_accounts_row()) break;
        function = rm::kGetNext;
        if (!after_accrual_start()) continue;
        due += schedule::period_interest.get(sched());
        w_.open_schedule_paid += schedule::interest_paid.get(sched());
    }
    block::slot<5>.set(block_, due);
    return true;
}

// The interest refunded by a movement of code "19" reopens the paid
// periods, the latest first, until the refund is used up.  It stops as
// soon as the remainder is zero or below: a refund smaller than the
// period it reaches is reported, and no earlier period is reopened for
// it.  A remainder above zero (nothing left to reopen) is reported too.
bool ScheduleRows::refund_interest(const Decimal& refund) {
    Decimal remainder = refund;
    // Each pass reopens one period or ends the walk; the periods are
    // finite, so the passes are too.
    for (;;) {
        position_on_schedule();
        int result = schedule_call(rm::kGetGreaterOrEqual);
        if (result == rm::kNotOpen || result == rm::kEndOfFile) {
            messages::raise_message(c_, kScheduleNotRefunded);
            break;
        }
        if (result != rm::kOk) return failed(kSchedule, rm::kGetGreaterOrEqual, result);
        std::optional<std::string> remembered;
        bool reopened = false;
        // Each read moves one period on; the walk ends at the account's
        // last period or at the period to reopen.
        for (;;) {
            if (!is_accounts_row()) break;
            if (after_accrual_start()) {
                if (!schedule::interest_paid.get(sched()).is_zero()) {
                    remembered = std::string(reinterpret_cast<const char*>(sched().bytes), kScheduleKeySize);
                } else if (remembered) {
                    // The last paid period before this unpaid one.
                    schedule::Record& r = sched();
                    std::memcpy(r.bytes, remembered->data(), kScheduleKeySize);
                    result = schedule_call(rm::kGetEqual);
                    if (result == rm::kOk) {
                        remainder -= schedule::interest_paid.get(r);
                        schedule::interest_paid.set(r, Decimal(0, 2));
                        schedule::row_state.set(r, std::string(1, schedule::kPending));
                        schedule::payment_date.set(r, std::int64_t{0});
                        stamp_schedule_row();
                        if (const int updated = schedule_call(rm::kUpdate); updated != rm::kOk)
                            return failed(kSchedule, rm::kUpdate, updated);
                        image(integra::kUpdated, kSchedule, kProgram, r);
                        reopened = true;
                        break;
                    }
                    if (result != rm::kNotOpen && result != rm::kKeyNotFound)
                        return failed(kSchedule, rm::kGetEqual, result);
                    remembered.reset();
                }
            }
            result = schedule_call(rm::kGetNext);
            if (result == rm::kEndOfFile) break;
            if (result != rm::kOk) return failed(kSchedule, rm::kGetNext, result);
        }
        if (!reopened || remainder.signum() <= 0) break;
    }
    if (remainder.signum() > 0) messages::raise_message(c_, kScheduleNotRefunded);
    if (remainder.signum() < 0) messages::raise_message(c_, kRefundBelowPeriod);
    return true;
}

// The credit that goes with a movement of code "19": the refunded
// interest back on the account, then the schedule reopened for it.
bool ScheduleRows::write_interest_refund() {
    movement::Record& m = mv();
    movement::movement_code.set(m, "01");
    movement::debit_credit_class.set(m, movement::kCredit);
    movement::movement_kind.set(m, std::int64_t{4});
    movement::description.set(m, kInterestRefundText);
    const Decimal amount = movement::amount.get(m);
    if (const int result = movements::write(c_, w_.frame, w_.log, w_.movement, kProgram); result != rm::kOk)
        return failed(movements::kRoutine, rm::kInsert, result);
    account::balance.set(account_, account::balance.get(account_) + amount);
    return refund_interest(amount);
}

}  // namespace vq::operations::settlement

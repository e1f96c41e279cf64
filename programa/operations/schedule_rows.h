// The schedule rows of the settlement OAHOR04: a fixed-term account's
// periods (file OAHOA87, key 0 the account key and the due date), walked in
// due-date order.  Three uses:
//   * a settlement "18" or a cancellation "03" spreads its interest rows
//     over the open periods, oldest first (distribute_over_schedule);
//   * a movement of code "19" credits the refunded interest and reopens
//     the paid periods it refunds, the latest first (write_interest_refund);
//   * the fixed-term cancellation vouchers sum the periods after the
//     accrual start: due into the block's slot 5, paid into the working
//     state (open_schedule_sums).
// A read or update that answers what no step expects sets the flag '1'
// with its message and returns false; a missing file is an account
// without periods.
#pragma once

#include "layouts/decimal.h"
#include "layouts/schedule_record.h"
#include "programa/operations/settlement_call.h"

namespace vq::operations::settlement {

class ScheduleRows : public Call {
public:
    explicit ScheduleRows(const Call& call) : Call(call) {}

    bool distribute_over_schedule(const Decimal& amount);
    bool open_schedule_sums();
    bool write_interest_refund();

private:
    schedule::Record& sched() { return w_.schedule_row; }

    int schedule_call(int function) { return w_.frame.access(c_, kSchedule, function, sched().span()); }
    void position_on_schedule();
    void stamp_schedule_row();

    bool is_accounts_row() { return schedule::account_key.equals(sched(), account::key.get(account_)); }
    bool after_accrual_start();
    bool refund_interest(const Decimal& refund);
};

}  // namespace vq::operations::settlement

// The fixed-term cancellation vouchers of the settlement OAHOR04: the
// lines of a cancellation "03", on the vouchers of
// programa/operations/settlement_vouchers.h, and the reversal of the
// interest provisioned for the account (file OAHOA82).
//   path A   every cancellation after the savings cases: for a fixed-term
//            account whose interest is paid by period, the principal, the
//            interest pair by the maturity date against the process date
//            and the early-cancellation pair under "0987"/"2"; then the
//            provision reversal, the operation's scheme field left as the
//            lines need it;
//   path B   a fixed-term deposit that pays its interest at maturity,
//            before any change to the account: the principal, the
//            capitalised or the excess interest by the periods' sums of
//            programa/operations/schedule_rows.h, and the provision
//            reversal.
// The reversal record is zeroed only once its line is posted and the flag
// is '0'.  Posting stops at the first line refused: the flag '1' with its
// message, and false.
#pragma once

#include <string>

#include "layouts/side_records.h"
#include "programa/operations/schedule_rows.h"
#include "programa/operations/settlement_vouchers.h"

namespace vq::operations::settlement {

class CancellationVouchers : public Vouchers {
public:
    explicit CancellationVouchers(const Call& call) : Vouchers(call) {}

    bool cancellation_path_a();
    bool cancellation_path_b();

private:
    ScheduleRows schedule_rows() { return ScheduleRows(*this); }

    interest_reversal::Record& reversal() { return w_.reversal; }
    bool read_reversal();
    bool reverse_provision(bool scheme_from_product);
    bool rewrite_reversal();

    bool lines_allowed() const { return voucher_switch_on() && !operation::voucher_flag.equals(op_, "N"); }
    bool interest_scheme_set() const { return interest_scheme() != "0000"; }
    std::string operation_description_text() const { return std::string(operation::description.get(op_)); }
};

}  // namespace vq::operations::settlement

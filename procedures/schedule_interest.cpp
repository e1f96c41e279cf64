#include "procedures/schedule_interest.h"

#include <string>

namespace vq::schedule {

Decimal interest_to_date(ca::CommonArea c, run::Frame& f, std::string_view account_key, Record& row) {
    const std::string_view process_date = ca::process_date.text(c);
    Decimal sum(0, 2);
    row = Record();
    schedule::account_key.set(row, account_key);
    due_date.set(row, std::int64_t{0});
    int status = f.access(c, "OAHOA87", rm::kGetGreaterOrEqual, row, {}, 0, 0);
    // Each get-next moves one row on; the walk ends on a status, another
    // account or a row due after the process date.
    while (status == rm::kOk) {
        if (!schedule::account_key.equals(row, account_key) || due_date.text(row) > process_date) break;
        if (is_pending(row)) sum += period_interest.get(row) - interest_paid.get(row);
        status = f.access(c, "OAHOA87", rm::kGetNext, row, {}, 0, 0);
    }
    return sum;
}

}  // namespace vq::schedule

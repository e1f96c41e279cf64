// The interest of a fixed-term account to the process date, from its
// schedule rows (SCHEDULE-RECORD, file OAHOA87), as the listings, the
// client position and the teller voucher take it: the sum of each row's
// period interest less its interest paid, over the account's rows due on
// or before the process date that are still pending (state "1" or lower).
//
// The rows are read through OAHOA87 (the record alone, key number "0000",
// mode 0) from the account key followed by eight "0" characters, then
// get-next while the account key is the same and the due date is not after
// the process date.  A read that does not answer 0 ends the walk with the
// sum so far; the walk also ends at the first row of another account or
// due after the process date.
#pragma once

#include <cstdint>
#include <string_view>

#include "layouts/common_area.h"
#include "layouts/decimal.h"
#include "layouts/schedule_record.h"
#include "procedures/run_frame.h"

namespace vq::schedule {

// `row` is the caller's record area for the walk.
Decimal interest_to_date(ca::CommonArea c, run::Frame& f, std::string_view account_key, Record& row);

}  // namespace vq::schedule

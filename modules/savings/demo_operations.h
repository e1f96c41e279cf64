// What the demo bank holds for operations on its accounts, loaded after its
// products, accounts and movements (demo_bank.h), drawn from the accounts
// themselves so that the same seed still gives the same files:
//   * operation definitions (OPERA01) for the codes the demo uses: "01"
//     interest credit ("0001" "0") and cash deposit ("0001" "1"), "02"
//     cheque payment ("0002" "0", an item operation on the products whose
//     class has the item switch "S") and cash withdrawal ("0002" "1"),
//     "15" manager's cheque, "03" cancellation, the item operations "06"
//     deposit with a cheque (held until it clears) and "07" withdrawal by
//     cheque, "18" early settlement, "20" item series issue, "22" deposit
//     with a hold, "26" fees ("0998" "7" and "0"), the early cancellation
//     "0987" "2", the transaction tax "0997" "1", and the periodic interest
//     credit's payment out of a deposit "0998" "6" (code "18") and credit
//     into its credit account "0997" "3" (code "01"), and the renewal's
//     capitalisation into a deposit "0993" "2" (code "18").  A cash deposit
//     or withdrawal pays the transaction tax out of the account (a debit
//     "29"); codes "04" to "07" are kept for operations on items;
//   * an operation counter (OPERA05) per office for the process year, past
//     the operation numbers of the demo's movements;
//   * the operation hold of code "22" (OPERA53, reason "02", 100 %), two
//     hold-days records (OPERA13, cheques of the same and of another place);
//   * the calendar (OAHOA45) from a month before the history to two months
//     after the process date: next-day flag "S" on Saturdays, Sundays and
//     national holidays, "N" on the other days; the national holidays of
//     the process year and the next as office holidays of every office
//     (OCREA75);
//   * hold parameters (OAHOA47) and product hold days (OAHOA83) for every
//     product and currency; the fixed-term product's unit amount is
//     1,000.00 (one unit row per whole thousand a fixed-term posting moves);
//   * the tax parameters (OITFA03): 0.005 %, product class "04" (the CTS
//     deposits) exempt, no movement code exempt (the cash deposit is code
//     "01");
//   * an account limit (OAHOA102) for the savings accounts whose number
//     ends in 3;
//   * an interest-reversal row (OAHOA82) for every fixed-term account, with
//     the interest its open schedule rows have earned up to the process
//     date;
//   * an item series of 25 items (OAHOA33, OAHOA30; two of them of status
//     "2" and "3") for the accounts of product "001", whose class has the
//     item switch "S", with account numbers of remainder 1 by 8, and their
//     item series count.
// The savings accounts' next capitalisation date (demo_period_end) is the
// end of the monthly period that holds the process date: current on the
// process date, and due for the capitalisation run when the process date
// is a month end.
#pragma once

#include <cstdint>
#include <string>

#include "layouts/common_area.h"
#include "modules/savings/setup.h"

namespace vq::savings {

// The last day of the process date's month: 20261231 -> 20261231,
// 20261215 -> 20261231, 20240210 -> 20240229.
std::int64_t demo_period_end(std::int64_t process_date);

bool load_demo_operations(ca::CommonArea c, const SetupReport& report, std::string& error);

}  // namespace vq::savings

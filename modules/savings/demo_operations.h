// What the demo bank holds for operations on its accounts, loaded after its
// products, accounts and movements (demo_bank.h), drawn from the accounts
// themselves so that the same seed still gives the same files:
//   * operation definitions (OPERA01) for the codes the demo uses: "01"
//     interest credit, "02" and "15" item operations, "03" cancellation,
//     "04" and "07" withdrawals, "05" and "06" deposits (06 held until it
//     clears), "18" early settlement, "20" item series issue, "22" deposit
//     with a hold, "26" fees ("0998" "7" and "0"), the early cancellation
//     "0987" "2", the transaction tax "0997" "1", and the periodic interest
//     credit's payment out of a deposit "0998" "6" (code "18") and credit
//     into its credit account "0997" "3" (code "01"), and the renewal's
//     capitalisation into a deposit "0993" "2" (code "18");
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
//     deposits) and interest credits ("01") exempt;
//   * an account limit (OAHOA102) for the savings accounts whose number
//     ends in 3;
//   * an interest-reversal row (OAHOA82) for every fixed-term account, with
//     the interest its open schedule rows have earned up to the process
//     date;
//   * an item series of 25 items (OAHOA33, OAHOA30; two of them of status
//     "2" and "3") for the accounts of product "001", whose class has the
//     item switch "S", with account numbers of remainder 1 by 8, and their
//     item series count.
// The savings accounts' next period-end date (demo_period_end) makes them
// due on the process date by the driver's due test: month plus the monthly
// frequency reaches the process date.
#pragma once

#include <cstdint>
#include <string>

#include "layouts/common_area.h"
#include "modules/savings/setup.h"

namespace vq::savings {

// The month before the process date's, with the process day or that month's
// last day when it is shorter: 20261231 -> 20261130, 20260430 -> 20260330,
// 20260131 -> 20251231.
std::int64_t demo_period_end(std::int64_t process_date);

bool load_demo_operations(ca::CommonArea c, const SetupReport& report, std::string& error);

}  // namespace vq::savings

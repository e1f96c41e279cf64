// What the demo bank holds for the maintenance-fee runs, loaded after its
// accounts (demo_bank.h) and drawn from them alone, so that the same seed
// still gives the same files:
//   * a maintenance fee on the savings products of classes "01" and "03"
//     ("001" 5.00 and "003" 3.00 in soles, 1.50 and 1.00 in dollars), and
//     ledger copies asked by product "003";
//   * their fee tables (OAHOA11): "001" a fixed fee up to 100.00 (5.00;
//     1.50 up to 50.00 in dollars), 0.10 % up to 5,000.00 (0.05 % up to
//     2,000.00) and none above; "003" 0.10 % of any balance;
//   * special fees (OAHOA103) for the product-"001" accounts whose number
//     ends in 9: 2.00, stored negative for every other one of them (the
//     runs charge the absolute value);
//   * the fee exemption 'S' for the product-"001" accounts whose number
//     ends in 8;
//   * dormant accounts: every twentieth account of products "001" and
//     "003" (numbers divisible by 20) has the category "2" ("3" when the
//     number is divisible by 40) and its last movement 200 days before the
//     process date, past the classes' first inactivity threshold (180
//     days).  Their movements of the demo's history stay as drawn;
//   * the deposit-insurance vouchers' counter (FCONA06) of office "001",
//     the process date's year and kind 'F', at 120.
// The accounts are changed in OAHOA02 and in its copy OAHOA110 alike.
#pragma once

#include <string>

#include "layouts/common_area.h"

namespace vq::savings {

bool load_demo_fees(ca::CommonArea c, std::string& error);

}  // namespace vq::savings

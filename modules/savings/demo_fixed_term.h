// What the demo bank holds for the fixed-term runs, loaded after
// its accounts and schedule rows (demo_bank.h) and drawn from them alone, so
// that the same seed still gives the same files:
//   * an entry (OAHOA80) for every third fixed-term deposit paying its
//     interest during the term (interest period 30 days; account numbers
//     divisible by 3), naming as its credit account the first savings
//     account of product "001" of the deposit's office and currency;
//   * the latest schedule row of each such deposit that fell due by the
//     process date left open (state "1", nothing paid): its interest is due
//     to the credit account on the process date;
//   * for the renewal, the deposits whose account number leaves 3 divided
//     by 4 maturing on the
//     process date: the term in days cut to end on it (maturity and next
//     period end the process date, in OAHOA02 and OAHOA110), the rows after
//     it deleted and the row that holds it ending on it, open, with the
//     interest of its days; those whose number leaves 3 divided by 8 get an
//     entry naming the same credit account (the others capitalise).
// The deposits opened on the process date (demo_bank.h) are left as they
// are.
#pragma once

#include <string>

#include "layouts/common_area.h"

namespace vq::savings {

bool load_demo_fixed_term(ca::CommonArea c, std::string& error);

}  // namespace vq::savings

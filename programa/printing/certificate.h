// What the deposit certificate (OAHOR180) and the certificate values
// (OAHOR242) work out alike: the rate of the account's term tier and the
// interest of the deposit up to its maturity.
#pragma once

#include <optional>

#include "layouts/decimal.h"
#include "layouts/fields.h"
#include "procedures/interest_call.h"

namespace vq::certificate {

// The rate tier match on the product record: 999999 into its second
// tier-rule limit (0x866), which keeps the savings engines on their
// ordinary path; then the first of tiers 1 to 15 whose term limit is at
// least the account's term in days and whose from amount, to amount and
// account rate equal the account's (0x8a, 0x92, 0x9e).  That tier's rate
// goes into the rate of the product's first tier, which the engine then
// sees, and is returned; without a matching tier nothing else changes.
std::optional<Decimal> match_tier(fld::Bytes product, fld::CBytes account);

// The engine as of the account's maturity: both process dates of the
// common area hold the maturity date for the call and are put back on
// every path out; the fixed-term routine gets a copy of `items.mode`, so
// the caller's item keeps its value whatever the routine does with it.
// The engine's failure reaches the caller through the error flag.
void accrue_at_maturity(const interest_call::Items& items);

}  // namespace vq::certificate

// The day-rate table of the accrual routines OAHOR140 and OAHOR141, and the
// choice of one day's tier.
//
// The table has a row for each day of the month (row d serves every date
// whose day of month is d) and ten balance tiers per row.  It starts from
// the product's own tiers 1 to 10 (or ten default tiers when the product
// has none), and the dated rate records of OAHOA03 override it from their
// day to the end of the month: the account's own records when it has any
// dated on or before the process date, otherwise the product's records.
//
// Every rate that enters the table is a 9-digit tier rate with 5 decimals
// (TierRate).  OAHOR141 holds its day's rate with one decimal more; the
// percentage is the same, so both routines share the table.
//
// A rate record whose date is within the process month but whose day is
// 00 or past 31 has no row: it is not applied (no row outside 1 to 31 is
// ever indexed), the table is marked, and the call that meets it earns
// zero interest rather than interest at rates the record was meant to
// change.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "layouts/common_area.h"
#include "layouts/fixed.h"
#include "procedures/run_frame.h"

namespace vq::interest {

using TierBound = Fixed<15, 2>;    // a balance bound of a tier, inclusive
using TierRate = Fixed<9, 5>;      // a tier's annual rate, percent
using TierBalance = Fixed<17, 4>;  // a running balance as a tier is chosen for it

struct TierEntry {
    TierBound lower;
    TierBound upper;
    TierRate rate;
};

using TierRow = std::array<TierEntry, 10>;

struct DayRateTable {
    std::array<TierRow, 31> rows{};  // rows[0] is row 1
    bool any_record_applied = false;
    bool account_record_applied = false;
    bool record_without_row = false;  // a record of the month dated day 00 or past 31
};

// Where the table's rate records come from: the program's own OAHOA03
// calls, through its frame.
struct RateFile {
    ca::CommonArea c;
    run::Frame& frame;
};

// Builds the table for one computing call.  `product` is the product record
// as the routine holds it during the call (for a class "02" call of
// OAHOR141 it carries the rate product's code); `account` gives the account
// key; the process date comes from the common area.  A result other than 0
// from OAHOA03 ends that walk and the table keeps what was applied.  3, 4
// and 9 are the plain ends of a walk (no file open, no record, end of
// file); any other result (a lock, an I/O error, a missing file) is
// returned, so that the routine reports a table it could not finish.
// Returns 0 when both walks ended plainly.
int build_day_rate_table(const RateFile& file, fld::CBytes product, fld::CBytes account, DayRateTable& table);

// The steps of the build, for a reader that has the records at hand:
// `fill_rows` sets rows `from_row` to 31 to `tiers`; `apply_record`
// applies a rate record: one dated before the process month (its start
// "YYYYMM00") governs the whole month, one dated within it (or later) from
// its own day to the end of the month; a day with no row is not applied
// and marks the table.
void fill_rows(DayRateTable& table, const TierRow& tiers, int from_row);
void apply_record(DayRateTable& table, fld::CBytes rate_record, std::string_view process_month_start);

// The ten tiers a product contributes: its tiers 1 to 10, or, when tier 1's
// bounds and tier 2's lower bound are all zero, ten tiers from 0.01 to
// 9,999,999,999,999.99 at the base rate.
TierRow product_tiers(fld::CBytes product);

// How the tier of a day is chosen.
struct TierRule {
    bool by_position = false;  // both tier-rule limits 99,999,999 (sign F)
};
TierRule tier_rule_of(fld::CBytes product);

// The tier for one day: row 1 to 31 and the running balance (either
// routine's balance converts exactly).  Returns the chosen tier's rate, or
// nothing when no tier qualifies (the day's rate then stays as it was).
//   * balance rule: the first tier with lower <= balance <= upper;
//   * positional rule: the highest-numbered tier whose rate is above
//     0.00010 %, whatever the balance.
std::optional<TierRate> choose_tier(const DayRateTable& table, TierRule rule, int row, const TierBalance& balance);

}  // namespace vq::interest

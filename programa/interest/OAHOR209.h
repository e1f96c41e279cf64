// Fixed-term interest per schedule row: the arithmetic shared by OAHOR209
// (interest) and OAHOR209A (provision), kept free of file work so that each
// method can be checked on its own figures.
//
// Rates reach these functions as the rate work field holds them: 8 digits
// with 5 decimals in percent (00500000 = 5 %).  As a fraction r that is the
// digits divided by 10,000,000.  Factors are double precision, as the
// methods state; amounts are Amounts (15 digits, 2 decimals), brought there
// by the rule each routine uses: OAHOR209 rounds half away from zero,
// OAHOR209A cuts.
#pragma once

#include <cstdint>
#include <functional>

#include <string_view>

#include "layouts/decimal.h"
#include "layouts/fixed.h"
#include "platform/host/runtime.h"
#include "procedures/run_frame.h"
#include "procedures/term_rates.h"

namespace vq::fixed_term {

// The interest period of an account whose whole term is one period.
inline constexpr int kWholeTermPeriod = 9999;
// Terms that started after this date use the discount form of the whole-term
// factor and earn equal shares; earlier terms use the growth form.
inline constexpr std::int64_t kDiscountFormAfter = 20000831;

enum class Variant { kInterest, kProvision };

// What sets the two programs apart.  Each program states its own rules
// (kInterestRules in OAHOR209.cpp, kProvisionRules in OAHOR209A.cpp); a
// call takes them once, and every step that differs asks them.
struct Rules {
    std::string_view name;  // the program named in the walk's messages
    Variant variant;        // for the arithmetic below
    Round amounts;          // how an amount is brought to 2 decimals
    // Start-up and walk.
    bool equal_shares_switch;    // looks for the switch file Oahor209.txt
    bool replaces_snapshot;      // else writes the term snapshot only when absent
    // The account day count (SCONR30) is taken and compared with the
    // product's minimum term: mode "03" sends rows to early cancellation
    // only before it, and a running day-by-day row within it; else mode
    // "03" sends every row of an account not yet matured.
    bool compares_minimum_term;
    bool clears_paid_total;      // else adds to the paid-interest total it receives
    // Row choice.
    bool passes_closed_rows_only_when_matured;  // else every closed row is passed over
    // A running row (ending after the process date) is computed up to the
    // process date and the walk goes on, a row that ended before it starts
    // from its due date, and the day-by-day walk stops past the process
    // date; else the running row ends the walk.
    bool accrues_to_process_date;
    // Methods.
    bool compounds_in_cents;     // a day's interest rounded to cents and compounded; else unrounded
    bool settlement_steps_term;  // mode "18" steps a one-period term whole
    // Accrual call, rewrite, day count.
    bool hands_back_base_rate;   // the rate product's base rate into the caller's product
    bool stamps_system_date;     // else the rows' stamp date is the process date
    bool day_count_mode;         // SCONR30 gets the mode item "2"
};
extern const Rules kInterestRules;
extern const Rules kProvisionRules;
const Rules& rules_of(Variant v);

// The rate work field as a fraction: 00500000 -> 0.05.
double rate_fraction(const term::RateWork& rate_work);

// Closed formula over d days: (1 + r / B)^d - 1.
double closed_factor(double r, int day_base, std::int64_t days);
// Daily factor of the day-by-day method: (1 + r)^(1 / B) - 1.
double daily_factor(double r, int day_base);
// Whole-term factor over T days: 1 - (1 + r)^(-T / B) for a term started
// after 2000-08-31, (1 + r)^(T / B) - 1 before.
double whole_term_factor(double r, int day_base, int term_days, std::int64_t term_start);
// Factor of the equal-share method: (1 + r)^(T / B) - 1 for a term started
// after 2000-08-31, zero otherwise.
double equal_share_factor(double r, int day_base, int term_days, std::int64_t term_start);

// capital x factor with 2 decimals: half away from zero for the interest,
// cut for the provision.  A factor that is not finite (a day base that cannot
// be used) gives zero rather than an undefined amount.
Amount amount(double value, Variant v);
Amount capital_times(const Decimal& capital, double factor, Variant v);

// Equal shares: the number of shares is term ÷ period (integer), a period of
// 0 and a quotient of 0 counting as 1; a share is the whole-term interest
// ÷ that number, cut to 2 decimals.
int share_count(int term_days, int period_days);
Amount equal_share(const Decimal& whole_term_interest, int term_days, int period_days);
// The share of a cancellation's running row: the share ÷ period (0 counts
// as 1), cut to 2 decimals, times the days run.
Amount running_share(const Decimal& share, int period_days, std::int64_t days_run);

// The early-cancellation spread of one row: the first row that reaches it
// fixes the remaining amount from an accrual; it and the later rows share it
// in key order.  A pending row takes all that is left; a paid row keeps at
// most what was paid on it.
struct Spread {
    Amount remaining;
    bool set = false;
};
// Returns the row's interest and lowers the remaining amount.
Amount spread_row(Spread& s, bool row_pending, const Decimal& paid_interest);

// The day-by-day walk over one row.  Each step accrues one day at the rate
// the caller's lookup gives for the day, then steps the from date.
struct DayWalk {
    std::int64_t start = 0;         // the from date the walk begins on
    std::int64_t end = 0;           // the row's due date
    std::int64_t process_date = 0;
    bool first_day_counts = false;  // row first-day flag '1'
    std::int64_t row_counter = 0;   // rows counted so far in the call, this one included
    int step_days = 1;              // 1, or the term in days under mode "18"
    bool cancellation = false;      // mode "03": stop once past the process date
    Variant variant = Variant::kInterest;
};
struct DayWalkHooks {
    // Runs the term-rate lookup for the day and returns r for it.
    std::function<double(std::int64_t day)> rate_for_day;
    // The date `days` after `from` (YYYYMMDD), as the date routine answers;
    // an answer that does not move forward ends the walk.
    std::function<std::int64_t(std::int64_t from, int days)> add_days;
};
struct DayWalkResult {
    Amount interest;
    bool stalled = false;  // the date routine did not move the date on
};
DayWalkResult walk_days(const DayWalk& w, const Decimal& capital, int day_base, const DayWalkHooks& hooks);

// One call of OAHOR209 (kInterestRules) or OAHOR209A (kProvisionRules)
// with the INTEREST-CALL items, over the program's own frame.  Returns the
// run log's return code.
int interest_call(call_args::Args args, run::Frame& frame, const Rules& rules);

}  // namespace vq::fixed_term

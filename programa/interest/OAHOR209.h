// Fixed-term interest per schedule row: the arithmetic shared by OAHOR209
// (interest) and OAHOR209A (provision), kept free of file work so that each
// method can be checked on its own figures.
//
// Rates reach these functions as the rate work field holds them: 8 digits
// with 5 decimals in percent (00500000 = 5 %).  As a fraction r that is the
// digits divided by 10,000,000.  Factors are double precision, as the
// methods state; amounts are exact Decimals with 2 decimals, brought there
// by the rule each routine uses: OAHOR209 rounds half away from zero,
// OAHOR209A cuts.
#pragma once

#include <cstdint>
#include <functional>

#include "layouts/decimal.h"
#include "procedures/run_frame.h"
#include "platform/host/runtime.h"

namespace vq::fixed_term {

// The interest period of an account whose whole term is one period.
inline constexpr int kWholeTermPeriod = 9999;
// Terms that started after this date use the discount form of the whole-term
// factor and earn equal shares; earlier terms use the growth form.
inline constexpr std::int64_t kDiscountFormAfter = 20000831;

enum class Variant { kInterest, kProvision };

// Rate work field digits as a fraction: 00500000 -> 0.05.
double rate_fraction(std::int64_t rate_digits);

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
Decimal amount(double value, Variant v);
Decimal capital_times(const Decimal& capital, double factor, Variant v);

// Equal shares: the number of shares is term ÷ period (integer), a period of
// 0 and a quotient of 0 counting as 1; a share is the whole-term interest
// ÷ that number, cut to 2 decimals.
int share_count(int term_days, int period_days);
Decimal equal_share(const Decimal& whole_term_interest, int term_days, int period_days);
// The share of a cancellation's running row: the share ÷ period (0 counts
// as 1), cut to 2 decimals, times the days run.
Decimal running_share(const Decimal& share, int period_days, std::int64_t days_run);

// The early-cancellation spread of one row: the first row that reaches it
// fixes the remaining amount from an accrual; it and the later rows share it
// in key order.  A pending row takes all that is left; a paid row keeps at
// most what was paid on it.
struct Spread {
    Decimal remaining{0, 2};
    bool set = false;
};
// Returns the row's interest and lowers the remaining amount.
Decimal spread_row(Spread& s, bool row_pending, const Decimal& paid_interest);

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
    Decimal interest{0, 2};
    bool stalled = false;  // the date routine did not move the date on
};
DayWalkResult walk_days(const DayWalk& w, const Decimal& capital, int day_base, const DayWalkHooks& hooks);

// One call of OAHOR209 (kInterest) or OAHOR209A (kProvision) with the
// INTEREST-CALL items, over the program's own frame.  Returns the run log's
// return code, or for OAHOR209 under "PROVISIONES" that of OAHOR209A.
int interest_call(host::Args args, run::Frame& frame, Variant v);

}  // namespace vq::fixed_term

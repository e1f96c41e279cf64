// OAHOR140: daily-compounding accrual (calculation kind '9').
//
// Computes the interest one account has earned from the period start up to
// the day before the process date, day by day: each day takes its rate from
// the day-rate table by day of month and balance tier, and each day's
// interest is added to the running balance, so it earns interest from the
// next day on.  The result, rounded half up to 2 decimals, goes into the
// account's interest field; the rate of the last tier chosen into its rate
// field.  Called by name with the interest call (items 1 to 5; the work
// amount is ignored) and released by its callers after each call.
//
// Working arithmetic, as the routine holds it:
//   running balance   17 digits, 4 decimals, with its sign
//   day's interest    15 digits, 4 decimals: balance x factor, cut
//   accrued interest  15 digits, 4 decimals
//   day's rate        9 digits, 5 decimals, percent; zero at each
//                     computing call, kept when no tier qualifies
//   factor            double: (1 + r / 100)^(1 / B) - 1, B the day base
//
// A day base of zero or not numeric, a period that cannot start (a
// fixed-term start date that is no date), or a rate record of the process
// month dated day 00 (it has no row in the day-rate table) earns zero
// interest instead of dividing by zero, stepping through no calendar or
// indexing outside the table.  A rate or movement
// read that ends on a result no walk expects leaves the interest of the
// days accrued so far and sets the error flag and a message text, so that
// a caller testing the flag does not take it for the account's interest.
#include <cmath>
#include <cstring>

#include "layouts/account_record.h"
#include "procedures/failure.h"
#include "procedures/interest_call.h"
#include "layouts/movement_record.h"
#include "layouts/product_records.h"
#include "procedures/run_frame.h"
#include "programa/interest/accrual_walk.h"
#include "programa/interest/day_rate_table.h"
#include "programa/interest/interest_trace.h"

namespace vq::interest {
namespace {

struct Working {
    run::Frame frame;
    InterestTrace trace;
    DayRateTable table;
    AccrualFiles files;

    // Kept from one call to the next while the routine is not released: a
    // "CIERRA-ARCHIVOS" call of a fixed-term product hands it back.
    TierRate day_rate;

    // One computing call.
    int day_base = 365;
    TierRule tier_rule;
    AccrualDay current;
    Fixed<17, 4> balance;
    AccruedInterest accrued;
    bool tier_chosen = false;
    std::optional<TierRate> factor_rate;  // the rate the factor was computed for
    double factor = 0;
};

bool is_fixed_term(const interest_call::Received& in) {
    return product_class::product_class.equals(in.product_class, product_class::kFixedTerm);
}

// (1 + r / 100)^(1 / B) - 1, with 1 + r / 100 formed exactly from the
// rate's digits.  Zero when there is no day base to spread the rate over.
double daily_factor(const TierRate& rate, int day_base) {
    if (day_base <= 0) return 0;
    constexpr Fixed<1, 0> kOne = Fixed<1, 0>::from_units(1);
    return std::pow((kOne + rate.per_cent()).to_double(), 1.0 / day_base) - 1.0;
}

void accrue_day(Working& w) {
    if (const auto chosen = choose_tier(w.table, w.tier_rule, w.current.row(), w.balance)) {
        w.day_rate = *chosen;
        w.tier_chosen = true;
    }
    if (w.day_rate != w.factor_rate) {
        w.factor = daily_factor(w.day_rate, w.day_base);
        w.factor_rate = w.day_rate;
    }
    AccruedInterest day_interest;
    if (w.balance.is_positive()) day_interest = w.balance * w.factor;
    w.accrued = w.accrued + day_interest;
    w.trace.write_line(w.balance, w.day_rate, w.day_base, w.factor, day_interest);
    // The day's interest earns interest from the next day on.
    w.balance = w.balance + day_interest;
}

void compute(Working& w, const interest_call::Received& in) {
    const bool fixed_term = is_fixed_term(in);
    const std::string process_date(ca::process_date.text(in.c));
    ca::set_message_program(in.c, "Oahor140");
    ca::message_code.set(in.c, 0);
    ReadFailure failure;
    if (int result = build_day_rate_table(RateFile{in.c, w.frame}, in.product, in.account, w.table))
        failure = {"OAHOA03", result, {}};
    w.tier_rule = tier_rule_of(in.product);

    account::accrued_interest.set(in.account, 0);
    auto start = period_start(process_date, account::accrual_start_date.text(in.account), fixed_term);
    auto end = process_day(process_date);
    // No calendar to accrue on, or a rate record with no day: zero
    // interest.  A rate read that failed on the way is still reported, so
    // the zero is not taken for the account's interest.
    if (!start || !end || w.table.record_without_row) {
        if (failure) report_read_failure(in.c, "OAHOR140", in.account, failure);
        return;
    }
    w.current = *start;
    w.balance = account::period_opening_balance.get(in.account);
    w.accrued = AccruedInterest();

    MovementFile movements = w.files.movements(in.c, w.frame);
    ReadFailure walk = walk_movements(
        movements, account::key.get(in.account), *start, *end,
        [&](const AccrualDay& stop) { accrue_stretch(w.current, stop, w.trace, [&] { accrue_day(w); }); },
        [&](const Amount& amount) { w.balance = w.balance + amount; });
    if (!failure) failure = std::move(walk);

    hand_back(in.c, "OAHOR140", in.account, w.accrued,
              w.tier_chosen ? std::optional<Decimal>(w.day_rate) : std::nullopt, failure);
}

int close_down(Working& w, const interest_call::Received& in) {
    w.files.close_unless_capitalisation(in.c, w.frame);
    // A fixed-term call hands back the day's rate it ends with as the
    // product's base rate (one decimal fewer, cut, by the move).
    if (is_fixed_term(in)) product::base_rate.set(in.product, w.day_rate);
    return run::finish(in.c, w.frame);
}

int oahor140(call_args::Args args, Working& w) {
    interest_call::Received in = interest_call::receive(args, 4, "OAHOR140");
    if (!in.well_formed) return 3;
    run::start_up(in.c, w.frame, "Oahor140");
    if (ca::context_is(in.c, ca::kCloseFiles)) return close_down(w, in);

    w.trace.set_up(in.c, account::key.get(in.account), TraceLayout::kDailyCompounding);
    w.day_base = day_base_of(in.product, in.account);
    w.day_rate = TierRate();
    w.tier_chosen = false;
    w.factor_rate.reset();
    // The caller's base rate is only scratch for the tier choice; it comes
    // back as it was passed (fixed term: see close_down).
    return failure::with_close_down(
        [&] { accrue_account(in.account, [&] { compute(w, in); }); },
        [&] {
            w.trace.close();
            return close_down(w, in);
        });
}

}  // namespace
}  // namespace vq::interest

VQ_PROGRAM(OAHOR140, vq::interest::Working, vq::interest::oahor140)

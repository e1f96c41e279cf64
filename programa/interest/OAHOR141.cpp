// OAHOR141: nominal and effective accrual (every calculation kind but '9').
//
// The twin of OAHOR140 with simple interest: the same period, movement
// walk, day stepping, day-rate table and trace switch, but a day's interest
// never enters the running balance, and the daily factor depends on the
// product's calculation kind:
//   '1' nominal    (P / 100) / (B / 12), P the product's base rate at that
//                  moment (the last chosen rate, cut to 4 decimals, once a
//                  tier has been chosen in the call)
//   '2' effective  (1 + r / 100)^(1 / B) - 1, r the day's rate
//   other          the factor stays zero: the call earns nothing
// B is the day base.  For product class "02" the product's code is the
// class's rate product for the length of the call, so the product-level
// rate records are the rate product's.
//
// Working arithmetic:
//   running balance   15 digits, 2 decimals, with its sign
//   day's rate        10 digits, 6 decimals, percent
//   day's interest    15 digits, 4 decimals: balance x factor, cut
//   accrued interest  15 digits, 4 decimals
//
// A day base of zero or not numeric earns zero interest (no division by
// zero); so does a period that cannot start, or a rate record of the
// process month dated day 00.  A rate or movement read that
// ends on a result no walk expects sets the error flag and a message text
// after the partial work, as in OAHOR140.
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
    char saved_product_code[product::product_code.width] = {' ', ' ', ' '};

    Fixed<10, 6> day_rate;  // the tier rate with one decimal more
    double factor = 0;
    int day_base = 365;
    char kind = ' ';
    bool fixed_term = false;
    TierRule tier_rule;
    AccrualDay current;
    Fixed<7, 4> base_rate;  // the product's base rate during the call
    Amount balance;
    AccruedInterest accrued;
    bool tier_chosen = false;
    Fixed<8, 5> account_rate;  // the rate field, of the last tier chosen
};

// The factor of the day, by calculation kind.  Returns false for a kind
// that has none (the factor keeps its zero).
bool daily_factor(const Working& w, double& factor) {
    if (w.kind == '1') {
        factor = w.day_base <= 0 ? 0 : (w.base_rate.to_double() / 100) / (w.day_base / 12.0);
        return true;
    }
    if (w.kind == '2') {
        // 1 + r / 100 formed exactly from the rate's digits.
        constexpr Fixed<1, 0> kOne = Fixed<1, 0>::from_units(1);
        const double growth = (kOne + w.day_rate.per_cent()).to_double();
        factor = w.day_base <= 0 ? 0 : std::pow(growth, 1.0 / w.day_base) - 1.0;
        return true;
    }
    return false;
}

void accrue_day(Working& w) {
    if (const auto chosen = choose_tier(w.table, w.tier_rule, w.current.row(), w.balance)) {
        w.day_rate = *chosen;      // one decimal more
        // The rate field keeps 8 digits with 5 decimals, the base rate 7
        // with 4: the rate cut to them, as the procedure states.
        w.account_rate = decltype(w.account_rate)::cut(*chosen);
        w.base_rate = decltype(w.base_rate)::cut(*chosen);
        w.tier_chosen = true;
    }
    // A fixed-term call takes its base rate from the day's rate every day:
    // zero until a tier has been chosen in the call.
    if (w.fixed_term) w.base_rate = decltype(w.base_rate)::cut(w.day_rate);
    daily_factor(w, w.factor);
    AccruedInterest day_interest;
    if (w.balance.is_positive()) day_interest = w.balance * w.factor;
    w.accrued = w.accrued + day_interest;
    w.trace.write_line(w.balance, w.day_rate, w.day_base, w.factor, day_interest);
}

void compute(Working& w, const interest_call::Received& in) {
    const std::string process_date(ca::process_date.text(in.c));
    ca::set_message_program(in.c, "OAHOR141");
    ca::message_code.set(in.c, 0);
    ReadFailure failure;
    if (int result = build_day_rate_table(RateFile{in.c, w.frame}, in.product, in.account, w.table))
        failure = {"OAHOA03", result, {}};
    w.tier_rule = tier_rule_of(in.product);
    w.kind = static_cast<char>(product::calculation_kind.get(in.product)[0]);
    w.base_rate = decltype(w.base_rate)::cut(product::base_rate.get(in.product).abs());

    account::accrued_interest.set(in.account, 0);
    auto start = period_start(process_date, account::accrual_start_date.text(in.account), w.fixed_term);
    auto end = process_day(process_date);
    // No calendar to accrue on, or a rate record with no day: zero
    // interest.  A rate read that failed on the way is still reported, so
    // the zero is not taken for the account's interest.
    if (!start || !end || w.table.record_without_row) {
        if (failure) report_read_failure(in.c, "OAHOR141", in.account, failure);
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

    hand_back(in.c, "OAHOR141", in.account, w.accrued,
              w.tier_chosen ? std::optional<Decimal>(w.account_rate) : std::nullopt, failure);
}

int close_down(Working& w, const interest_call::Received& in) {
    w.trace.close();
    w.files.close_unless_capitalisation(in.c, w.frame);
    product::product_code.set(in.product, std::string_view(w.saved_product_code, sizeof w.saved_product_code));
    if (w.fixed_term) product::base_rate.set(in.product, w.day_rate);  // cut to 4 decimals by the move
    return run::finish(in.c, w.frame);
}

int oahor141(call_args::Args args, Working& w) {
    interest_call::Received in = interest_call::receive(args, 4, "OAHOR141");
    if (!in.well_formed) return 3;
    run::start_up(in.c, w.frame, "OAHOR141");
    w.trace.set_up(in.c, account::key.get(in.account), TraceLayout::kNominalEffective);
    w.day_base = day_base_of(in.product, in.account);
    w.day_rate = Fixed<10, 6>();
    w.factor = 0;
    w.tier_chosen = false;

    // The caller's product code, put back at close-down; a fixed-term call
    // works under the class's rate product.
    std::memcpy(w.saved_product_code, product::product_code.get(in.product).data(), sizeof w.saved_product_code);
    w.fixed_term = product_class::product_class.equals(in.product_class, product_class::kFixedTerm);
    if (w.fixed_term) product::product_code.set(in.product, product_class::rate_product.get(in.product_class));

    if (ca::context_is(in.c, ca::kCloseFiles)) return close_down(w, in);

    return failure::with_close_down(
        [&] { accrue_account(in.account, [&] { compute(w, in); }); },
        [&] { return close_down(w, in); });
}

}  // namespace
}  // namespace vq::interest

VQ_PROGRAM(OAHOR141, vq::interest::Working, vq::interest::oahor141)

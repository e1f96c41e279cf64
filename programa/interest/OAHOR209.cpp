// OAHOR209: interest of a fixed-term account (product class "02"), schedule
// row by schedule row.
//
// The account's rows (SCHEDULE-RECORD, file OAHOA87) are walked in key
// order; each row's interest is computed by the closed formula, day by day
// with a dated rate lookup, over the whole term, or for a cancellation
// before the minimum term from an accrual call spread over the rows, and is
// written back into the row.  The account's interest field returns the sum
// of the rows' interest, its paid-interest total the interest already paid
// on the rows of a matured account.  While the switch file
// <drive>:\VARQ\Externos\Oahor209.txt exists every row takes an equal share
// of the whole-term interest instead.
//
// With the context word "PROVISIONES" the whole call goes to the
// provisioning variant OAHOR209A, which runs the same walk with its own
// rules (OAHOR209A.cpp); the rules of this program are kInterestRules below.
//
// A row is pending in state '1' or lower and closed in any other ('2' paid,
// '3' settled at renewal), at every test of its state.
//
// Call items (INTEREST-CALL): common area, PRODUCT-RECORD, ACCOUNT-RECORD,
// PRODUCT-CLASS-RECORD, interest work amount (8 bytes packed), mode 9(2)
// ("03" cancellation, "18"), a 2-character item passed on only.
//
// Failures: the rows already rewritten stay rewritten.  A schedule row that
// cannot be read or rewritten, or a date routine that does not move the
// date on, ends the walk with the error flag and a message text, so that a
// caller testing the flag does not take the partial sum for the account's
// interest.  An accrual call that comes back with the error flag set ends
// the walk the same way, its own message kept.
#include "programa/interest/OAHOR209.h"

#include <cmath>
#include <cstring>
#include <string>

#include "layouts/overflow.h"
#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/dates.h"
#include "layouts/product_records.h"
#include "layouts/schedule_record.h"
#include "layouts/term_record.h"
#include "platform/host/clock.h"
#include "platform/host/file_watch.h"
#include "platform/host/runtime.h"
#include "procedures/failure.h"
#include "procedures/access_call.h"
#include "procedures/interest_call.h"
#include "procedures/run_frame.h"
#include "procedures/term_rates.h"

namespace vq::fixed_term {

// The rules of OAHOR209: interest up to the running row, amounts rounded
// half away from zero.
constexpr Rules kInterestRules = {
    .name = "OAHOR209",
    .variant = Variant::kInterest,
    .amounts = Round::HalfAway,
    .equal_shares_switch = true,
    .replaces_snapshot = true,
    .compares_minimum_term = true,
    .clears_paid_total = true,
    .passes_closed_rows_only_when_matured = true,
    .accrues_to_process_date = false,
    .compounds_in_cents = true,
    .settlement_steps_term = true,
    .hands_back_base_rate = true,
    .stamps_system_date = true,
    .day_count_mode = false,
};

const Rules& rules_of(Variant v) { return v == Variant::kInterest ? kInterestRules : kProvisionRules; }

// --- Arithmetic --------------------------------------------------------------

double rate_fraction(const term::RateWork& rate_work) { return rate_work.per_cent().to_double(); }

// A day base of zero (or one that is not a number, read as zero) cannot
// convert the rate: every factor is then zero and the row earns nothing,
// rather than an amount out of an infinite power.
double closed_factor(double r, int day_base, std::int64_t days) {
    if (day_base <= 0) return 0.0;
    return std::pow(1.0 + r / day_base, static_cast<double>(days)) - 1.0;
}

double daily_factor(double r, int day_base) {
    if (day_base <= 0) return 0.0;
    return std::pow(1.0 + r, 1.0 / day_base) - 1.0;
}

double whole_term_factor(double r, int day_base, int term_days, std::int64_t term_start) {
    if (day_base <= 0) return 0.0;
    const double t = static_cast<double>(term_days) / day_base;
    if (term_start > kDiscountFormAfter) return 1.0 - std::pow(1.0 + r, -t);
    return std::pow(1.0 + r, t) - 1.0;
}

double equal_share_factor(double r, int day_base, int term_days, std::int64_t term_start) {
    if (term_start <= kDiscountFormAfter || day_base <= 0) return 0.0;
    return std::pow(1.0 + r, static_cast<double>(term_days) / day_base) - 1.0;
}

Amount amount(double value, Variant v) {
    if (!std::isfinite(value) || std::fabs(value) > 1e16) return Amount();
    if (rules_of(v).amounts == Round::HalfAway) return Amount(Decimal::from_double(value, 2, Round::HalfAway));
    // Cut, after dropping the floating-point noise below the 9th decimal, so
    // that an amount such as 4.01 held as 4.00999999999 stays 4.01.
    return Amount(Decimal::from_double(value, 9, Round::HalfAway));
}

Amount capital_times(const Decimal& capital, double factor, Variant v) {
    return amount(capital.to_double() * factor, v);
}

int share_count(int term_days, int period_days) {
    const int period = period_days == 0 ? 1 : period_days;
    const int n = term_days / period;
    return n == 0 ? 1 : n;
}

Amount equal_share(const Decimal& whole_term_interest, int term_days, int period_days) {
    return Amount(
        Decimal::divide(whole_term_interest, Decimal::integer(share_count(term_days, period_days)), 2, Round::Cut));
}

Amount running_share(const Decimal& share, int period_days, std::int64_t days_run) {
    const int period = period_days == 0 ? 1 : period_days;
    return Amount(Decimal::divide(share, Decimal::integer(period), 2, Round::Cut) * Decimal::integer(days_run));
}

Amount spread_row(Spread& s, bool row_pending, const Decimal& paid_interest) {
    Amount row;
    if (row_pending || paid_interest > s.remaining) {
        row = s.remaining;
        s.remaining = Amount();
    } else {
        row = paid_interest;
        s.remaining = s.remaining - paid_interest;
    }
    if (s.remaining.is_negative()) s.remaining = Amount();
    return row;
}

DayWalkResult walk_days(const DayWalk& w, const Decimal& capital, int day_base, const DayWalkHooks& hooks) {
    // A row of a valid schedule spans at most a term of 9999 days; the bound
    // only stops a walk over dates that make no sense.
    constexpr int kMaxSteps = 100000;
    const Rules& rules = rules_of(w.variant);
    DayWalkResult out;
    bool first_day_counts = w.first_day_counts;
    const Amount principal(capital);
    Amount compounded;              // each day rounded to cents
    double compounded_exact = 0.0;  // kept unrounded
    std::int64_t from = w.start;
    for (int step = 0; step < kMaxSteps; ++step) {
        if (!first_day_counts) {
            first_day_counts = true;  // the row's first day earns nothing
        } else {
            const double f = daily_factor(hooks.rate_for_day(from), day_base);
            if (rules.compounds_in_cents) {
                compounded = compounded + amount((principal + compounded).to_double() * f, w.variant);
            } else {
                const double daily = (capital.to_double() + compounded_exact) * f;
                if (std::isfinite(daily)) compounded_exact += daily;
            }
        }
        const std::int64_t to = hooks.add_days(from, w.step_days);
        if (to <= from) {
            out.stalled = true;
            break;
        }
        from = to;
        const bool stop = (rules.accrues_to_process_date && to > w.process_date) ||
                          (to == w.end && w.row_counter > 1) || to > w.end ||
                          (w.cancellation && to > w.process_date);
        if (stop) break;
        if (step + 1 == kMaxSteps) out.stalled = true;
    }
    out.interest = rules.compounds_in_cents ? compounded : amount(compounded_exact, w.variant);
    return out;
}

// --- The routine ---------------------------------------------------------------

namespace {

constexpr std::string_view kModeCancellation = "03";
constexpr std::string_view kModeSettlement = "18";

// Items of the date routines: dates 9(8), day counts and numbers of days 9(4).
constexpr fld::Digits<0, 8> kDateItem{"fixed_term.kDateItem"};
constexpr fld::Digits<0, 4> kDaysItem{"fixed_term.kDaysItem"};

// The items of one call and what the walk carries from row to row.  Built
// afresh on every call: OAHOR209A is not released by OAHOR209, and nothing
// of one account may leak into the next.
class Walk {
public:
    Walk(call_args::Args args, run::Frame& frame, const Rules& rules)
        : c_(ca::from_args(args)),
          frame_(frame),
          rules_(rules),
          product_(args[1].bytes()),
          account_(args[2].bytes()),
          product_class_(args[3].bytes()),
          work_amount_(args[4].bytes()),
          mode_(reinterpret_cast<const char*>(args[5].data), 2) {}

    int run();

private:
    // The next step after a row's method.
    enum class Next { kRewrite, kNextRow, kEndWalk };

    std::int64_t process_date() const { return ca::process_date.num(c_); }
    bool cancellation() const { return mode_ == kModeCancellation; }
    bool whole_term() const { return account::interest_period.num(account_) == kWholeTermPeriod; }
    double r() const { return rate_fraction(rate_work_); }
    Decimal capital() const { return account::balance.get(account_); }
    int term_days() const { return static_cast<int>(account::term_days.num(account_)); }
    int period_days() const { return static_cast<int>(account::interest_period.num(account_)); }
    // A row is pending in state '1' or lower, closed in any other.
    bool row_pending() const { return schedule::is_pending(row_); }
    std::int64_t row_start() const { return schedule::period_start_date.num(row_); }
    std::int64_t row_end() const { return schedule::due_date.num(row_); }

    void start_up();
    void walk();
    Next choose();
    bool goes_to_early_cancellation(std::int64_t maturity, std::int64_t p) const;
    Next closed_formula();
    Next closed_formula_to_due_date();
    Next closed_formula_to_process_date();
    Next day_by_day();
    Next whole_term_method();
    Next early_cancellation();
    Next equal_shares(bool second_form);
    void accrual_call();
    bool rewrite();
    int close_down();

    std::int64_t day_count(std::int64_t from, std::int64_t to);
    std::int64_t add_days(std::int64_t from, int days);
    void fail_walk(std::string_view what, int result);

    ca::CommonArea c_;
    run::Frame& frame_;
    const Rules& rules_;
    fld::Bytes product_;
    fld::Bytes account_;
    fld::Bytes product_class_;
    fld::Bytes work_amount_;
    std::string mode_;

    fld::Kept<decltype(account::account_rate)> entry_rate_;  // the account's rate as it came in
    bool switch_file_ = false;
    int day_base_ = 365;
    term::RateWork rate_work_;
    std::int64_t account_day_count_ = 0;
    std::int64_t row_counter_ = 0;
    bool row_first_day_ = false;
    bool accrual_found_ = false;
    bool walk_failed_ = false;
    Spread spread_;
    Amount row_interest_;
    std::int64_t from_date_ = 0;
    std::int64_t to_date_ = 0;

    schedule::Record row_;
    term::Record snapshot_;
    term::Record rates_;
    product::Record rate_product_;
    std::uint8_t rate_product_key_[product::kKeySize];
};

int Walk::run() {
    start_up();
    return failure::with_close_down(
        [&] {
            try {
                walk();
            } catch (const FieldOverflow& e) {
                throw e.in_account(account::display_key(account_));  // refused for the account
            }
        },
        [&] { return close_down(); });
}

void Walk::start_up() {
    run::start_up(c_, frame_, "Oahor209");
    if (rules_.equal_shares_switch) {
        // The switch file's presence alone chooses equal shares.  Asked on
        // every call, so the answer is the host's watched one: looked up
        // again only when the folders on its way changed.
        std::string path(1, ca::drive_letter(c_));
        path += ":\\VARQ\\Externos\\Oahor209.txt";
        switch_file_ = host::watched_file_exists(path);
    }
    ca::set_message_program(c_, "OAHOR209");
    ca::message_code.set(c_, std::int64_t{0});
    account::accrued_interest.set(account_, std::int64_t{0});
    entry_rate_.take(account_);

    // The product's day base serves accounts whose term started after the
    // product's day-base date; the dates compare as 8 characters.
    if (account::accrual_start_date.text(account_) > product::day_base_date.text(product_))
        day_base_ = static_cast<int>(product::day_base.num(product_));
    rate_work_ = term::rate_work_of(account::account_rate.get(account_));

    if (rules_.replaces_snapshot)
        term::replace_snapshot(c_, frame_, snapshot_, account_);
    else
        term::insert_snapshot_if_absent(c_, frame_, snapshot_, account_);
    term::read_back_snapshot(c_, frame_, snapshot_, account_, rate_work_);
    row_counter_ = 0;
}

void Walk::walk() {
    if (rules_.compares_minimum_term)
        account_day_count_ = day_count(account::accrual_start_date.num(account_), process_date());
    if (rules_.clears_paid_total) account::settled_amount.set(account_, std::int64_t{0});
    const std::string account_key(account::key.get(account_));
    schedule::account_key.set(row_, account_key);
    schedule::due_date.set(row_, std::int64_t{0});
    int result = frame_.access(c_, "OAHOA87", rm::kGetGreaterOrEqual, row_);
    if (result == rm::kNotOpen || result == rm::kKeyNotFound || result == rm::kEndOfFile) return;
    // Every pass reads one row; the walk ends on the file's own status.
    for (;;) {
        if (result != rm::kOk) {
            if (result != rm::kEndOfFile) fail_walk("leer", result);
            return;
        }
        if (!schedule::account_key.equals(row_, account_key)) return;

        const Next next = choose();
        if (next == Next::kRewrite && !walk_failed_) {
            if (!rewrite()) return;
        }
        if (next == Next::kEndWalk || walk_failed_) return;
        result = frame_.access(c_, "OAHOA87", rm::kGetNext, row_);
    }
}

// Row choice: paid rows, the first-day flag, early cancellation, whole-term
// accounts, rows not started and the running row, then the row's method.
Walk::Next Walk::choose() {
    const std::int64_t p = process_date();
    const std::int64_t maturity = account::maturity_date.num(account_);

    const bool paid_row = !row_pending() && (!rules_.passes_closed_rows_only_when_matured || maturity < p);
    if (paid_row) {
        account::settled_amount.set(account_,
                                    account::settled_amount.get(account_) + schedule::interest_paid.get(row_));
        return Next::kNextRow;
    }

    row_first_day_ = product::first_day_flag.equals(product_, "S") || row_counter_ > 0;
    ++row_counter_;

    if (cancellation() && goes_to_early_cancellation(maturity, p)) return early_cancellation();

    if (whole_term()) return whole_term_method();

    if (row_start() > p) {
        row_interest_ = Amount();
        return Next::kRewrite;
    }
    if (!rules_.accrues_to_process_date && row_end() > p && !cancellation()) return Next::kEndWalk;

    from_date_ = row_start();
    if (rules_.accrues_to_process_date && row_end() < p) from_date_ = row_end();
    row_interest_ = Amount();
    if (schedule::accrual_rule.equals(row_, "2")) return day_by_day();
    return closed_formula();
}

// Mode "03": under the minimum-term rule only a cancellation before the
// product's minimum term, and then a whole-term account's closed rows and
// its pending rows before maturity, another account's rows, pending or
// closed, before maturity; otherwise every row of an account that has not
// matured.
bool Walk::goes_to_early_cancellation(std::int64_t maturity, std::int64_t p) const {
    if (!rules_.compares_minimum_term) return maturity > p;
    if (!(product::minimum_term_days.num(product_) > account_day_count_)) return false;
    if (whole_term()) return !row_pending() || maturity > p;
    return maturity > p;
}

Walk::Next Walk::closed_formula() {
    return rules_.accrues_to_process_date ? closed_formula_to_process_date() : closed_formula_to_due_date();
}

Walk::Next Walk::closed_formula_to_due_date() {
    if (row_end() > process_date()) return early_cancellation();  // a cancellation's running row
    to_date_ = row_end();
    const std::int64_t d = day_count(from_date_, to_date_);
    if (switch_file_) return equal_shares(false);
    row_interest_ = capital_times(capital(), closed_factor(r(), day_base_, d), rules_.variant);
    return Next::kRewrite;
}

Walk::Next Walk::closed_formula_to_process_date() {
    const std::int64_t p = process_date();
    from_date_ = row_start();
    if (row_end() > p) {
        to_date_ = p;  // the running row up to the process date
    } else if (row_end() < p) {
        return early_cancellation();
    } else {
        to_date_ = row_end();
        // A row ending today earns nothing once an accrual call has counted
        // the days up to the process date.
        if (accrual_found_) return Next::kRewrite;
    }
    const std::int64_t d = day_count(from_date_, to_date_);
    const double interest = capital().to_double() * closed_factor(r(), day_base_, d);
    row_interest_ = amount(row_interest_.to_double() + interest, rules_.variant);
    return Next::kRewrite;
}

Walk::Next Walk::day_by_day() {
    const std::int64_t p = process_date();
    if (!rules_.accrues_to_process_date && row_end() > p &&
        product::minimum_term_days.num(product_) >= account_day_count_)
        return early_cancellation();
    if (switch_file_) return equal_shares(true);
    DayWalk w;
    w.start = from_date_;
    w.end = row_end();
    w.process_date = p;
    w.first_day_counts = row_first_day_;
    w.row_counter = row_counter_;
    w.cancellation = cancellation();
    w.variant = rules_.variant;
    if (rules_.settlement_steps_term && mode_ == kModeSettlement && term_days() == period_days())
        w.step_days = term_days();
    const std::int64_t bound = row_end();
    DayWalkHooks hooks;
    hooks.rate_for_day = [&](std::int64_t day) {
        term::look_up_rate(c_, frame_, rates_, account_, day, bound, rate_work_);
        return r();
    };
    hooks.add_days = [&](std::int64_t from, int days) { return add_days(from, days); };
    const DayWalkResult result = walk_days(w, capital(), day_base_, hooks);
    if (result.stalled) {
        fail_walk("avanzar la fecha (SCONR38) en", 0);
        return Next::kEndWalk;
    }
    row_interest_ = result.interest;
    return Next::kRewrite;
}

Walk::Next Walk::whole_term_method() {
    const double f = whole_term_factor(r(), day_base_, term_days(), account::accrual_start_date.num(account_));
    row_interest_ = capital_times(capital(), f, rules_.variant);
    return Next::kRewrite;
}

Walk::Next Walk::early_cancellation() {
    row_interest_ = Amount();
    if (!spread_.set) {
        accrual_call();
        if (walk_failed_) return Next::kEndWalk;
        if (whole_term() && row_pending() && cancellation()) return Next::kRewrite;
        spread_.remaining = row_interest_;
        spread_.set = true;
    }
    row_interest_ = spread_row(spread_, row_pending(), schedule::interest_paid.get(row_));
    return Next::kRewrite;
}

Walk::Next Walk::equal_shares(bool second_form) {
    if (second_form) term::look_up_rate(c_, frame_, rates_, account_, from_date_, row_end(), rate_work_);
    const double f = equal_share_factor(r(), day_base_, term_days(), account::accrual_start_date.num(account_));
    const Amount whole = capital_times(capital(), f, rules_.variant);
    Amount share = equal_share(whole, term_days(), period_days());
    if (second_form && cancellation() && row_end() > process_date())
        share = running_share(share, period_days(), day_count(row_start(), process_date()));
    row_interest_ = row_interest_ + share;
    return Next::kRewrite;
}

// The accrual routine of the rate product run from the row's start date to
// the process date, on the account as it stands but for its term start.
void Walk::accrual_call() {
    accrual_found_ = false;
    rate_product_ = product::Record();
    product::institution_code.set(rate_product_, account::institution.get(account_));
    product::product_code.set(rate_product_, product_class::rate_product.get(product_class_));
    product::currency_code.set(rate_product_, account::currency.get(account_));
    std::memset(rate_product_key_, ' ', sizeof rate_product_key_);
    if (frame_.access(c_, "OAHOA01", rm::kGetEqual, rate_product_, {fld::Bytes(rate_product_key_)}) !=
        rm::kOk)
        return;  // no accrual: the row keeps its interest
    accrual_found_ = true;

    const auto kept_balance = fld::keep(account::period_opening_balance, account_);
    const auto kept_start = fld::keep(account::accrual_start_date, account_);
    const auto kept_interest = fld::keep(account::accrued_interest, account_);
    const auto kept_process_date = fld::keep(ca::process_date, c_);

    account::accrual_start_date.set(account_, row_start());
    interest_call::work_amount.set(work_amount_, std::int64_t{0});
    if (product::positional_rate_flag.equals(product_, "S")) {
        product::first_tier_limit.set(rate_product_, std::int64_t{99999999});
        product::second_tier_limit.set(rate_product_, std::int64_t{99999999});
    }
    const std::string_view routine = product::calculation_kind.equals(rate_product_, "9") ? "OAHOR140" : "OAHOR141";
    const bool flag_was_clear = ca::ok(c_);
    host::call(routine, {c_.area(), call_args::area(rate_product_.bytes), call_args::area(account_), call_args::area(product_class_),
                         call_args::area(work_amount_)});
    host::cancel(routine);
    if (rules_.hands_back_base_rate) fld::copy_bytes(product::base_rate, product_, rate_product_);

    const Decimal result = account::accrued_interest.get(account_);
    if (whole_term() && !row_pending())
        row_interest_ = result;
    else
        row_interest_ = row_interest_ + result;

    kept_balance.put_back(account_);
    kept_start.put_back(account_);
    kept_interest.put_back(account_);
    kept_process_date.put_back(c_);

    // The accrual routine reported a failure: its interest is not the
    // row's, and its message stays for the caller.
    if (flag_was_clear && !ca::ok(c_)) walk_failed_ = true;
}

bool Walk::rewrite() {
    if (account::interest_stop_flag.equals(account_, "S")) row_interest_ = Amount();
    schedule::period_interest.set(row_, row_interest_);
    schedule::stamp_user.set(row_, ca::user_number.get(c_));
    schedule::stamp_station.set(row_, ca::station_number.get(c_));
    schedule::stamp_marker.set(row_, "1");
    const host::Stamp now = host::now();
    schedule::stamp_time.set(row_, Decimal::parse(now.time));
    if (rules_.stamps_system_date)
        schedule::stamp_date.set(row_, Decimal::parse(now.date));
    else
        schedule::stamp_date.set(row_, ca::process_date.get(c_));
    const int result = frame_.access(c_, "OAHOA87", rm::kUpdate, row_);
    if (result != rm::kOk) {
        fail_walk("actualizar", result);
        return false;
    }
    account::accrued_interest.set(account_, account::accrued_interest.get(account_) + row_interest_);
    return true;
}

int Walk::close_down() {
    run::close_files(c_, frame_, {{"OAHOA90", rates_.span()}, {"OAHOA87", row_.span()}});
    entry_rate_.put_back(account_);
    return run::finish(c_, frame_);
}

// SCONR30: the days from one date to another, both YYYYMMDD.
std::int64_t Walk::day_count(std::int64_t from, std::int64_t to) {
    std::uint8_t from_item[kDateItem.width], to_item[kDateItem.width], count[kDaysItem.width];
    std::uint8_t mode[1] = {'2'};
    kDateItem.set(fld::Bytes(from_item), from);
    kDateItem.set(fld::Bytes(to_item), to);
    kDaysItem.set(fld::Bytes(count), std::int64_t{0});
    if (rules_.day_count_mode)
        host::call("SCONR30",
                   {c_.area(), call_args::area(from_item), call_args::area(to_item), call_args::area(count), call_args::area(mode)});
    else
        host::call("SCONR30", {c_.area(), call_args::area(from_item), call_args::area(to_item), call_args::area(count)});
    host::cancel("SCONR30");
    ca::enter_program(c_, "OAHOR209");
    return kDaysItem.num(fld::CBytes(count));
}

// SCONR38: a date plus a number of days, both dates DDMMYYYY.
std::int64_t Walk::add_days(std::int64_t from, int days) {
    const auto ymd = dates::from_yyyymmdd(from);
    std::string given = ymd ? dates::ddmmyyyy(*ymd) : std::string("00000000");
    std::uint8_t date_item[kDateItem.width], result_item[kDateItem.width], days_item[kDaysItem.width];
    std::uint8_t mode[1] = {'2'};
    std::memcpy(date_item, given.data(), kDateItem.width);
    kDateItem.set(fld::Bytes(result_item), std::int64_t{0});
    kDaysItem.set(fld::Bytes(days_item), std::int64_t{days});
    host::call("SCONR38", {c_.area(), call_args::area(date_item), call_args::area(result_item), call_args::area(days_item),
                           call_args::area(mode)});
    host::cancel("SCONR38");
    ca::enter_program(c_, "OAHOR209");
    const auto back = dates::parse_ddmmyyyy(kDateItem.text(fld::CBytes(result_item)));
    return back ? dates::as_number(*back) : 0;
}

void Walk::fail_walk(std::string_view what, int result) {
    walk_failed_ = true;
    std::string text(rules_.name);
    text += ": no se pudo ";
    text += what;
    text += " el cronograma de la cuenta ";
    text += account::display_key(account_);
    if (result != 0) {
        text += " (OAHOA87, resultado ";
        text += std::to_string(result);
        text += ")";
    }
    text += "; el interes devuelto solo cubre las cuotas anteriores";
    ca::fail(c_, text);
}

}  // namespace

int interest_call(call_args::Args args, run::Frame& frame, const Rules& rules) {
    direct::load_on_first_call(frame.rm);
    if (!interest_call::receive(args, 7, rules.name).well_formed) return 0;
    Walk walk(args, frame, rules);
    return walk.run();
}

namespace {

struct Working {
    run::Frame frame;
};

// Under the context word "PROVISIONES" the whole call is OAHOR209A's, with
// the items as received: no start-up, no run log, no file call here.
int oahor209(call_args::Args args, Working& w) {
    if (!args.empty() && args[0].size >= ca::kSize && ca::context_is(ca::CommonArea{args[0].data}, ca::kProvisions)) {
        direct::load_on_first_call(w.frame.rm);
        return host::call("Oahor209a", args);
    }
    return interest_call(args, w.frame, kInterestRules);
}

}  // namespace

}  // namespace vq::fixed_term

VQ_PROGRAM(OAHOR209, vq::fixed_term::Working, vq::fixed_term::oahor209)

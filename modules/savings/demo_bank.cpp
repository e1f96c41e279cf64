/*
 * Fills the files of the common area's institution with invented but repeatable bank data:
 * offices, exchange rates, products, accounts, movements and interest schedules. load_demo_bank
 * runs Loader first and then the separate loaders, stopping at the first failure. Loader opens its
 * files, writes the parameters and then the accounts in transactions, and closes the files again.
 * Its choices come from one seeded generator, so adding, removing or moving a draw changes the
 * data drawn after it. Days are counted as serial numbers, amounts as whole cents and rates as
 * thousandths of a percent until they are put into a record.
 */
#include "modules/savings/demo_bank.h"
#include "modules/savings/demo_templates.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/balance_range_records.h"
#include "layouts/dates.h"
#include "layouts/movement_record.h"
#include "layouts/product_records.h"
#include "layouts/schedule_record.h"
#include "layouts/term_record.h"
#include "platform/rm/btrieve.h"
#include "modules/savings/demo_fees.h"
#include "modules/savings/demo_fixed_term.h"
#include "modules/savings/demo_operations.h"
#include "procedures/file_definitions.h"
#include "layouts/accounting_records.h"
#include "layouts/currency_record.h"
#include "layouts/foreign_exchange_record.h"
#include "modules/system/catalogue.h"
#include "modules/system/system_files.h"
#include "layouts/system_records.h"

namespace vq::savings {

namespace {

// splitmix64: small, fast, and the same on every platform.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    // The additions and multiplications are meant to wrap at 64 bits, which unsigned arithmetic
    // guarantees. The state moves by one fixed step per call, whatever the caller does with the
    // result.
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1. The limit must be positive, as zero would be a division by zero.
    long below(long n) { return static_cast<long>(next() % static_cast<std::uint64_t>(n)); }
    // Both ends are included: between(2, 12) adds 0 to 10 to 2. The upper end must not lie below
    // the lower one.
    long between(long lo, long hi) { return lo + below(hi - lo + 1); }
    // chance(20) is true for the draws 0 to 19 out of 0 to 99; it uses up one draw whichever way
    // it falls.
    bool chance(int percent) { return below(100) < percent; }

private:
    std::uint64_t state_;
};

// The second argument is the number of decimals, so 123456 becomes 1234.56.
Decimal cents(std::int64_t c) { return Decimal(c, 2); }
Decimal rate5(std::int64_t thousandths_of_percent) { return Decimal(thousandths_of_percent * 100, 5); }  // 4500 -> 4.50000

// Serial numbers serve for adding and comparing days; this form is what the date fields of the
// records take.
std::int64_t to_number(std::int64_t serial) { return dates::as_number(dates::from_serial(serial)); }

// One row of the product table. Class "02" selects the fixed-term path throughout the loader; its
// tier_rates stay zero because its rates come from kTermTiers.
struct ProductPlan {
    const char* code;
    const char* product_class;
    char kind;
    const char* description;
    std::array<int, 3> tier_rates;  // thousandths of a percent, by balance tier
};

// The position in this table matters: pick_product returns it and the accounts are sorted by it.
// The codes must stay in ascending order, or the accounts would no longer be loaded in key order.
constexpr ProductPlan kProducts[] = {
    {"001", "01", '9', "AHORRO CORRIENTE", {500, 1000, 1500}},
    {"002", "02", '1', "DEPOSITO A PLAZO FIJO", {0, 0, 0}},
    {"003", "03", '1', "AHORRO PROGRAMADO", {1000, 1500, 2000}},
    {"004", "04", '2', "DEPOSITO CTS", {2500, 3000, 3500}},
    {"005", "05", '9', "AHORRO JUVENIL", {750, 1250, 1750}},
};

// Balance tiers of the savings products, in cents (inclusive bounds).
constexpr std::int64_t kTierBounds[3][2] = {
    {0, 99999}, {100000, 999999}, {1000000, 99999999999999}};

// Term tiers of the fixed-term product: amount band, longest term, rate.
struct TermTier {
    std::int64_t lower, upper;  // cents
    int days;
    int rate;                   // thousandths of a percent
};
// Within an amount band the terms must rise, because term_tier_for takes the first row that is
// long enough. build_product copies every row into a tier of the product record, so there must not
// be more rows than the record has tiers.
constexpr TermTier kTermTiers[] = {
    {0, 999999, 90, 3500},           {0, 999999, 180, 4000},           {0, 999999, 360, 4500},
    {1000000, 99999999999999, 90, 4000}, {1000000, 99999999999999, 180, 4500}, {1000000, 99999999999999, 360, 5000},
};
constexpr int kTermDays[] = {90, 180, 360};
// The deposit opened on the process date in each office: its term and the
// amount agreed for it.
constexpr int kNewDepositDays = 180;
// This amount is exactly the lower bound of the second band, so with 180 days the deposit gets
// that band's 4500 and not the 4000 of the first.
constexpr std::int64_t kNewDepositCapital = 1000000;  // 10,000.00

// For 5,000.00 over 180 days the first row is too short and the second fits, giving 4000. A term
// above 360 days or an amount outside both bands falls back to the last row.
const TermTier& term_tier_for(std::int64_t capital, int days) {
    for (const auto& t : kTermTiers)
        if (capital >= t.lower && capital <= t.upper && days <= t.days) return t;
    return kTermTiers[std::size(kTermTiers) - 1];
}

// load_system_records pairs these codes with its office names by position, and the loader keeps
// one flag per entry. The ascending order also keeps the account keys rising.
constexpr const char* kOffices[] = {"001", "002", "003"};
constexpr const char* kFirstNames[] = {"JUAN",  "MARIA",  "JOSE",   "ROSA",  "LUIS",    "CARMEN", "CARLOS", "ANA",
                                       "JORGE", "LUCIA",  "MIGUEL", "ELENA", "PEDRO",   "SOFIA",  "VICTOR", "JULIA"};
constexpr const char* kLastNames[] = {"QUISPE", "FLORES",  "SANCHEZ", "RODRIGUEZ", "GARCIA", "ROJAS",
                                      "MAMANI", "HUAMAN",  "CHAVEZ",  "TORRES",    "RAMOS",  "MENDOZA",
                                      "VARGAS", "CASTILLO", "ESPINOZA", "DIAZ"};
constexpr const char* kStreets[] = {"AV. AREQUIPA", "JR. DE LA UNION", "AV. LARCO", "CALLE LAS BEGONIAS",
                                    "AV. BRASIL",   "JR. HUALLAGA",    "AV. JAVIER PRADO", "CALLE MERCADERES"};

// A check character for an account number: weighted digit sum, mod 10.
char check_character(long number) {
    int sum = 0, weight = 2;
    // Weights run from 2 to 7, starting at the last digit, and then begin again at 2.
    for (long n = number; n > 0; n /= 10, weight = weight == 7 ? 2 : weight + 1) sum += static_cast<int>(n % 10) * weight;
    // For number 12 the sum is 2 * 2 + 1 * 3 = 7, which gives '4'. The outer remainder brings
    // two-digit results down to one digit: a sum divisible by 11 gives 11 and so '1', a remainder
    // of 1 gives 10 and so '0'.
    return static_cast<char>('0' + (11 - sum % 11) % 10);
}

std::string digits(long v, int width) {
    // Shorter numbers are filled with zeros on the left, so 42 at width 7 gives "0000042". Longer
    // ones keep only their last digits: 12345678 gives "2345678". The value must not be negative.
    std::string s = std::to_string(v);
    return s.size() >= static_cast<std::size_t>(width) ? s.substr(s.size() - width) : std::string(width - s.size(), '0') + s;
}

// The files the loader writes, opened once.
struct Files {
    rm::File products, classes, rates, accounts, accounts_110, movements, schedule, terms, snapshots;
};

// Meant for one run: the operation counter and the flags for the new deposits start at zero and
// false and are not reset. It writes its counts into the caller's report, which must outlive it.
class Loader {
public:
    Loader(ca::CommonArea c, std::uint64_t seed, SetupReport& report)
        : c_(c), rnd_(seed), report_(report),
          institution_(std::string(ca::institution_code.get(c))),
          user_(ca::user_number.num(c)), station_(ca::station_number.num(c)) {
        auto p = dates::from_yyyymmdd(ca::process_date.num(c));
        // A process date that is not a valid date is replaced by the last day of 2026, so the
        // dates below can be worked out in any case.
        process_ = dates::serial(p ? *p : dates::Ymd{2026, 12, 31});
        dates::Ymd pd = dates::from_serial(process_);
        // The history starts on the first day of the month four months back.
        dates::Ymd start{pd.year, pd.month - 4, 1};
        // Brings a month of zero or less back into the year before: for a process date in February
        // the start month is -2, which becomes October of the previous year.
        while (start.month < 1) { start.month += 12; --start.year; }
        history_start_ = dates::serial(start);
        // From this day on the rates are 0.250 points higher. It falls two months into the
        // history, so the data holds movements under both rates. For a process date in February it
        // is the first of December.
        dates::Ymd half{pd.year, pd.month - 2, 1};
        while (half.month < 1) { half.month += 12; --half.year; }
        rate_change_ = dates::serial(half);
        // The month ends of the history before the process date: the
        // interest credits of the savings accounts.
        for (std::int64_t day = history_start_; day < process_; ++day) {
            // The days are added in rising order, which the binary search in load_savings needs.
            // The process date itself is left out, so a month end falling on it has no interest
            // credit yet.
            dates::Ymd d = dates::from_serial(day);
            if (d.day == dates::days_in_month(d.year, d.month)) month_ends_.push_back(day);
        }
    }

    // The files are closed after a failed load too, but a close error is reported only when the
    // load went well. The first error is the one the caller should see.
    bool run(long accounts, std::string& error) {
        if (!open_all(error)) return false;
        bool ok = load_parameters(error) && load_accounts(accounts, error);
        int closed = close_all();
        if (ok && closed != rm::kOk) {
            error = "closing the demo files: record manager status " + std::to_string(closed);
            ok = false;
        }
        return ok;
    }

private:
    // The error text is touched only on failure, so calls can be chained with && and the text
    // describes the one that stopped the chain.
    bool check(int status, const char* what, std::string& error) {
        if (status == rm::kOk) return true;
        error = std::string("demo bank: ") + what + ": record manager status " + std::to_string(status);
        return false;
    }

    bool open_all(std::string& error) {
        const char drive = ca::drive_letter(c_);
        auto open = [&](rm::File& f, const char* name) {
            // The result of find_file is used without a test, so every name passed here must have
            // a definition in file_definitions.
            return check(f.open(file_definitions::windows_path(*file_definitions::find_file(name), drive), c_), name, error);
        };
        return open(files_.products, "OAHOA01") && open(files_.classes, "OAHOA50") && open(files_.rates, "OAHOA03") &&
               open(files_.accounts, "OAHOA02") && open(files_.accounts_110, "OAHOA110") &&
               open(files_.movements, "OAHOA04") &&
               open(files_.schedule, "OAHOA87") && open(files_.terms, "OAHOA90") && open(files_.snapshots, "OAHOA90A");
    }

    // Goes on after a failed close, so that no later file is left open, and returns the first
    // status that was not OK.
    int close_all() {
        int status = rm::kOk;
        for (rm::File* f : {&files_.products, &files_.classes, &files_.rates, &files_.accounts, &files_.accounts_110,
                              &files_.movements,
                              &files_.schedule, &files_.terms, &files_.snapshots}) {
            int s = f->close(c_);
            if (status == rm::kOk) status = s;
        }
        return status;
    }

    // --- Products, classes, rates and term rates --------------------------

    // Offices, currencies with a daily exchange rate over the history, and
    // the institution, in the system and accounting modules' files.
    bool load_system_records(std::string& error) {
        const char drive = ca::drive_letter(c_);
        constexpr const char* kOfficeNames[] = {"OFICINA PRINCIPAL", "AGENCIA MIRAFLORES", "AGENCIA AREQUIPA"};
        for (std::size_t i = 0; i < std::size(kOffices); ++i) {
            office::Record o;
            office::institution_code.set(o, institution_);
            office::office_code.set(o, kOffices[i]);
            office::name.set(o, kOfficeNames[i]);
            office::short_name.set(o, kOfficeNames[i]);
            office::accounting_office.set(o, "000");
            if (!sys::put_configuration_record(drive, "SCONA05", o.span(), &error)) return false;
        }
        institution::Record inst;
        institution::institution_code.set(inst, institution_);
        institution::name.set(inst, ca::institution_name.get(c_));
        institution::printed_name.set(inst, ca::institution_name.get(c_));
        if (!sys::put_configuration_record(drive, "SCONA03", inst.span(), &error)) return false;
        for (auto [code, name, symbol] : {std::tuple{kSoles, "SOLES", "S/."}, {kDollars, "DOLARES AMERICANOS", "US$"}}) {
            currency::Record m;
            currency::institution_code.set(m, institution_);
            currency::currency_code.set(m, code);
            currency::name.set(m, name);
            currency::symbol.set(m, symbol);
            if (!sys::put_configuration_record(drive, "FCONA15", m.span(), &error)) return false;
        }
        // The daily rates go in one transaction on the files themselves: the
        // accounting module's rate and the foreign-currency module's day.
        rm::File rates, days;
        if (!check(rates.open(sys::system_path(drive, "FCONA16.DAT"), c_), "FCONA16", error)) return false;
        if (!check(days.open(sys::system_path(drive, "OMEXA01.DAT"), c_), "OMEXA01", error)) return false;
        int status = rm::begin_transaction(c_);
        // The rates begin 31 days before the history, so its first days have earlier rates to look
        // back on. The loop takes one draw per day, and it stops at the first insert that fails.
        for (std::int64_t day = history_start_ - 31; status == rm::kOk && day <= process_; ++day) {
            exchange_rate::Record x;
            exchange_rate::institution_code.set(x, institution_);
            exchange_rate::currency_code.set(x, kDollars);
            exchange_rate::date.set(x, to_number(day));
            // The value has six decimals: 3,700,000 plus or minus 50,000 is a rate between
            // 3.650000 and 3.750000.
            exchange_rate::rate.set(x, Decimal(3'700'000 + rnd_.between(-50'000, 50'000), 6));
            status = rates.insert(x.span(), c_);
            foreign_exchange::Record f;
            // The day takes the rate record's whole key, so both files hold the same institution,
            // currency and dates.
            foreign_exchange::key.set(f, exchange_rate::key.get(x));
            if (status == rm::kOk) status = days.insert(f.span(), c_);
        }
        // Both files share the transaction: a failed insert in either one discards the days
        // written to both.
        if (status == rm::kOk) status = rm::end_transaction(c_);
        else rm::abort_transaction(c_);
        const int closed = rates.close(c_);
        const int days_closed = days.close(c_);
        // The loading status goes before the two close statuses, so an insert error is not hidden
        // by a clean close. The message names FCONA16 whichever of the two files failed.
        return check(status != rm::kOk ? status : closed != rm::kOk ? closed : days_closed, "FCONA16", error);
    }

    // The system records have to be finished first, because they run a transaction of their own
    // and the one for the products begins after it.
    bool load_parameters(std::string& error) {
        if (!load_system_records(error)) return false;
        if (!check(rm::begin_transaction(c_), "begin transaction", error)) return false;
        for (const auto& plan : kProducts) {
            for (std::string_view currency : {kSoles, kDollars}) {
                product::Record p;
                build_product(p, plan, currency);
                if (!check(files_.products.insert(p.span(), c_), "OAHOA01", error)) return abort();
                // A fixed-term product gets sets of rates by amount and term. The others get one
                // record from the start of the history and a second, 0.250 points higher, from the
                // rate change; tier_rate must follow the same rule or the interest credits would
                // not match the file.
                if (plan.product_class == std::string_view("02")) {
                    if (!insert_term_rates(currency, error)) return abort();
                } else {
                    if (!insert_rate(plan, currency, history_start_, 0, error)) return abort();
                    if (!insert_rate(plan, currency, rate_change_, 250, error)) return abort();
                }
            }
            // The class belongs to the product alone, so it is written once after both currencies.
            product_class::Record k;
            build_class(k, plan);
            if (!check(files_.classes.insert(k.span(), c_), "OAHOA50", error)) return abort();
        }
        return check(rm::end_transaction(c_), "end transaction", error);
    }

    // Returns false so that a caller can give up in one statement. The error text has been set by
    // the failed check before this is called.
    bool abort() {
        rm::abort_transaction(c_);
        return false;
    }

    void build_product(product::Record& p, const ProductPlan& plan, std::string_view currency) {
        const bool fixed = plan.product_class == std::string_view("02");
        p.fill(' ');
        product::institution_code.set(p, institution_);
        product::product_code.set(p, plan.code);
        product::currency_code.set(p, currency);
        product::calculation_kind.set(p, std::string(1, plan.kind));
        p.bytes[15] = '0';
        product::capitalisation_frequency.set(p, fixed ? "99" : "01");
        // The record was filled with blanks, so every tier is set to zero here. Tiers that are not
        // filled below then hold numbers instead of blanks.
        for (int n = 1; n <= product::kTierCount; ++n) {
            auto t = product::tier(p.span(), n);
            product::tier_field::lower_bound.set(t, Decimal());
            product::tier_field::upper_bound.set(t, Decimal());
            product::tier_field::maximum_term_days.set(t, 0);
            product::tier_field::rate.set(t, Decimal());
            product::tier_field::account_rate.set(t, Decimal());
        }
        int base = 0;
        if (fixed) {
            for (std::size_t n = 0; n < std::size(kTermTiers); ++n) {
                auto t = product::tier(p.span(), static_cast<int>(n + 1));
                product::tier_field::lower_bound.set(t, cents(kTermTiers[n].lower));
                product::tier_field::upper_bound.set(t, cents(kTermTiers[n].upper));
                product::tier_field::maximum_term_days.set(t, kTermTiers[n].days);
                product::tier_field::rate.set(t, rate5(kTermTiers[n].rate));
                // The second rate is 0.100 points above the first. load_fixed_term gives the same
                // addition to deposits that pay their interest at maturity.
                product::tier_field::account_rate.set(t, rate5(kTermTiers[n].rate + 100));
            }
            base = kTermTiers[0].rate;
        } else {
            for (int n = 0; n < 3; ++n) {
                auto t = product::tier(p.span(), n + 1);
                product::tier_field::lower_bound.set(t, cents(kTierBounds[n][0]));
                product::tier_field::upper_bound.set(t, cents(kTierBounds[n][1]));
                product::tier_field::rate.set(t, rate5(plan.tier_rates[static_cast<std::size_t>(n)]));
            }
            base = plan.tier_rates[0];
        }
        // Base rates have four decimals here: 500 thousandths of a percent become 5000, which
        // reads 0.5000.
        product::base_rate.set(p, Decimal(base * 10, 4));
        product::minimum_term_days.set(p, fixed ? 30 : 0);
        product::same_day_availability.set(p, "N");
        // The account is the currency's prefix, a category and the product code: category 0 of
        // product "001" in soles is "211001001".
        std::string ledger = currency == kSoles ? "2110" : "2120";
        product::ledger_account_category0.set(p, ledger + "01" + plan.code);
        product::ledger_account_category1.set(p, ledger + "02" + plan.code);
        product::ledger_account_category2.set(p, ledger + "03" + plan.code);
        product::ledger_account_category3.set(p, ledger + "04" + plan.code);
        product::currency_name.set(p, currency == kSoles ? "SOLES" : "DOLARES AMERICANOS");
        product::currency_symbol.set(p, currency == kSoles ? "S/." : "US$");
        product::interest_credit_scheme.set(p, 0);
        product::posting_flag.set(p, "N");
        product::ledger_copy_selector.set(p, "N");
        product::default_account_limit.set(p, Decimal());
        product::maintenance_fee.set(p, Decimal());
        product::provision_reversal_scheme.set(p, 0);
        // The interest sums in load_savings and load_fixed_term divide by 360 as well; the two
        // must stay in step.
        product::day_base.set(p, 360);
        product::day_base_date.set(p, 19000101);
        product::first_day_flag.set(p, "N");
        product::positional_rate_flag.set(p, "N");
        product::first_tier_limit.set(p, 0);
        product::second_tier_limit.set(p, 0);
    }

    void build_class(product_class::Record& k, const ProductPlan& plan) {
        const bool fixed = plan.product_class == std::string_view("02");
        k.fill(' ');
        product_class::institution_code.set(k, institution_);
        product_class::product_code.set(k, plan.code);
        product_class::description.set(k, plan.description);
        product_class::product_class.set(k, plan.product_class);
        product_class::renewable_flag.set(k, fixed ? "S" : "N");
        product_class::item_switch.set(k, plan.code == std::string_view("001") ? "S" : "N");
        product_class::cheque_release_switch.set(k, "N");
        product_class::first_inactivity_days.set(k, 180);
        product_class::second_inactivity_days.set(k, 360);
        // Fixed-term products name themselves as the source of their rates; the others carry
        // "000".
        product_class::rate_product.set(k, fixed ? plan.code : "000");
        product_class::renewal_cutoff_date.set(k, 0);
    }

    bool insert_rate(const ProductPlan& plan, std::string_view currency, std::int64_t from, int raise,
                     std::string& error) {
        rate::Record r;
        r.fill(' ');
        rate::institution_code.set(r, institution_);
        rate::product_code.set(r, plan.code);
        rate::currency_code.set(r, currency);
        rate::office_code.set(r, "000");
        // The product-level account number and office "000" make this the rate of the product as a
        // whole and not of a single account.
        rate::account_number.set(r, rate::kProductLevelAccount);
        rate::check_character.set(r, "0");
        rate::date_from.set(r, to_number(from));
        for (int n = 1; n <= rate::kTierCount; ++n) {
            auto t = rate::tier(r.span(), n);
            // Only the first three tiers have bounds and rates. The conditional expressions below
            // keep the tables from being read past their end for the others.
            bool used = n <= 3;
            rate::tier_field::lower_bound.set(t, used ? cents(kTierBounds[n - 1][0]) : Decimal());
            rate::tier_field::upper_bound.set(t, used ? cents(kTierBounds[n - 1][1]) : Decimal());
            rate::tier_field::rate.set(t, used ? rate5(plan.tier_rates[static_cast<std::size_t>(n - 1)] + raise) : Decimal());
        }
        return check(files_.rates.insert(r.span(), c_), "OAHOA03", error);
    }

    bool insert_term_rates(std::string_view currency, std::string& error) {
        // A drawn deposit can start up to 359 days before the process date, earlier than the
        // history does. The first set is dated a year before the history, so those deposits also
        // find a rate.
        for (std::int64_t from : {history_start_ - 365, rate_change_}) {
            term::Record t;
            t.fill(' ');
            term::institution_code.set(t, institution_);
            term::product_code.set(t, "002");
            term::currency_code.set(t, currency);
            term::office_code.set(t, "000");
            term::account_number.set(t, "0000000");
            term::check_character.set(t, "0");
            term::date.set(t, to_number(from));
            term::rate.set(t, Decimal());
            const int raise = from == rate_change_ ? 250 : 0;
            for (std::size_t n = 1; n <= term::kRowCount; ++n) {
                auto row = term::row(t, n);
                bool used = n <= std::size(kTermTiers);
                // The pointer is null for rows beyond the table; each use below tests the same
                // condition first.
                const TermTier* tt = used ? &kTermTiers[n - 1] : nullptr;
                term::row_field::lower_bound.set(row, used ? cents(tt->lower) : Decimal());
                term::row_field::upper_bound.set(row, used ? cents(tt->upper) : Decimal());
                term::row_field::term_days.set(row, used ? tt->days : 0);
                term::row_field::rate.set(row, used ? rate5(tt->rate + raise) : Decimal());
                term::row_field::whole_term_rate.set(row, used ? rate5(tt->rate + raise + 100) : Decimal());
            }
            stamp_term(t);
            if (!check(files_.terms.insert(t.span(), c_), "OAHOA90", error)) return false;
        }
        return true;
    }

    // A term-rate row of zero bounds, term and rates.
    static const std::array<std::uint8_t, term::kRowSize>& zero_term_row() {
        // Built on the first call and shared afterwards. Every deposit copies this row many times,
        // so the fields are not encoded anew for each copy.
        static const auto row = [] {
            std::array<std::uint8_t, term::kRowSize> r;
            fld::Bytes b(r.data(), r.size());
            term::row_field::lower_bound.set(b, Decimal());
            term::row_field::upper_bound.set(b, Decimal());
            term::row_field::term_days.set(b, 0);
            term::row_field::rate.set(b, Decimal());
            term::row_field::whole_term_rate.set(b, Decimal());
            return r;
        }();
        return row;
    }

    void stamp_term(term::Record& t) {
        term::user_number.set(t, user_);
        term::station_number.set(t, station_);
        term::written_marker.set(t, "1");
        term::write_time.set(t, 8000000);
        term::write_date.set(t, to_number(process_));
    }

    // --- Accounts ------------------------------------------------------------

    // The accounts are drawn first and loaded in key order (office,
    // product, currency, number), so every file's account-led keys grow
    // at their end while loading.
    struct Plan {
        // Holds positions in kOffices and kProducts, not codes. The account number is missing
        // because it is given only after sorting.
        std::size_t office, product;
        bool dollars;
        // Compares in the order of the account key. False sorts before true, so soles come before
        // dollars within a product.
        auto order() const { return std::tuple(office, product, dollars); }
    };

    bool load_accounts(long count, std::string& error) {
        // The count must not be negative, since it is converted to an unsigned size. Zero accounts
        // is allowed and leaves the loops below with nothing to do.
        std::vector<Plan> plans(static_cast<std::size_t>(count));
        for (auto& p : plans) {
            p.office = static_cast<std::size_t>(rnd_.below(std::size(kOffices)));
            p.product = pick_product();
            p.dollars = rnd_.chance(20);
        }
        std::stable_sort(plans.begin(), plans.end(), [](const Plan& x, const Plan& y) { return x.order() < y.order(); });
        constexpr long kBatch = 10000;
        // 25,000 accounts are loaded as 10,000, 10,000 and 5,000. A failure discards only the
        // batch at hand; the batches before it are already committed.
        for (long first = 0; first < count; first += kBatch) {
            if (!check(rm::begin_transaction(c_), "begin transaction", error)) return false;
            // Numbers start at 1 and run on over the whole bank, so no two accounts share one even
            // in different offices. Given after sorting, they also rise within each office,
            // product and currency.
            for (long i = first; i < std::min(count, first + kBatch); ++i)
                if (!load_account(plans[static_cast<std::size_t>(i)], i + 1, error)) return abort();
            if (!check(rm::end_transaction(c_), "end transaction", error)) return false;
        }
        return true;
    }

    void fill_holder(account::Record& a) {
        std::string name = std::string(kLastNames[rnd_.below(std::size(kLastNames))]) + " " +
                           kLastNames[rnd_.below(std::size(kLastNames))] + " " +
                           kFirstNames[rnd_.below(std::size(kFirstNames))];
        account::holder_name.set(a, name);
        account::holder_address.set(a, std::string(kStreets[rnd_.below(std::size(kStreets))]) + " " +
                                           std::to_string(rnd_.between(100, 2999)) + " LIMA");
        int type = rnd_.below(100);
        // Out of 100 holders about 85 are of type "1", 7 of "2", 4 of "5", and 2 each of "4" and
        // "3".
        account::holder_type.set(a, type < 85 ? "1" : type < 92 ? "2" : type < 96 ? "5" : type < 98 ? "4" : "3");
        account::holder_document_kind.set(a, "01");
        account::holder_document_number.set(a, digits(rnd_.between(10000000, 79999999), 8));
        account::client_number.set(a, rnd_.between(1, 99999999));
    }

    // A balance drawn from a wide spread: most accounts hold little, a few
    // hold a lot.
    std::int64_t draw_balance() {
        // The bands take 40, 40, 17 and 3 of every 100 draws.
        int band = rnd_.below(100);
        if (band < 40) return rnd_.between(1000, 99999);           // up to 999.99
        if (band < 80) return rnd_.between(100000, 999999);        // up to 9,999.99
        if (band < 97) return rnd_.between(1000000, 9999999);      // up to 99,999.99
        return rnd_.between(10000000, 99999999);                   // up to 999,999.99
    }

    bool load_account(const Plan& plan_of_account, long number, std::string& error) {
        const ProductPlan& plan = kProducts[plan_of_account.product];
        const bool fixed = plan.product_class == std::string_view("02");
        const std::string_view currency = plan_of_account.dollars ? kDollars : kSoles;
        account::Record a;
        // The key joins institution, office, product, currency, a seven-digit number and its check
        // character, with the number worked out by the same value that check_character receives.
        std::string key = institution_ + kOffices[plan_of_account.office] + plan.code + std::string(currency) +
                          digits(number, 7) + check_character(number);
        account::key.set(a, key);
        account::set_creation_values(a, user_, station_);
        fill_holder(a);
        // The first deposit of each office is the one opened on the process date.
        const bool opened_today = fixed && !new_deposit_of_office_[plan_of_account.office];
        if (opened_today) new_deposit_of_office_[plan_of_account.office] = true;
        bool ok = fixed ? load_fixed_term(a, opened_today, error) : load_savings(a, plan, error);
        if (!ok) return false;
        ++report_.accounts;
        return true;
    }

    std::size_t pick_product() {
        // The shares are 45, 25, 10, 12 and 8 out of 100, in the order of kProducts.
        int r = rnd_.below(100);
        if (r < 45) return 0;  // "001"
        if (r < 70) return 1;  // "002" fixed term
        if (r < 80) return 2;  // "003"
        if (r < 92) return 3;  // "004"
        return 4;              // "005"
    }

    // A balance of 950.00 is 95000 cents and lies in the first tier. The raise depends on the day
    // asked for, so the same balance earns more after the rate change. Balances outside the tiers
    // get the first tier's plain rate.
    int tier_rate(const ProductPlan& plan, std::int64_t balance, std::int64_t day) const {
        for (int n = 0; n < 3; ++n)
            if (balance >= kTierBounds[n][0] && balance <= kTierBounds[n][1])
                return plan.tier_rates[static_cast<std::size_t>(n)] + (day >= rate_change_ ? 250 : 0);
        return plan.tier_rates[0];
    }

    // Amounts carry no sign; credit says which way they go. Kind 3 is a cash movement and kind 4
    // an interest credit, and insert_movement chooses the office and operation by it.
    struct Movement {
        std::int64_t day;
        std::int64_t time;
        const char* code;
        int kind;
        std::int64_t amount;  // cents, positive
        bool credit;
        const char* description;
    };

    // A cash deposit or withdrawal of the history, as the teller posted it
    // ("0001" "1" and "0002" "1").
    static Movement cash(std::int64_t day, std::int64_t time, bool credit, std::int64_t amount, const char* text) {
        return {day, time, credit ? "01" : "02", 3, amount, credit, text};
    }

    bool load_savings(account::Record& a, const ProductPlan& plan, std::string& error) {
        // Opening: before the history or inside it.  An account opened
        // before the history has its opening deposit on its opening day:
        // the balance it brought into the history.
        std::int64_t opened = rnd_.chance(70) ? history_start_ - rnd_.between(1, 900)
                                              : rnd_.between(history_start_, process_ - 1);
        std::int64_t balance = 0;
        std::vector<Movement> posted;
        std::vector<Movement> moves;
        // The day walk begins at the later of the two dates, so no movement is drawn before the
        // account exists.
        std::int64_t from = std::max(opened, history_start_);
        const Movement opening = cash(opened, rnd_.between(90000, 175959) * 100, true, draw_balance(), "DEPOSITO APERTURA");
        // The walk below would not reach an opening day before the history, so this deposit is
        // posted directly and its amount becomes the starting balance.
        if (opened < history_start_) {
            posted.push_back(opening);
            balance = opening.amount;
        }
        int count = static_cast<int>(rnd_.between(2, 12));
        for (int i = 0; i < count; ++i) {
            std::int64_t day = rnd_.between(from, process_);
            bool credit = rnd_.chance(55);
            std::int64_t amount = rnd_.between(2000, 300000);
            moves.push_back(cash(day, rnd_.between(90000, 175959) * 100, credit, amount,
                                 credit ? "DEPOSITO EN EFECTIVO" : "RETIRO EN EFECTIVO"));
        }
        // The walk moves through the list with a single index, so the movements must be in order
        // of day and time.
        std::sort(moves.begin(), moves.end(),
                  [](const Movement& x, const Movement& y) { return x.day != y.day ? x.day < y.day : x.time < y.time; });
        // An account opened inside the history starts with its opening
        // deposit, the first movement of its first day.
        if (opened >= history_start_) moves.insert(moves.begin(), opening);

        // Walk the days: month-end capitalisations (as the capitalisation
        // run writes them), withdrawals limited to the balance, the period
        // opening balance after the last capitalisation.
        std::int64_t opening_balance = balance;
        // This index only moves forward. Each movement is taken on its own day, once, and none is
        // left over because all days lie between the first and the process date.
        std::size_t next = 0;
        for (std::int64_t day = from; day <= process_; ++day) {
            for (; next < moves.size() && moves[next].day == day; ++next) {
                Movement m = moves[next];
                if (!m.credit) {
                    // A withdrawal from less than 10.00 is dropped; the loop still moves on to the
                    // next movement.
                    if (balance < 1000) continue;
                    // At most half of the balance leaves the account, so it cannot fall below
                    // zero: with 50.00 in the account a withdrawal of 80.00 becomes 25.00.
                    m.amount = std::min(m.amount, balance / 2);
                }
                balance += m.credit ? m.amount : -m.amount;
                posted.push_back(m);
            }
            // Interest comes after the day's movements, so it is reckoned on the closing balance
            // of the month.
            if (std::binary_search(month_ends_.begin(), month_ends_.end(), day)) {
                // A month counts as 30 days of 360, whatever its length. A balance of 10,000.00 at
                // 1500 gives 1000000 * 1500 / 100000 = 15000 cents for the year and 1250, or
                // 12.50, for the month. Fractions of a cent are cut off.
                std::int64_t interest = balance * tier_rate(plan, balance, day) / 100000 * 30 / 360;
                if (interest > 0) {
                    // This time lies after the latest one drawn for a cash movement, so the credit
                    // stands last on its day.
                    posted.push_back({day, 24595900, "01", 4, interest, true, "CAPITALIZACION INTERESES"});
                    balance += interest;
                }
                // The new period begins even when the interest came to nothing.
                opening_balance = balance;
            }
        }

        account::accrual_start_date.set(a, to_number(opened));
        // The rate follows the final balance on the process date, so the account agrees with the
        // tier it is in now and not with the one it opened in.
        account::account_rate.set(a, rate5(tier_rate(plan, balance, process_)));
        account::period_opening_balance.set(a, cents(opening_balance));
        account::balance.set(a, cents(balance));
        account::next_period_end_date.set(a, demo_period_end(to_number(process_)));
        account::last_operation_date.set(a, posted.empty() ? 0 : to_number(posted.back().day));
        stamp_account(a);
        // The account is written only now, because its balance is known after the walk, and it
        // goes in before its movements.
        if (!insert_account(a, error)) return false;
        for (const Movement& m : posted)
            if (!insert_movement(a, m, error)) return false;
        return true;
    }

    // A deposit of the history, or (`opened_today`) one opened on the
    // process date for 10,000.00 over 180 days whose deposit the client
    // has still to make: its conditions and schedule rows are in place, its
    // balance is zero and it has no movement yet.
    bool load_fixed_term(account::Record& a, bool opened_today, std::string& error) {
        // The term, start and capital are drawn even for a deposit opened on the process date,
        // which does not use them. Each deposit thus takes the same number of draws, and the
        // accounts after it do not change.
        const int drawn_days = kTermDays[rnd_.below(std::size(kTermDays))];
        const bool at_maturity = rnd_.chance(40);
        // 9999 marks interest paid in one sum at maturity; otherwise a period is 30 days.
        const int period = at_maturity ? 9999 : 30;
        // The start lies at least one day and at most one day less than the term in the past, so
        // each deposit matures after the process date.
        const std::int64_t drawn_start = process_ - rnd_.between(1, drawn_days - 1);
        const std::int64_t drawn_capital = rnd_.between(10, 2000) * 10000;  // 1,000.00 to 200,000.00 in hundreds
        const int days = opened_today ? kNewDepositDays : drawn_days;
        const std::int64_t start = opened_today ? process_ : drawn_start;
        const std::int64_t maturity = start + days;
        const std::int64_t capital = opened_today ? kNewDepositCapital : drawn_capital;
        const TermTier& tier = term_tier_for(capital, days);
        // The parts add up: the new deposit of 10,000.00 over 180 days has a tier rate of 4500,
        // with 100 for payment at maturity and 250 for starting after the rate change, which makes
        // 4850 or 4.850 percent.
        const int rate = (at_maturity ? tier.rate + 100 : tier.rate) + (start >= rate_change_ ? 250 : 0);

        account::accrual_start_date.set(a, to_number(start));
        account::maturity_date.set(a, to_number(maturity));
        account::term_amount_1.set(a, cents(tier.lower));
        account::term_amount_2.set(a, cents(tier.upper));
        account::term_days.set(a, days);
        account::account_rate.set(a, rate5(rate));
        account::balance.set(a, cents(opened_today ? 0 : capital));
        account::period_opening_balance.set(a, cents(opened_today ? 0 : capital));
        account::interest_period.set(a, period);
        account::last_operation_date.set(a, opened_today ? 0 : to_number(start));

        // Schedule rows: one per interest period, or one for the whole term.
        std::vector<std::pair<std::int64_t, std::int64_t>> rows;  // start, due
        // Each row starts where the one before it ended, so the rows cover the term without gaps.
        // A 90-day deposit with monthly interest gets three rows of 30 days; one paid at maturity
        // gets a single row.
        for (std::int64_t s = start; s < maturity;) {
            std::int64_t due = period == 9999 ? maturity : std::min(maturity, s + period);
            rows.push_back({s, due});
            s = due;
        }
        std::int64_t next_end = 99999999;
        // Takes the first row that falls due after the process date. As the maturity lies after
        // it, there is such a row, and the value set above is replaced.
        for (const auto& [s, due] : rows)
            if (due > process_) {
                next_end = to_number(due);
                break;
            }
        account::next_period_end_date.set(a, next_end);
        stamp_account(a);
        if (!insert_account(a, error)) return false;
        // Drawn outside the condition below, so a deposit without a movement uses up the draw too.
        const std::int64_t time = rnd_.between(90000, 175959) * 100;
        if (!opened_today && !insert_movement(a, cash(start, time, true, capital, "DEPOSITO A PLAZO"), error))
            return false;

        for (const auto& [s, due] : rows) {
            schedule::Record r;
            // 10,000.00 at 4850 gives 48500 cents for the year and, over 180 days, 24250 or
            // 242.50. The products are formed in 64 bits and each division cuts off the fraction.
            const std::int64_t interest = capital * rate / 100000 * (due - s) / 360;
            // A row due on the process date itself counts as paid, in line with the search above,
            // which looks for a later day.
            const bool paid = due <= process_;
            schedule::account_key.set(r, account::key.get(a));
            schedule::due_date.set(r, to_number(due));
            schedule::period_start_date.set(r, to_number(s));
            schedule::row_state.set(r, paid ? "2" : "1");
            schedule::accrual_rule.set(r, "1");
            schedule::period_interest.set(r, cents(interest));
            schedule::interest_paid.set(r, cents(paid ? interest : 0));
            schedule::payment_date.set(r, paid ? to_number(due) : 0);
            schedule::second_date.set(r, 0);
            schedule::spare_amount.set(r, Decimal());
            schedule::stamp_user.set(r, user_);
            schedule::stamp_station.set(r, station_);
            schedule::stamp_marker.set(r, "1");
            schedule::stamp_time.set(r, 8000000);
            schedule::stamp_date.set(r, to_number(start));
            if (!check(files_.schedule.insert(r.span(), c_), "OAHOA87", error)) return false;
            ++report_.schedule_rows;
        }

        // Keeps the conditions the deposit was opened under, apart from the product's current
        // rates. Only the first row is used.
        term::Record t;
        t.fill(' ');
        term::set_key_from_account(t, account::key.get(a));
        term::date.set(t, to_number(start));
        term::rate.set(t, rate5(rate));
        auto first_row = term::row(t, 1);
        term::row_field::lower_bound.set(first_row, cents(tier.lower));
        term::row_field::upper_bound.set(first_row, cents(tier.upper));
        term::row_field::term_days.set(first_row, days);
        term::row_field::rate.set(first_row, rate5(rate));
        // Both rates hold the agreed one, because the addition for payment at maturity is already
        // in it.
        term::row_field::whole_term_rate.set(first_row, rate5(rate));
        const auto& zero = zero_term_row();
        for (std::size_t n = 2; n <= term::kRowCount; ++n) std::copy(zero.begin(), zero.end(), term::row(t, n).begin());
        stamp_term(t);
        return check(files_.snapshots.insert(t.span(), c_), "OAHOA90A", error);
    }

    // The account master, and its copy kept for the accounting close
    // (OAHOA110 holds the same records under the same keys).
    bool insert_account(account::Record& a, std::string& error) {
        // The two copies must stay alike. If the second insert fails the caller aborts the
        // transaction, which takes back the first one too.
        return check(files_.accounts.insert(a.span(), c_), "OAHOA02", error) &&
               check(files_.accounts_110.insert(a.span(), c_), "OAHOA110", error);
    }

    void stamp_account(account::Record& a) {
        account::stamp_user.set(a, user_);
        account::stamp_station.set(a, station_);
        account::stamp_time.set(a, 8000000);
        account::stamp_marker.set(a, "1");
        account::stamp_date.set(a, to_number(process_));
    }

    bool insert_movement(const account::Record& a, const Movement& m, std::string& error) {
        movement::Record r;
        movement::account_key.set(r, account::key.get(a));
        movement::movement_date.set(r, to_number(m.day));
        movement::movement_time.set(r, m.time);
        // An interest credit is not made at an office, so it carries "000" here and "000000" as
        // its operation; cash movements take the office from the account.
        movement::office.set(r, m.kind == 4 ? "000" : account::office.get(a));
        movement::movement_code.set(r, m.code);
        movement::movement_kind.set(r, m.kind);
        movement::reference_kind.set(r, 0);
        ++operation_sequence_;
        movement::operation.set(r, m.kind == 4 ? "000000" : std::string_view(m.code) == "01" ? "000011" : "000021");
        // The counter runs over all accounts, and only its last six digits are stored: the
        // millionth movement gets 0 and the numbers then begin again.
        movement::operation_number.set(r, operation_sequence_ % 1000000);
        movement::operation_reference_2.set(r, "000");
        movement::operation_reference_3.set(r, "");
        movement::operation_reference_4.set(r, "");
        movement::reference_text.set(r, "");
        movement::amount.set(r, cents(m.amount));
        movement::operation_date.set(r, to_number(m.day));
        movement::value_date.set(r, to_number(m.day));
        movement::description.set(r, m.description);
        movement::debit_credit_class.set(r, m.credit ? movement::kCredit : movement::kDebit);
        movement::stamp_user.set(r, user_);
        movement::stamp_station.set(r, station_);
        movement::stamp_marker.set(r, "1");
        movement::stamp_date.set(r, to_number(m.day));
        if (!check(files_.movements.insert(r.span(), c_), "OAHOA04", error)) return false;
        ++report_.movements;
        return true;
    }

    ca::CommonArea c_;
    Random rnd_;
    SetupReport& report_;
    std::string institution_;
    std::int64_t user_, station_;
    // Serial day numbers, set once in the constructor. The rates and the accounts are both built
    // from them, so they agree on when a rate applies.
    std::int64_t process_ = 0, history_start_ = 0, rate_change_ = 0;
    std::vector<std::int64_t> month_ends_;
    long operation_sequence_ = 0;
    // One flag for each position in kOffices, set when that office's new deposit has been handed
    // out.
    std::array<bool, std::size(kOffices)> new_deposit_of_office_{};
    Files files_;
};

// The balance ranges of the scale (OAHOA18): for every product, currency
// and holding type the same four ranges, the rest of the ten zero.
bool load_balance_ranges(ca::CommonArea c, std::string& error) {
    // Each range starts one cent above the end of the one before it, so no amount falls between
    // two ranges or into both.
    constexpr std::pair<const char*, const char*> kRanges[] = {
        {"0.01", "1000.00"}, {"1000.01", "10000.00"}, {"10000.01", "50000.00"}, {"50000.01", "9999999999999.99"}};
    rm::File file;
    int status = file.open(file_definitions::windows_path(*file_definitions::find_file("OAHOA18"), ca::drive_letter(c)), c);
    for (const auto& plan : kProducts)
        for (std::string_view currency : {kSoles, kDollars})
            for (const char* type : {"1", "2", "3", "4", "5"}) {
                // This leaves only the innermost loop. The outer ones go on, but the status is
                // still bad, so nothing more is written and the first error is kept. A failed open
                // is handled the same way. Five products, two currencies and five types make 50
                // records.
                if (status != rm::kOk) break;
                balance_range::Record r;
                balance_range::institution_code.set(r, ca::institution_code.get(c));
                balance_range::currency_code.set(r, currency);
                balance_range::product_code.set(r, plan.code);
                balance_range::holding_type.set(r, type);
                for (int n = 1; n <= balance_range::kRangeCount; ++n) {
                    auto range = balance_range::range(r.span(), n);
                    // Tests the range number before the table is read, so ranges five and up
                    // become zero without reading past its end.
                    const bool used = n <= static_cast<int>(std::size(kRanges));
                    balance_range::range_field::lower_limit.set(
                        range, used ? Decimal::parse(kRanges[n - 1].first) : Decimal(0, 2));
                    balance_range::range_field::upper_limit.set(
                        range, used ? Decimal::parse(kRanges[n - 1].second) : Decimal(0, 2));
                }
                status = file.insert(r.span(), c);
            }
    const int closed = file.close(c);
    // A close error is reported only if everything before it succeeded.
    if (status == rm::kOk) status = closed;
    if (status != rm::kOk) error = "demo bank: OAHOA18: record manager status " + std::to_string(status);
    return status == rm::kOk;
}

}  // namespace

bool load_demo_bank(ca::CommonArea c, long accounts, std::uint64_t seed, SetupReport& report, std::string& error) {
    Loader loader(c, seed, report);
    // The first step has closed its files before the next one starts. A failure skips the steps
    // after it and leaves its own text in error, while data already committed stays in the files.
    return loader.run(accounts, error) && load_statement_requests(c, report, error) &&
           load_demo_operations(c, report, error) && load_balance_ranges(c, error) && load_demo_fees(c, error) &&
           load_demo_fixed_term(c, error) && install_certificate_template(c, error);
}

}  // namespace vq::savings

/*
 * Walks the account file in key order so that maintenance fees are charged in one transaction per
 * group of office, currency and product. `run()` wraps `walk()` and `close_down()`; `walk()` hands
 * the accounts one by one to the derived run's `take_account()`, for which the other methods are
 * the shared steps. They pass data through the records in `w_` and the group fields, so order
 * matters: the product before the special fee, the operation number before the movement, the note
 * and the voucher line. A failing step returns false through `stop()`, which ends the walk, and
 * `close_down()` then aborts an open group.
 */
#include "programa/charges/fee_run.h"

#include <cstdio>
#include <cstring>

#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "procedures/debit_notes.h"
#include "procedures/failure.h"
#include "procedures/operation_numbering.h"

namespace vq::charges {
namespace {

constexpr std::string_view kProducts = "OAHOA01";
constexpr std::string_view kClasses = "OAHOA50";
constexpr std::string_view kCurrencies = "FCONA15";
constexpr std::string_view kOffices = "SCONA05";
constexpr std::string_view kTransaction = "BTRV";

// Besides success, a file that is not open and a key that is not found let the run go on with the
// defaults set before the read.
bool tolerated(int status) { return status == rm::kOk || status == rm::kNotOpen || status == rm::kKeyNotFound; }

}  // namespace

// The key areas are plain byte arrays with no initial value of their own, so they are blanked
// before the first access passes them on.
FeeRunFiles::FeeRunFiles() {
    std::memset(product_area, ' ', sizeof product_area);
    std::memset(class_area, ' ', sizeof class_area);
    std::memset(currency_area, ' ', sizeof currency_area);
    std::memset(office_area, ' ', sizeof office_area);
}

// `w_`, `f_` and `rules_` are references: the files and the rules must outlive the run, and `f_`
// is the frame inside `files`, not a second one.
FeeRun::FeeRun(ca::CommonArea c, FeeRunFiles& files, const FeeRunRules& rules)
    : c_(c), w_(files), f_(files.frame), rules_(rules), report_(rules.report) {}

int FeeRun::run() {
    run::start_up(c_, f_, rules_.program_name);  // "OAHOT32A" / "OAHOT35A" into the current program name
    // `close_down()` reads `end_of_run_`, so the walk's result is stored before it; the value
    // returned is that of `close_down()`.
    return failure::with_close_down([&] { end_of_run_ = walk(); }, [&] { return close_down(); });
}

// --- Walk ---------------------------------------------------------------------

bool FeeRun::walk() {
    start_run();
    report_.start(c_);
    w_.spool.set_program(rules_.program, "10", 64);
    spool::open_report(c_, f_, w_.spool);
    w_.voucher.start_run();

    // Seventeen zeros after the institution make the lowest key it can have, so the
    // greater-or-equal read lands on its first account, or on a later institution's when it has
    // none.
    account::key.set(w_.account, std::string(institution()) + std::string(17, '0'));
    int status = account_file::call(c_, f_, rm::kGetGreaterOrEqual, w_.account, w_.account_areas, 0, 0);
    if (status == rm::kNotOpen || status == rm::kEndOfFile) return false;  // nothing to charge: a silent end
    if (status != rm::kOk) return stop(account_file::routine(c_), rm::kGetGreaterOrEqual, status, false);
    // The first account's office is taken over here, so `breaks()` sees no office change on it;
    // the "9999" in `currency_` still forces the currency break and its heading.
    office_ = std::string(account::office.get(w_.account));
    read_office();
    // Each get-next moves one account on; the walk ends on a status.
    while (status == rm::kOk) {
        // This return skips the `end_group()` below: a `take_account()` that ends the run normally
        // must have ended its group first, or `close_down()` rolls that group back.
        if (!take_account()) return end_of_run_;
        status = account_file::call(c_, f_, rm::kGetNext, w_.account, w_.account_areas, 0, 0);
    }
    if (status != rm::kEndOfFile) return stop(account_file::routine(c_), rm::kGetNext, status, false);
    // The last account has no successor to cause a break, so the end of the file closes its group.
    return end_group();
}

std::string_view FeeRun::institution() const { return ca::institution_code.get(c_); }

bool FeeRun::is_other_institution() const { return !account::institution.equals(w_.account, institution()); }

// --- Breaks and reference records ---------------------------------------------

bool FeeRun::breaks() {
    const std::string office(account::office.get(w_.account));
    if (office != office_) {
        // The old group ends before `office_` changes, because the voucher lines and the failure
        // message take the office, currency and product from these fields.
        if (!end_group()) return false;
        office_ = office;
        // The currency and product tests below then call `end_group()` again with nothing counted,
        // so `post_group_voucher()` must accept an empty group.
        currency_ = "9999";  // no "0" and a code is "9999": the new office's first group breaks its currency
        product_ = "000";
        read_office();
        report_.ask_heading();
    }
    // The stored form has four characters: code "000" becomes "0000", which can never equal the
    // forced "9999".
    const std::string currency = "0" + std::string(account::currency.get(w_.account));
    if (currency != currency_) {
        if (!end_group()) return false;
        currency_ = currency;
        read_currency();
        product_ = "000";
        report_.ask_heading();
    }
    const std::string product(account::product.get(w_.account));
    if (product != product_) {
        if (!end_group()) return false;
        if (!read_class()) return false;
        product_ = product;
        // Emptying the key makes the next `read_product_if_needed()` read the product and its fee
        // table again.
        product_key_.clear();
        report_.ask_heading();
    }
    return true;
}

// A missing office shows its code.
void FeeRun::read_office() {
    office::institution_code.set(w_.office, institution());
    office::office_code.set(w_.office, office_);
    office::name.set(w_.office, office_);
    // The result is not tested: when no record is found, the code placed in the name field above
    // is what the heading shows.
    f_.access(c_, kOffices, rm::kGetEqual, w_.office, {w_.office_area}, 0, -2);
    report_.set_office_name(office::name.get(w_.office));
}

void FeeRun::read_currency() {
    // Drops the leading "0" that `breaks()` put before the code, as the currency file is keyed by
    // the code alone.
    const std::string code = currency_.substr(1);
    // The national currency takes its name from the common area and needs no file read.
    if (code == currency::kNational) {
        report_.set_currency_name(ca::national_currency_name.get(c_));
        return;
    }
    currency::institution_code.set(w_.currency, institution());
    currency::currency_code.set(w_.currency, code);
    currency::name.set(w_.currency, code);
    f_.access(c_, kCurrencies, rm::kGetEqual, w_.currency, {w_.currency_area}, 0, -2);
    report_.set_currency_name(currency::name.get(w_.currency));
}

// A class record that is not found leaves its key as the description; its
// other fields (the class code, the thresholds) stay those of the last
// class read.
bool FeeRun::read_class() {
    const std::string key =
        std::string(account::institution.get(w_.account)) + std::string(account::product.get(w_.account));
    product_class::key.set(w_.product_class, key);
    product_class::description.set(w_.product_class, key);
    // The preset goes in before the read, so a class record that is found replaces it; it counts
    // only when none is, instead of the threshold left by the previous class.
    if (rules_.class_threshold_preset != 0)
        product_class::first_inactivity_days.set(w_.product_class, rules_.class_threshold_preset);
    const int status = f_.access(c_, kClasses, rm::kGetEqual, w_.product_class, {w_.class_area}, 0, -2);
    if (rules_.checked_reference_reads && !tolerated(status)) return stop(kClasses, rm::kGetEqual, status, true);
    report_.set_product_description(product_class::description.get(w_.product_class));
    return true;
}

// A product that cannot be read charges no fee (its fee amount is set to
// zero first); a missing fee table leaves every range zero.
bool FeeRun::read_product_if_needed() {
    // The currency is part of the key, so one product in two currencies has two product records
    // and two fee tables.
    const std::string key = std::string(account::institution.get(w_.account)) +
                            std::string(account::product.get(w_.account)) +
                            std::string(account::currency.get(w_.account));
    if (key == product_key_) return true;
    // The key is kept before the read, so a product that was not found is not looked up again for
    // the following accounts; its zero fee stays in force for them.
    product_key_ = key;
    product::key.set(w_.product, key);
    product::maintenance_fee.set(w_.product, Decimal(0, 2));
    int status = f_.access(c_, kProducts, rm::kGetEqual, w_.product, {w_.product_area}, 0, -2);
    if (rules_.checked_reference_reads && !tolerated(status)) return stop(kProducts, rm::kGetEqual, status, true);
    fee_table::key.set(w_.fee_table, key);
    fee_table::clear_ranges(w_.fee_table);
    status = f_.access(c_, maintenance_fee::kFeeTables, rm::kGetEqual, w_.fee_table, {}, 0, -2);
    if (rules_.checked_reference_reads && !tolerated(status))
        return stop(maintenance_fee::kFeeTables, rm::kGetEqual, status, true);
    return true;
}

// Any result but 0 means no special fee.
bool FeeRun::read_special_fee() {
    fld::copy_bytes(special_fee::account_key, w_.special_fee, account::key, w_.account);
    // The default comes from the product record held, so `read_product_if_needed()` must have run
    // for this account first.
    special_fee::fee.set(w_.special_fee, product::maintenance_fee.get(w_.product));
    return f_.access(c_, maintenance_fee::kSpecialFees, rm::kGetEqual, w_.special_fee, {}, 0, -2) == rm::kOk;
}

Decimal FeeRun::fee_of(bool special, const Decimal& balance) const {
    // The special fee is taken from the record last read, so `special` must be the answer of
    // `read_special_fee()` for this same account.
    return special ? maintenance_fee::special_fee_charged(w_.special_fee)
                   : maintenance_fee::fee_from_table(w_.fee_table, balance);
}

bool FeeRun::already_charged(bool& charged) {
    int status = rm::kOk;
    // The look-up uses the same `run_time` that `write_movement()` puts in the movement. The
    // answer goes to `charged`, while the return value only says whether the run can go on.
    charged = maintenance_fee::already_charged(c_, f_, w_.movement, w_.account, rules_.run_time, status);
    if (status != rm::kOk) return stop(movements::kRoutine, rm::kGetEqual, status, true);
    return true;
}

// --- Writes of a charge ------------------------------------------------------

bool FeeRun::open_group() {
    if (group_open_) return true;
    const int status = w_.unit.begin(c_);
    if (status != rm::kOk) return stop(kTransaction, rm::kBeginTransaction, status, true);
    // Set only once the transaction has begun, since `commit_group()`, `rolled_back_group()` and
    // `close_down()` all rely on it to know whether there is one to end.
    group_open_ = true;
    return true;
}

bool FeeRun::operation_number() {
    // The number is drawn once and shared by all later groups of the run; 0 means not yet drawn.
    if (number_ != 0) return true;
    const std::string key = maintenance_fee::counter_key(c_);
    const operation_numbering::Result r = operation_numbering::next_number(c_, f_, w_.log, w_.counter, key, rules_.image_program,
                                                       {operation_numbering::Stamps::Date::Process, false});
    if (r.failed()) return stop_with(operation_numbering::failure_text(rules_.program, r, key));
    number_ = r.number;
    return true;
}

bool FeeRun::write_movement(const Decimal& amount, std::string_view description, std::int64_t stamp_date) {
    // The movement record stays filled after the write, and `write_ledger_copy()` builds its
    // posting from it, so nothing may refill it in between.
    maintenance_fee::fill_movement(c_, w_.movement.record, w_.account,
                                   {rules_.run_time, number_, amount, description, stamp_date});
    const int status = movements::write(c_, f_, w_.log, w_.movement, rules_.image_program);
    if (status != rm::kOk) return stop(movements::kRoutine, rm::kInsert, status, true);
    return true;
}

// After the movement: a copy when the account's marker asks for one (its
// 'S', or its blank marker when the product's selector asks, settled to
// 'L' and stored with the account).
bool FeeRun::write_ledger_copy(const Decimal& balance_after, bool movement_written) {
    // This call may settle the marker in the account record, so it comes before the
    // `movement_written` test and has to run before `update_account()` stores the record.
    if (!ledger_copies::asks_for_copy(w_.account, w_.product, ledger_copies::MarkerRule::Charge)) return true;
    if (!movement_written) return true;
    const ledger_copies::Posting posting = ledger_copies::of_movement(w_.movement.record);
    if (posting.amount.is_zero()) return true;
    const int status = ledger_copies::write(c_, f_, w_.log, w_.copy, posting, rules_.ledger_copy, balance_after,
                                          rules_.image_program);
    if (status != rm::kOk) return stop(ledger_copies::kRoutine, rm::kInsert, status, true);
    return true;
}

bool FeeRun::update_account(std::int64_t stamp_date, bool read_again) {
    const host::Stamp now = host::now();
    account::stamp_user.set(w_.account, ca::user_number.get(c_));
    account::stamp_station.set(w_.account, ca::station_number.get(c_));
    account::stamp_time.set(w_.account, Decimal::parse(now.time));
    account::stamp_marker.set(w_.account, "1");
    account::stamp_date.set(w_.account, stamp_date);
    // The stamps must be in the record before this update, and the image is logged only after it
    // succeeds, so the log receives the account as stored.
    int status = account_file::call(c_, f_, rm::kUpdate, w_.account, w_.account_areas, 0, 0);
    if (status != rm::kOk) return stop(account_file::routine(c_), rm::kUpdate, status, true);
    image(integra::kUpdated, account::kImageRoutine, w_.account.span());
    if (!read_again) return true;
    // The get-equal puts the walk back on the account.
    status = account_file::call(c_, f_, rm::kGetEqual, w_.account, w_.account_areas, 0, 0);
    if (status != rm::kOk) return stop(account_file::routine(c_), rm::kGetEqual, status, true);
    return true;
}

bool FeeRun::queue_note(const Decimal& amount, std::int64_t stamp_date) {
    char number[8];
    // Pads to six digits, 42 becoming "000042"; the note takes exactly six characters, so the
    // number must not exceed 999999.
    std::snprintf(number, sizeof number, "%06lld", static_cast<long long>(number_));
    debit_notes::fill(c_, w_.note,
                      {w_.account, amount, product::currency_name.get(w_.product),
                       product::currency_symbol.get(w_.product), std::string_view(number, 6),
                       ca::process_date.text(c_), product_class::description.get(w_.product_class), stamp_date});
    const int status = debit_notes::queue(c_, f_, w_.note);
    if (status != rm::kOk) return stop(debit_notes::kQueue, rm::kInsert, status, true);
    return true;
}

void FeeRun::image(std::string_view kind, std::string_view routine, fld::CBytes record) {
    integra::log_write(c_, f_.rm, w_.log, kind, routine, rules_.image_program, record);
}

void FeeRun::fill_line(voucher::Line& line, std::string_view ledger, const Decimal& amount,
                       std::string_view description, std::string_view second_description) {
    // The currency goes in without its leading "0" and the office is given twice, "012" becoming
    // "012012". The posting flag comes from the product record held, which is still the ending
    // group's because `breaks()` does not read products.
    group_voucher::fill_line(c_, line,
                             {.institution = "0001",
                              .currency = std::string_view(currency_).substr(1),
                              .offices = office_ + office_,
                              .entry_class = product::posting_flag.get(w_.product),
                              .voucher_number = Decimal(number_, 0),
                              .ledger_account = ledger,
                              .entry_kind = "1",
                              .description = description,
                              .amount = amount,
                              .second_description = second_description,
                              .time_digits = 6});
}

// Turns the system date's digits into one whole number, the form in which stamp dates are passed.
std::int64_t FeeRun::system_date() const { return static_cast<std::int64_t>(Decimal::parse(host::now().date).units()); }

// --- Group end ----------------------------------------------------------------

void FeeRun::count_in_group(const Decimal& charged) {
    // Kept in step with the count, as both feed the total line and are reset together in
    // `end_group()`.
    group_amount_ = group_amount_ + Total(charged);
    ++group_count_;
}

bool FeeRun::end_group() {
    // The voucher comes first, while the group's amount and identifying fields are intact; the
    // program name is then set again before the report lines.
    post_group_voucher();
    ca::enter_program(c_, rules_.program);
    // A group whose charges add up to zero prints no total line, and its count is dropped with it.
    if (!group_amount_.is_zero()) report_.total(c_, group_count_, group_amount_);
    group_amount_ = Total();
    group_count_ = 0;
    report_.flush(c_, f_, w_.spool);
    return commit_group();
}

bool FeeRun::commit_group() {
    // No transaction means that the group wrote nothing, so there is nothing to commit and the
    // walk goes on.
    if (!group_open_) return true;
    const int status = w_.unit.commit(c_);
    // `group_open_` stays true here, so the message names the group and `close_down()` aborts it.
    // No account is named, since the one in hand may already belong to the next group.
    if (status != rm::kOk) return stop(kTransaction, rm::kEndTransaction, status, false);
    group_open_ = false;
    return true;
}

// --- Failure and close-down ---------------------------------------------------

std::string FeeRun::rolled_back_group() const {
    // Without an open transaction nothing is undone, so the message gets no addition. Otherwise it
    // reads, for example, "; grupo oficina 012 moneda 000 producto 101 no cargado ni
    // contabilizado".
    if (!group_open_) return {};
    return "; grupo oficina " + office_ + " moneda " + currency_.substr(1) + " producto " + product_ +
           " no cargado ni contabilizado";
}

bool FeeRun::stop(std::string_view routine, int function, int status, bool with_account) {
    return stop_with(failure::status_text(rules_.program, routine, function, status,
                                     with_account ? account::display_key(w_.account) : std::string()));
}

bool FeeRun::stop_with(std::string text) {
    // The group's text is added now, because `close_down()` clears `group_open_` when it aborts.
    ca::fail(c_, text + rolled_back_group());
    // Keeps `close_down()` from calling OAHOR57 and makes `walk()` return false when
    // `take_account()` passes the failure up.
    end_of_run_ = false;
    return false;
}

int FeeRun::close_down() {
    // The abort comes before any file is closed; after a normal end the last commit has already
    // cleared the flag.
    if (group_open_) w_.unit.abort(c_);
    group_open_ = false;
    // Lines still held belong to a group that was not completed, so they are dropped before the
    // spool is closed.
    report_.discard();
    spool::record_totals(c_, f_, w_.spool);
    spool::close_report(c_, f_, w_.spool);
    run::close_files(c_, f_,
                     {{kProducts, w_.product, {w_.product_area}},
                      account_file::to_close(c_, w_.account, w_.account_areas),
                      w_.movement.to_close(),
                      {ledger_copies::kRoutine, w_.copy},
                      {maintenance_fee::kFeeTables, w_.fee_table},
                      {operation_numbering::kCounters, w_.counter}});
    w_.voucher.close_down(c_, f_);
    run::close_files(c_, f_,
                     {{debit_notes::kQueue, w_.note},
                      {kClasses, w_.product_class, {w_.class_area}},
                      {kCurrencies, w_.currency, {w_.currency_area}},
                      {kOffices, w_.office, {w_.office_area}},
                      {maintenance_fee::kSpecialFees, w_.special_fee}});
    close_own_files();
    integra::close_step(c_, f_.rm, w_.log);
    // Only a walk that ended normally gets here. The context word is set just for the call and
    // cleared after it, and the program name is set back to this run's.
    if (end_of_run_) {
        ca::set_context(c_, note_context());
        host::call("OAHOR57", {c_.area()});
        host::cancel("OAHOR57");
        ca::clear_context(c_);
        ca::enter_program(c_, rules_.program);
    }
    // The note queue is closed again after the OAHOR57 step, on failed runs too.
    debit_notes::close_queue(c_, f_, w_.note);
    return run::finish(c_, f_);
}

}  // namespace vq::charges

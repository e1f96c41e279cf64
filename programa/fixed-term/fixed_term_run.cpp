/*
 * Reads the reference records for a group of accounts, sums open schedule interest and posts one
 * operation per account, with the run's report and close-down. One `Areas` carries the data: the
 * break readers and `Posting` reads fill it, `build_block` copies from it, and `post` hands its
 * records to the called programs. For an account, the reads and `build_block` come before `post`,
 * and its writes belong between `begin` and `end`. `close_report` comes before `finish`. Failures
 * set the flag in the common area and return false, which `end` turns into a rollback.
 */
#include "programa/fixed-term/fixed_term_run.h"

#include <cstring>

#include "layouts/dates.h"
#include "layouts/edited.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "procedures/failure.h"
#include "procedures/pending_operations.h"

namespace vq::fixedterm {

Areas::Areas() {
    std::memset(product_key, ' ', sizeof product_key);
    std::memset(class_key, ' ', sizeof class_key);
    std::memset(office_key, ' ', sizeof office_key);
    std::memset(currency_key, ' ', sizeof currency_key);
    std::memset(operation_areas, ' ', sizeof operation_areas);
    block.fill(' ');
    // Comes after the fill, which would blank it again. `build_block` leaves this field alone, so
    // its zero comes from here.
    block::operation_time.set(block, std::int64_t{0});
}

// Each entry pairs a file with the same key area its reads pass to `access`; changing one side
// means changing the other.
run::FileToClose Areas::product_file() { return {"OAHOA01", product, {product_key}}; }
run::FileToClose Areas::class_file() { return {"OAHOA50", group_class, {class_key}}; }
run::FileToClose Areas::office_file() { return {"SCONA05", office, {office_key}}; }
run::FileToClose Areas::currency_file() { return {"FCONA15", currency, {currency_key}}; }
run::FileToClose Areas::operation_file() {
    return {"OPERA01", operation, {operation_areas[0], operation_areas[1]}};
}

int read_class(ca::CommonArea c, run::Frame& f, Areas& r, product_class::Record& pc, fld::CBytes a) {
    product_class::key.set(pc, std::string(account::institution.get(a)) + std::string(account::product.get(a)));
    product_class::product_class.set(pc, "01");
    // The key just set doubles as description: institution 0012 and product 345 give "0012345",
    // which is what a missing class shows.
    product_class::description.set(pc, std::string(product_class::key.get(pc)));
    return f.access(c, "OAHOA50", rm::kGetEqual, pc, {r.class_key}, 0, -2);  // the preset stands on a miss
}

void Breaks::read_group_class(ca::CommonArea c, run::Frame& f, Areas& r, fld::CBytes a) {
    read_class(c, f, r, r.group_class, a);
    // Taken whatever the read returned, so on a miss the heading shows the seven-character key.
    class_description = std::string(product_class::description.get(r.group_class));
}

// Relies on `take` having stored the new office in the member first. With no record found, the
// accounting office stays the account's own office, and `build_block` copies it as the second
// office code.
void Breaks::read_office(ca::CommonArea c, run::Frame& f, Areas& r, std::string_view records_of) {
    office::institution_code.set(r.office, records_of);
    office::office_code.set(r.office, office);
    office::accounting_office.set(r.office, office);
    f.access(c, "SCONA05", rm::kGetEqual, r.office, {r.office_key}, 0, -2);  // not tested
}

void Breaks::read_currency(ca::CommonArea c, run::Frame& f, Areas& r, std::string_view records_of) {
    // The held currency carries a leading "0" added by `take`, so "0123" gives the code "123".
    const std::string code = currency.substr(1);
    // The national currency needs no read: its name comes from the common area and `r.currency` is
    // left untouched.
    if (code == currency::kNational) {
        currency_name = std::string(ca::national_currency_name.get(c));
        return;
    }
    currency::institution_code.set(r.currency, records_of);
    currency::currency_code.set(r.currency, code);
    // Preset so that a missing currency appears in the heading as its code.
    currency::name.set(r.currency, code);
    f.access(c, "FCONA15", rm::kGetEqual, r.currency, {r.currency_key}, 0, -2);  // not tested
    currency_name = std::string(currency::name.get(r.currency));
}

// Expects the date as eight digits, yyyymmdd: the slices are by position, and `stoi` throws when
// the month is not numeric.
void HeadingTexts::build(std::string_view process_date, const run::Frame& f) {
    const std::string p(process_date);
    date = edit::date_slashed(p, false);
    const std::string_view started = run_record::start_time.text(f.record);
    time = std::string(started.substr(0, 2)) + ":" + std::string(started.substr(2, 2));
    // A start text of "0905" becomes "09:05" and then " 9:05"; half past midnight shows as "
    // 0:30".
    if (time[0] == '0') time[0] = ' ';
    day = p.substr(6, 2);
    month = dates::title_month_name(std::stoi(p.substr(4, 2)));
    year = p.substr(0, 4);
}

// Positions at the account's first row with due date zero and walks forward. `row` is the read
// buffer and is overwritten. `rows` is only incremented, so the caller sets its start value.
Decimal open_interest(ca::CommonArea c, run::Frame& f, schedule::Record& row, std::string_view key,
                      std::string_view process_date, bool every_row, std::int64_t* rows) {
    Decimal sum(0, 2);
    schedule::account_key.set(row, key);
    schedule::due_date.set(row, std::int64_t{0});
    int status = f.access(c, "OAHOA87", rm::kGetGreaterOrEqual, row, {}, 0, 0);
    for (; status == rm::kOk; status = f.access(c, "OAHOA87", rm::kGetNext, row, {}, 0, 0)) {
        if (!schedule::account_key.equals(row, key)) break;
        // Leaving the loop here relies on rows coming in due-date order within the account. The
        // comparison is of text, so both dates need the same yyyymmdd form.
        if (!every_row && schedule::due_date.text(row) > process_date) break;
        if (!schedule::is_pending(row)) continue;
        if (rows) ++*rows;
        // A row with 100.00 accrued and 40.00 paid adds 60.00; one with 50.00 accrued and 55.00
        // paid takes off 5.00, leaving 55.00.
        sum += schedule::period_interest.get(row) - schedule::interest_paid.get(row);
    }
    return sum;
}

void RunReport::heading(ca::CommonArea c, run::Frame& f,
                        std::initializer_list<std::pair<std::string_view, std::string_view>> lines) {
    // Page 9999 is followed by page 0.
    pages.page = (pages.page + 1) % 10000;
    // Uses `write`, not `print`: the heading flag is still set here, and `print` would ask for the
    // headings again.
    for (const auto& [control, text] : lines) write(c, f, control, text);
    // A fixed count, whatever the number of lines passed in; a longer or shorter heading needs
    // this figure changed too.
    pages.line_count = 10;
    pages.heading_needed = false;
}

// An empty `account` gives a message without an account key, for failures not tied to one.
bool Posting::failed(std::string_view routine, int function, int status, fld::CBytes account) const {
    failure::fail_status(c_, program_, routine, function, status,
                    account.empty() ? std::string() : account::display_key(account));
    return false;
}

// Sets no flag on a miss: the caller must test the status before using `r_.product`, which
// `engine` and `post` pass on.
int Posting::read_product(fld::CBytes a) {
    product::institution_code.set(r_.product, account::institution.get(a));
    product::product_code.set(r_.product, account::product.get(a));
    product::currency_code.set(r_.product, account::currency.get(a));
    return f_.access(c_, "OAHOA01", rm::kGetEqual, r_.product, {r_.product_key}, 0, -2);
}

int Posting::read_operation(std::string_view institution, std::string_view definition, std::string_view variant) {
    // The three parts are joined without padding, so each must come at its full width or the next
    // one shifts within the key.
    operation::key.set(r_.operation, std::string(institution) + std::string(definition) + std::string(variant));
    return f_.access(c_, "OPERA01", rm::kGetEqual, r_.operation, {r_.operation_areas[0], r_.operation_areas[1]}, 0,
                     -2);
}

// Needs `read_operation` and the office read done first, since it copies from both records. The
// block is shared by successive postings, so its fields are set anew each time.
void Posting::build_block(std::string_view operating_office, const Decimal& balance) {
    block::Record& b = r_.block;
    const operation::Record& op = r_.operation;
    block::definition.set(b, operation::definition.get(op));
    block::group.set(b, operation::group.get(op));
    block::operation_code.set(b, "0" + std::string(operation::code.get(op)));
    block::operation_number.set(b, std::int64_t{0});
    block::related_operation_number.set(b, std::int64_t{0});
    block::operating_office.set(b, operating_office);
    block::second_office_code.set(b, office::accounting_office.get(r_.office));
    block::office_name.set(b, office::name.get(r_.office));
    block::institution_code.set(b, operation::institution_code.get(op));
    block::reserved_date.set(b, std::int64_t{0});
    block::reserved_2.set(b, std::int64_t{0});
    block::reserved_4a.set(b, std::int64_t{0});
    block::reserved_4b.set(b, std::int64_t{0});
    block::reserved_6.set(b, std::int64_t{0});
    block::zero_all_slots(b);
    block::cancellation_capital.set(b, Decimal(0, 2));
    // The six amounts before the cancellation capital, zero as it is.
    const fld::CBytes zero = fld::bytes_of(block::cancellation_capital, b.span());
    // Steps through the field in eight-byte amounts: for six of them `k` runs 0, 8, 16, 24, 32,
    // 40.
    for (std::size_t k = 0; k < block::reserved_caller_2.width; k += 8)
        std::memcpy(b.bytes + block::reserved_caller_2.offset + k, zero.data(), 8);
    block::kind_digit.set(b, operation::kind_digit.get(op));
    block::operation_date.set(b, std::int64_t{0});
    block::item_count.set(b, "000");
    block::reserved_text.set(b, "");
    block::operation_reference_3.set(b, "");
    block::item_number.set(b, "");
    block::reserved_3.set(b, "");
    block::reserved_date_2.set(b, std::int64_t{0});
    block::origin_letter.set(b, "V");
    block::batch_marker.set(b, block::kBatch);
    // Must follow `zero_all_slots`, which would otherwise clear the balance.
    block::set_slot_amount(b, 16, balance);
}

bool Posting::insert_row(fld::CBytes a, std::string_view type, std::string_view digit, const Decimal& amount) {
    pending::Record& r = r_.row;
    // The row is dated by the host clock, not by the run's process date.
    r = pending_operations::step_row(c_, account::key.get(a), type, digit, amount, "", std::stoll(host::now().date));
    const int status = pending_operations::insert(c_, r, pending_operations::kStepMode);
    if (status != rm::kOk) return failed(pending_operations::kRoutine, rm::kInsert, status, a);
    return true;
}

// The record filled here is the eighth area that `post` passes on, so this read comes first. The
// status is neither returned nor flagged: a miss leaves the switch at "N".
void Posting::read_hold_parameters(std::string_view key10, std::string_view process_date, int mode) {
    hold_parameter::Record& h = r_.hold_parameters;
    hold_parameter::key.set(h, key10);
    hold_parameter::switch_flag.set(h, "N");
    const int status = f_.access(c_, "OAHOA47", rm::kGetEqual, h, {}, 0, mode);
    // Strictly earlier: a switch expiring on the process date itself still holds, one that expired
    // the day before does not.
    if (status == rm::kOk && hold_parameter::switch_expiry_date.text(h) < process_date)
        hold_parameter::switch_flag.set(h, "N");
}

// Stops at the first failure without undoing the earlier steps; the caller passes the false result
// to `end`, which rolls them back.
bool Posting::post(account::Record& a, product_class::Record& pc) {
    const parameter_set::ParameterSet seven{c_, r_.block, r_.operation, r_.product, a, pc, r_.currency, fld::Bytes{}};
    parameter_set::ParameterSet eight = seven;
    // Only OAHOR04 and OAHOR104 receive the hold parameters; OAHOR05 gets the set with its eighth
    // area empty.
    eight.eighth = r_.hold_parameters;
    if (!call_step("OAHOR04", eight)) return false;
    if (!call_step("OAHOR05", seven)) return false;
    // The hold refresh returns its failure instead of leaving a program's message, so it is turned
    // into the flag here.
    if (const holds::Failure h = holds::refresh_held_totals(c_, f_, r_.hold_area, a); h)
        return failed(holds::kRoutine, h.function, h.status, a);
    return call_step("OAHOR104", eight);
}

bool Posting::engine(account::Record& a, product_class::Record& pc, interest_call::WorkAmount& work,
                     std::uint8_t (&mode)[2], std::uint8_t (&item)[2]) {
    interest_call::accrue(interest_call::Items{c_, r_.product, a, pc, fld::Bytes(work.bytes, interest_call::kWorkAmountSize),
                                     fld::Bytes(mode, 2), fld::Bytes(item, 2)});
    // Puts the run's name back as current program before the flag is tested, so this happens on
    // failure too.
    ca::enter_program(c_, program_);
    return ca::ok(c_);  // the engine's own message stays
}

// Changes only the record in memory. The time is the host clock's while the date is the caller's,
// so the two need not belong to the same day.
void Posting::stamp(account::Record& a, const Decimal& date) {
    account::stamp_user.set(a, ca::user_number.get(c_));
    account::stamp_station.set(a, ca::station_number.get(c_));
    account::stamp_time.set(a, Decimal::parse(host::now().time));
    account::stamp_marker.set(a, "1");
    account::stamp_date.set(a, date);
}

bool Posting::empty_pending(fld::CBytes a) {
    const pending_operations::Failure e = pending_operations::empty_file(c_, r_.row);
    if (e.failed()) return failed(pending_operations::kRoutine, e.function, e.status, a);
    return true;
}

// Names both begin and commit failures; the function code in the message tells them apart.
constexpr std::string_view kTransaction = "transaccion de la cuenta";

bool Posting::begin(tx::Unit& unit, bool& open, fld::CBytes a) {
    const int status = unit.begin(c_);
    if (status != rm::kOk) return failed(kTransaction, rm::kBeginTransaction, status, a);
    // Set only once the begin succeeded, so `close_report` does not abort a transaction that never
    // started.
    open = true;
    return true;
}

bool Posting::end(tx::Unit& unit, bool& open, bool kept, fld::CBytes a) {
    // Cleared before the abort or commit, so that an error thrown by either does not make
    // `close_report` abort the same unit again.
    open = false;
    // A raised flag overrides `kept`: with `kept` true and the flag at '1' the work is still
    // rolled back, and the earlier message stays.
    if (!kept || !ca::ok(c_)) {
        unit.abort(c_);
        return false;
    }
    const int status = unit.commit(c_);
    if (status != rm::kOk) return failed(kTransaction, rm::kEndTransaction, status, a);
    return true;
}

void Posting::close_report(tx::Unit& unit, bool& open, RunReport& report) {
    if (open) {  // an account ended by a thrown error: none of it is kept
        open = false;
        unit.abort(c_);
    }
    // Follows the rollback because held lines are written in a transaction of their own, with no
    // account's still open.
    report.flush(c_, f_, program_);
    spool::record_totals(c_, f_, report.report);
    spool::close_report(c_, f_, report.report);
}

int Posting::finish(integra::Log& log, int pending_key_number) {
    pending_operations::close(c_, r_.row, pending_key_number);
    integra::close_step(c_, f_.rm, log);
    ca::integra5_switch_text.set(c_, "");
    return run::finish(c_, f_);
}

bool Posting::call_step(std::string_view program, const parameter_set::ParameterSet& p) {
    host::call(program, p.areas().args());
    // The release and the name reset come before the flag test, so a failed step is released as
    // well.
    host::cancel(program);
    ca::enter_program(c_, program_);
    return ca::ok(c_);  // the step's own message stays
}

}  // namespace vq::fixedterm

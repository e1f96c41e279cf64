/*
 * Collects an account's pending fees from a queue, one item per transaction, for as long as each
 * fee is below the available amount. Each pass of collect() reads the account and its first queued
 * item again, and collect_item() then numbers the charge, writes the movement, voucher line,
 * ledger copy and debit note, deletes the item and updates the account. The steps share the
 * caller's areas in it_, the working records in w_ and the run's rules in r_, and later steps read
 * what earlier ones left there, so their order matters. A failed step sets the message through
 * fail(), and the item in progress is rolled back both on file and in memory. After the walk,
 * rewrite_account() hands the account back to the caller and close_files() closes what was used.
 */
#include "programa/charges/charge_collection.h"

#include <cstdio>
#include <cstring>

#include "layouts/edited.h"
#include "layouts/movement_record.h"
#include "layouts/operation_records.h"
#include "layouts/product_records.h"
#include "platform/host/clock.h"
#include "procedures/debit_notes.h"
#include "procedures/direct_call.h"
#include "procedures/failure.h"
#include "procedures/journal_call.h"
#include "procedures/operation_numbering.h"
#include "procedures/operation_voucher.h"

namespace vq::charges {

// The area starts as blanks because it goes to the record manager as the extra area of every
// numbering record call, before anything has filled it.
Counters::Counters() { std::memset(record_area, ' ', sizeof record_area); }

void Counters::close(ca::CommonArea c, run::Frame& f) {
    f.access(c, operation_numbering::kCounters, rm::kClose, counter.span());
    f.access(c, kNumberingRecords, rm::kClose, record.span(), {record_area});
}

namespace {

// Zero-padded and cut to the last six digits: 42 gives "000042" and 1000001 gives "000001". The
// remainder also keeps the text within the eight-byte buffer.
std::string six_digits(std::int64_t n) {
    char text[8];
    std::snprintf(text, sizeof text, "%06lld", static_cast<long long>(n % 1000000));
    return text;
}

std::string_view year_of(ca::CommonArea c) { return ca::process_date.text(c).substr(0, 4); }

// Marks who moved the numbering record and on which process date. The update time is not touched
// here; only a new record gets one, set to zero.
void stamp_numbering(ca::CommonArea c, numbering::Record& r) {
    numbering::user_number.set(r, ca::user_number.get(c));
    numbering::station_number.set(r, ca::station_number.get(c));
    numbering::update_date.set(r, ca::process_date.get(c));
}

// The operations module's counter: its next number becomes the current
// operation number.
bool number_by_counter(ca::CommonArea c, run::Frame& f, integra::Log& log, Counters& k, fld::CBytes account,
                       std::string& current, Failure& failure) {
    // The counter is kept per institution and year, with three blanks where an office could stand:
    // institution "0001" in 2024 gives "0001   2024".
    const std::string key = std::string(account::institution.get(account)) + "   " + std::string(year_of(c));
    const operation_numbering::Result r = operation_numbering::next_number(c, f, log, k.counter, key, {},
                                                       {operation_numbering::Stamps::Date::Process, false});
    // An exhausted counter adds a text of its own, and Collection::fail then reports that text
    // instead of the status. On failure the current number is left as it was.
    if (r.failed()) {
        failure.routine = operation_numbering::kCounters;
        failure.function = r.function;
        failure.status = r.status;
        if (r.exhausted) failure.text = "numeracion de operaciones agotada en " + key;
        return false;
    }
    current = six_digits(r.number);
    return true;
}

// The accounting module's numbering record: its next number goes into the
// block's operation number.
bool number_by_record(ca::CommonArea c, run::Frame& f, integra::Log& log, Counters& k, fld::Bytes block,
                      fld::CBytes operation, std::string_view image_program, Failure& failure) {
    numbering::Record& r = k.record;
    // The key is institution, operating office, year and the operation's first voucher field, in
    // that order, so each combination has its own sequence, starting again every year.
    const std::string key = std::string(operation::institution_code.get(operation)) +
                            std::string(block::operating_office.get(block)) + std::string(year_of(c)) +
                            std::string(operation::voucher_field_1.get(operation));
    numbering::key.set(r, key);
    const int read = f.access(c, kNumberingRecords, rm::kGetEqual, r.span(), {k.record_area});
    std::int64_t number = 0;
    int function = 0;
    std::string_view kind;
    // No record yet for this key: the first charge creates it with number 1. The record is cleared
    // first, so the key has to be set a second time.
    if (read == rm::kKeyNotFound) {
        r = numbering::Record();
        numbering::key.set(r, key);
        numbering::description.set(r, kNumberingDescription);
        numbering::short_description.set(r, kNumberingShortDescription);
        numbering::flag_1.set(r, "N");
        numbering::flag_2.set(r, "S");
        numbering::update_time.set(r, std::int64_t{0});
        number = 1;
        function = rm::kInsert;
        kind = integra::kInserted;
    } else if (read == rm::kOk) {
        const std::int64_t last = numbering::last_number.num(r);
        // Checked before anything is written, so an exhausted sequence stays at its last number
        // and the charge fails instead of wrapping round.
        if (last >= kLastNumberingNumber) {
            failure.routine = kNumberingRecords;
            failure.text = "numeracion agotada en " + key;
            return false;
        }
        number = last + 1;
        function = rm::kUpdate;
        kind = integra::kUpdated;
    } else {
        failure = {kNumberingRecords, rm::kGetEqual, read, {}};
        return false;
    }
    numbering::last_number.set(r, number);
    stamp_numbering(c, r);
    // The same call serves both cases: function holds insert for a new key and update for an
    // existing one, and a failure reports whichever was tried.
    const int written = f.access(c, kNumberingRecords, function, r.span(), {k.record_area});
    if (written != rm::kOk) {
        failure = {kNumberingRecords, function, written, {}};
        return false;
    }
    // The image is logged only once the write has succeeded, with the kind that matches the insert
    // or update.
    integra::log_write(c, f.rm, log, kind, kNumberingRecords, image_program, r.span());
    // The record keeps the whole number while the block gets its last six digits: 1234567 would go
    // in as 234567.
    block::operation_number.set(block, number % 1000000);
    return true;
}

}  // namespace

// The block's origin letter picks the source: "M" and "V" draw from the operations counter, which
// sets current_number, and other letters use the numbering record, which sets the block's
// operation number and leaves current_number unchanged.
bool number_charge(ca::CommonArea c, run::Frame& f, integra::Log& log, Counters& k, fld::Bytes block,
                   fld::CBytes operation, fld::CBytes account, std::string& current_number,
                   std::string_view image_program, Failure& failure) {
    const std::string_view letter = block::origin_letter.get(block);
    const bool ok = letter == "M" || letter == "V"
                        ? number_by_counter(c, f, log, k, account, current_number, failure)
                        : number_by_record(c, f, log, k, block, operation, image_program, failure);
    // Both files are closed whether or not a number was obtained, so a failed draw leaves neither
    // open.
    k.close(c, f);
    return ok;
}

// Category '0' takes the product's first ledger account and any higher category the second, so '1'
// and '3' share one. A category below '0', such as a blank, gives an empty result, which
// post_voucher_line takes as "no line".
std::string fee_ledger_entry(fld::CBytes product, fld::CBytes account) {
    const std::string_view category = account::category.get(account);
    std::string_view entry;
    if (category == "0") entry = product::ledger_account_category0.get(product);
    else if (category > "0") entry = product::ledger_account_category1.get(product);
    // Only the first four characters decide whether the account is set. The comparison also
    // rejects values that sort below blanks, such as binary zeros.
    if (entry.size() < 4 || entry.substr(0, 4) <= "    ") return {};
    return std::string(entry);
}

// The prefix is cut or blank-padded to exactly 14 characters, so the date starts at the same
// column whatever prefix the rules give.
std::string movement_text(std::string_view prefix14, std::string_view date8) {
    std::string text(prefix14.substr(0, 14));
    text.resize(14, ' ');
    return text + edit::date_slashed(date8, false) + " ";
}

// Changes only the record in memory; the caller must still update the file. The time is the host
// clock's but the date is the process date, so the two need not belong to the same day.
void stamp_account(ca::CommonArea c, account::Record& a) {
    account::stamp_user.set(a, ca::user_number.get(c));
    account::stamp_station.set(a, ca::station_number.get(c));
    account::stamp_time.set(a, Decimal::parse(host::now().time));
    account::stamp_marker.set(a, "1");
    account::stamp_date.set(a, ca::process_date.get(c));
}

// Names the account and the date of the pending fee. collect_item keeps it in item_text_ so that a
// later failure message says which item was being collected.
std::string item_text(fld::CBytes account, std::string_view date8) {
    return account::display_key(account) + " cargo del " + edit::date_slashed(date8, false);
}

// --- The walk ------------------------------------------------------------------

bool Collection::fail(std::string_view routine, int function, int status) {
    failure::fail_status(it_.c, r_.program, routine, function, status,
                    item_text_.empty() ? account::display_key(it_.caller_account) : item_text_);
    // The constant false lets a caller report and leave in one expression, as in "status ==
    // rm::kOk || fail(...)".
    return false;
}

// A failure with a text of its own, such as an exhausted sequence, is reported by that text; one
// without falls back to the function and status form.
bool Collection::fail(const Failure& f) {
    if (f.text.empty()) return fail(f.routine, f.function, f.status);
    const std::string where = item_text_.empty() ? account::display_key(it_.caller_account) : item_text_;
    ca::fail(it_.c, std::string(r_.program) + ": " + std::string(f.routine) + " " + f.text + " en la cuenta " + where);
    return false;
}

// Returns true when nothing more can be collected and false after a failure. Only the item in
// progress is undone on failure; passes already committed are not revisited.
bool Collection::collect() {
    for (int tries = 0;;) {
        item_text_.clear();
        // The account and its next item are read inside the item's
        // transaction, which holds the root's writer lock: another
        // station's post on the account waits for it, never changes the
        // account between this read and its rewrite.  A lock kept by
        // another station past the record manager's wait is waited out, a
        // bounded number of times.
        const account::Record account_before = it_.account;
        if (const int begun = w_.unit.begin(it_.c); begun != rm::kOk)
            return fail("TRANSACCION", rm::kBeginTransaction, begun);
        Next next = Next::Failed;
        const int read = read_account();
        // A retry needs a transaction this unit owns, because it gives up the whole transaction
        // before trying again. If the unit does not own it, or the retries are used up, the lock
        // is reported as a failure.
        if (read == rm::kLocked && w_.unit.own() && direct::pause_before_retry(tries++)) {
            w_.unit.abort(it_.c);
            it_.account = account_before;
            continue;
        }
        // The retry count is per item, so a wait on one item does not shorten the patience for the
        // next.
        tries = 0;
        // After a failed read, next keeps its initial value Failed, which leads to the rollback
        // below.
        if (read != rm::kOk) fail(account_file::routine(it_.c), rm::kGetEqual, read);
        else next = read_item();
        // A pass that finds nothing to collect has only read, but its transaction still has to be
        // ended. The account just read stays in it_.account.
        if (next == Next::End) {
            if (const int ended = w_.unit.commit(it_.c); ended != rm::kOk)
                return fail("TRANSACCION", rm::kEndTransaction, ended);
            return true;
        }
        // collect_item commits its own success, so the abort here covers a failed step or a failed
        // commit. The account in memory goes back to its state before the pass, since a balance or
        // stamp may already have been set on it.
        if (next == Next::Failed || !collect_item()) {
            w_.unit.abort(it_.c);
            it_.account = account_before;
            return false;
        }
    }
}

// Searches from the lowest key the account can have, its own key followed by zeros. Collected
// items are deleted, so the same search finds the next one on each pass without keeping a
// position.
Collection::Next Collection::read_item() {
    Item& i = w_.item;
    pending_fee::key.fill(i, '0');
    pending_fee::account_key.set(i, account::key.get(it_.account));
    const int read = it_.frame.access(it_.c, r_.queue, rm::kGetGreaterOrEqual, i.span(), {}, 0, 0);
    // A queue that is not open or has no record at or after the key means there is nothing to
    // collect, not a failure.
    if (read == rm::kNotOpen || read == rm::kEndOfFile) return Next::End;
    if (read != rm::kOk) {
        fail(r_.queue, rm::kGetGreaterOrEqual, read);
        return Next::Failed;
    }
    // The search can land on the next account's first item, so the account key is compared before
    // the fee is looked at.
    if (!pending_fee::account_key.equals(i, account::key.get(it_.account))) return Next::End;
    // Only an item below the available amount is collected; the walk does
    // not look past one that is not.
    if (!(pending_fee::fee.get(i) < available_)) return Next::End;
    return Next::Collect;
}

bool Collection::collect_item() {
    const Item& i = w_.item;
    const Decimal amount = pending_fee::fee.get(i);
    item_text_ = item_text(it_.account, pending_fee::date.text(i));
    // Set before the first write and not put back on failure, so it says that a charge was
    // attempted, not that one was completed.
    w_.charged = true;

    // What the item changes in memory, put back when it is rolled back (the
    // account by the walk).
    const std::string number_before = w_.current_number;
    const auto block_number_before = fld::keep(block::operation_number, it_.block);

    // The steps run in a lambda so that each early return leaves done false and falls into the
    // single restore below.
    bool done = false;
    [&] {
        // Unless the rules ask for a number per item, one is drawn only while the current number
        // is still kNoNumber, and later items reuse it.
        if (r_.number_every_item || w_.current_number == kNoNumber) {
            Failure f;
            if (!number_charge(it_.c, it_.frame, it_.log, w_.counters, it_.block, it_.operation, it_.account,
                               w_.current_number, r_.image_program, f)) {
                fail(f);
                return;
            }
        }
        if (!write_movement()) return;
        // The journal callback is optional. It runs once the movement is written, and a false
        // answer from it rolls the item back.
        if (journal_ && !journal_(i)) return;
        if (!post_voucher_line()) return;
        const Decimal balance_after = account::balance.get(it_.account) - amount;
        if (ledger_copies::asks_for_copy(it_.account, it_.product, ledger_copies::MarkerRule::Charge) &&
            !write_ledger_copy(balance_after))
            return;
        if (r_.close_voucher_per_item && !close_voucher()) return;
        // The new balance is set only now; until here the account in memory holds the old one,
        // which is why the ledger copy receives balance_after as an argument.
        account::balance.set(it_.account, balance_after);
        // The item leaves the queue in the same transaction that charges it, so it cannot be
        // charged and still be pending. Its buffer must stay intact, because write_record takes
        // the fee and date from it next.
        if (const int deleted = it_.frame.access(it_.c, r_.queue, rm::kDelete, w_.item.span(), {}, 0, 0);
            deleted != rm::kOk) {
            fail(r_.queue, rm::kDelete, deleted);
            return;
        }
        if (!write_record()) return;
        stamp_account(it_.c, it_.account);
        // The account is written once, last, so a single update carries both the new balance and
        // the stamp.
        if (const int updated = account_file::call(it_.c, it_.frame, rm::kUpdate, it_.account, it_.account_areas, 0, 0);
            updated != rm::kOk) {
            fail(account_file::routine(it_.c), rm::kUpdate, updated);
            return;
        }
        done = true;
    }();
    if (done) {
        if (const int ended = w_.unit.commit(it_.c); ended != rm::kOk) {
            fail("TRANSACCION", rm::kEndTransaction, ended);
            done = false;
        }
    }
    // A number drawn for this item is forgotten, because its counter update is rolled back too;
    // keeping it could give the same number to two operations.
    if (!done) {
        w_.current_number = number_before;
        block_number_before.put_back(it_.block);
        return false;
    }
    // Reduced only after the commit. With 100.00 available and fees of 40.00, 60.00 and 10.00, the
    // first leaves 60.00, the second is not below that and ends the walk, and the 10.00 stays
    // pending.
    available_ -= amount;
    return true;
}

bool Collection::write_movement() {
    const Item& i = w_.item;
    movement::Record& m = w_.movement.record;
    // Starts from a fresh record so that nothing of the previous item's movement remains in fields
    // not set below.
    m = movement::Record();
    movement::account_key.set(m, account::key.get(it_.account));
    fld::copy_bytes(movement::movement_date, m, ca::process_date, it_.c);
    movement::movement_time.set(m, Decimal::parse(host::now().time));
    movement::office.set(m, "000");
    movement::movement_code.set(m, r_.movement_code);
    movement::movement_kind.set(m, std::int64_t{4});
    movement::reference_kind.set(m, std::int64_t{0});
    movement::operation.set(m, r_.operation_code);
    fld::text_set(fld::bytes_of(movement::operation_number, m.span()), w_.current_number);
    movement::operation_reference_2.set(m, "000");
    movement::amount.set(m, pending_fee::fee.get(i));
    // The operation date is the day the fee was left pending, while the movement and value dates
    // are the process date on which it is collected.
    fld::copy_bytes(movement::operation_date, m, pending_fee::date, i);
    fld::copy_bytes(movement::value_date, m, ca::process_date, it_.c);
    movement::description.set(m, movement_text(r_.movement_prefix, pending_fee::date.text(i)));
    movement::debit_credit_class.set(m, movement::kDebit);
    movement::stamp_user.set(m, ca::user_number.get(it_.c));
    movement::stamp_station.set(m, ca::station_number.get(it_.c));
    movement::stamp_marker.set(m, "1");
    movement::stamp_date.set(m, ca::process_date.get(it_.c));
    const int inserted = w_.movement.call(it_.c, it_.frame, rm::kInsert);
    return inserted == rm::kOk || fail(movements::kRoutine, rm::kInsert, inserted);
}

// Writes by position over whatever fill and the field setters left there: zeros in 124 to 150,
// blanks in 151 to 170 and zeros in 171 to 180. Fields meant to survive in those ranges must be
// set after this call.
void start_line(voucher::Line& l) {
    std::memset(l.bytes + 124, '0', 27);  // 124 to 150: reference digits and zeros
    std::memset(l.bytes + 151, ' ', 20);
    std::memset(l.bytes + 171, '0', 10);
}

bool Collection::post_voucher_line() {
    const std::string ledger = fee_ledger_entry(it_.product, it_.account);
    if (ledger.empty()) return true;  // no line; the item is still collected
    namespace line = voucher::operation_line;
    voucher::Line& l = w_.posting.line;
    line::fill(l, it_.c, it_.block, it_.operation, it_.account);
    line::institution_code.set(l, account::institution.get(it_.account));
    // The rules choose whether the entry class comes from the product's posting flag or from the
    // operation's own voucher field.
    line::voucher_field_1.set(l, r_.entry_class_from_posting_flag ? product::posting_flag.get(it_.product)
                                                                    : operation::voucher_field_1.get(it_.operation));
    line::operation_number.set(l, w_.current_number);
    line::ledger_account.set(l, ledger);
    line::indicator.set(l, line::kDebit);
    // Without a fixed voucher text the line repeats the movement's description, so write_movement
    // must already have run for this item.
    line::text.set(l, r_.voucher_text.empty()
                          ? std::string_view(movement::description.get(w_.movement.record))
                          : r_.voucher_text);
    line::amount.set(l, pending_fee::fee.get(w_.item));
    start_line(l);
    l.bytes[line::kind_byte.offset] = '2';
    if (r_.process_date_on_voucher) line::posting_date.set(l, ca::process_date.get(it_.c));
    // The flag's state is taken before the call, because posted() needs it to tell an error raised
    // by the routine from one that was already there.
    const bool clear = ca::ok(it_.c);
    return posted(voucher::post_line(it_.c, it_.frame, w_.posting, voucher::operation_form(it_.block)), "FCONR04",
                  rm::kInsert, clear);
}

bool Collection::close_voucher() {
    const bool clear = ca::ok(it_.c);
    return posted(voucher::close_voucher(it_.c, it_.frame, w_.posting, voucher::operation_form(it_.block)), "FCONR96",
                  rm::kClose, clear);
}

// A posting is done when the routine answers 0 and leaves the flag as it
// found it; an accounting routine's own message stands.
bool Collection::posted(int rc, std::string_view routine, int function, bool flag_was_clear) {
    // With the flag clear beforehand, success needs both a 0 and a flag still clear. If it was
    // already raised, the return code alone decides.
    if (rc == 0 && (!flag_was_clear || ca::ok(it_.c))) return true;
    // The routine raised the flag itself, so its message is kept and no second one is written over
    // it.
    if (flag_was_clear && !ca::ok(it_.c)) return false;
    return fail(routine, function, rc);
}

int Collection::read_account() {
    // The caller's copy supplies the key, and the read then replaces it with the account as it
    // stands on file. The caller's area must hold at least account::kSize bytes.
    std::memcpy(it_.account.bytes, it_.caller_account.data(), account::kSize);
    return account_file::call(it_.c, it_.frame, rm::kGetEqual, it_.account, it_.account_areas, 0, 0);
}

// With write false nothing is read or updated, and the caller simply receives the account as the
// walk left it.
void Collection::rewrite_account(fld::Bytes caller_copy, bool write) {
    if (write) {
        // Read again and rewritten in one transaction: the stamp goes on
        // the account as it stands, whatever another station posted on it
        // since the walk (a lock kept past the wait is waited out, as in
        // the walk).
        int status = rm::kOk;
        // Follows the step being tried, so that the code below knows whether there is a
        // transaction to undo and which routine to name in the message.
        int function = rm::kBeginTransaction;
        for (int tries = 0;; ) {
            function = rm::kBeginTransaction;
            status = w_.unit.begin(it_.c);
            if (status != rm::kOk) break;
            function = rm::kGetEqual;
            status = read_account();
            // Leaves the loop on success and on any failure other than a lock worth waiting for;
            // only that case aborts and begins again.
            if (status != rm::kLocked || !w_.unit.own() || !direct::pause_before_retry(tries++)) break;
            w_.unit.abort(it_.c);
        }
        if (status == rm::kOk) {
            stamp_account(it_.c, it_.account);
            function = rm::kUpdate;
            status = account_file::call(it_.c, it_.frame, rm::kUpdate, it_.account, it_.account_areas, 0, 0);
        }
        if (status == rm::kOk) {
            function = rm::kEndTransaction;
            status = w_.unit.commit(it_.c);
        } else if (function != rm::kBeginTransaction) {
            // Reached when the read or the update failed inside a transaction that did begin. If
            // the begin itself failed there is nothing to undo.
            w_.unit.abort(it_.c);
        }
        // Reports only while the error flag is clear, so a message from an earlier failure is not
        // replaced by this one.
        if (status != rm::kOk && ca::ok(it_.c))
            fail(function == rm::kBeginTransaction || function == rm::kEndTransaction ? std::string_view("TRANSACCION")
                                                                                      : account_file::routine(it_.c),
                 function, status);
    }
    std::memcpy(caller_copy.data(), it_.account.bytes, account::kSize);
}

void Collection::close_files(std::initializer_list<run::FileToClose> own) {
    run::close_files(it_.c, it_.frame,
                     {account_file::to_close(it_.c, it_.account, it_.account_areas), w_.movement.to_close(),
                      {ledger_copies::kRoutine, w_.copy.span()}});
    const journal_call::Routine routine = journal_call::routine_of_block(it_.block);
    // The journal is closed only when the block maps to a known routine. The call requires a
    // record and areas, so empty ones are passed.
    if (routine.known()) {
        journal_call::Areas areas;
        journal_record::Record line;
        journal_call::call(it_.c, routine.name, rm::kClose, line, areas);
    }
    run::close_files(it_.c, it_.frame, {{operation_numbering::kCounters, w_.counters.counter.span()}});
    run::close_files(it_.c, it_.frame, own);
    run::close_files(it_.c, it_.frame, {{r_.queue, w_.item.span()}, {r_.record_file, w_.record.span()}});
}

// The copy is built from the movement record in w_, so it must follow write_movement for the same
// item.
bool Collection::write_ledger_copy(const Decimal& balance_after) {
    const int inserted = ledger_copies::write(it_.c, it_.frame, it_.log, w_.copy, ledger_copies::of_movement(w_.movement.record),
                                            r_.copy_writer, balance_after, r_.program);
    return inserted == rm::kOk || fail(ledger_copies::kRoutine, rm::kInsert, inserted);
}

// Fills the debit note for the item. By this point the account in memory has its new balance but
// not yet its new stamp, and the note is dated by the pending fee while its stamp carries the
// process date.
bool Collection::write_record() {
    const Item& i = w_.item;
    debit_notes::Charge charge;
    charge.account = it_.account.span();
    charge.amount = pending_fee::fee.get(i);
    // The rules decide whether this field carries the product's currency name or a fixed
    // description of the run.
    charge.currency_name = r_.record_description_from_product ? product::currency_name.get(it_.product)
                                                              : std::string_view(r_.record_description);
    charge.currency_symbol = product::currency_symbol.get(it_.product);
    charge.operation_number = w_.current_number;
    charge.date = pending_fee::date.text(i);
    charge.product_description = product_class::description.get(it_.product_class);
    charge.stamp_date = ca::process_date.num(it_.c);
    debit_notes::fill(it_.c, w_.record, charge);
    const int inserted = it_.frame.access(it_.c, r_.record_file, rm::kInsert, w_.record.span(), {}, 0, 0);
    return inserted == rm::kOk || fail(r_.record_file, rm::kInsert, inserted);
}

}  // namespace vq::charges

/*
 * Builds debit notes from an account record and a charge, and moves them in and out of the queue
 * through the frame's access call. A writer calls fill and then queue; a reader calls first and
 * then next until the result is no longer 0. Both end with close_queue.
 */
#include "procedures/debit_notes.h"

#include "layouts/account_record.h"
#include "platform/rm/btrieve.h"

namespace vq::debit_notes {

void fill(ca::CommonArea c, debit_note::Record& note, const Charge& charge) {
    // These three fields are taken from the account's bytes by the record layout, so
    // charge.account must span the whole record and not just its key.
    fld::copy_bytes(debit_note::account_key, note, account::key, charge.account);
    fld::copy_bytes(debit_note::holder_name, note, account::holder_name, charge.account);
    fld::copy_bytes(debit_note::holder_address, note, account::holder_address, charge.account);
    debit_note::amount.set(note, charge.amount);
    debit_note::currency_name.set(note, charge.currency_name);
    debit_note::operation_number.set(note, charge.operation_number);
    debit_note::currency_symbol.set(note, charge.currency_symbol);
    debit_note::date.set(note, charge.date);
    debit_note::product_description.set(note, charge.product_description);
    debit_note::stamp_user.set(note, ca::user_number.get(c));
    debit_note::stamp_station.set(note, ca::station_number.get(c));
    debit_note::stamp_date.set(note, charge.stamp_date);
}

int queue(ca::CommonArea c, run::Frame& f, debit_note::Record& note) {
    return f.access(c, kQueue, rm::kInsert, note, {}, 0, -1);
}

int first(ca::CommonArea c, run::Frame& f, debit_note::Record& note, int mode) {
    // Overwrites the key in the caller's note; greater-or-equal also accepts a note whose key is
    // exactly 21 zeros.
    debit_note::account_key.fill(note, '0');
    return f.access(c, kQueue, rm::kGetGreaterOrEqual, note, {}, 0, mode);
}

int next(ca::CommonArea c, run::Frame& f, debit_note::Record& note, int mode) {
    return f.access(c, kQueue, rm::kGetNext, note, {}, 0, mode);
}

void close_queue(ca::CommonArea c, run::Frame& f, debit_note::Record& note) {
    f.access(c, kQueue, rm::kClose, note, {}, kFinalCloseKeyNumber, 0);
}

}  // namespace vq::debit_notes

/*
 * Empties, fills and reads the pending-operation file through one shared access routine. Writers
 * build a row, which is stamped as part of that, and then insert it. Readers create a walk and
 * call it until it returns false, then look at how it ended; its rules decide which rows are
 * handed over and which statuses count as a normal end. Each read puts its row into the caller's
 * area, so a row must be used before the next call.
 */
#include "procedures/pending_operations.h"

#include <cstring>

#include "platform/rm/btrieve.h"
#include "procedures/access_call.h"

namespace vq::pending_operations {

namespace {
// Takes the mode before the key number, while the access call takes them the other way round.
int call(ca::CommonArea c, int function, pending::Record& row, int mode, int key_number = 0) {
    return access::call(c, kRoutine, function, row.span(), {}, key_number, mode);
}
}  // namespace

Failure empty_file(ca::CommonArea c, pending::Record& row) {
    for (;;) {
        // Set again on each turn, because the read has overwritten the row area that holds the
        // starting key. Three rows take four reads and three deletes.
        pending::set_walk_start(row);
        int found = call(c, rm::kGetGreaterOrEqual, row, kStepMode);
        if (found == rm::kNotOpen || found == rm::kEndOfFile) return {};
        if (found != rm::kOk) return {rm::kGetGreaterOrEqual, found};
        int deleted = call(c, rm::kDelete, row, kStepMode);
        // Rows deleted on earlier turns are not put back here.
        if (deleted != rm::kOk) return {rm::kDelete, deleted};
    }
}

void stamp(fld::Bytes row, ca::CommonArea c, std::int64_t written_on) {
    pending::stamp_user.set(row, ca::user_number.num(c));
    pending::stamp_station.set(row, ca::station_number.num(c));
    pending::stamp_date.set(row, written_on);
}

pending::Record step_row(ca::CommonArea c, std::string_view key, std::string_view type, std::string_view sub_type,
                         const Decimal& amount, std::string_view description, std::int64_t written_on) {
    pending::Record r;
    pending::account_key.set(r, key);
    fld::copy_bytes(pending::entry_date, r, ca::process_date, c);
    pending::row_type.set(r, type);
    pending::sub_type.set(r, sub_type);
    pending::detail_code.set(r, std::int64_t{0});
    pending::operation_number.set(r, std::int64_t{0});
    pending::operation_reference_2.set(r, "000");
    pending::operation_reference_3.set(r, "");
    pending::operation_reference_4.set(r, "");
    pending::amount.set(r, amount);
    pending::operation_date.set(r, std::int64_t{0});
    pending::description.set(r, description);
    stamp(r, c, written_on);
    return r;
}

int insert(ca::CommonArea c, pending::Record& row, int mode) { return call(c, rm::kInsert, row, mode); }

void close(ca::CommonArea c, pending::Record& row, int key_number) { call(c, rm::kClose, row, 0, key_number); }

WalkRules journal_walk(std::string_view code) {
    WalkRules r = kJournalWalk;
    // Only code 20 lets rows with a zero amount through.
    r.skip_zero_amounts = code != "20";
    return r;
}

Walk::Walk(ca::CommonArea c, fld::CBytes account_key21, pending::Record& row, WalkRules rules)
    : c_(c), row_(row), rules_(rules) {
    // The walk keeps its own copy of the key but only a reference to the row, which must outlive
    // it.
    std::memcpy(key_, account_key21.data(), sizeof key_);
}

// Once an end is recorded it stays, so further calls return false without reading again.
bool Walk::next() {
    // Every turn reads one row further; the walk ends on the first status
    // that is not 0 or, for the settlement, on another account's row.
    while (end_ == End::kNone) {
        int result;
        if (!started_) {
            started_ = true;
            pending::set_walk_start(row_);
            result = call(c_, rm::kGetGreaterOrEqual, row_, rules_.mode);
            if (result == rm::kEndOfFile || (result == rm::kNotOpen && rules_.not_open_is_empty)) {
                end_ = End::kEmpty;
                break;
            }
            if (result != rm::kOk) failure_ = {rm::kGetGreaterOrEqual, result};
        } else {
            result = call(c_, rm::kGetNext, row_, rules_.mode);
            if (result == rm::kEndOfFile || (result == rm::kNotOpen && rules_.not_open_ends)) {
                end_ = End::kEndOfFile;
                break;
            }
            if (result != rm::kOk) failure_ = {rm::kGetNext, result};
        }
        if (failure_.failed()) {
            end_ = End::kFailure;
            break;
        }
        // Comes before both filters, so with this rule the amount and the account are not looked
        // at.
        if (rules_.every_row) return true;
        if (rules_.skip_zero_amounts && pending::amount.get(row_).is_zero()) continue;
        // Compares the first 21 bytes of the row with the key. For rows of accounts A, A, B and a
        // walk over A, the settlement rules hand over two rows and end at B, while the journal
        // rules pass over B and read on to the end of the file.
        if (std::memcmp(row_.bytes, key_, sizeof key_) != 0) {
            if (rules_.other_account_ends) {
                end_ = End::kOtherAccount;
                break;
            }
            continue;
        }
        return true;
    }
    return false;
}

}  // namespace vq::pending_operations

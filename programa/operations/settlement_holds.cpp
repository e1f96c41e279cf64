/*
 * Places and releases holds on an account while one pending row of an operation is settled. The
 * apply_hold_rules method decides whether the row may need a hold, new_hold settles whether one is
 * written, and write_hold builds and inserts it; codes "04" and "07" then go on to release_holds.
 * The row and its movement must already be in Working, since the hold is copied from both. Account
 * totals change only in the caller's account record, which is not written to file here. A false
 * return means the step has failed, with the failure flag set in Working.
 */
#include "programa/operations/settlement_holds.h"

#include <cstring>
#include <string>

#include "layouts/hold_record.h"
#include "procedures/direct_call.h"
#include "procedures/failure.h"

namespace vq::operations::settlement {

// A row that meets none of the first conditions never reaches new_hold, which may still decline
// one that does. The release comes second, so a failed new hold leaves the old holds untouched.
bool Holds::apply_hold_rules() {
    const std::string_view cls = product_class();
    if (row_sub_type() == "1" || is_one_of(cls, {"02", "04", "05"}) || reason_two_flag() ||
        operation_code() == "22" || w_.has_operation_hold)
        if (!new_hold()) return false;
    if (is_one_of(operation_code(), {"04", "07"}) && !release_holds()) return false;
    return true;
}

// The order of the tests matters. The operation's own hold comes first, so even a code in the
// no-hold list, such as "02", gets it. Product days are tested before the two exits for "000"
// parameter days: outside classes "02" and "04", a code "22" row with parameter days "000" is held
// when the product has "002" and not held when it has "000".
bool Holds::new_hold() {
    if (w_.has_operation_hold) return write_hold(false);
    const std::string_view code = operation_code();
    const std::string_view cls = product_class();
    if (is_one_of(code, {"02", "03", "04", "07", "15", "16", "18", "20"})) return true;
    if (row_sub_type() == "1" && pending::detail_code.text(row()) == "03" && cls != "02") return true;
    if (is_one_of(cls, {"02", "04"})) return write_hold(true);
    if (hold_parameter_days() == "000" && product_days() > "000") return write_hold(true);
    if (reason_two_flag() && hold_parameter_days() == "000" && row_sub_type() != "1") return true;
    if (code == "22" && hold_parameter_days() == "000") return true;
    return write_hold(true);
}

// The reason of an ordinary hold, each rule overriding the ones before;
// a hold that no rule names is filed under "04" ("OTRAS").
std::string Holds::ordinary_hold_reason() {
    const std::string_view cls = product_class();
    const std::string_view code = operation_code();
    std::string reason(hold::kReasonOther);
    if (cls == "02") reason = "07";
    if (cls == "04" && code == "01" && row_sub_type() != "1") reason = "09";
    if (cls == "05" && code == "01") reason = "05";
    if (cls == "06" && code == "01") reason = "00";
    // A movement kind of 4 gives "04" here; if the operation code is "22", the next rule still
    // turns it into "02".
    if (cls == "01" || cls == "03") reason = "0" + std::string(movement::movement_kind.text(w_.row_movement));
    if (code == "22") reason = "02";
    if (reason_two_flag()) reason = "02";
    return reason;
}

// The release date of an ordinary hold: the row's date moved on by the
// hold days for the row's office, or the maturity date, or none.
bool Holds::ordinary_release_date(std::string& release) {
    // Four sources of days, the later ones winning: this default, the OPERA13 row, the product's
    // days, the hold parameters. With detail code "01", no OPERA13 row, product days "002" and
    // parameter days "005", the count goes 3, 2, 5.
    std::int64_t days = pending::detail_code.text(row()) == "01" ? 3 : 15;
    hold_days::Record& d = w_.hold_days;
    d = hold_days::Record();
    hold_days::institution_code.set(d, pending::account_key.get(row()).substr(0, 4));
    fld::copy_bytes(hold_days::operation_reference_2, d, pending::operation_reference_2, row());
    fld::copy_bytes(hold_days::row_text, d, pending::description, row());
    const int read = w_.frame.access(c_, kHoldDays, rm::kGetEqual, d.span());
    // A missing file or key keeps the default; any other status ends the step.
    if (read == rm::kOk) days = hold_days::days.num(d);
    else if (read != rm::kNotOpen && read != rm::kKeyNotFound) return failed(kHoldDays, rm::kGetEqual, read);
    if (product_days() != "000") days = product_hold_days::hold_days.num(w_.product_hold_days);
    if (hold_parameter_days() != "000") days = hold_parameter::hold_days.num(hold_parameters_);

    std::uint8_t start[8], result[8], count[4], mode[1] = {'8'}, office[3];
    std::memcpy(start, pending::entry_date.text(row()).data(), 8);
    // The result starts as the row's own date, so the area holds a date before the call.
    std::memcpy(result, start, 8);
    fld::Digits<0, 4>{}.set(fld::Bytes(count, 4), days);
    std::memcpy(office, row().data() + account::office.offset, 3);
    // Only a flag that this call raised counts as its failure; one already set beforehand does not
    // stop the hold.
    const bool flag_was_clear = ca::ok(c_);
    host::call(kOfficeDays, {c_.area(), call_args::area(start), call_args::area(result), call_args::area(count), call_args::area(mode),
                             call_args::area(office), call_args::area(w_.credits_area)});
    host::cancel(kOfficeDays);
    if (flag_was_clear && !ca::ok(c_)) return stopped();  // the credits module's message stands
    const std::string_view cls = product_class();
    if (is_one_of(cls, {"00", "01", "03", "06"}) || product_days() > "000" || hold_parameter_days() > "000")
        release.assign(reinterpret_cast<const char*>(result), 8);
    else
        release.assign(maturity_date());
    // Classes "04" and "05" end without expiry whatever days were found, but the date call has
    // still been made and its failure still stops them.
    if (cls == "04" || cls == "05") release = std::string(hold::kNoExpiry);
    return true;
}

// Writes the hold of the row's movement: an ordinary hold, or the hold
// the operation's definition makes.  The reason-02 total follows the
// hold once it is written.
bool Holds::write_hold(bool ordinary) {
    hold::Record& h = w_.hold.record;
    // The operation's own hold keeps this zero release date; only an ordinary hold has one worked
    // out.
    std::string release = "00000000";
    std::string reason;
    Decimal amount = row_amount();
    if (ordinary) {
        if (!ordinary_release_date(release)) return false;
        reason = ordinary_hold_reason();
    } else {
        reason = std::string(operation_hold::reason.get(w_.operation_hold));
        // The percentage is cut, not rounded: 33 percent of 150.55 is 49.6815 and holds 49.68.
        amount = Decimal::divide(amount * operation_hold::percentage.get(w_.operation_hold),
                                 Decimal(100, 0), 2, Round::Cut);
    }
    const movement::Record& m = w_.row_movement;
    h = hold::Record();
    fld::copy_bytes(hold::account_key, h, account::key, account_);
    fld::text_set(fld::bytes_of(hold::expiry_date, h.span()), release);
    fld::copy_bytes(hold::hold_date, h, movement::movement_date, m);
    fld::copy_bytes(hold::sub_code, h, movement::movement_code, m);
    hold::reason.set(h, reason);
    // Together with the hold date, this number is what release_holds later compares with the
    // block's related operation number.
    fld::copy_bytes(hold::reference, h, movement::operation_number, m);
    fld::copy_bytes(hold::cheque_bank, h, movement::operation_reference_2, m);
    fld::copy_bytes(hold::cheque_account_and_reserved, h, movement::operation_reference_3, m);
    fld::copy_bytes(hold::cheque_number, h, movement::operation_reference_4, m);
    fld::copy_bytes(hold::state, h, movement::reference_kind, m);
    hold::location.set(h, pending::description.get(row()).substr(0, 15));
    hold::held_amount.set(h, amount);
    hold::loan_reference.fill(h, '0');
    holds::stamp(c_, h);
    // Inserted before the image and the total, so a refused insert leaves neither behind.
    if (const int result = w_.hold.call(c_, w_.frame, rm::kInsert); result != rm::kOk)
        return failed(holds::kRoutine, rm::kInsert, result);
    image(integra::kInserted, holds::kRoutine, kProgram, h);
    if (ordinary && (movement::movement_code.equals(m, "22") || reason_two_flag()))
        account::reason02_held_amount.set(account_, account::reason02_held_amount.get(account_) + amount);
    return true;
}

// Codes "04" and "07": the holds that the related operation made on the
// account today go, and their amounts leave the held totals once each
// is deleted.  A locked hold is waited for a bounded time.
bool Holds::release_holds() {
    const std::string key(account::key.get(account_));
    hold::Record& h = w_.hold.record;
    // Each pass deletes one hold or ends the release; an account has
    // finitely many holds.
    for (;;) {
        // The area is rebuilt on each pass because the previous one left the deleted hold in it;
        // the search restarts from the account's low key. Two matching holds therefore take three
        // passes, the last finding nothing.
        h = hold::Record();
        std::memset(h.bytes, '0', hold::kKey0Size);
        hold::account_key.set(h, key);
        hold::cheque_account_and_reserved.set(h, "");
        hold::cheque_number.set(h, "");
        int function = rm::kGetGreaterOrEqual;
        int result = w_.hold.call(c_, w_.frame, function);
        bool deleted = false;
        // Each read moves one hold on; the walk ends at the account's
        // last hold or at the hold to release.
        for (int tries = 0;;) {
            // Only a locked next read is retried; a lock on the positioning read goes to the
            // failure below.
            if (result == rm::kLocked && function == rm::kGetNext && direct::pause_before_retry(tries++)) {
                result = w_.hold.call(c_, w_.frame, function);
                continue;
            }
            // A file not open counts as an account without holds on the first read only; on a
            // later read it is a failure.
            if (result == rm::kEndOfFile || (result == rm::kNotOpen && function == rm::kGetGreaterOrEqual))
                break;
            if (result != rm::kOk) return failed(holds::kRoutine, function, result);
            // Reset after every good read, so the limit on waiting applies to each hold and not to
            // the whole walk.
            tries = 0;
            if (!hold::account_key.equals(h, key)) break;
            if (hold::hold_date.text(h) == process_date() &&
                hold::reference.equals(h, block::related_operation_number.text(block_))) {
                // Amount and sub-code are taken before the delete, which works on the same record
                // area.
                const Decimal amount = hold::held_amount.get(h);
                const bool reason_two = hold::sub_code.equals(h, "22");
                if (const int gone = w_.hold.call(c_, w_.frame, rm::kDelete); gone != rm::kOk)
                    return failed(holds::kRoutine, rm::kDelete, gone);
                // Reached only after a successful delete, so a hold that stays on file keeps its
                // amount in the totals.
                account::held_amount.set(account_, account::held_amount.get(account_) - amount);
                if (reason_two)
                    account::reason02_held_amount.set(account_,
                                                      account::reason02_held_amount.get(account_) - amount);
                image(integra::kDeleted, holds::kRoutine, kProgram, h);
                deleted = true;
                break;
            }
            function = rm::kGetNext;
            result = w_.hold.call(c_, w_.frame, function);
        }
        // A pass that deletes nothing has seen all the account's holds from the start key on, so
        // the release is complete; finding none at all is also success.
        if (!deleted) return true;
    }
}

}  // namespace vq::operations::settlement

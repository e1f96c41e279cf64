/*
 * Works through an account's holds in file order, dropping those whose time is over and totalling
 * the rest into the account record. The walks share the one hold area, so the record just read is
 * the one that the rule, the release and the movement search all look at, until the next read
 * replaces it. Control runs from first_walk to apply_first_rule for each active hold, then to
 * clear_cheque and release_hold where a rule asks for them, and last to update_account. Methods
 * answer false once a failure has been reported, and the callers pass that straight up.
 * second_walk totals again from the file, so it counts what is active after the journal step.
 */
#include "programa/operations/hold_pass.h"

#include <cstring>

#include "layouts/hold_record.h"
#include "layouts/movement_record.h"
#include "layouts/operation_records.h"
#include "layouts/product_records.h"
#include "platform/host/clock.h"
#include "procedures/access_call.h"
#include "procedures/account_file.h"
#include "procedures/direct_call.h"
#include "procedures/failure.h"
#include "procedures/interest_call.h"

namespace vq::operations {
namespace {

// The hold's bytes that name the operation that made it, as the movement
// carries them: the operation number in the hold's reference (41, 6), and
// the operation references 2 to 4 in the bytes of the cheque's bank (47,
// 3), its current-account number with the reserved bytes after it (50,
// 20) and its cheque number (70, 10).
constexpr fld::Text<41, 6> hold_operation_number{};
constexpr fld::Text<47, 3> hold_reference_2{};
constexpr fld::Text<50, 20> hold_reference_3{};
constexpr fld::Text<70, 10> hold_reference_4{};
static_assert(hold_operation_number.offset == hold::reference.offset);
static_assert(hold_reference_2.offset == hold::cheque_bank.offset);
static_assert(hold_reference_4.offset == hold::cheque_number.offset);

// Compares two fields of different records byte for byte, with no conversion, so "01" and " 1"
// differ. The widths must agree at compile time, because only the first field's width sets the
// length compared.
template <class A, class B>
bool same(fld::CBytes a, const A&, fld::CBytes b, const B&) {
    static_assert(A::width == B::width);
    return std::memcmp(a.data() + A::offset, b.data() + B::offset, A::width) == 0;
}

}  // namespace

// Always answers false, so a caller can report the failure and leave in one return statement.
bool HoldPass::failed(std::string_view routine, int function, int status) {
    failure::fail_status(it_.c, it_.program, routine, function, status, it_.edited_account);
    return false;
}

// One read of the walk; a lock is read again within the bound.
bool HoldPass::read_hold(int function, int& result) {
    // Always answers true; the outcome is in result. When the bound on retries is reached the
    // locked status itself comes back, and the walks treat it as a failure like any other
    // unexpected status.
    for (int tries = 0;;) {
        result = it_.hold.call(it_.c, it_.frame, function);
        if (result != rm::kLocked || !direct::pause_before_retry(++tries)) return true;
    }
}

// Rebuilds the held amount from zero. The account goes to the file only if an active hold was met;
// an account with none keeps its zeroed totals in memory alone, and a missing or empty hold file
// counts as having none. The key is copied first, so the walk's end test does not depend on the
// account record, which the interest engine is handed on the way.
bool HoldPass::first_walk() {
    account::Record& a = it_.account;
    account::held_amount.set(a, Decimal(0, 2));
    account::reason02_held_amount.set(a, Decimal(0, 2));
    bool active = false;
    const std::string key(account::key.get(a));
    holds::position_on_account(it_.hold, key);
    int result = 0;
    read_hold(rm::kGetGreaterOrEqual, result);
    if (result == rm::kNotOpen || result == rm::kEndOfFile) return true;
    if (result != rm::kOk) return failed(holds::kRoutine, rm::kGetGreaterOrEqual, result);
    // Each get-next moves one hold on along key 0; the walk ends on the
    // first hold of another account or at the end of the file.
    while (hold::account_key.equals(it_.hold.record, key)) {
        // Holds already released are stepped over, so they neither count nor cause the account to
        // be written.
        if (hold::is_active(it_.hold.record) && !apply_first_rule(active)) return false;
        read_hold(rm::kGetNext, result);
        if (result == rm::kEndOfFile) break;
        if (result != rm::kOk) return failed(holds::kRoutine, rm::kGetNext, result);
    }
    return !active || update_account();
}

// The order of the tests decides the result. A reason "01" hold whose date has not passed, or
// whose class lacks the switch, fails the second test and is added as an ordinary hold. With
// 100.00 of that kind and 50.00 of reason "02" not yet passed, the held amount ends at 150.00. The
// reason-02 total is not added to here; only second_walk does that.
bool HoldPass::apply_first_rule(bool& active) {
    active = true;
    const hold::Record& h = it_.hold.record;
    account::Record& a = it_.account;
    // Dates are compared as text and strictly: a hold dated "20240310" still holds on process date
    // "20240310" and has passed on "20240311".
    const bool passed = hold::expiry_date.text(h) < ca::process_date.text(it_.c);
    const std::string_view reason = hold::reason.get(h);
    if (product_class::product_class.equals(it_.product_class, product_class::kFixedTerm) &&
        operation::code.equals(it_.operation, "03")) {
        account::held_amount.set(a, Decimal(0, 2));
        return release_hold();
    }
    // The cheque is cleared before the hold is released, so an engine failure leaves the hold
    // active.
    if (reason == hold::kReasonCheque && product_class::cheque_release_switch.equals(it_.product_class, "S") &&
        passed)
        return clear_cheque() && release_hold();
    if (reason != "02") {
        account::held_amount.set(a, account::held_amount.get(a) + hold::held_amount.get(h));
        return true;
    }
    if (passed) return release_hold();
    account::held_amount.set(a, account::held_amount.get(a) + hold::held_amount.get(h));
    return true;
}

// The image is logged only after the update succeeded, so the log never shows a release the file
// refused. The walk's later get-next continues from this same hold area.
bool HoldPass::release_hold() {
    hold::Record& h = it_.hold.record;
    hold::state.set(h, hold::kReleased);
    holds::stamp(it_.c, h);
    const int result = it_.hold.call(it_.c, it_.frame, rm::kUpdate);
    if (result != rm::kOk) return failed(holds::kRoutine, rm::kUpdate, result);
    integra::log_write(it_.c, it_.frame.rm, it_.log, integra::kUpdated, holds::kRoutine, it_.program, h.span());
    if (hold::reason.equals(h, "02")) return true;
    return stamp_originating_movement();
}

bool HoldPass::stamp_originating_movement() {
    const hold::Record& h = it_.hold.record;
    movement::Record& m = it_.movement.record;
    // Characters '0', not binary zeros, fill the start of the record before account and date go
    // over them. What remains of those 42 bytes is then low, so the search starts at the front of
    // the hold's date rather than at some leftover position.
    std::memset(m.bytes, '0', 42);
    fld::copy_bytes(movement::account_key, m, hold::account_key, h);
    fld::copy_bytes(movement::movement_date, m, hold::hold_date, h);
    int function = rm::kGetGreaterOrEqual;
    int result = it_.movement.call(it_.c, it_.frame, function);
    // Each get-next moves one movement on; the search ends at the first
    // qualifying movement, another account's or the end of the file.  A
    // read that fails (a lock still held, an I/O error) fails the pass, so
    // a released hold never stays with its movement unstamped.
    while (result == rm::kOk && same(m, movement::account_key, h, hold::account_key)) {
        // All four references must match as well as the kind, since an account can have several
        // movements on the same date. The first match is stamped and ends the search.
        if (movement::movement_kind.text(m) == "1" && same(m, movement::operation_number, h, hold_operation_number) &&
            same(m, movement::operation_reference_2, h, hold_reference_2) &&
            same(m, movement::operation_reference_3, h, hold_reference_3) &&
            same(m, movement::operation_reference_4, h, hold_reference_4)) {
            fld::copy_bytes(movement::value_date, m, hold::expiry_date, h);
            movement::stamp_user.set(m, ca::user_number.get(it_.c));
            movement::stamp_station.set(m, ca::station_number.get(it_.c));
            movement::stamp_marker.set(m, "1");
            movement::stamp_date.set(m, ca::process_date.get(it_.c));
            const int updated = it_.movement.call(it_.c, it_.frame, rm::kUpdate);
            if (updated != rm::kOk) return failed(movements::kRoutine, rm::kUpdate, updated);
            integra::log_write(it_.c, it_.frame.rm, it_.log, integra::kUpdated, movements::kRoutine, it_.program,
                               m.span());
            return true;
        }
        // The function is kept in a variable so that a failure message names the read that
        // actually failed, the first or a later one.
        function = rm::kGetNext;
        result = it_.movement.call(it_.c, it_.frame, function);
    }
    // Also reached with a good status, when the walk ran into another account's movement; that
    // counts as not found and the release stands.
    return access::read_answered(result) || failed(movements::kRoutine, function, result);
}

bool HoldPass::clear_cheque() {
    if (product::same_day_availability.equals(it_.product, "S")) return true;
    interest_call::WorkAmount amount;
    const fld::Bytes work(amount.bytes, interest_call::kWorkAmountSize);
    if (product_class::product_class.equals(it_.product_class, product_class::kFixedTerm)) {
        // The engine is handed the live bytes of the operation code. They are put back at once
        // because apply_first_rule tests the code for the next hold, and second_walk tests it
        // again.
        auto kept_code = fld::keep(operation::code, it_.operation);
        std::uint8_t zero_bytes[2] = {0, 0};
        interest_call::call_routine(interest_call::kFixedTerm,
                               {it_.c, it_.product, it_.account, it_.product_class, work,
                                operation::code.span(it_.operation), fld::Bytes(zero_bytes, 2)});
        kept_code.put_back(it_.operation);
    } else {
        interest_call::accrue({it_.c, it_.product, it_.account, it_.product_class, work});
    }
    // The engine reports through the error flag; its message stands.
    return ca::ok(it_.c);
}

// The image is taken before the record is read again, so the log shows what was written. The
// second read then replaces the driver's copy with the one in the file, and the steps that follow
// work on that.
bool HoldPass::update_account() {
    account::Record& a = it_.account;
    account::stamp_user.set(a, ca::user_number.get(it_.c));
    account::stamp_station.set(a, ca::station_number.get(it_.c));
    account::stamp_time.set(a, Decimal::parse(host::now().time));
    account::stamp_marker.set(a, "1");
    account::stamp_date.set(a, ca::process_date.get(it_.c));
    int result = account_file::call(it_.c, it_.frame, rm::kUpdate, a, it_.account_areas, 0, 0);
    if (result != rm::kOk) return failed(account_file::routine(it_.c), rm::kUpdate, result);
    integra::log_write(it_.c, it_.frame.rm, it_.log, integra::kUpdated, account::kImageRoutine, it_.program, a.span());
    result = account_file::call(it_.c, it_.frame, rm::kGetEqual, a, it_.account_areas, 0, 0);
    if (result != rm::kOk) return failed(account_file::routine(it_.c), rm::kGetEqual, result);
    return true;
}

// A fixed-term account with code "03" is skipped because the first walk has already released its
// active holds and left the total at zero. Otherwise the sums are built afresh, never on top of
// the first walk's.
bool HoldPass::second_walk() {
    if (product_class::product_class.equals(it_.product_class, product_class::kFixedTerm) &&
        operation::code.equals(it_.operation, "03"))
        return true;
    account::Record& a = it_.account;
    account::held_amount.set(a, Decimal(0, 2));
    account::reason02_held_amount.set(a, Decimal(0, 2));
    const std::string key(account::key.get(a));
    holds::position_on_account(it_.hold, key);
    int result = 0;
    read_hold(rm::kGetGreaterOrEqual, result);
    if (result == rm::kNotOpen || result == rm::kEndOfFile) return true;
    if (result != rm::kOk) return failed(holds::kRoutine, rm::kGetGreaterOrEqual, result);
    while (hold::account_key.equals(it_.hold.record, key)) {
        const hold::Record& h = it_.hold.record;
        if (hold::is_active(h)) {
            const Decimal amount = hold::held_amount.get(h);
            // A reason "02" amount goes into both totals: 50.00 of reason "02" and 100.00 of
            // reason "01" give 50.00 and 150.00. The held amount therefore already includes the
            // reason-02 total, and the two must not be added together.
            if (hold::reason.equals(h, "02"))
                account::reason02_held_amount.set(a, account::reason02_held_amount.get(a) + amount);
            account::held_amount.set(a, account::held_amount.get(a) + amount);
        }
        read_hold(rm::kGetNext, result);
        if (result == rm::kEndOfFile) break;
        if (result != rm::kOk) return failed(holds::kRoutine, rm::kGetNext, result);
    }
    return true;
}

}  // namespace vq::operations

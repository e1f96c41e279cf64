/*
 * Sums an account's active holds by walking them through a shared record area, and stamps changed
 * holds. The area's record is both the search key and the read buffer, so a walk overwrites
 * whatever it held. One summing walk serves both the single amount and the account record refresh.
 */
#include "procedures/holds.h"

#include <cstring>

#include "layouts/account_record.h"
#include "platform/host/clock.h"

namespace vq::holds {

HoldArea::HoldArea() {
    std::memset(key1, ' ', sizeof key1);
    std::memset(key2, ' ', sizeof key2);
}

int HoldArea::call(ca::CommonArea c, run::Frame& f, int function, int mode) {
    return f.access(c, kRoutine, function, record.span(),
                    {std::span<std::uint8_t>(key1), std::span<std::uint8_t>(key2)}, 0, mode);
}

run::FileToClose HoldArea::to_close() {
    return {kRoutine, record.span(), {std::span<std::uint8_t>(key1), std::span<std::uint8_t>(key2)}};
}

void position_on_account(HoldArea& area, std::string_view account_key) {
    // The zeros must go in first: filling key 0 afterwards would wipe out the account key at its
    // start.
    hold::key0.fill(area.record, '0');
    hold::account_key.set(area.record, account_key);
}

Failure held_totals(ca::CommonArea c, run::Frame& f, HoldArea& area, std::string_view account_key,
                    HeldTotals& totals) {
    // Cleared so that a reused struct does not add to an earlier account's sums.
    totals = HeldTotals();
    return walk_account(c, f, area, account_key, [&](HoldArea& h) {
        if (!hold::is_active(h.record)) return Failure{};
        const Decimal amount = hold::held_amount.get(h.record);
        totals.held += amount;
        // Active holds of 100.00 with reason "02" and 50.00 with another give 150.00 held and
        // 100.00 here; a released 30.00 changes neither.
        if (hold::reason.equals(h.record, hold::kReasonDraws)) totals.reason_02 += amount;
        return Failure{};
    });
}

Failure held_amount(ca::CommonArea c, run::Frame& f, HoldArea& area, std::string_view account_key, Decimal& held) {
    HeldTotals totals;
    const Failure failed = held_totals(c, f, area, account_key, totals);
    // Set even when the walk failed, and then holds just the part summed so far, so test the
    // failure before using it.
    held = totals.held;
    return failed;
}

Failure refresh_held_totals(ca::CommonArea c, run::Frame& f, HoldArea& area, fld::Bytes a) {
    account::held_amount.set(a, Decimal(0, 2));
    account::reason02_held_amount.set(a, Decimal(0, 2));
    HeldTotals totals;
    const std::string key(account::key.get(a));
    if (const Failure failed = held_totals(c, f, area, key, totals)) return failed;
    account::held_amount.set(a, totals.held);
    account::reason02_held_amount.set(a, totals.reason_02);
    return {};
}

void stamp(ca::CommonArea c, fld::Bytes r) {
    hold::stamp_user.set(r, ca::user_number.get(c));
    hold::stamp_station.set(r, ca::station_number.get(c));
    hold::stamp_marker.set(r, "1");
    hold::stamp_time.set(r, Decimal::parse(host::now().time));
    // The time above is the system clock's but this is the process date, so together they need not
    // name a real moment.
    hold::stamp_date.set(r, ca::process_date.get(c));
}

}  // namespace vq::holds

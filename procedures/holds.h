// The holds of one account, through the file-access routine OAHOA05, and
// the held amount they make up.
//
// The ACCOUNT-RECORD keeps the held amount equal to the sum of the held
// amounts of the account's active holds (state other than "99"); a
// released hold counts nothing.  The available balance is the balance
// less the held amount.
//
// What it promises
//   * `walk_account` reads one account's holds in key-0 order (expiry
//     date, hold date, sub-code, reason, reference): get-greater-or-equal
//     on the account key followed by "0" characters, then get-next while
//     the first 21 bytes are the account's.  Results 3 (not open) and 9
//     (end of file), and the first hold of another account, end the walk
//     normally; any other result ends it as a failure that names the
//     function and the result.  Released holds are handed over too; the
//     caller skips them where its rule says so.
//   * The step given to the walk may update the hold it stands on (the
//     routine's position is kept) and ends the walk by returning a failure.
//   * `held_amount` is the invariant itself: the sum over the active holds.
//   * `held_totals` gives both held amounts the account keeps (0x121 and
//     0x129): every active hold counts in the held amount, and a hold of
//     reason "02" counts in the reason-"02" amount as well.
//     `refresh_held_totals` writes them into an account record in memory
//     (both zero first, so a failed walk leaves zeros that the caller
//     reports and never stores); the fixed-term runs recompute them so
//     after each posting of an account.
//   * `stamp` writes the last-change stamps of a hold: user and station
//     numbers of the common area, "1", the system time HHMMSSCC and the
//     process date.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "layouts/common_area.h"
#include "layouts/decimal.h"
#include "layouts/hold_record.h"
#include "procedures/run_frame.h"

namespace vq::holds {

inline constexpr std::string_view kRoutine = "OAHOA05";

// The items of an OAHOA05 call: the hold record and the buffers of keys 1
// and 2, which the callers never fill.
struct HoldArea {
    hold::Record record;
    std::uint8_t key1[hold::kKey1AreaSize];
    std::uint8_t key2[hold::kKey2AreaSize];
    HoldArea();  // everything blank

    // One call with key number 0 through the frame's function item; the result.
    int call(ca::CommonArea c, run::Frame& f, int function, int mode = 0);
    run::FileToClose to_close();
};

// How a walk ended when it did not end normally.
struct Failure {
    int function = 0;
    int status = 0;
    explicit operator bool() const { return status != 0; }
};

// The search of an account's first hold: the account key, then "0" up to
// the end of key 0.
void position_on_account(HoldArea& area, std::string_view account_key);

template <class Step>
Failure walk_account(ca::CommonArea c, run::Frame& f, HoldArea& area, std::string_view account_key, Step step) {
    position_on_account(area, account_key);
    int function = rm::kGetGreaterOrEqual;
    // Each read moves one hold on along key 0; the walk ends on a status
    // other than 0 or on the first hold of another account.
    for (;;) {
        const int result = area.call(c, f, function);
        if (result == rm::kNotOpen || result == rm::kEndOfFile) return {};
        if (result != rm::kOk) return {function, result};
        if (!hold::account_key.equals(area.record, account_key)) return {};
        if (Failure failed = step(area)) return failed;
        function = rm::kGetNext;
    }
}

// The held amount of an account: the sum of its active holds.
Failure held_amount(ca::CommonArea c, run::Frame& f, HoldArea& area, std::string_view account_key, Decimal& held);

// Both held amounts of an account.
struct HeldTotals {
    Decimal held{0, 2};
    Decimal reason_02{0, 2};
};
Failure held_totals(ca::CommonArea c, run::Frame& f, HoldArea& area, std::string_view account_key,
                    HeldTotals& totals);
// The held totals of the account record `account` (434 bytes) put into it.
Failure refresh_held_totals(ca::CommonArea c, run::Frame& f, HoldArea& area, fld::Bytes account);

void stamp(ca::CommonArea c, fld::Bytes hold_record);

}  // namespace vq::holds

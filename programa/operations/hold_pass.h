// The hold pass of the operation driver OAHOR191: its two walks over the
// account's holds (file OAHOA05), one before the step program and one after
// the journal step.  The pass belongs to the driver alone; it has its own
// files (OAHOA05, OAHOA04), rules and writes, and works on the driver's
// records by reference.
//
// First walk (before the step).  The account's held amount (0x121) and
// reason-02 held amount (0x129) start at zero; each active hold (state not
// "99") of the account takes the first rule that applies:
//   1. product class "02" and operation code "03" (a fixed-term account
//      cancelled): the held amount back to zero, the hold released;
//   2. reason "01", the class's cheque-release switch "S" and its release
//      date before the process date: the cheque clears (below), the hold is
//      released;
//   3. any reason but "02": its amount added to the held amount;
//   4. reason "02" whose release date has passed: released;
//   5. reason "02" otherwise: its amount added to the held amount.
// When the account has an active hold, it is written (stamps: user and
// station, system time, "1", process date), imaged ("OAHOA02", "01") and
// read again.
//
// Releasing a hold: state "99", stamps (user, station, "1", system time,
// process date), update, image ("OAHOA05", "01"); for a reason other than
// "02" the movement that made the hold is then stamped: the first movement
// of the account from the hold's movement date on whose kind is "1" and
// whose operation number and operation references 2 to 4 are the hold's
// takes the hold's release date as value date (stamps: user, station, "1",
// process date), update, image ("OAHOA04", "01").  A movement that cannot
// be found is simply not stamped.
//
// Clearing a cheque: unless the product's same-day availability switch is
// "S", the account's interest is brought up to date by the interest engine
// (OAHOR209 for class "02", with the operation code and two zero bytes, the
// code put back afterwards; OAHOR140 or OAHOR141 by calculation kind
// otherwise); the first walk's account update writes it.
//
// Second walk (after the journal step), skipped for class "02" with code
// "03": both held amounts start at zero; an active hold of reason "02" adds
// to both, any other active hold to the held amount.  Nothing is written:
// the driver's final update stores both totals.
//
// How the walks read: get-greater-or-equal on key 0 from the account key
// followed by "0", then get-next; a first read answering 3 or 9, a get-next
// answering 9 or a hold of another account end a walk; 84 (locked) is read
// again within the record manager's lock-wait bound.  Any other result is a
// failure: the pass sets the error flag '1' with a message naming the
// routine, the function, the status and the account, and returns false,
// and the driver stops without its final update.  (As first written the
// second walk ended on any result, 84 included, and the driver then stored
// partial held totals.)  The search for a released hold's originating
// movement reads the same way: any answer but a movement, its end or a
// missing file is a failure (as first written it ended the search and the
// movement kept its old value date).
#pragma once

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/fields.h"
#include "procedures/holds.h"
#include "procedures/integra_log.h"
#include "procedures/movement_file.h"
#include "procedures/run_frame.h"

namespace vq::operations {

class HoldPass {
public:
    // The driver's items the pass reads and writes, and its own areas.
    struct Items {
        ca::CommonArea c;
        run::Frame& frame;
        integra::Log& log;
        fld::Bytes operation;      // OPERATION-RECORD (code at 0x25)
        fld::Bytes product;        // PRODUCT-RECORD
        account::Record& account;  // the driver's ACCOUNT-RECORD
        account::KeyAreas& account_areas;
        fld::Bytes product_class;  // PRODUCT-CLASS-RECORD
        holds::HoldArea& hold;
        movements::MovementArea& movement;
        std::string_view program;      // image program id: "OAHOR191"
        std::string_view edited_account;
    };

    explicit HoldPass(Items items) : it_(items) {}

    // The walks; false after a failure, the flag '1' with its message.
    bool first_walk();
    bool second_walk();

private:
    bool read_hold(int function, int& result);
    bool apply_first_rule(bool& active);
    bool release_hold();
    bool stamp_originating_movement();
    bool clear_cheque();
    bool update_account();
    bool failed(std::string_view routine, int function, int status);

    Items it_;
};

}  // namespace vq::operations

// What the two charge collections that follow an operation on a savings
// account share: the pending maintenance charges (OAHOR156, queue OAHOA62)
// and the per-operation fee (OAHOR216, queue OAHOA93).  Both walk the
// account's queued items oldest first and collect each one while the
// account's available amount is above it; each program states in its
// `Rules` what differs.
//
// One collected item, in order:
//   number      under origin 'M' or 'V' the operations module's counter
//               (OPERA05, key institution, three blanks, process year; its
//               number becomes the current operation number); under any
//               other letter the accounting module's numbering record
//               (FCONA06, key institution, office, year, kind), whose
//               number goes into the block's operation number while the
//               current operation number stays as it was; the numbering
//               record is imaged under the program the rules name
//   movement    the debit movement in OAHOA04 (not imaged)
//   journal     the program's own step, when it has one
//   voucher     one line through FCONR04 when the account's category has
//               a fee ledger entry; FCONR96 after the item when the rules
//               close a voucher per item
//   ledger copy when the account's marker, settled by the charge rule,
//               asks for one
//   balance     lowered by the item
//   queue       the item deleted
//   record      the debit note (OAHOA35) or fee-charge record (OAHOA94)
//   account     written with its lowered balance, settled marker and stamp
//
// All or nothing per item: everything above is one record-manager
// transaction, and so are the reads it starts from: the account is read
// again and the account's next item read inside it (the transaction holds
// the root's writer lock), so another station's post on the same account
// waits for the item and is never overwritten by it, and no item is
// collected twice.  A failure rolls the item back (it stays queued, the
// balance, the marker, the current operation number and the block's
// operation number are as before it), sets the flag '1' with a message
// naming the routine, function, status, account and charge date, and ends
// the walk; the items collected before it stay collected.  Called while a
// caller's transaction is open, the collection joins it and leaves the
// abort to the caller.
//
// Mended where the procedures as first written went wrong:
//   * Every failed file call, numbering or posting ended the program with
//     no message and the flag '0': each sets the flag with a message.
//   * The numbering record's insert and update were not examined, so a
//     failed update handed out the same number again: they are examined as
//     the operation counter's are.  A counter at 999999 (operation counter)
//     or 9999999 (numbering record) is refused, never wrapped.
//   * A failure after the balance was lowered (deletion, record) kept the
//     lowered balance with the item still queued: the item's transaction
//     makes that impossible.
//   * An origin letter with no journal routine named none: 'Z' journals
//     through OPERA04, any other such letter is a failure naming it.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "layouts/account_record.h"
#include "layouts/accounting_records.h"
#include "layouts/common_area.h"
#include "layouts/decimal.h"
#include "layouts/fee_records.h"
#include "layouts/fields.h"
#include "layouts/journal_record.h"
#include "layouts/ledger_copy_record.h"
#include "layouts/operations_module_records.h"
#include "procedures/account_file.h"
#include "procedures/integra_log.h"
#include "procedures/ledger_copy.h"
#include "procedures/movement_file.h"
#include "procedures/run_frame.h"
#include "procedures/transaction.h"
#include "procedures/voucher_posting.h"

namespace vq::charges {

inline constexpr std::string_view kNumberingRecords = "FCONA06";
inline constexpr std::string_view kNumberingDescription = "TRAMITACION CREDITOS     ";
inline constexpr std::string_view kNumberingShortDescription = "TRAMITACIO";
inline constexpr std::int64_t kLastNumberingNumber = 9999999;
inline constexpr std::size_t kNumberingAreaSize = 5;
inline constexpr std::string_view kNoNumber = "000000";

// A queued item: the queues of both programs share the PENDING-FEE-RECORD
// layout (PENDING-CHARGE-RECORD is the same).
using Item = pending_fee::Record;

// The two counters a charge is numbered from.
struct Counters {
    operation_counter::Record counter;  // OPERA05
    numbering::Record record;           // FCONA06
    std::uint8_t record_area[kNumberingAreaSize];
    Counters();
    // "00001" to both; the results are not examined.
    void close(ca::CommonArea c, run::Frame& f);
};

// What went wrong in a step, for the message.
struct Failure {
    std::string_view routine;
    int function = 0;
    int status = 0;
    std::string text;  // in place of the status: a used-up counter, a letter
};

// Numbers one charge by the block's origin letter (above).  False with
// `failure` filled when the number could not be given.
bool number_charge(ca::CommonArea c, run::Frame& f, integra::Log& log, Counters& k, fld::Bytes block,
                   fld::CBytes operation, fld::CBytes account, std::string& current_number,
                   std::string_view image_program, Failure& failure);

// The fee ledger entry of the account's category: the product's first
// entry (0x71f) for category '0', its second (0x73d) for a category above
// '0', each only when its first 4 characters are above 4 blanks; empty
// when the item gets no voucher line.
std::string fee_ledger_entry(fld::CBytes product, fld::CBytes account);

// The text of a charge movement: a 14-character prefix, the charge date as
// DD/MM/YYYY and a blank.
std::string movement_text(std::string_view prefix14, std::string_view date8);

// The account's last-update stamp: user, station, system time, '1' and
// the process date.
void stamp_account(ca::CommonArea c, account::Record& a);

// What the voucher line holds from the start of the call, before any line
// is built (and what a close with no line posts): offsets 124 to 150 "0",
// 151 to 170 blanks, 171 to 180 "0".
void start_line(voucher::Line& line);

// "<account> cargo del DD/MM/YYYY": the item in a message.
std::string item_text(fld::CBytes account, std::string_view date8);

// What one program's collection differs in.
struct Rules {
    std::string_view program;          // for messages
    std::string_view image_program;    // the numbering record's image
    std::string_view queue;            // OAHOA62 or OAHOA93
    std::string_view movement_code;    // "26" or "16"
    std::string_view operation_code;   // the movement's operation code
    std::string movement_prefix;       // 14 characters before the date
    std::string_view voucher_text;     // empty: the movement text
    ledger_copies::Writer copy_writer;
    std::string_view record_file;      // OAHOA35 or OAHOA94
    std::string record_description;    // 20 characters at 109 of the record
    bool record_description_from_product = false;  // there the product's currency name instead
    bool number_every_item = true;     // else only while the number is zeros
    bool close_voucher_per_item = true;
    bool entry_class_from_posting_flag = true;  // else the operation's 0x3b
    bool process_date_on_voucher = false;       // else the system date
};

// The program's own items of the call and work areas the walk uses.
struct Items {
    ca::CommonArea c;
    fld::Bytes block;
    fld::CBytes operation;  // the operation being posted
    fld::CBytes product;
    fld::CBytes product_class;
    fld::CBytes caller_account;  // the account as the caller passed it
    account::Record& account;    // the account as re-read, changed in place
    account::KeyAreas& account_areas;
    run::Frame& frame;
    integra::Log& log;
};

// The walk's working areas, in the program's working data.
struct WorkAreas {
    Item item;
    Counters counters;
    movements::MovementArea movement;
    voucher::Posting posting;
    ledger_copy::Record copy;
    debit_note::Record record;
    tx::Unit unit;
    std::string current_number = std::string(kNoNumber);
    bool charged = false;  // an item passed the available-amount test
};

class Collection {
public:
    // The program's step between the movement and the voucher line (the
    // journal record of the maintenance charge); false once it failed
    // (through `fail`).
    using ItemStep = std::function<bool(const Item&)>;

    Collection(const Rules& rules, const Items& items, WorkAreas& w, Decimal available)
        : r_(rules), it_(items), w_(w), available_(available) {}

    void set_journal_step(ItemStep step) { journal_ = std::move(step); }

    // Walks and collects; false when an item failed (flag '1' set).
    bool collect();

    // Flag '1' with the message of a failed call on the item being
    // collected (or the account when none is).
    bool fail(std::string_view routine, int function, int status);
    bool fail(const Failure& f);

    // FCONR96 with the voucher line as it stands; false once it failed.
    bool close_voucher();

    // The account read again (get-equal) over the caller's copy; the result.
    int read_account();
    // The account's stamp rewritten: read again and updated in one
    // transaction; a failure is reported unless the flag is already set.
    // Then the caller's copy receives the account.
    void rewrite_account(fld::Bytes caller_copy, bool write);
    // Close-down: "00001" to the account routine, OAHOA04, OAHOA06, the
    // journal routine of the block's origin letter (a blank becomes 'V';
    // a letter without one closes none), OPERA05, the program's own
    // routines, the queue and the record file; results not examined.
    void close_files(std::initializer_list<run::FileToClose> own);

    const std::string& current_number() const { return w_.current_number; }
    const Decimal& available() const { return available_; }

private:
    enum class Next { Collect, End, Failed };
    Next read_item();
    bool collect_item();
    bool write_movement();
    bool post_voucher_line();
    bool write_ledger_copy(const Decimal& balance_after);
    bool write_record();
    bool posted(int rc, std::string_view routine, int function, bool flag_was_clear);

    const Rules& r_;
    Items it_;
    WorkAreas& w_;
    Decimal available_;
    ItemStep journal_;
    std::string item_text_;
};

}  // namespace vq::charges

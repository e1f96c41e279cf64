// Ledger copies: the copy of a posted movement, with the account's balance
// after it, that a program inserts into OAHOA06 after writing the movement
// (layouts/ledger_copy_record.h).  One builder serves every writer; what
// differs between writers is one row of the table below, handed to the
// builder as a `Writer`, plus the balance after and, where a writer has
// its own, the second date.
//
//   writer                   time        balance after       second date  stamp date   image
//   capitalisation           "24595900"  balance before the  "00000000"   system date  yes
//   (OAHOR88, OAHOR245)                  update + interest
//   interest reversal        "24595500"  balance less the    movement's   system date  yes
//   (OAHOT168A)                          reversal
//   pending charge           system      balance before the  the item's   process      no
//   (OAHOR156)               time        item less the item  date         date
//   per-operation fee        system      balance before the  the item's   process      no
//   (OAHOR216)               time        item less the item  charge date  date
//   journal step (OAHOR05)   system      the step's running  the pending  process      yes
//                            time        balance             row's date   date
//   operation journal        system      the step's running  the pending  process      no
//   (OAHOR159)               time        balance             row's date   date
//   maintenance fee          system      balance less the    movement's   system date  yes
//   (OAHOT32A)               time        fee                 ("00000000")
//   dormant-account fee      system      balance less the    movement's   system date  yes
//   (OAHOT35A)               time        charge              ("00000000") as YYMMDD
//
// Usage, after the movement is written:
//
//     if (ledger_copies::asks_for_copy(account, product, ledger_copies::MarkerRule::Run)) {
//         ledger_copies::Posting p = ledger_copies::of_movement(movement);
//         int result = ledger_copies::write(c, frame, log, copy, p, ledger_copies::kCapitalisation,
//                                         balance_after, "OAHOR88");
//         if (result != 0) ... the writer's failure handling ...
//     }
//
// The journal steps build their `Posting` from the account key and the
// pending row (`of_pending_row`) instead of a movement; the charge
// programs replace the second date with the item's.
//
// What it promises
//   * Every byte of the copy is set: the key, date, office, code fields,
//     references and amount from the posting, the time, balance after and
//     stamps as the writer's row gives them, "1" at 112 and 123, the user
//     and station numbers of the common area.  A fixed time of the row is
//     used as it stands; otherwise the system time is taken when the copy
//     is built (just before the insert).
//   * `write` inserts through OAHOA06 ("00002", key number 0, mode 0) and,
//     after a successful insert, images the copy ("OAHOA06", change kind
//     "00", the program id given) when the writer's row images it.  The
//     result is the routine's; a duplicate key does not occur (the key
//     allows duplicates), and any other non-zero result is the writer's to
//     handle.
//   * `asks_for_copy` applies the marker rule of a writer to the account's
//     ledger-copy marker (0x158) and the product's ledger-copy selector
//     (0x7cb), settling the marker to "L" in the caller's account record
//     where the rule says so (the writer stores it with the account).
#pragma once

#include <string_view>

#include "layouts/common_area.h"
#include "layouts/decimal.h"
#include "layouts/fields.h"
#include "layouts/ledger_copy_record.h"
#include "procedures/integra_log.h"
#include "procedures/run_frame.h"

namespace vq::ledger_copies {

inline constexpr std::string_view kRoutine = "OAHOA06";

// What a copy takes from the posting it follows: views of the caller's
// bytes, each of its field's width (shorter ones are blank-padded).
struct Posting {
    std::string_view account_key;       // 21
    std::string_view date;              // 8, YYYYMMDD
    std::string_view office;            // 3
    std::string_view code;              // 2
    std::string_view sub_type;          // 1
    std::string_view reference_kind;    // 2
    std::string_view operation_suffix;  // 4
    std::string_view operation_number;  // 6
    std::string_view reference_2;       // 3
    std::string_view reference_3;       // 20
    std::string_view reference_4;       // 10
    Decimal amount{0, 2};
    std::string_view second_date;       // 8
};

// The posting of a MOVEMENT-RECORD (171 bytes) as the copy follows it:
// bytes 0-28, 4-6, 40-44, 47-89, the amount at 105 and the second date at
// 113.  The views point into `movement`, which must outlive the posting.
Posting of_movement(fld::CBytes movement);

// The posting of a journal step's pending row (layouts/pending_operation_
// record.h): the row's office (in its account key), detail code as the
// reference kind, references, amount and operation date as the second
// date, the operation's definition suffix and the block's operation
// number; the account key, date, code and sub-type as the step's rules
// give them.  The views point into the arguments, which must outlive the
// posting.
Posting of_pending_row(fld::CBytes row, fld::CBytes operation, fld::CBytes block, std::string_view account_key,
                       std::string_view date, std::string_view code, std::string_view sub_type);

// The stamp date: the system date YYYYMMDD, the system date YYMMDD, or
// the process date.
enum class StampDate { System, SystemShort, Process };

// One row of the writers' table (above).
struct Writer {
    std::string_view time;  // a fixed HHMMSScc of the run; empty: the system time
    StampDate stamp_date;
    bool images;
};
inline constexpr Writer kCapitalisation{"24595900", StampDate::System, true};
inline constexpr Writer kInterestReversal{"24595500", StampDate::System, true};
inline constexpr Writer kPendingCharge{{}, StampDate::Process, false};
inline constexpr Writer kOperationFee{{}, StampDate::Process, false};
inline constexpr Writer kJournalStep{{}, StampDate::Process, true};
inline constexpr Writer kOperationJournal{{}, StampDate::Process, false};
inline constexpr Writer kMaintenanceFee{{}, StampDate::System, true};
inline constexpr Writer kDormantFee{{}, StampDate::SystemShort, true};
inline constexpr Writer kDepositInsurance{{}, StampDate::System, false};

// Fills every byte of `copy` (129 bytes) from the posting, the writer's
// row and the balance after the movement.
void build(ca::CommonArea c, fld::Bytes copy, const Posting& posting, const Writer& writer,
           const Decimal& balance);

// Builds the copy into `copy`, inserts it through OAHOA06 and images it
// when the writer's row says so; the result of the insert.
int write(ca::CommonArea c, run::Frame& f, integra::Log& log, ledger_copy::Record& copy, const Posting& posting,
          const Writer& writer, const Decimal& balance, std::string_view image_program);

// The writers' rules on the account's marker:
//   Run      (capitalisation, interest reversal): only when the product's
//            selector is "S", "F", "3" or "4"; a marker "S" or blank is
//            then settled to "L"; a copy when the marker is "L".
//   Charge   (pending charges, per-operation fee): a marker "S" becomes
//            "L"; a blank becomes "L" when the selector is one of those
//            four; a copy when the marker is "L".
//   Journal  (journal step): a copy unless the marker is "N"; nothing is
//            settled (the step's own conditions on the class and the
//            batch marker are the step's).
enum class MarkerRule { Run, Charge, Journal };
bool asks_for_copy(fld::Bytes account, fld::CBytes product, MarkerRule rule);

}  // namespace vq::ledger_copies

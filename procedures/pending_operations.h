// The pending-operation file OAHOA99 as the operation programs use it: the
// driver's emptying, the inserts of every writer and the walks of the
// settlement and the journal step.  Every call is the ACCESS-CALL on
// "OAHOA99" with the 129-byte row area (layouts/pending_operation_record.h),
// key number "0000" and no key areas.
//
//   use               function  mode  results
//   emptying: start   00009     -1    0 a row; 3, 9 the file is empty
//   emptying: delete  00004     -1    0 done
//   walk: start       00009      0    0 a row; 9 nothing to read (the
//                                     journal also takes 3 so)
//   walk: next        00006      0    0 a row; 9 end of file (the unit
//                                     count also takes 3 so, mode -2)
//   insert            00002     -1    (the settlement's tax row: mode 0)
//   close             00001      -    not tested
// Any other result is a failure, which the caller reports (procedures/
// failure.h) and which ends its work.
//
//     pending::Record row;
//     pending_operations::Walk walk(c, account_key, row, pending_operations::kSettlementWalk);
//     while (walk.next()) apply(row);
//     if (walk.end() == pending_operations::Walk::End::kFailure) ...walk.function(), walk.status()
#pragma once

#include <cstdint>
#include <string_view>

#include "layouts/common_area.h"
#include "layouts/decimal.h"
#include "layouts/fields.h"
#include "layouts/pending_operation_record.h"

namespace vq::pending_operations {

inline constexpr std::string_view kRoutine = "OAHOA99";
inline constexpr int kStepMode = -1;  // the driver's and the step programs' inserts
inline constexpr int kTaxRowMode = 0;  // the settlement's tax row

// A call that failed: its function and the record manager's status.
struct Failure {
    int function = 0;
    int status = 0;
    bool failed() const { return status != 0; }
};

// Deletes every row of the file, of whatever account: from the first row in
// key order, one row at a time, until the file is empty (3 or 9).  Each
// turn deletes a row, so the loop ends with the file's rows.
Failure empty_file(ca::CommonArea c, pending::Record& row);

// Stamps a row with the writer's user and station numbers (common area) and
// the date of writing (the system date; the process date in the item steps).
void stamp(fld::Bytes row, ca::CommonArea c, std::int64_t written_on);

// A row as the step programs queue it: the account key, the process date as
// entry date, the row type, sub-type and amount, detail code "00", operation
// number "000000", reference 2 "000", references 3 and 4 blank, operation
// date zero, the description, the writer's stamps with `written_on`.
pending::Record step_row(ca::CommonArea c, std::string_view key, std::string_view type, std::string_view sub_type,
                         const Decimal& amount, std::string_view description, std::int64_t written_on);

// Inserts a complete row; the status (0 done).
int insert(ca::CommonArea c, pending::Record& row, int mode = kStepMode);

// Closes the routine ("00001"); the result is not tested by any caller.
void close(ca::CommonArea c, pending::Record& row, int key_number = 0);

// How a walk treats what it meets.
struct WalkRules {
    bool other_account_ends;  // true: the settlement; false: skipped (the journal)
    bool not_open_is_empty;   // a first read answering 3 counts as an empty file
    bool skip_zero_amounts;   // the journal, unless the operation code is "20"
    // Every row is handed over, of whatever account and amount: the walker
    // filters them itself (the fixed-term journal step).
    bool every_row = false;
    bool not_open_ends = false;  // a later read answering 3 ends the walk too
    int mode = 0;                // the reads' mode item
};
inline constexpr WalkRules kSettlementWalk{true, false, false};
inline constexpr WalkRules kJournalWalk{false, true, true};
// The fixed-term journal step: every row, only 9 ends the walk.
inline constexpr WalkRules kFixedTermJournalWalk{false, false, false, true};
// The unit count of the fixed-term postings: 3 and 9 end the walk, as does
// another account's row; mode -2.
inline constexpr WalkRules kUnitCountWalk{true, true, false, false, true, -2};
// The journal's rules for an operation code.
WalkRules journal_walk(std::string_view operation_code2);

// A walk over one account's rows in key order, from a key of 73 "0".
class Walk {
public:
    enum class End { kNone, kEmpty, kOtherAccount, kEndOfFile, kFailure };

    Walk(ca::CommonArea c, fld::CBytes account_key21, pending::Record& row, WalkRules rules);

    // The next row of the account, in `row`: true; false once the walk has
    // ended, `end()` saying how.
    bool next();

    End end() const { return end_; }
    int function() const { return failure_.function; }  // of a failure
    int status() const { return failure_.status; }

private:
    ca::CommonArea c_;
    std::uint8_t key_[21];
    pending::Record& row_;
    WalkRules rules_;
    bool started_ = false;
    End end_ = End::kNone;
    Failure failure_;
};

}  // namespace vq::pending_operations

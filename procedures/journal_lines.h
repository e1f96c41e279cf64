// Journal lines: how a journal step turns the pending rows of an account
// (layouts/pending_operation_record.h) into the lines of the operation's
// journal (layouts/journal_record.h) and stores each through the journal
// routine of the block's origin letter (procedures/journal_call.h).
//
// Two steps build them the same way: the operation journal OAHOR159 (one
// operation on one account) and the fixed-term posting's journal step
// OAHOR05.  What they share is written here once; where they differ the
// step hands its own value in:
//
//   what                    operation journal           fixed-term posting
//   class of a line         the class table, or the     its own code list (a
//                           row's direction             code in neither refused)
//   time, system date       one clock reading: its      the clock's time, the
//                           time, the call's start      process date
//                           date or its own date
//   kind of a tax line      the operation's kind digit  "3" for code "01" on a
//                           on a fixed-term account,    fixed-term account,
//                           else "4"                    else "4"
//   tax operation read      a failure other than a      its result not looked at
//                           missing record fails it
//   the line's image        none                        "OPERA04" after the store
//
// Usage, for each row of the account:
//
//     journal_lines::Sources s{c, block, operation, account, row};
//     journal_lines::fill(line, s, {line_class, now.time, system_date});
//     if (pending::is_tax_row_type(row_type))
//         journal_lines::tax_line(line, row_type, description, tax_kind);
//     if (!journal_lines::store(c, {program, edited_account}, block, line, areas))
//         ...the step fails; the message is already in the common area...
//
// What it promises
//   * `fill` sets every field of the line: the record is cleared first and
//     all fifteen amounts are zero before the row's amount goes into the
//     line amount.
//   * `store` never calls a routine by an empty or guessed name: an origin
//     letter outside the table and a routine not linked in are refused
//     with a message naming them, any other non-zero result is a failure
//     naming the routine, the function and the status; each sets the error
//     flag '1' and answers false.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "layouts/common_area.h"
#include "layouts/decimal.h"
#include "layouts/fields.h"
#include "layouts/journal_record.h"
#include "layouts/operation_records.h"
#include "procedures/journal_call.h"
#include "procedures/run_frame.h"

namespace vq::journal_lines {

// The description of a capitalisation line of a cancellation.
inline constexpr std::string_view kCapitalisationText = "CAPITALIZACION INTERES";

// What a line is built from: the items of the step's call and the pending
// row in hand.
struct Sources {
    ca::CommonArea c;
    fld::CBytes block, operation, account, row;
};

// What the step gives every line of its own.
struct Stamp {
    std::string_view line_class;  // "1" or "2" (the step's class of the operation code)
    std::string_view time;        // HHMMSScc
    Decimal system_date;          // YYYYMMDD
};

// Every field as an ordinary line of the row holds it: the row's
// institution and currency, the block's office and operation number, the
// operation's group, code, definition suffix and description, the row's
// sub-type as line kind, the account's product, office, number and check
// character, the row's references, its amount as the line amount and the
// mark "1".
void fill(journal_record::Record& line, const Sources& s, const Stamp& stamp);

// The ordinary line of a tax row ("29" charged, "30" returned): the tax
// operation's description, group "005", definition codes "9971", class
// "1" and code "90" for a charge, "2" and "96" for a return.
void tax_line(journal_record::Record& line, std::string_view row_type, std::string_view description,
              std::string_view line_kind);

// On a cancellation line, a tax row's group "005", code "90" class "1"
// definition "9971" (charged, "29") or code "95" class "2" definition
// "9970" (returned, "30"), and its line kind; false, and nothing changed,
// for any other row.  The amount is the step's.
bool cancellation_tax(journal_record::Record& line, std::string_view row_type, std::string_view line_kind);

// The first line of a settlement before maturity: class "2", the
// operation's kind digit, the account's balance after it.
void settlement_line(journal_record::Record& line, fld::CBytes operation, fld::CBytes account);

// The line that takes the settlement's interest back: class "1", kind "4",
// balance after zero.
void settlement_interest_line(journal_record::Record& line);

// Reads the tax operation "0997" "1" of the operation's institution from
// OPERA01 into `tax`, its description "ITF - DEPOSITOS" put in before the
// read so that it stands when the operation is not on file; the result of
// the read, for the step to judge.
int read_tax_operation(ca::CommonArea c, run::Frame& f, operation::Record& tax, fld::CBytes operation,
                       std::span<std::uint8_t> area_1, std::span<std::uint8_t> area_2);

// Who stores: the program named in a failure and the account it worked.
struct Step {
    std::string_view program;
    std::string_view edited_account;
};

// Stores the line through the journal routine of the block's origin
// letter (a blank letter becomes "V" in the block); false, with the error
// flag and the message set, when it could not.
bool store(ca::CommonArea c, const Step& step, fld::Bytes block, journal_record::Record& line,
           journal_call::Areas& areas);

// Closes the journal routine of the block's origin letter, when it has one.
void close(ca::CommonArea c, fld::Bytes block, journal_record::Record& line, journal_call::Areas& areas);

}  // namespace vq::journal_lines

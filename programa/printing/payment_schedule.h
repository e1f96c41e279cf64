// The interest payment schedule ("cronograma") of one fixed-term account,
// as OAHOR231 (wide, two copies of 65 characters, paged) and OAHOR236
// (narrow, 38 characters, one heading) print it: one line per pending
// schedule row (state "1" or lower) with its due date and the interest to
// pay, under a heading with the institution, the account and its holder,
// and a total line unless the total is zero.
//
// The procedure both follow (`print_schedule`):
//   1. start-up with the program id; the print-configuration key's second
//      part "0" and the block's office;
//   2. nothing for a product class other than "02";
//   3. (OAHOR231 only, through `before_engine`) the hand-over to OAHOR236;
//   4. the fixed-term engine OAHOR209 with the account's maturity date as
//      the process date, the process date restored on every path;
//   5. the printer set-up look-up;
//   6. the rows from the account key and eight "0" (get-greater-or-equal,
//      then get-next), each pending row printed after the heading when one
//      is due, its interest added to the total;
//   7. the total line when the total is not zero; no end call ("98") after
//      the last line, as the suite's forms expect;
//   8. the run log; OAHOA87 is not closed.
// Every line carries the layout's document code also into the common
// area's page-control item (0x554).  A line the printer refuses gets one
// "98" and ends the document.
//
// Where it goes beyond the routine it replaces
//   * The error flag is tested after the engine (and after the narrow
//     document in OAHOR231): a schedule the engine failed to bring up to
//     date is not printed, and the engine's message stays.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "layouts/decimal.h"
#include "layouts/operation_records.h"
#include "layouts/schedule_record.h"
#include "procedures/interest_call.h"
#include "procedures/printing.h"
#include "procedures/run_frame.h"

namespace vq::schedule_print {

struct Working {
    run::Frame frame;
    print::Setup setup;
    print::Document document;
    schedule::Record row;
    interest_call::WorkAmount work_amount;
    std::uint8_t engine_item[2] = {' ', ' '};
};

class Layout {
public:
    virtual ~Layout() = default;
    virtual std::string_view document_code() const = 0;
    // Lines of the heading; called when a heading is due.
    virtual std::vector<std::string> heading(const parameter_set::ParameterSet& p) = 0;
    // Whether a heading is due before the next row (the first always is).
    virtual bool heading_due(bool first_row) const = 0;
    virtual std::string row(const schedule::Record& r) const = 0;
    virtual std::string total(const Decimal& total) const = 0;
    // Called once a row line is printed.
    virtual void row_printed() {}
    // Runs after the class check and before the engine; false ends the
    // call before the engine with the close-down.
    virtual bool before_engine(const parameter_set::ParameterSet&) { return true; }
};

// The whole call; returns Smena04's return code.
int print_schedule(const parameter_set::ParameterSet& p, Working& w, std::string_view program, Layout& layout);

// A due date as both layouts print it: dd/mm/yyyy, the day's leading zero
// a blank.
std::string due_date(const schedule::Record& r);
// An amount with thousands separators and two decimals, right-aligned in
// `width` positions.
std::string amount(const Decimal& v, std::size_t width);

inline constexpr std::string_view kTitle = "CRONOGRAMA DE PAGOS DE INTERESES AL ";

}  // namespace vq::schedule_print

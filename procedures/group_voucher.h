// The accounting voucher of one group of accounts in a daily-close run
// that posts per control break (the fee runs, the deposit-insurance and
// provision vouchers, the dormancy runs, the capitalisation): the run form
// of the voucher posting (procedures/voucher_posting.h) with one voucher
// line buffer for the whole run, a line posted through FCONR04 per amount
// of the group that qualifies, then exactly one FCONR96, the line buffer
// holding the last line built, whether or not a line qualified.
//
//     group_voucher::Voucher v;              // in the run's working data
//     v.start_run();                         // the line filled with "0"
//     ...
//     group_voucher::Entry e[] = {{first_total > 0, [&](voucher::Line& l) { fill_line(c, l, values); }}, ...};
//     group_voucher::post(c, frame, v, e);   // FCONR04 per entry that posts, one FCONR96
//     ...
//     v.close_down(c, frame);                // the voucher routine's close, at the end
//
// What it promises
//   * The origin letter starts 'V' and becomes 'Z' at the first posting
//     under the automatic-close marker (it is never set back); the 20-
//     character argument 8 and the other items of the run form stay as
//     initialised: "0000" as the code, "OAHO" as the module codes.
//   * `post` calls each entry's fill just before its FCONR04, so the line
//     carries that entry's fields; entries that do not post are not filled.
//     An entry may name its own module code (argument 7) and a context word
//     it is posted under (cleared after its FCONR04).  The FCONR96 follows
//     the last entry, the line filled first by `Steps::before_close` where
//     the run gives one.  No return code is examined.
//   * `Steps` say what a run does around the routines: the program entered
//     again after each FCONR04 and after the FCONR96 (none by default, so
//     the current program stays what the run left it), and whether an error
//     flag raised by a posting ends the voucher there, with no FCONR96 (the
//     fee runs, the fund and the provision post the whole voucher whatever
//     the flag).
//   * The run decides whether the group posts at all (a group with nothing
//     to post calls neither routine); that is each run's rule.
//
// The voucher line (`fill_line`) is written field by field in line order
// from `LineValues`, every one of its 404 bytes: the run's institution,
// currency, office codes, the process date, the entry class, the voucher
// number, the ledger account, "0000", the entry kind, the description, the
// amount (as given: the runs pass magnitudes, the provision its signed
// sum), zero, the run's text at 120 ("0000" or blanks), zeros, blanks,
// zeros, the user number, the account key of zeros, blanks, the operation
// code block and definition as given, the second description, the station
// number, the date stamp at 393 (the system date, or the process date), "1"
// and the system time at 399 (HHMMSScc, or HHMMSS).  `fill_group_fields`
// writes every field but the ledger account, the entry kind and the
// amount, for a close that carries the last line's.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "layouts/common_area.h"
#include "layouts/decimal.h"
#include "procedures/run_frame.h"
#include "procedures/voucher_posting.h"

namespace vq::group_voucher {

struct Voucher {
    voucher::Posting posting;
    voucher::RunItems items;
    Voucher();
    voucher::Line& line() { return posting.line; }
    // The line filled with "0" characters, as a run does once at its start.
    void start_run();
    // The voucher routine's close call of the close-down.
    void close_down(ca::CommonArea c, run::Frame& f);
};

// Where the date stamp at 393 comes from.
enum class StampDate { System, Process };

// The values of one voucher line; what every run writes the same way (the
// process date, the user and station numbers, the zero and blank fields)
// the fill takes from the common area or writes itself.
struct LineValues {
    std::string_view institution;             // 4
    std::string_view currency;                // 3
    std::string offices;                      // 6: two office codes of 3
    std::string_view entry_class;             // 1
    Decimal voucher_number{0, 0};             // 9(6)
    std::string_view ledger_account;          // 30
    std::string_view entry_kind;              // 1
    std::string_view description;             // 35
    Decimal amount{0, 2};
    std::string_view second_description;      // 150
    std::string_view text_120 = "0000";       // 4 characters at 120, as they stand
    std::string_view operation_code = "003000";        // 6 at 226
    std::string_view operation_definition = "000000";  // 6 at 232, as they stand
    StampDate stamp_date = StampDate::System;
    std::size_t time_digits = 8;              // of the system time HHMMSScc: 8, or 6
};

// Every field of the line.
void fill_line(ca::CommonArea c, voucher::Line& line, const LineValues& v);
// Every field but the ledger account, the entry kind and the amount.
void fill_group_fields(ca::CommonArea c, voucher::Line& line, const LineValues& v);

struct Entry {
    bool posts = false;
    std::function<void(voucher::Line&)> fill;
    std::string_view module;   // argument 7 for this line (4); empty: as it stands
    std::string_view context;  // the context word the line is posted under; empty: none
};

// What a run does around the posting routines of its voucher.
struct Steps {
    std::string_view program;       // entered again after each routine; empty: none
    bool ends_at_error_flag = false;  // a raised error flag ends the voucher, no FCONR96
    std::function<void(voucher::Line&)> before_close;  // fills the line for FCONR96; empty: as it stands
};

// FCONR04 for each entry that posts, in order, then one FCONR96.  False
// when the error flag ended the voucher (`Steps::ends_at_error_flag`).
bool post(ca::CommonArea c, run::Frame& f, Voucher& v, std::span<const Entry> entries, const Steps& steps = {});
// The same with a posting and form items of the run's own (the operation
// form of a posting block).
bool post(ca::CommonArea c, run::Frame& f, voucher::Posting& p, const voucher::FormItems& form,
          std::span<const Entry> entries, const Steps& steps = {});

}  // namespace vq::group_voucher

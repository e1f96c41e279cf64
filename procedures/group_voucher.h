// The accounting voucher of one group of accounts in a daily-close run
// that posts per control break (the fee runs; the form of the deposit-
// insurance and provision vouchers): the run form of the voucher posting
// (procedures/voucher_posting.h) with one voucher line buffer for the whole
// run, a line posted through FCONR04 per amount of the group that
// qualifies, then exactly one FCONR96, the line buffer holding the last
// line built, whether or not a line qualified.
//
//     group_voucher::Voucher v;              // in the run's working data
//     v.start_run();                         // the line filled with "0"
//     ...
//     group_voucher::Entry e[] = {{first_total > 0, [&] { fill line 1 }}, ...};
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
//     The FCONR96 follows the last entry.  No result is examined.
//   * The run decides whether the group posts at all (a group with nothing
//     to post calls neither routine); that is each run's rule.
#pragma once

#include <functional>
#include <span>

#include "layouts/common_area.h"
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

struct Entry {
    bool posts = false;
    std::function<void(voucher::Line&)> fill;
};

// FCONR04 for each entry that posts, in order, then one FCONR96.
void post(ca::CommonArea c, run::Frame& f, Voucher& v, std::span<const Entry> entries);

}  // namespace vq::group_voucher

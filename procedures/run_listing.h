// The listing of a daily-close run that posts per group: its page state,
// and the lines of the running group held back until the group is posted.
//
// A run whose groups are each one record-manager transaction (the group's
// accounts with their voucher) lists a group only once the group has
// committed: a group rolled back by a failure leaves no line of its own in
// the report, and what the report shows was posted.  The run builds its
// headings, detail and totals lines into `HeldLines` as it goes, in the
// order it would print them; after the commit it prints them, and after a
// rollback it drops them.
//
//     w.held.add("01", detail_line());          // while the group runs
//     ... voucher, then the group's commit ...
//     w.held.print(c, w.frame, w.report);       // the group's lines, in order
//
// What it promises
//   * `Pages` is the page state a listing keeps itself: the page number
//     (4 digits), the line count on the page (2 digits) and the
//     heading-needed flag, set at the start.  `past_page_length` compares
//     the line count as the listings compare it: "00" and the 2-digit count
//     against the common area's 4-digit lines per page, as text.
//   * `HeldLines::print` writes the held lines to the report spool in the
//     order they were added, each with its carriage control, inside one
//     record-manager transaction of its own (or the caller's, when one is
//     open), so that a group's lines cost one commit; then it forgets them.
//     A commit that fails is an operating error: the error flag '1' with a
//     message naming `program`, the spool's lines file, the function and
//     the status.  Failures of single lines are the spool's to show.
//   * `drop` forgets the held lines without printing them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "layouts/common_area.h"
#include "procedures/run_frame.h"
#include "procedures/spool.h"

namespace vq::listing {

struct Pages {
    std::int64_t page = 0;    // 9(4)
    int line_count = 0;       // 9(2)
    bool heading_needed = true;

    bool past_page_length(ca::CommonArea c) const;
    // One more line on the page (the count wraps at 100 as a 2-digit item).
    void count_line() { line_count = (line_count + 1) % 100; }
};

class HeldLines {
public:
    void add(std::string_view carriage_control, std::string_view text);
    void print(ca::CommonArea c, run::Frame& f, spool::Report& report, std::string_view program);
    void drop() { lines_.clear(); }
    bool empty() const { return lines_.empty(); }
    std::size_t size() const { return lines_.size(); }

private:
    struct Line {
        char carriage_control[2];
        std::string text;
    };
    std::vector<Line> lines_;
};

}  // namespace vq::listing

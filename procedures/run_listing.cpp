/*
 * Tests whether a page is full and keeps copies of a group's lines until print writes them to the
 * spool, emptying the list whether or not the transaction could be begun or committed.
 */
#include "procedures/run_listing.h"

#include "procedures/failure.h"
#include "procedures/transaction.h"
#include "platform/rm/btrieve.h"

namespace vq::listing {

bool Pages::past_page_length(ca::CommonArea c) const {
    // Text order equals numeric order because both sides have four digits: a count of 61 gives
    // "0061", which is greater than "0060".
    const char count[4] = {'0', '0', static_cast<char>('0' + line_count / 10), static_cast<char>('0' + line_count % 10)};
    return std::string_view(count, 4) > ca::lines_per_page.text(c);
}

void HeldLines::add(std::string_view carriage_control, std::string_view text) {
    Line l;
    // A short carriage control is filled with blanks, so "1" becomes "1 "; characters after the
    // second are ignored.
    l.carriage_control[0] = carriage_control.size() > 0 ? carriage_control[0] : ' ';
    l.carriage_control[1] = carriage_control.size() > 1 ? carriage_control[1] : ' ';
    l.text.assign(text);
    lines_.push_back(std::move(l));
}

void HeldLines::print(ca::CommonArea c, run::Frame& f, spool::Report& report, std::string_view program) {
    if (lines_.empty()) return;
    tx::Unit unit;
    const int begun = unit.begin(c);
    for (const Line& l : lines_)
        spool::write_line(c, f, report, std::string_view(l.carriage_control, 2), l.text);
    lines_.clear();
    if (begun != rm::kOk) return;  // written one by one, each kept as it went
    if (const int ended = unit.commit(c); ended != rm::kOk)
        failure::fail_status(c, program, "SPOLA02", rm::kEndTransaction, ended);
}

}  // namespace vq::listing

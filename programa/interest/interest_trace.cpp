/*
 * Turns an accrual's daily figures into fixed-width text and writes them to one file per account.
 * set_up comes first in each call: it fixes the layout, resets the date and decides whether a file
 * is open at all. The header's write_line then calls write only while the file is open, and write
 * joins the results of the formatters, which hold no state. The line's columns rest on their fixed
 * output widths.
 */
#include "programa/interest/interest_trace.h"

#include <cmath>
#include <cstdio>

#include "layouts/account_record.h"
#include "platform/host/file_watch.h"

namespace vq::interest {
namespace {

// Fills from the right, so digits beyond the width are lost from the left; zero or a negative
// value leaves all zeros.
std::string digits(std::int64_t v, int width) {
    std::string s(static_cast<std::size_t>(width), '0');
    for (int i = width - 1; i >= 0 && v > 0; --i, v /= 10) s[static_cast<std::size_t>(i)] = static_cast<char>('0' + v % 10);
    return s;
}

}  // namespace

std::string trace_date(std::string_view d) {
    if (d.size() < 8) return "00/00/0000";
    std::string out;
    out.reserve(10);
    out.append(d.substr(6, 2)).append("/").append(d.substr(4, 2)).append("/").append(d.substr(0, 4));
    return out;
}

std::string trace_amount(std::int64_t cents) {
    const bool negative = cents < 0;
    // Adding one before negating keeps the most negative 64-bit value from overflowing.
    std::uint64_t v = negative ? static_cast<std::uint64_t>(-(cents + 1)) + 1 : static_cast<std::uint64_t>(cents);
    v %= 1000000000000000ULL;  // 13 integer digits and 2 decimals
    std::string out(20, ' ');
    out[19] = static_cast<char>('0' + v % 10);
    out[18] = static_cast<char>('0' + (v / 10) % 10);
    out[17] = '.';
    std::uint64_t whole = v / 100;
    int pos = 16;
    int in_group = 0;
    do {
        if (in_group == 3) {
            out[static_cast<std::size_t>(pos--)] = ',';
            in_group = 0;
        }
        out[static_cast<std::size_t>(pos--)] = static_cast<char>('0' + whole % 10);
        whole /= 10;
        ++in_group;
    } while (whole > 0);
    // Thirteen whole digits and four commas fill columns 0 to 16, leaving pos at -1, so the sign
    // is then dropped; -123456 ends in "-1,234.56".
    if (negative && pos >= 0) out[static_cast<std::size_t>(pos)] = '-';
    return out;
}

std::string trace_short_rate(std::int64_t rate_units5) {
    // The first 7 of the rate's 9 digits: its last two decimals cut off.
    std::string d = digits(rate_units5 % 1000000000, 9);
    // 1234567 units (12.34567) become "001234567" and then "0012.345".
    return d.substr(0, 4) + "." + d.substr(4, 3);
}

std::string trace_long_rate(std::int64_t rate_units6) {
    std::string d = digits(rate_units6 % 10000000000, 10);
    return d.substr(0, 4) + "." + d.substr(4, 6);
}

std::string trace_factor(double factor) {
    // The negated test also catches NaN; from 1e7 on, the seven whole digits would not be enough.
    if (!(factor >= 0) || factor >= 1e7) factor = 0;
    // The small addition keeps a product that lands just under a whole number from losing a unit.
    std::int64_t u = static_cast<std::int64_t>(std::floor(factor * 1e5 + 1e-9));
    std::string d = digits(u, 12);
    return d.substr(0, 1) + "," + d.substr(1, 3) + "," + d.substr(4, 3) + "." + d.substr(7, 5);
}

std::string trace_switch_path(char drive) { return std::string(1, drive) + ":\\VARQ\\externos\\trace.dat"; }

std::string trace_path(char drive, std::string_view key, TraceLayout layout) {
    std::string p(1, drive);
    p += ":\\VARQ\\exportar\\";
    // The key's fields lie where the account record holds them.
    auto part = [&](const auto& field) { p.append(key.substr(field.offset, field.width)).append("_"); };
    part(account::office);
    part(account::product);
    part(account::currency);
    part(account::number);
    part(account::check_character);
    p += layout == TraceLayout::kDailyCompounding ? "140" : "141";
    p += ".txt";
    return p;
}

void InterestTrace::set_up(ca::CommonArea c, std::string_view account_key, TraceLayout layout) {
    layout_ = layout;
    date_ = "00000000";
    // Without this, an account traced with the switch file gone could still write into the
    // previous account's file.
    file_.close();
    const char drive = ca::drive_letter(c);
    // The switch file is asked after on every call: the host keeps the
    // answer while nothing in its folders changes.
    if (host::watched_file_exists(trace_switch_path(drive))) file_.open_output(trace_path(drive, account_key, layout));
}

void InterestTrace::write(const Amount& balance, const LongRate& rate, int day_base, double factor,
                          const Amount& day_interest) {
    std::string line;
    line.reserve(86);
    line += trace_date(date_);
    line += '|';
    line += trace_amount(balance.units());
    line += '|';
    // The rate arrives with 6 decimals; trace_short_rate expects units of 5.
    line += layout_ == TraceLayout::kDailyCompounding ? trace_short_rate(Fixed<9, 5>(rate).units())
                                                      : trace_long_rate(rate.units());
    line += '|';
    line += digits(day_base % 10000, 4);
    line += '|';
    line += trace_factor(factor);
    line += '|';
    line += trace_amount(day_interest.units());
    line += '|';
    file_.write(line);  // a failed write is passed over
}

}  // namespace vq::interest

// The interest trace: while the switch file <drive>:\VARQ\externos\trace.dat
// exists, each accrual call writes the account's trace file in
// <drive>:\VARQ\exportar\, one "|"-separated line per accrued day.
//
// File name: office_product_currency_number_check_ then "140" or "141" and
// ".txt" (the institution is not part of it; the product is the account
// key's).  Lines, six fields each followed by "|":
//
//   OAHOR140 (83 characters)          OAHOR141 (86 characters)
//   0-9    date  dd/mm/yyyy           0-9    date
//   11-30  running balance  amount    11-30  running balance
//   32-39  day's rate  9999.999       32-42  day's rate  9999.999999
//   41-44  day base  9999             44-47  day base
//   46-60  factor  9,999,999.99999    49-63  factor
//   62-81  day's interest  amount     65-84  day's interest
//
// amount: 20 characters, right-aligned, 13 integer digits in groups of
// three with commas, a point and 2 decimals; leading zeros and their commas
// blank, the units digit always shown.  The factor is cut to 5 decimals.
// The running balance is kept with its sign (an overdrawn day earns
// nothing); a negative balance shows a minus sign before its first digit.
//
// The trace never affects the computation: a file that cannot be opened or
// written is passed over silently, and nothing reaches the error flag.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "layouts/common_area.h"
#include "layouts/fixed.h"
#include "platform/host/files.h"

namespace vq::interest {

enum class TraceLayout { kDailyCompounding /*140*/, kNominalEffective /*141*/ };

// The form of each field, for the line writer and its tests.
std::string trace_date(std::string_view yyyymmdd);         // "05/03/2024"
std::string trace_amount(std::int64_t cents);              // 20 characters
std::string trace_short_rate(std::int64_t rate_units5);    // "0005.000"
std::string trace_long_rate(std::int64_t rate_units6);     // "0005.000000"
std::string trace_factor(double factor);                   // "0,000,000.00013"

std::string trace_switch_path(char drive);
// The trace path of the account whose key is `account_key` (21 bytes).
std::string trace_path(char drive, std::string_view account_key, TraceLayout layout);

class InterestTrace {
public:
    // Set-up, once per call: opens the account's trace file for output
    // (emptying it) when the switch file exists, and prepares the line with
    // its date at 00/00/0000.
    void set_up(ca::CommonArea c, std::string_view account_key, TraceLayout layout);
    bool is_open() const { return file_.is_open(); }

    // The fields of the line being built for the day being accrued.
    void set_date(std::string_view yyyymmdd) { date_.assign(yyyymmdd); }
    // Writes the day's line; a write on a file not open is passed over.
    // The balance and the day's interest are shown cut to 2 decimals, the
    // rate as the routine holds it (9 digits with 5 decimals in OAHOR140,
    // 10 with 6 in OAHOR141).
    template <int BD, int BS, int RD, int RS>
    void write_line(const Fixed<BD, BS>& balance, const Fixed<RD, RS>& rate, int day_base, double factor,
                    const Fixed<15, 4>& day_interest) {
        if (is_open()) write(Amount(balance), LongRate(rate), day_base, factor, Amount(day_interest));
    }
    void close() { file_.close(); }

private:
    using LongRate = Fixed<10, 6>;
    void write(const Amount& balance, const LongRate& rate, int day_base, double factor, const Amount& day_interest);

    host::LineFile file_;
    TraceLayout layout_ = TraceLayout::kDailyCompounding;
    std::string date_ = "00000000";
};

}  // namespace vq::interest

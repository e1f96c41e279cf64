// Calendar dates as the library keeps them: YYYYMMDD and DDMMYYYY digits.
// One leap-year rule for the whole library, the Gregorian one (divisible by
// 4, and not by 100 unless by 400).  Day serials count days from 0001-01-01
// so that a difference of serials is a count of days.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vq::dates {

struct Ymd {
    int year = 0;
    int month = 0;
    int day = 0;
    friend bool operator==(const Ymd&, const Ymd&) = default;
};

bool is_leap(int year);
int days_in_month(int year, int month);  // 0 for a month outside 1-12
bool is_valid(const Ymd& d);

// Parse 8 digits; std::nullopt when not digits or not a real date.
std::optional<Ymd> parse_yyyymmdd(std::string_view text);
std::optional<Ymd> parse_ddmmyyyy(std::string_view text);
std::optional<Ymd> from_yyyymmdd(std::int64_t v);

std::string yyyymmdd(const Ymd& d);
std::string ddmmyyyy(const Ymd& d);
std::string dd_mm_yyyy(const Ymd& d, char sep = '/');  // "31/12/2026"
std::int64_t as_number(const Ymd& d);                  // 20261231

std::int64_t serial(const Ymd& d);
Ymd from_serial(std::int64_t serial);
std::int64_t days_between(const Ymd& from, const Ymd& to);  // to - from
Ymd add_days(const Ymd& d, std::int64_t days);

// The period-end date of an account that has none: the last day of the
// period of an interest frequency in months ("01", "02", "03", "04", "06",
// "12"; any other value as "01") that holds `process`, in its year.
Ymd period_end(const Ymd& process, std::string_view frequency2);

// "ENERO" ... "DICIEMBRE", with "SETIEMBRE", blank-padded to 9; blanks for
// a month outside 1-12.
std::string month_name(int month);
// The month as the closing lines of the printed forms centre it in 9
// positions ("  ENERO  ", "   MAYO  ", "SETIEMBRE"); blanks outside 1-12.
std::string centred_month_name(int month);
// The month as the titles of the fixed-term reports (renewals, interest
// credits, maturities) centre it: as above, but May "  MAYO   ".
std::string title_month_name(int month);

}  // namespace vq::dates

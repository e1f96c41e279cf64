/*
 * Reads dates from digit texts and numbers, writes them back, counts days between them and finds
 * period ends and Spanish month names. The readers reject impossible dates through is_valid; the
 * writers and the day arithmetic take the fields as given. Differences and shifts of dates go
 * through serial and from_serial, which must share one offset to stay inverses.
 */
#include "layouts/dates.h"

#include <cstdio>

namespace vq::dates {

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

// The month needs no test of its own: days_in_month gives 0 for a month outside 1-12, so no day
// meets both bounds.
bool is_valid(const Ymd& d) {
    return d.year >= 1 && d.year <= 9999 && d.day >= 1 && d.day <= days_in_month(d.year, d.month);
}

namespace {
// Does no bounds check on t: both parsers test for a length of 8 first.
std::optional<int> digits(std::string_view t, std::size_t from, std::size_t n) {
    int v = 0;
    for (std::size_t i = from; i < from + n; ++i) {
        if (t[i] < '0' || t[i] > '9') return std::nullopt;
        v = v * 10 + (t[i] - '0');
    }
    return v;
}
std::optional<Ymd> checked(std::optional<int> y, std::optional<int> m, std::optional<int> d) {
    if (!y || !m || !d) return std::nullopt;
    Ymd out{*y, *m, *d};
    if (!is_valid(out)) return std::nullopt;
    return out;
}
}  // namespace

std::optional<Ymd> parse_yyyymmdd(std::string_view t) {
    if (t.size() != 8) return std::nullopt;
    return checked(digits(t, 0, 4), digits(t, 4, 2), digits(t, 6, 2));
}

std::optional<Ymd> parse_ddmmyyyy(std::string_view t) {
    if (t.size() != 8) return std::nullopt;
    return checked(digits(t, 4, 4), digits(t, 2, 2), digits(t, 0, 2));
}

std::optional<Ymd> from_yyyymmdd(std::int64_t v) {
    if (v < 0 || v > 99999999) return std::nullopt;
    // 20240305 gives 2024, then 202403 % 100 = 3, then 5. The range test above keeps the year to
    // four digits.
    Ymd d{static_cast<int>(v / 10000), static_cast<int>(v / 100 % 100), static_cast<int>(v % 100)};
    if (!is_valid(d)) return std::nullopt;
    return d;
}

std::string yyyymmdd(const Ymd& d) {
    char b[16];
    std::snprintf(b, sizeof b, "%04d%02d%02d", d.year % 10000, d.month % 100, d.day % 100);
    return b;
}

std::string ddmmyyyy(const Ymd& d) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d%02d%04d", d.day % 100, d.month % 100, d.year % 10000);
    return b;
}

std::string dd_mm_yyyy(const Ymd& d, char sep) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d%c%02d%c%04d", d.day % 100, sep, d.month % 100, sep, d.year % 10000);
    return b;
}

std::int64_t as_number(const Ymd& d) { return std::int64_t{d.year} * 10000 + d.month * 100 + d.day; }

// Days from civil, proleptic Gregorian (H. Hinnant's algorithm), shifted so
// that 0001-01-01 is day 0.
std::int64_t serial(const Ymd& d) {
    // Years run from March here, so January and February count with the year before and a leap day
    // falls at the year's end.
    std::int64_t y = d.year - (d.month <= 2 ? 1 : 0);
    // Division truncates toward zero, so 399 is taken off a negative y to round the era down,
    // which keeps yoe within 0-399.
    std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    std::int64_t yoe = y - era * 400;
    std::int64_t mp = (d.month + 9) % 12;
    // Days before month mp, counting March as 0: April gives (153 + 2) / 5 = 31, the length of
    // March.
    std::int64_t doy = (153 * mp + 2) / 5 + d.day - 1;
    std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 306 - 365;  // 0000-03-01 based -> 0001-01-01 = 0
}

Ymd from_serial(std::int64_t s) {
    std::int64_t z = s + 306 + 365;
    std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    std::int64_t doe = z - era * 146097;
    // Leap days come out before the division. Day 1460 is the 29 February that ends the fourth
    // year: 1459 / 365 = 3, where 1460 / 365 would give 4.
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t y = yoe + era * 400;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    std::int64_t mp = (5 * doy + 2) / 153;
    int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return Ymd{static_cast<int>(y + (month <= 2 ? 1 : 0)), month, day};
}

std::int64_t days_between(const Ymd& from, const Ymd& to) { return serial(to) - serial(from); }

Ymd add_days(const Ymd& d, std::int64_t days) { return from_serial(serial(d) + days); }

Ymd period_end(const Ymd& process, std::string_view frequency2) {
    const int month = process.month;
    int target = month;
    // Integer division rounds the month up to a multiple of the period: May gives 6 / 2 * 2 = 6
    // here and 8 / 4 * 4 = 8 for "04".
    if (frequency2 == "02") target = (month + 1) / 2 * 2;
    else if (frequency2 == "03") target = (month + 2) / 3 * 3;
    else if (frequency2 == "04") target = (month + 3) / 4 * 4;
    else if (frequency2 == "06") target = month <= 6 ? 6 : 12;
    else if (frequency2 == "12") target = 12;
    return {process.year, target, days_in_month(process.year, target)};
}

std::string month_name(int month) {
    static const char* kNames[] = {"ENERO",  "FEBRERO",   "MARZO",   "ABRIL",     "MAYO",      "JUNIO",
                                   "JULIO",  "AGOSTO",    "SETIEMBRE", "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"};
    std::string out = (month >= 1 && month <= 12) ? kNames[month - 1] : "";
    // The longest names have 9 letters, so this pads and never cuts.
    out.resize(9, ' ');
    return out;
}

std::string centred_month_name(int month) {
    static const char* kNames[] = {"  ENERO  ", " FEBRERO ", "  MARZO  ", "  ABRIL  ", "   MAYO  ", "  JUNIO  ",
                                   "  JULIO  ", " AGOSTO  ", "SETIEMBRE", " OCTUBRE ", "NOVIEMBRE", "DICIEMBRE"};
    return (month >= 1 && month <= 12) ? kNames[month - 1] : std::string(9, ' ');
}

std::string title_month_name(int month) {
    return month == 5 ? std::string("  MAYO   ") : centred_month_name(month);
}

}  // namespace vq::dates

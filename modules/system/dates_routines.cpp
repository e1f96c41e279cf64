// SCONR30, SCONR38 and SCONR08: the system module's date routines.
//
// SCONR30 — days between two dates.
//   Arguments: common area; from-date 9(8) YYYYMMDD; to-date 9(8) YYYYMMDD;
//   day count 9(4) out; in some calls a fifth item, mode 9(1) ("2").
//   The day count receives the plain difference to-date minus from-date in
//   calendar days (Gregorian rule).  The mode item is accepted and changes
//   nothing.
//   Where it knowingly differs: the count cannot be negative or above four
//   digits, so a to-date before the from-date gives "0000" and a difference
//   above 9999 gives "9999" (never the low four digits of a larger count,
//   which would make a long-idle account look recently active).  A
//   from-date "00000000" (an account that never moved) is the longest gap
//   there is and gives "9999"; any other date that is not a valid date
//   gives "0000".  The error flag is not touched, because the dormancy runs
//   pass such dates in the normal course.
//
// SCONR38 — a date plus a number of days.
//   Arguments: common area; date 9(8) DDMMYYYY; result date 9(8) DDMMYYYY
//   out; days 9(4); mode 9(1) ("2", the only mode in use).
//   The result receives the date plus the days.  A start date that is not a
//   valid date, or a result beyond year 9999, leaves "00000000" in the
//   result and reports through the error flag and message text, so a
//   schedule is never built on a made-up date.
//
// SCONR08 — validity of a date.
//   Arguments: date 9(8) YYYYMMDD; status X(2) out (no common area).
//   The status receives "00" when the date is a real calendar date
//   (Gregorian rule, years 0001 to 9999) and "01" otherwise, digits that
//   are not digits included.  A call with fewer or shorter items changes
//   nothing and returns 1.
//
// All three return 0.
#include <algorithm>
#include <string>

#include "layouts/common_area.h"
#include "layouts/dates.h"
#include "platform/host/runtime.h"
#include "modules/system/system_files.h"

namespace vq::sys {
namespace {

std::string_view digits_of(const call_args::Area& a, std::size_t n) {
    return std::string_view(reinterpret_cast<const char*>(a.data), n);
}

void put_digits(const call_args::Area& a, std::int64_t v, std::size_t n) {
    for (std::size_t i = n; i-- > 0;) {
        a.data[i] = static_cast<std::uint8_t>('0' + v % 10);
        v /= 10;
    }
}

constexpr std::int64_t kMostDays = 9999;

int sconr30(call_args::Args args) {
    if (!arguments_fit(args, 4, {ca::kSize, 8, 8, 4})) {
        if (!args.empty() && args[0].size >= ca::kSize) ca::fail(ca::from_args(args), "SCONR30: lista de argumentos no valida");
        return 1;
    }
    auto from = dates::parse_yyyymmdd(digits_of(args[1], 8));
    auto to = dates::parse_yyyymmdd(digits_of(args[2], 8));
    std::int64_t days = 0;
    if (from && to)
        days = std::clamp<std::int64_t>(dates::days_between(*from, *to), 0, kMostDays);
    else if (digits_of(args[1], 8) == "00000000" && to)
        days = kMostDays;
    put_digits(args[3], days, 4);
    return 0;
}

int sconr38(call_args::Args args) {
    if (!arguments_fit(args, 4, {ca::kSize, 8, 8, 4})) {
        if (!args.empty() && args[0].size >= ca::kSize) ca::fail(ca::from_args(args), "SCONR38: lista de argumentos no valida");
        return 1;
    }
    ca::CommonArea c = ca::from_args(args);
    auto start = dates::parse_ddmmyyyy(digits_of(args[1], 8));
    bool days_ok = true;
    std::int64_t days = 0;
    for (char ch : digits_of(args[3], 4)) {
        days_ok = days_ok && ch >= '0' && ch <= '9';
        days = days * 10 + (ch - '0');
    }
    put_digits(args[2], 0, 8);
    if (!start || !days_ok) {
        ca::fail(c, "SCONR38: fecha o dias no validos: " + printable(digits_of(args[1], 8)) + " + " +
                        printable(digits_of(args[3], 4)));
        return 0;
    }
    dates::Ymd result = dates::add_days(*start, days);
    if (result.year > 9999) {
        ca::fail(c, "SCONR38: la fecha resultante pasa del anio 9999");
        return 0;
    }
    std::string text = dates::ddmmyyyy(result);
    std::copy(text.begin(), text.end(), args[2].data);
    return 0;
}

int sconr08(call_args::Args args) {
    if (!arguments_fit(args, 2, {8, 2})) return 1;
    const bool valid = dates::parse_yyyymmdd(digits_of(args[0], 8)).has_value();
    args[1].data[0] = '0';
    args[1].data[1] = valid ? '0' : '1';
    return 0;
}

}  // namespace
}  // namespace vq::sys

VQ_ENTRY(SCONR08, vq::sys::sconr08)
VQ_ENTRY(SCONR30, vq::sys::sconr30)
VQ_ENTRY(SCONR38, vq::sys::sconr38)

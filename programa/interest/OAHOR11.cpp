// OAHOR11: day count from one date to another for a product.
//
// Items: common area; product record (not read); product-class record (the
// class at offset 37 selects the rule); from-date 9(8); to-date 9(8);
// day count 9(4), the result.  Fixed-term products (class "02") get the
// system module's count (SCONR30).  Every other class gets a calendar walk
// month by month, in which classes "01", "03" and "04" also count the
// from-day itself:
//   * same month: to-day - from-day + 1, for every class;
//   * same year: the first month's days, every month between, the to-day;
//     a to-month earlier in the year runs on through December (the year is
//     not changed, February keeps the from-year's length);
//   * across years: the same, month by month, through each new year.
// The from-date is walked in place and comes back as the walk leaves it.
// A count of 10,000 or more keeps its last 4 digits.
//
// Unusable dates give 0 and never an endless or out-of-range walk: a
// to-date that is "00000000" or not a real date (month 00 or above 12, a
// day the month does not have) is replaced by the from-date; a from-date
// that is not a real date, or a to-date in an earlier year or earlier in
// the same month, counts 0 and leaves both dates as they came.
//
// The routine reports nothing; it does not test the context word and does
// not write the current program name.
#include <cstring>
#include <string>

#include "layouts/dates.h"
#include "layouts/product_records.h"
#include "procedures/run_frame.h"

namespace vq::interest {
namespace {

struct Working {
    run::Frame frame;
};

struct Date {
    int year, month, day;
};

Date split(const std::uint8_t* d) {
    auto num = [&](int at, int n) {
        int v = 0;
        for (int i = 0; i < n; ++i) v = v * 10 + (d[at + i] - '0');
        return v;
    };
    return {num(0, 4), num(4, 2), num(6, 2)};
}

void put(std::uint8_t* d, const Date& v) {
    std::string s = dates::yyyymmdd({v.year, v.month, v.day});
    std::memcpy(d, s.data(), 8);
}

bool is_real_date(const std::uint8_t* d) {
    return dates::parse_yyyymmdd(std::string_view(reinterpret_cast<const char*>(d), 8)).has_value();
}

class MonthLengths {
public:
    explicit MonthLengths(int year) { set_february(year); }
    void set_february(int year) { february_ = dates::is_leap(year) ? 29 : 28; }
    int operator()(int month) const { return month == 2 ? february_ : dates::days_in_month(2001, month); }

private:
    int february_ = 28;
};

bool counts_from_day(std::string_view product_class) {
    return product_class == "01" || product_class == "03" || product_class == "04";
}

// The tail of the same-year count: month by month from the month after the
// from-date's up to the to-date's month, wrapping December into January.
long tail(Date& from, const Date& to, const MonthLengths& length) {
    long count = 0;
    for (int months = 0; months < 12; ++months) {
        if (++from.month > 12) from.month = 1;
        if (from.month == to.month) return count + to.day;
        count += length(from.month);
    }
    return count;  // cannot be reached: the to-month is 01 to 12
}

long count_days(Date& from, const Date& to, std::string_view product_class) {
    MonthLengths length(from.year);
    const long first_month = length(from.month) - from.day + (counts_from_day(product_class) ? 1 : 0);
    if (from.year == to.year && from.month == to.month) return to.day - from.day + 1;
    if (from.year == to.year) return first_month + tail(from, to, length);
    long count = first_month;
    // The to-year is later (checked by the caller): one pass per month.
    for (;;) {
        if (++from.month > 12) {
            ++from.year;
            from.month = 1;
            from.day = 1;
            length.set_february(from.year);
        }
        if (from.year == to.year) {
            --from.month;
            return count + tail(from, to, length);
        }
        count += length(from.month);
    }
}

int oahor11(call_args::Args args, Working& w) {
    if (args.size() < 6 || args[0].size < ca::kSize || args[2].size < product_class::kSize || args[3].size < 8 ||
        args[4].size < 8 || args[5].size < 4)
        return 3;
    ca::CommonArea c{args[0].data};
    run::start_up(c, w.frame, "OAHOR11", {.load_record_manager = false, .enter_program_name = false});
    std::uint8_t* from_date = args[3].data;
    std::uint8_t* to_date = args[4].data;
    std::uint8_t* days = args[5].data;
    std::memcpy(days, "0000", 4);

    if (std::memcmp(to_date, "00000000", 8) == 0 || !is_real_date(to_date)) std::memcpy(to_date, from_date, 8);
    if (std::memcmp(from_date, to_date, 8) == 0) return run::close_down(c, w.frame);

    const std::string_view product_class = product_class::product_class.get(fld::CBytes(args[2].data, args[2].size));
    if (product_class == product_class::kFixedTerm) {
        host::call("SCONR30", {c.area(), call_args::Area{from_date, 8}, call_args::Area{to_date, 8}, call_args::Area{days, 4}});
        return run::close_down(c, w.frame);
    }
    if (!is_real_date(from_date)) return run::close_down(c, w.frame);
    Date from = split(from_date);
    const Date to = split(to_date);
    const bool earlier = to.year < from.year || (to.year == from.year && to.month == from.month && to.day < from.day);
    if (earlier) return run::close_down(c, w.frame);

    long count = count_days(from, to, product_class) % 10000;
    put(from_date, from);
    std::string d = std::to_string(count);
    d.insert(0, 4 - d.size(), '0');
    std::memcpy(days, d.data(), 4);
    return run::close_down(c, w.frame);
}

}  // namespace
}  // namespace vq::interest

VQ_PROGRAM(OAHOR11, vq::interest::Working, vq::interest::oahor11)

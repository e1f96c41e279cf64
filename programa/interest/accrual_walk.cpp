#include "programa/interest/accrual_walk.h"

namespace vq::interest {

std::string AccrualDay::text() const {
    char buf[9];
    std::int64_t n = number();
    for (int i = 7; i >= 0; --i, n /= 10) buf[i] = static_cast<char>('0' + n % 10);
    buf[8] = 0;
    return std::string(buf, 8);
}

void AccrualDay::step() {
    ++day;
    if (day > dates::days_in_month(year, month)) {
        day = 1;
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
}

std::optional<AccrualDay> process_day(std::string_view process_date) {
    auto d = dates::parse_yyyymmdd(process_date);
    if (!d) return std::nullopt;
    return AccrualDay{d->year, d->month, d->day};
}

std::optional<AccrualDay> period_start(std::string_view process_date, std::string_view start_date, bool fixed_term) {
    if (fixed_term) {
        auto d = dates::parse_yyyymmdd(start_date);
        if (!d) return std::nullopt;
        return AccrualDay{d->year, d->month, d->day};
    }
    auto p = process_day(process_date);
    if (!p) return std::nullopt;
    return AccrualDay{p->year, p->month, 0};
}

bool is_credit_code(std::string_view code) {
    if (code.size() != 2) return false;
    return code == "01" || code == "05" || code == "21" || code == "22" || code == "25" || code == "27";
}

std::int64_t keep_digits(std::int64_t v, int digits) {
    static constexpr std::int64_t kPowers[19] = {1,
                                                 10,
                                                 100,
                                                 1000,
                                                 10000,
                                                 100000,
                                                 1000000,
                                                 10000000,
                                                 100000000,
                                                 1000000000,
                                                 10000000000,
                                                 100000000000,
                                                 1000000000000,
                                                 10000000000000,
                                                 100000000000000,
                                                 1000000000000000,
                                                 10000000000000000,
                                                 100000000000000000,
                                                 1000000000000000000};
    return v % kPowers[digits < 0 ? 0 : digits > 18 ? 18 : digits];
}

}  // namespace vq::interest

/*
 * Turns the dates of an accrual call into its first and end day, steps through the days between,
 * and stores the result once the movement walk has ended. Dates that do not parse come back empty,
 * so a caller must test both ends before walking. hand_back comes last and passes a failed walk on
 * to report_read_failure. Nothing is kept between calls.
 */
#include "programa/interest/accrual_walk.h"

#include "layouts/account_record.h"

namespace vq::interest {

std::string AccrualDay::text() const {
    char buf[9];
    std::int64_t n = number();
    // Filled from the right so leading zeros stay; day 0 of March 2024 gives "20240300".
    for (int i = 7; i >= 0; --i, n /= 10) buf[i] = static_cast<char>('0' + n % 10);
    buf[8] = 0;
    return std::string(buf, 8);
}

void AccrualDay::step() {
    ++day;
    // Day 0 becomes 1 and never rolls over here; 20231231 becomes 20240101.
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
    // Built directly because day 0 would not parse as a date. For process date 20240315, days 0 to
    // 14 are accrued, 15 in all.
    return AccrualDay{p->year, p->month, 0};
}

bool is_credit_code(std::string_view code) {
    if (code.size() != 2) return false;
    return code == "01" || code == "05" || code == "21" || code == "22" || code == "25" || code == "27";
}

int day_base_of(fld::CBytes product_record, fld::CBytes account_record) {
    // Equal dates still give 365.
    if (!(account::accrual_start_date.text(account_record) > product::day_base_date.text(product_record))) return 365;
    bool numeric = true;
    std::int64_t b = product::day_base.num(product_record, &numeric);
    return numeric ? static_cast<int>(b) : 0;
}

void report_read_failure(ca::CommonArea c, std::string_view program, fld::CBytes account_record,
                         const ReadFailure& f) {
    std::string text(program);
    if (f.value_date.empty()) {
        text += ": lectura de ";
        text += f.file;
        text += " terminada con resultado ";
        text += std::to_string(f.result);
    } else {
        text += ": movimiento de ";
        text += f.file;
        text += " con fecha valor no valida ";
        text += f.value_date;
    }
    text += " en la cuenta ";
    text += account::display_key(account_record);
    text += "; el interes devuelto solo cubre los dias calculados hasta entonces";
    ca::fail(c, text);
}

void hand_back(ca::CommonArea c, std::string_view program, fld::Bytes account_record, const AccruedInterest& accrued,
               const std::optional<Decimal>& last_tier_rate, const ReadFailure& failure) {
    // 50 units of 0.0001: 12.3450 becomes 12.3500 and is stored as 12.35, while 12.3449 becomes
    // 12.3499 and is stored as 12.34.
    constexpr Fixed<4, 4> kHalfCent = Fixed<4, 4>::from_units(50);
    account::accrued_interest.set(account_record, accrued + kHalfCent);  // the move cuts to 2 decimals
    if (last_tier_rate) account::account_rate.set(account_record, *last_tier_rate);
    // Must follow the store above, which would otherwise overwrite the zero; the rate stays set.
    if (account::interest_stop_flag.equals(account_record, "S")) account::accrued_interest.set(account_record, 0);
    if (failure) report_read_failure(c, program, account_record, failure);
}

}  // namespace vq::interest

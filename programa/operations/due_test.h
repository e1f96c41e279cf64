// The operation driver's due test: whether an account may take an
// operation on the process date.  One rule, in one place.
//
// An account is refused while:
//   * its next capitalisation date is "19999999" or, compared as text,
//     above "99999900": the account is cancelled;
//   * it is not fixed term (class "02") and its capitalisation is more than
//     one period overdue: the process date is after its due date, the next
//     capitalisation date plus the product's capitalisation frequency in
//     months (carried into the year; the same day, or the month's last day
//     when the month has fewer days: "20240131" plus "01" is "20240229").
//     A capitalisation on the last day of its month is a month-end
//     period: it is due on the last day of the due month ("20241130" plus
//     "03" is "20250228", "20240430" plus "01" is "20240531"), so an
//     account capitalised at the end of a short month is not refused on
//     the last days of its one period of grace.
// Any other account takes the operation: one whose capitalisation is
// current, a created account ("00000000", not capitalised yet), a
// fixed-term account whatever its dates.  So an account takes every
// operation of its period, up to and including the day one period after
// the capitalisation it still owes; the daily close's capitalisation moves
// the date on.
//
// A next capitalisation date that is not a date (and not one of the values
// above) is refused too: its due date cannot be told.  A frequency that is
// not two digits counts its non-digits as 0, so an account without one is
// refused from the day after its next capitalisation date.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "layouts/dates.h"

namespace vq::operations {

enum class DueVerdict {
    kDue,           // the account takes the operation
    kCancelled,     // "19999999" or above "99999900"
    kOverdue,       // the process date is after the due date
    kNotADate,      // the next capitalisation date is no date
};

struct DueTest {
    DueVerdict verdict = DueVerdict::kDue;
    std::string due_date;  // YYYYMMDD when there is one (kOverdue, and kDue on a frequency test)
    bool due() const { return verdict == DueVerdict::kDue; }
};

// The next capitalisation date `next8` plus `frequency2` months, the day
// kept or cut to the month's last (a month's last day stays the last);
// none when `next8` is not a date.  A date
// past the year 9999 is "99991231", which no process date passes.
inline std::optional<std::string> due_date(std::string_view next8, std::string_view frequency2) {
    const auto next = dates::parse_yyyymmdd(next8);
    if (!next) return std::nullopt;
    auto digit = [](char ch) { return ch >= '0' && ch <= '9' ? ch - '0' : 0; };
    const int months = frequency2.size() >= 2 ? digit(frequency2[0]) * 10 + digit(frequency2[1]) : 0;
    const int index = next->month - 1 + months;
    dates::Ymd due{next->year + index / 12, index % 12 + 1, 0};
    if (due.year > 9999) return std::string("99991231");
    const int last = dates::days_in_month(due.year, due.month);
    const bool month_end = next->day == dates::days_in_month(next->year, next->month);
    due.day = month_end || next->day > last ? last : next->day;
    return dates::yyyymmdd(due);
}

inline DueTest due_test(std::string_view next8, std::string_view process8, std::string_view frequency2,
                        bool fixed_term) {
    if (next8 == "19999999" || next8 > std::string_view("99999900")) return {DueVerdict::kCancelled, {}};
    if (next8 == "00000000" || fixed_term) return {DueVerdict::kDue, {}};
    const auto due = due_date(next8, frequency2);
    if (!due) return {DueVerdict::kNotADate, {}};
    if (process8 > std::string_view(*due)) return {DueVerdict::kOverdue, *due};
    return {DueVerdict::kDue, *due};
}

// Why the account `account` (edited) is refused, for the message text.
inline std::string due_refusal(const DueTest& t, std::string_view next8, std::string_view account) {
    std::string shown(next8);
    for (char& ch : shown)
        if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) > 0x7e) ch = ' ';
    const std::string who = "la cuenta " + std::string(account);
    switch (t.verdict) {
        case DueVerdict::kCancelled:
            return who + " esta cancelada (proxima capitalizacion " + shown + "); no admite operaciones";
        case DueVerdict::kOverdue: {
            const auto next = dates::parse_yyyymmdd(next8);
            const auto due = dates::parse_yyyymmdd(t.due_date);
            return who + " tiene la capitalizacion del " + (next ? dates::dd_mm_yyyy(*next) : shown) +
                   " atrasada mas de un periodo (vencio el " + (due ? dates::dd_mm_yyyy(*due) : t.due_date) +
                   "); no admite operaciones hasta que se capitalice";
        }
        case DueVerdict::kNotADate:
            return who + " tiene una fecha de proxima capitalizacion no valida: " + shown;
        case DueVerdict::kDue:
            break;
    }
    return {};
}

}  // namespace vq::operations

// The operation driver's due test: whether an account may take an
// operation on the process date.  One rule, in one place.
//
// An account is not due while its next period-end date is "19999999" or,
// compared as text, above "99999900".  A fixed-term account (class "02") is
// due otherwise, whatever the process date.  Any other account is due from
// its due date on: the next period-end date with its two month digits
// replaced by the month plus the product's capitalisation frequency, added
// as two-digit numbers and kept to two digits, year and day unchanged.
//
// The rule is kept as the suite has it: a month sum of 13 to 99 gives a
// month that no date of that year reaches ("20241430" for November plus
// "03"), so such an account is due only from 1 January of the next year;
// a sum of 100 or more loses its hundreds ("99" on a May date gives month
// "04" of the same year).  A digit that is not a digit counts as 0.
#pragma once

#include <string>
#include <string_view>

namespace vq::operations {

inline std::string due_date(std::string_view next_period_end8, std::string_view frequency2) {
    auto digit = [](char ch) { return ch >= '0' && ch <= '9' ? ch - '0' : 0; };
    const int month = digit(next_period_end8[4]) * 10 + digit(next_period_end8[5]);
    const int frequency = digit(frequency2[0]) * 10 + digit(frequency2[1]);
    const int sum = (month + frequency) % 100;
    std::string due(next_period_end8);
    due[4] = static_cast<char>('0' + sum / 10);
    due[5] = static_cast<char>('0' + sum % 10);
    return due;
}

inline bool is_due(std::string_view next_period_end8, std::string_view process_date8, std::string_view frequency2,
                   bool fixed_term) {
    if (next_period_end8 == "19999999" || next_period_end8 > std::string_view("99999900")) return false;
    if (fixed_term) return true;
    return process_date8 >= due_date(next_period_end8, frequency2);
}

}  // namespace vq::operations

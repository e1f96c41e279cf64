// The report of the maintenance-fee runs, "CARGO MANTENIMIENTO DE CUENTA
// AL  " and the process date: 64-column lines (spool codes "10" and
// "064"), a page heading of eight lines, a detail line per charged account
// and a total line per group of office, currency and product; no grand
// total.  The two runs differ in a few places, stated once in their
// `ReportForm`.
//
//   line  control  columns (from 1)
//   1     "99"     1-44 institution name, first half; 47-54 the program
//                  id; 56-60 "PAG.-"; 61-64 page number
//   2     "01"     1-44 second half of the name; 46-54 "PRACTICAS" in
//                  practice mode
//   3     "02"     11-44 "CARGO MANTENIMIENTO DE CUENTA AL  "; 45-54 the
//                  process date dd/mm/yyyy
//   4     "01"     18-47 product description
//   5     "02"     1-25 office name; the form's marker at 30; the
//                  currency name at the form's column
//   6, 8  "01"     64 "-"
//   7     "01"     1-16 the form's account title; 20-47 "        APELLIDOS
//                  Y  NOMBRES"; 56-63 " IMPORTE"
// After a heading the line count is 9; a detail or total line adds 1, and
// a count above the common area's lines per page asks for a heading before
// the next line.  The heading is printed before the first line of a page
// and before the first line after every break (`heading_due`).
//
//   detail "01": office, "-", product, "-", currency, "-", the last five
//                digits of the account number, "-", check character in
//                1-19; the first 33 characters of the holder name in
//                21-53; the amount in the form's picture ending at the
//                form's column; "C" in 65 when the form marks an account
//                left at zero
//   total  "01": "TOTAL " in 1-6; "    Nº CUENTAS" in 12-25 (the º is the
//                code page 850 byte A7); the count ending in 40, the
//                amount ending in 64, in the form's pictures
//
// Lines are held for the group in progress and handed to the spool when
// the group is committed (`flush`), so the report shows only what the
// files show: a group rolled back leaves no line on the spool or its text
// copy (`discard`).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "layouts/common_area.h"
#include "layouts/decimal.h"
#include "layouts/fields.h"
#include "procedures/run_frame.h"
#include "procedures/spool.h"

namespace vq::charges {

struct ReportForm {
    std::string_view program;               // heading line 1
    std::string_view office_line_marker;    // heading line 5, at 30; empty for none
    std::size_t currency_column;            // heading line 5, from 1
    std::string_view account_title;         // heading line 7
    std::string_view detail_picture;
    std::size_t detail_end;                 // last column of the amount
    bool zero_balance_marker;               // "C" in 65
    std::string_view count_picture;         // ending in 40
    std::string_view total_picture;         // ending in 64
};

class FeeReport {
public:
    explicit FeeReport(const ReportForm& form) : form_(form) {}

    // The heading fields that stay for the run.
    void start(ca::CommonArea c);
    void set_office_name(std::string_view name25) { office_name_ = std::string(name25); }
    void set_currency_name(std::string_view name20) { currency_name_ = std::string(name20); }
    void set_product_description(std::string_view text30) { product_description_ = std::string(text30); }
    void ask_heading() { heading_due_ = true; }

    // One charged account of `account` (an ACCOUNT-RECORD).
    void detail(ca::CommonArea c, fld::CBytes account, const Decimal& amount, bool left_at_zero);
    void total(ca::CommonArea c, std::int64_t count, const Decimal& amount);

    // The group's lines to the spool, or dropped.
    void flush(ca::CommonArea c, run::Frame& f, spool::Report& spool);
    void discard() { held_.clear(); }

private:
    void heading_if_due();
    void count_line(ca::CommonArea c);
    void hold(std::string_view control, std::string text) { held_.emplace_back(std::string(control), std::move(text)); }

    ReportForm form_;
    std::string institution_name_;  // 88
    std::string practice_;
    std::string date_text_;
    std::string office_name_, currency_name_, product_description_;
    bool heading_due_ = true;
    std::int64_t page_ = 0;
    int line_count_ = 0;
    std::vector<std::pair<std::string, std::string>> held_;
};

}  // namespace vq::charges

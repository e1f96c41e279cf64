// The lines of the printed account statement "ESTADO DE CUENTA" and of its
// HTML form: what one account's statement shows, and each line of both
// forms built from it.  OAHOR30 decides which lines to write and when; the
// texts are made here.
//
// Printed lines are 80 characters (the column-heading line 83), columns
// counted from 1 in the comments.  Edited forms:
//   E14 ---,---,---.--        E13 --,---,---.--
//   T19 ZZZZ,ZZZ,ZZZ,ZZZ.ZZ   T18 ZZZ,ZZZ,ZZZ,ZZZ.ZZ   S18 ---,---,---,---.--
//   D10 ZZ/ZZ/ZZZZ of DDMMYYYY   N7 ZZZZZZ and a blank   P5 Z,ZZZ
//
// HTML lines are records of 250 characters written without their trailing
// blanks.  Every value taken from data (names, addresses, descriptions,
// concepts, cheque numbers, the account key) is written with "&", "<",
// ">", '"' and "'" escaped, so a statement never carries markup or script
// from a record; the fixed fragments and the template lines are written as
// they stand.  An escaped line may be longer than 250 characters: it is
// never cut inside an entity.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "layouts/decimal.h"

namespace vq::statements {

// The heading of one account, as the report pages and the HTML head show it.
struct Heading {
    std::string institution_name;      // 88
    std::string process_date;          // dd/mm/yyyy, the day's leading zero blank
    std::string hour;                  // 2, the leading zero blank
    std::string minute;                // 2
    int page = 0;                      // 4 digits
    std::string class_description;     // 30
    std::string currency_description;  // 20
    std::string account_key;           // 21
    std::string holder_name;           // 40
    std::string address;               // 40
    std::string holding_type;          // "2" joint, "5" solidary: co-holders shown
    std::vector<std::string> co_holders;  // the non-blank names, 40 each
};

// One movement line of the statement.
struct MovementLine {
    std::string date;            // YYYYMMDD
    std::string transaction;     // 6 digits
    std::string statement_text;         // 25; 22 shown
    Decimal amount;
    std::int64_t value_date = 0; // DDMMYYYY as validated; 0 none
    bool value_date_stored = false;  // the line carries a value date (HTML)
    Decimal balance;             // running balance after the line
    std::string cheque_number;   // 10; blank: not a cheque
};

// The closing values of one account.
struct Closing {
    Decimal accounting_balance, average, retention, draw_retention, available, credits, charges;
    std::string process_date;    // dd/mm/yyyy, the day's leading zero blank (report)
    std::string process_date_full;  // dd/mm/yyyy (HTML)
};

struct ReportLine {
    std::string control;  // "99", "01", "02"
    std::string text;
};

// --- The printed report ------------------------------------------------------

// Heading lines 1 to 11 of a page, the co-holder lines included.
std::vector<ReportLine> report_heading(const Heading& h);
std::string report_opening(const Decimal& previous_balance);
std::string report_movement(const MovementLine& m);
// The four closing lines: accounting balance, average and retention,
// credits and available, charges and draw retention.
std::vector<std::string> report_closing(const Closing& c);
std::string report_cancelled();

// --- The HTML statement ------------------------------------------------------

std::string html_escape(std::string_view value);

// The heading block that follows the template lines.
std::vector<std::string> html_heading(const Heading& h);
std::vector<std::string> html_opening(const Decimal& previous_balance);  // "<h3>", row, "</h3>"
std::string html_movement(const MovementLine& m);
std::vector<std::string> html_closing(const Closing& c);  // "<h4>", 3 rows, "</h4>"
std::vector<std::string> html_cancelled();
std::vector<std::string> html_end();  // "</table>", "</body>", "</html>"

// The co-holder mark of a holding type: " Y" joint, " Y-O" solidary; empty
// for a type that shows no co-holders.
std::string_view co_holder_mark(std::string_view holding_type);

}  // namespace vq::statements

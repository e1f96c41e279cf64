// The account statements as the suite's menu requests them: the statement
// line file OAHOA24 emptied first (the library leaves that to its caller),
// then either the batch OAHOR29A over the header file OAHOA23 (preparation
// and print in one call), or one account through OAHOR29 followed by the
// print OAHOR30, released after the call.  The header and concept files
// are the caller's and are used as they stand.
//
// What it promises
//   * The programs' error flag and message come back in the outcome; a
//     line file that cannot be emptied stops the run before any program is
//     called.
//   * Where the output went: the report the print spooled, the HTML
//     statements of the dated folder and the number of mail command lines
//     of its ESTADOS.BAT (which nothing runs).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "layouts/common_area.h"

namespace vq::jobs {

struct StatementRequest {
    std::string account;     // "OOO-PPP-CCC-NNNNNNN-K": one account; empty: the header file's batch
    std::string start_date;  // one account: its first day, YYYYMMDD
};

struct StatementOutcome {
    int clear_status = 0;            // the line file's emptying: 0, or the status that stopped it
    bool ok = false;                 // the error flag was '0' after the programs
    std::string message;             // the message text when it was not
    long report_number = 0;          // the statement report of the run (0: none found)
    std::string folder;              // the dated folder as the programs name it
    std::filesystem::path folder_here;  // the same on this machine; empty when it is not there
    std::vector<std::string> statements;  // its HTML statements, in name order
    long mail_commands = -1;         // lines of its ESTADOS.BAT; -1 when there is none
};

StatementOutcome run_statements(ca::CommonArea c, const StatementRequest& request);

}  // namespace vq::jobs

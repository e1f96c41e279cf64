/*
 * Runs the statement programs for a batch or for one account and gathers what they left behind.
 * run_statements empties the line file, notes the highest statement report number, calls the
 * programs, and looks at the spool again to tell whether a report was added. The dated folder is
 * examined last, even when the programs failed, so an outcome with ok false can still list
 * statements.
 */
#include "tools/jobs/statement_job.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "layouts/statement_records.h"
#include "platform/host/paths.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "procedures/access_call.h"
#include "procedures/file_definitions.h"
#include "procedures/spool.h"
#include "programa/statements/statement_mail.h"

namespace vq::jobs {
namespace {

// Deletes every line of OAHOA24 through its file-access routine, in one
// transaction; the status that stopped it, 0 when the file is empty.
int clear_lines(ca::CommonArea c) {
    statement::line::Record line;
    int status = rm::begin_transaction(c);
    while (status == rm::kOk) {
        // The key is set to zeros again on each pass because the read brings the found record into
        // line. With that record deleted, the same search finds the next one left, until none
        // remains.
        std::memset(line.bytes, '0', statement::line::key.width);
        status = access::call(c, "OAHOA24", rm::kGetGreaterOrEqual, line, {}, 0, -2);
        // End of file is the normal way out: the deletions are committed, and the break passes
        // over the abort below.
        if (status == rm::kEndOfFile) {
            status = rm::end_transaction(c);
            break;
        }
        if (status == rm::kOk) status = access::call(c, "OAHOA24", rm::kDelete, line, {}, 0, -1);
        // Undoes the deletions made so far, so the file is either emptied or left as it was.
        // status keeps the error that ended the loop.
        if (status != rm::kOk) rm::abort_transaction(c);
    }
    access::call(c, "OAHOA24", rm::kClose, line, {}, 0, -2);
    return status;
}

// The highest report number the statement print has spooled in the run
// mode of `c`; 0 when there is none.
long last_statement_report(ca::CommonArea c) {
    const auto* entry = file_definitions::find_file("SPOLA01");
    // A missing definition or a file that does not open gives 0, the same answer as a spool
    // without statement reports.
    if (entry == nullptr) return 0;
    rm::File headers;
    if (headers.open(file_definitions::windows_path(*entry, ca::drive_letter(c)), c) != rm::kOk) return 0;
    spool::header::Record h;
    std::vector<std::uint8_t> key(255, ' ');
    long last = 0;
    // Reads the headers from first to last and keeps the maximum, so the result does not depend on
    // their order. Headers of other programs or of the other run mode are passed over.
    for (int s = headers.call(rm::kGetFirst, h, key, 0, c); s == rm::kOk; s = headers.call(rm::kGetNext, h, key, 0, c))
        if (spool::header::program_id.equals(h, "OAHOR30") && spool::header::run_mode.equals(h, ca::run_mode.get(c)))
            last = std::max<long>(last, static_cast<long>(spool::header::report_number.num(h)));
    headers.close(c);
    return last;
}

// Each early return leaves the remaining fields at their defaults, which is how the caller learns
// how far the search got: an empty folder_here, or mail_commands at -1.
void look_at_folder(ca::CommonArea c, StatementOutcome& out) {
    const auto folder = statements::statement_folder(ca::data_drive_letter.get(c), ca::process_date.text(c));
    if (!folder) return;
    out.folder = *folder;
    const auto here = host::resolve_path(*folder);
    std::error_code ec;
    if (!here || !std::filesystem::is_directory(*here, ec)) return;
    out.folder_here = *here;
    for (const auto& e : std::filesystem::directory_iterator(*here, ec))
        if (e.path().extension() == ".htm") out.statements.push_back(e.path().filename().string());
    // The directory gives its entries in no set order.
    std::sort(out.statements.begin(), out.statements.end());
    std::ifstream batch(*here / "ESTADOS.BAT", std::ios::binary);
    if (!batch) return;
    // Leaves -1 as soon as the file opens, so an empty file counts 0 lines and an absent one stays
    // at -1. A last line without a line end is counted too.
    out.mail_commands = 0;
    for (std::string line; std::getline(batch, line);) ++out.mail_commands;
}

}  // namespace

StatementOutcome run_statements(ca::CommonArea c, const StatementRequest& request) {
    StatementOutcome out;
    out.clear_status = clear_lines(c);
    if (out.clear_status != rm::kOk) return out;
    const long report_before = last_statement_report(c);
    // Reset before the call, so that the flag read afterwards does not come from earlier work on
    // the same common area.
    ca::error_flag.set(c, "0");
    if (request.account.empty()) {
        host::run_outermost("OAHOR29A", {c.area()});
    } else {
        // Fixed-width fields without a terminator. A longer text is cut; a shorter account is
        // filled up with blanks and a shorter date with zeros, so an empty start date is passed as
        // "00000000".
        char number[21], start[8];
        std::memset(number, ' ', sizeof number);
        std::memcpy(number, request.account.data(), std::min(request.account.size(), sizeof number));
        std::memset(start, '0', sizeof start);
        std::memcpy(start, request.start_date.data(), std::min(request.start_date.size(), sizeof start));
        host::run_outermost("OAHOR29", {c.area(), call_args::area(number), call_args::area(start)});
        // OAHOR29 prepares only: the lines are printed as the batch prints
        // its own, when the preparation went through.
        if (ca::ok(c)) {
            host::run_outermost("OAHOR30", {c.area()});
            host::cancel("OAHOR30");
        }
    }
    out.ok = ca::ok(c);
    if (!out.ok) out.message = ca::message_text.str(c);
    const long report_after = last_statement_report(c);
    // A report belongs to this run only if the highest number rose: 41 before and 42 after gives
    // 42, while 41 both times gives 0.
    out.report_number = report_after > report_before ? report_after : 0;
    look_at_folder(c, out);
    return out;
}

}  // namespace vq::jobs

// varq-host purge --root DIR --account OOO-PPP-CCC-NNNNNNN-K: deletes every
// record of one savings account from the savings data files of the
// catalogue (OAHOR243), as the suite's menu requests it, and shows what
// the purge did: the records it deleted, file by file, and what it
// reported (the record-manager failures and the catalogue names it has no
// layout for) as the system module logged them during the call.
//
// The call is made with the record-image log selector '1', so every
// deleted record is kept as an image in INTEGRA1; the counts shown are the
// images the call added.
//
// The account is read from the account master (or its copy for the
// accounting close); the purge keeps the master's record and deletes the
// account's records everywhere else, its holder's attachments included.
// Exit status 1 when the account is not on file or the purge reported a
// record-manager failure.
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "modules/savings/file_access.h"
#include "modules/system/system_files.h"
#include "platform/host/files.h"
#include "platform/host/runtime.h"
#include "platform/host/session.h"
#include "platform/rm/btrieve.h"
#include "procedures/integra_log.h"
#include "tools/command.h"
#include "tools/jobs/account_records.h"

namespace vq::tool {
namespace {

struct PurgeArgs {
    host::SessionOptions session;
    std::string account;
};

// How many purge images each routine name has in the record-image log.
std::map<std::string, long> purge_images(ca::CommonArea c) {
    std::map<std::string, long> counts;
    rm::File log;
    if (log.open(ca::log_file_path.str(c), c) != rm::kOk) return counts;
    integra::Record r;
    std::vector<std::uint8_t> key(integra::kHeaderSize);
    for (int op = rm::kGetFirst; log.call(op, r.span(), key, 0, c) == rm::kOk; op = rm::kGetNext)
        if (integra::program_id.equals(r, "OAHOR243") && integra::change_kind.equals(r, integra::kDeleted))
            ++counts[integra::routine_name.str(r)];
    log.close(c);
    return counts;
}

std::vector<std::string> system_log(ca::CommonArea c) {
    std::vector<std::string> lines;
    host::LineFile f;
    if (!f.open_input(sys::system_path(c, "SISTEMA.LOG"))) return lines;
    for (std::string line; f.read_line(line);) lines.push_back(fld::trimmed(line));
    return lines;
}

int purge(PurgeArgs& a) {
    a.session.log_selector = '1';
    finish_session(a.session);
    host::Session session(a.session);
    ca::CommonArea c = session.ca();
    const std::string key = account_key(a.account, a.session.institution);
    account::Record record;
    {
        jobs::AccountRecords files(c);
        const int read = files.read(key, record);
        if (read != rm::kOk) {
            std::fprintf(stderr, "varq-host purge: account %s: %s answers %d%s\n", a.account.c_str(),
                         files.account_routine().c_str(), read, read == rm::kKeyNotFound ? " (not on file)" : "");
            return 1;
        }
    }
    savings::close_all_files(c);
    const std::size_t logged_before = system_log(c).size();
    const std::map<std::string, long> images_before = purge_images(c);
    const int rc = host::run_outermost("OAHOR243", {session.area(), call_args::area(record.bytes)});
    std::printf("program OAHOR243 return code %d account %s %s\n", rc, account::display_key(record).c_str(),
                account::holder_name.str(record).c_str());
    long deleted = 0;
    for (const auto& [routine, n] : purge_images(c)) {
        const auto before = images_before.find(routine);
        const long added = n - (before == images_before.end() ? 0 : before->second);
        if (added == 0) continue;
        std::printf("deleted %6ld  %s\n", added, routine.c_str());
        deleted += added;
    }
    std::printf("deleted %6ld  records in all\n", deleted);
    const std::vector<std::string> log = system_log(c);
    bool failed = false;
    for (std::size_t i = logged_before; i < log.size(); ++i) {
        std::printf("%s\n", log[i].c_str());
        failed = failed || log[i].find("SCONR31") != std::string::npos;
    }
    return rc == 0 && !failed ? 0 : 1;
}

void add_purge(Commands& commands) {
    auto a = std::make_shared<PurgeArgs>();
    CLI::App* cmd = commands.add("purge", "delete every record of one account from the savings files");
    add_session_options(*cmd, a->session);
    cmd->add_option("--account", a->account, "OOO-PPP-CCC-NNNNNNN-K under --institution, or its 21-character key")
        ->required()
        ->type_name("KEY")
        ->check(account_form());
    commands.on_run(cmd, [a] { return purge(*a); });
}

}  // namespace
}  // namespace vq::tool

VQ_COMMAND(purge, vq::tool::add_purge)

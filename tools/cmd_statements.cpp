// varq-host statements: the account statements of the header file, as the
// suite's menu requests them (tools/jobs/statement_job.h): the statement
// line file emptied, the batch OAHOR29A run (preparation and print), and
// where everything went: the spooled report of the printed statements, the
// HTML statements of the dated folder and the mail command lines of its
// ESTADOS.BAT, which is written and never run.  With --account and --from
// one account is prepared (OAHOR29) and then printed (OAHOR30).
//
// Exit status 0 when the programs left the error flag '0'; 1 with their
// message on standard error otherwise, or when the line file cannot be
// emptied; 2 on bad options.
#include <cctype>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/host/session.h"
#include "tools/command.h"
#include "tools/jobs/statement_job.h"

namespace vq::tool {
namespace {

struct StatementArgs {
    host::SessionOptions session;
    jobs::StatementRequest request;
};

int statements(StatementArgs& a) {
    finish_session(a.session);
    host::Session session(a.session);
    const jobs::StatementOutcome out = jobs::run_statements(session.ca(), a.request);
    if (out.clear_status != 0) {
        std::fprintf(stderr, "varq-host statements: the statement line file OAHOA24 answers %d (is the data root set "
                             "up? varq-host setup --root DIR)\n",
                     out.clear_status);
        return 1;
    }
    if (out.report_number > 0)
        std::printf("printed statements: report %ld (varq-host reports show %ld)\n", out.report_number,
                    out.report_number);
    else
        std::printf("printed statements: none\n");
    if (out.folder_here.empty()) {
        std::printf("mailed statements: none\n");
    } else {
        std::printf("mailed statements in %s (%s): %zu\n", out.folder.c_str(), out.folder_here.string().c_str(),
                    out.statements.size());
        for (const std::string& name : out.statements) std::printf("  %s\n", name.c_str());
        if (out.mail_commands >= 0)
            std::printf("ESTADOS.BAT: %ld mail command lines, written and not run\n", out.mail_commands);
    }
    if (!out.ok) {
        std::fprintf(stderr, "varq-host statements: %s\n", out.message.c_str());
        return 1;
    }
    return 0;
}

void add_statements(Commands& commands) {
    auto a = std::make_shared<StatementArgs>();
    CLI::App* cmd = commands.add("statements",
                                 "the account statements of the header file: prepared, printed on the spool or "
                                 "written as HTML statements with the mail batch file, and where they went");
    add_session_options(*cmd, a->session);
    CLI::Option* account = cmd->add_option("--account", a->request.account, "one account, OOO-PPP-CCC-NNNNNNN-K")
                               ->type_name("ACCOUNT")
                               ->check(account_form(AccountForm::ShownOnly));
    cmd->add_option("--from", a->request.start_date, "the first day of the one account's statement (YYYYMMDD)")
        ->type_name("YYYYMMDD")
        ->check(date_yyyymmdd())
        ->needs(account);
    account->needs(cmd->get_option("--from"));
    commands.on_run(cmd, [a] { return statements(*a); });
}

}  // namespace
}  // namespace vq::tool

VQ_COMMAND(statements, vq::tool::add_statements)

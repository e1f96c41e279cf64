// varq-host close: the daily close of a data root on its process date, as
// the suite's close runs it (tools/jobs/daily_close.h): the runs of the
// capitalisation and dormancy, the fixed-term and the fee and
// deposit-insurance subsystems one after the other, each with the
// automatic-close marker "CIERRE AUTOMATICO" set, so its postings journal
// with origin 'Z'.  One line per run (program, accounts read and written,
// the movements of its date with their credits and debits, the reports it
// spooled, its time), then the totals.  It stops at the first run that
// fails, shows its message and lists the runs not made.  Started again on
// the same date it calls the runs again, and each takes up only what was
// not committed: nothing is posted twice.
//
// Exit status 1 when a run failed.
#include <cstdio>
#include <memory>
#include <string>

#include "tools/command.h"
#include "tools/jobs/daily_close.h"

namespace vq::tool {
namespace {

struct CloseArgs {
    host::SessionOptions session;
};

const char* outcome_text(jobs::RunOutcome o) {
    switch (o) {
        case jobs::RunOutcome::Done: return "done";
        case jobs::RunOutcome::NotToday: return "not today";
        case jobs::RunOutcome::Already: return "done before";
        case jobs::RunOutcome::Failed: return "FAILED";
        case jobs::RunOutcome::NotMade: return "not made";
    }
    return "";
}

std::string reports_text(const std::vector<std::string>& reports) {
    std::string t;
    for (const std::string& r : reports) t += (t.empty() ? "" : ",") + r;
    return t.empty() ? "-" : t;
}

int close_day(CloseArgs& a) {
    finish_session(a.session);
    jobs::CloseOptions options;
    options.session = a.session;
    const bool terminal = stderr_is_terminal();
    if (terminal)
        options.starting = [](const jobs::CloseStep& s) {
            std::fprintf(stderr, "%s: %s ...\n", std::string(s.program).c_str(), std::string(s.what).c_str());
        };
    std::printf("daily close of %s, process date %s%s\n", a.session.data_root.string().c_str(),
                a.session.process_date.c_str(), a.session.run_mode == '2' ? " (practice)" : "");
    std::printf("%-10s %-11s %9s %9s %9s %18s %18s %-12s %8s\n", "PROGRAM", "OUTCOME", "READ", "WRITTEN",
                "MOVEMENTS", "CREDITS", "DEBITS", "REPORTS", "SECONDS");
    const jobs::CloseResult result = jobs::run_daily_close(options);

    long read = 0, written = 0, movements = 0, made = 0;
    Decimal credits{0, 2}, debits{0, 2};
    double seconds = 0;
    std::vector<std::string> not_made;
    const jobs::CloseRunLine* failed = nullptr;
    for (const jobs::CloseRunLine& l : result.runs) {
        const bool called = l.outcome == jobs::RunOutcome::Done || l.outcome == jobs::RunOutcome::Failed;
        if (called && (l.return_code != 0 || l.error_flag != "0" || l.outcome == jobs::RunOutcome::Done)) {
            std::printf("%-10s %-11s %9ld %9ld %9ld %18s %18s %-12s %8.2f\n", l.program.c_str(),
                        outcome_text(l.outcome), l.accounts_read, l.accounts_written, l.movements,
                        l.credits.str().c_str(), l.debits.str().c_str(), reports_text(l.reports).c_str(),
                        l.seconds);
            ++made;
        } else {
            std::printf("%-10s %-11s %s\n", l.program.c_str(), outcome_text(l.outcome), l.note.c_str());
        }
        if (l.outcome == jobs::RunOutcome::Failed) failed = &l;
        if (l.outcome == jobs::RunOutcome::NotMade) not_made.push_back(l.program);
        read += l.accounts_read;
        written += l.accounts_written;
        movements += l.movements;
        credits += l.credits;
        debits += l.debits;
        seconds += l.seconds;
    }
    std::printf("%-10s %-11s %9ld %9ld %9ld %18s %18s %-12s %8.2f\n", "TOTAL", (std::to_string(made) + " runs").c_str(),
                read, written, movements, credits.str().c_str(), debits.str().c_str(), "", seconds);
    if (failed != nullptr) {
        std::string rest;
        for (const std::string& p : not_made) rest += " " + p;
        std::fprintf(stderr, "varq-host close: %s failed (return code %d, error flag %s): %s\n",
                     failed->program.c_str(), failed->return_code, failed->error_flag.c_str(), failed->note.c_str());
        std::fprintf(stderr, "varq-host close: runs not made:%s\n", rest.empty() ? " none" : rest.c_str());
        std::printf("message: %s\n", failed->note.c_str());
        return 1;
    }
    return 0;
}

std::string order_help() {
    std::string t = "Runs, in this order:";
    int n = 0;
    for (const jobs::CloseStep& s : jobs::close_steps())
        t += "\n  " + std::to_string(++n) + " " + std::string(s.program) + "  " + std::string(s.what);
    t += "\nWhy this order: the capitalisation first, so every later run sees the balances with the period's "
         "interest; the reclassification after it, so the balance moved between the categories' ledger accounts "
         "holds that interest; the interest-payment block after both, as it reverses the capitalisation "
         "movements of dormant accounts per category.  The interest credit after the renewal, as a renewed deposit's new rows are its "
         "own (a second close would otherwise find them); the provision last, on the terms as they stand at the "
         "day's end (a renewed term from its new start, the credit's rows settled).  "
         "The deposit-insurance charge before the fees, so the fee of a balance range is taken on the balance "
         "the charge leaves; the fees after it (the active accounts' first, the dormant accounts' whole-balance "
         "rule last); the debit-note queue is emptied after each print.\n"
         "When: runs 1 to 7 every day (each picks what is due on the date); the fee runs and the "
         "deposit-insurance charge (monthly) on the last day of the month, the charge at most once per base.";
    return t;
}

void add_close(Commands& commands) {
    auto a = std::make_shared<CloseArgs>();
    CLI::App* cmd = commands.add("close", "run the daily close: the runs of the close one after the other");
    cmd->footer(order_help());
    cmd->add_option_function<std::string>(
           "--root", [a](const std::string& dir) { a->session.data_root = dir; },
           "data root: the folder that stands for the data drive")
        ->type_name("DIR")
        ->required()
        ->check(folder());
    cmd->add_option_function<std::string>(
           "--date", [a](const std::string& d) { a->session.process_date = d; }, "process date (default 20261231)")
        ->type_name("YYYYMMDD")
        ->check(date_yyyymmdd());
    cmd->add_flag_callback("--practice", [a] { a->session.run_mode = '2'; }, "run mode 2 (practice)");
    commands.on_run(cmd, [a] { return close_day(*a); });
}

}  // namespace
}  // namespace vq::tool

VQ_COMMAND(close, vq::tool::add_close)

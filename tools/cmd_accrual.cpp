// varq-host accrual: the main job (tools/jobs/accrual_job.h) over the
// session's institution, with its listing: the first accounts, the totals
// per office, product and currency, the totals per currency, and for
// fixed-term accounts per currency their capital, the interest of their
// schedule rows and the interest already paid on the rows.
//
// The listing on standard output depends on the data alone; the time the
// run took, and a progress line a second while it runs (only when standard
// error is a terminal, and not with --quiet), go to standard error, with
// the accounts that could not be computed.  Exit status 0 when every
// account was computed, 1 when the engine reported a failure for some
// account or a product record was missing, 2 on bad options or when the
// account file cannot be read.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "layouts/account_record.h"
#include "platform/host/session.h"
#include "tools/command.h"
#include "tools/jobs/accrual_job.h"

namespace vq::tool {
namespace {

struct AccrualArgs {
    host::SessionOptions session;
    long long list_limit = 20;
    bool quiet = false;
};

std::string money(const Decimal& d) {
    // 1234567.89 -> "1,234,567.89"
    std::string s = d.rescale(2).str();
    const bool negative = !s.empty() && s[0] == '-';
    if (negative) s.erase(0, 1);
    const std::size_t point = s.find('.');
    const std::string whole = s.substr(0, point);
    std::string out;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) out += ',';
        out += whole[i];
    }
    return (negative ? "-" : "") + out + s.substr(point);
}

void print_totals(const jobs::AccrualSummary& s) {
    std::printf("\nTotals by office, product and currency\n");
    std::printf("%-6s %-7s %-8s %9s %22s %18s\n", "office", "product", "currency", "accounts", "opening balance",
                "interest");
    for (const auto& [k, t] : s.by_office_product_currency)
        std::printf("%-6s %-7s %-8s %9ld %22s %18s\n", std::get<0>(k).c_str(), std::get<1>(k).c_str(),
                    std::get<2>(k).c_str(), t.accounts, money(t.balance).c_str(), money(t.interest).c_str());
    std::printf("\nTotals by currency\n");
    for (const auto& [cur, t] : s.by_currency)
        std::printf("currency %-3s %9ld accounts %22s opening balance %18s interest\n", cur.c_str(), t.accounts,
                    money(t.balance).c_str(), money(t.interest).c_str());
    if (!s.fixed_term_by_currency.empty()) {
        std::printf("\nFixed-term accounts (interest of the schedule rows)\n");
        for (const auto& [cur, t] : s.fixed_term_by_currency)
            std::printf("currency %-3s %9ld accounts %22s capital %18s interest %18s paid on rows\n", cur.c_str(),
                        t.accounts, money(t.balance).c_str(), money(t.interest).c_str(),
                        money(s.fixed_term_paid_by_currency.at(cur)).c_str());
    }
    std::printf("\n%ld accounts computed", s.computed());
    for (const auto& [r, n] : s.by_routine) std::printf(", %ld by %s", n, r.c_str());
    if (s.without_product > 0) std::printf("; %ld without product records", s.without_product);
    if (s.failed > 0) std::printf("; %ld failed", s.failed);
    std::printf("\n");
}

int accrual(AccrualArgs& a) {
    finish_session(a.session);
    host::Session session(a.session);
    const bool progress = !a.quiet && stderr_is_terminal();
    const auto started = std::chrono::steady_clock::now();
    auto last_progress = started;
    long listed = 0, seen = 0;

    jobs::AccrualRun run;
    run.institution = a.session.institution;
    run.on_start = [&] {
        std::printf("Interest accrued as of %s, institution %s\n\n", a.session.process_date.c_str(),
                    a.session.institution.c_str());
        if (a.list_limit > 0)
            std::printf("%-22s %-8s %20s %11s %16s\n", "account", "routine", "opening balance", "rate %", "interest");
    };
    run.on_account = [&](const jobs::AccountOutcome& o) {
        using Kind = jobs::AccountOutcome::Kind;
        const std::string shown = account::display_key(o.account);
        switch (o.kind) {
            case Kind::NoProduct:
            case Kind::NoProductClass:
                std::fprintf(stderr, "varq-host accrual: account %s has no %s record; not computed\n", shown.c_str(),
                             o.kind == Kind::NoProduct ? "product" : "product-class");
                break;
            case Kind::Failed:
                std::fprintf(stderr, "varq-host accrual: account %s: %s failed: %s\n", shown.c_str(),
                             std::string(o.routine).c_str(), o.message.c_str());
                break;
            case Kind::Computed:
                if (listed < a.list_limit) {
                    ++listed;
                    std::printf("%-22s %-8s %20s %11s %16s\n", shown.c_str(), std::string(o.routine).c_str(),
                                money(o.opening).c_str(), account::account_rate.get(o.account).str().c_str(),
                                money(o.accrued).c_str());
                }
                break;
            case Kind::Left:
                break;
        }
        ++seen;
        if (!progress) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - last_progress >= std::chrono::seconds(1)) {
            const double secs = std::chrono::duration<double>(now - started).count();
            std::fprintf(stderr, "accrual: %ld accounts, %.0f per second\n", seen, seen / secs);
            last_progress = now;
        }
    };
    const jobs::AccrualSummary s = jobs::accrue_institution(session.ca(), run);
    if (!s.started) {
        std::fprintf(stderr,
                     "varq-host accrual: the account file %s answers %d (is the data root set up? "
                     "varq-host setup --root DIR)\n",
                     s.account_routine.c_str(), s.walk_status);
        return 2;
    }
    const long shown_computed = s.computed() - s.failed;
    if (listed < shown_computed) std::printf("... %ld more accounts\n", shown_computed - listed);
    print_totals(s);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(stderr, "accrual: %ld accounts computed in %.2f s\n", s.computed(), secs);
    if (s.commit_failures > 0)
        std::fprintf(stderr, "varq-host accrual: %ld batches of writes could not be committed\n", s.commit_failures);
    if (s.walk_failed()) {
        std::fprintf(stderr, "varq-host accrual: the account walk stopped on status %d\n", s.walk_status);
        return 1;
    }
    return s.complete() ? 0 : 1;
}

void add_accrual(Commands& commands) {
    auto a = std::make_shared<AccrualArgs>();
    CLI::App* cmd = commands.add("accrual",
                                 "the main job: the interest every account has accrued as of the process date, "
                                 "through the interest engine, with a listing and totals");
    add_session_options(*cmd, a->session);
    cmd->add_option("--list", a->list_limit, "accounts shown one by one (default 20)")
        ->type_name("N")
        ->check(digits_in_range(0, 999'999'999, "a number of accounts"));
    cmd->add_flag("--quiet", a->quiet, "no progress lines");
    commands.on_run(cmd, [a] { return accrual(*a); });
}

}  // namespace
}  // namespace vq::tool

VQ_COMMAND(accrual, vq::tool::add_accrual)

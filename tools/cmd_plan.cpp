// varq-host plan --root DIR --account KEY [--file PATH]: the interest plan
// of one account as of its maturity date, as another module asks OAHOR244
// for it: the account with its product and class records (read through
// the file-access routines) and the plan file's name.  OAHOR244 rebuilds
// the account's schedule rows, runs the interest engine up to the
// maturity date and copies the rows into the plan file, which belongs to
// the caller and is never emptied.  The command then shows the interest to
// maturity the call handed back and the plan file's rows of the account,
// one a line: due date, period start, state, period interest and interest
// paid.  The account record itself is not rewritten (the rows are, by
// OAHOR244).
//
// The plan file is a host path under the data root (default
// C:\VARQ\EXPORTAR\PLAN<user number>.DAT); a name that leads out of it is
// refused by OAHOR244.
//
// Exit status 1 when the account, its product or class is not on file or
// OAHOR244 ends with its error flag set (its message on standard error).
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/edited.h"
#include "layouts/schedule_record.h"
#include "modules/savings/file_access.h"
#include "platform/host/indexed_file.h"
#include "platform/host/runtime.h"
#include "platform/host/session.h"
#include "platform/rm/btrieve.h"
#include "tools/account_option.h"
#include "tools/command.h"
#include "tools/jobs/account_records.h"

namespace vq::tool {
namespace {

constexpr std::size_t kPlanNameSize = 42;
// The plan file as OAHOR244 makes it: schedule rows keyed on their first 29
// bytes (account key and due date).
constexpr host::IndexedFile::Definition kPlanFile{schedule::kSize, 0, 29, true};

struct PlanArgs {
    host::SessionOptions session;
    std::string account;
    std::string file;
};

std::string money(const Decimal& d) {
    const std::string edited = edit::numeric(d, "--,---,---,---,--9.99");
    return edited.substr(edited.find_first_not_of(' '));
}

int plan(PlanArgs& a) {
    if (a.file.empty())
        a.file = std::string(1, a.session.drive) + ":\\VARQ\\EXPORTAR\\PLAN" + a.session.user_number + ".DAT";
    if (a.file.size() > kPlanNameSize) {
        std::fprintf(stderr, "varq-host plan: --file must be a host path of up to %zu characters\n", kPlanNameSize);
        return 2;
    }
    finish_session(a.session);
    host::Session session(a.session);
    ca::CommonArea c = session.ca();
    account::Record acc;
    jobs::AccountRecords files(c);
    const std::string key = account_key(a.account, a.session.institution);
    if (const int read = files.read(key, acc); read != rm::kOk) {
        std::fprintf(stderr, "varq-host plan: account %s: %s answers %d%s\n", a.account.c_str(),
                     files.account_routine().c_str(), read, read == rm::kKeyNotFound ? " (not on file)" : "");
        return 1;
    }
    if (const auto found = files.read_product(acc); found != jobs::AccountRecords::Found::Both) {
        std::fprintf(stderr, "varq-host plan: account %s has no %s record\n", account::display_key(acc).c_str(),
                     found == jobs::AccountRecords::Found::NoProduct ? "product" : "product-class");
        return 1;
    }
    product::Record product = files.product();
    product_class::Record product_class = files.product_class();
    files.close();
    std::string name = a.file;
    name.resize(kPlanNameSize, ' ');
    const int rc = host::run_outermost(
        "OAHOR244", {c.area(), call_args::area(product.span()), call_args::area(acc.span()), call_args::area(product_class.span()),
                     call_args::Area{reinterpret_cast<std::uint8_t*>(name.data()), kPlanNameSize}});
    host::cancel("OAHOR244");
    savings::close_all_files(c);
    if (rc != 0 || !ca::ok(c)) {
        std::fprintf(stderr, "varq-host plan: OAHOR244 ends with return code %d, error flag %s: %s\n", rc,
                     std::string(ca::error_flag.get(c)).c_str(), ca::message_text.str(c).c_str());
        return 1;
    }
    std::printf("account %s maturity %s interest to maturity %s\n", account::display_key(acc).c_str(),
                edit::date_slashed(account::maturity_date.text(acc), false).c_str(),
                money(account::accrued_interest.get(acc)).c_str());
    std::printf("plan file %s\n", a.file.c_str());
    host::IndexedFile f(kPlanFile);
    int rows = 0;
    if (f.open(a.file, host::IndexedFile::Mode::Input) == "00") {
        schedule::Record r;
        while (f.read_next(r.span()) == "00") {
            if (!schedule::account_key.equals(r, key)) continue;
            ++rows;
            std::printf("  due %s from %s state %s interest %16s paid %16s\n",
                        edit::date_slashed(schedule::due_date.text(r), false).c_str(),
                        edit::date_slashed(schedule::period_start_date.text(r), false).c_str(),
                        std::string(schedule::row_state.get(r)).c_str(),
                        money(schedule::period_interest.get(r)).c_str(),
                        money(schedule::interest_paid.get(r)).c_str());
        }
        f.close();
    }
    std::printf("%d rows of the account in the plan\n", rows);
    return 0;
}

void add_plan(Commands& commands) {
    auto a = std::make_shared<PlanArgs>();
    CLI::App* cmd =
        commands.add("plan", "the interest plan of one account to its maturity (OAHOR244) into a plan file");
    add_session_options(*cmd, a->session);
    add_account_option(*cmd, a->account);
    cmd->add_option("--file", a->file, "the plan file, a host path (default C:\\VARQ\\EXPORTAR\\PLAN<user>.DAT)")
        ->type_name("PATH");
    commands.on_run(cmd, [a] { return plan(*a); });
}

}  // namespace
}  // namespace vq::tool

VQ_COMMAND(plan, vq::tool::add_plan)

// varq-host run PROGRAM: calls one program of the library with a common
// area built from the options, as the suite's menu would, and shows what it
// left in the error flag and the message text.  With --account KEY the
// program is an interest routine and gets the interest call's items for
// that account: its record, its product's and the product's class (read
// through the file-access routines) and a work amount; the fixed-term
// routines also mode "00" and two blanks.  The account file is not
// rewritten: the interest the routine computed is shown.
//
// varq-host programs: the names a call can reach.
//
// Exit status 1 when the program's return code is not 0 or its error flag
// is not '0'.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/fields.h"
#include "modules/savings/file_access.h"
#include "platform/host/runtime.h"
#include "platform/host/session.h"
#include "procedures/access_call.h"
#include "procedures/interest_call.h"
#include "tools/command.h"
#include "tools/jobs/account_records.h"

namespace vq::tool {
namespace {

struct RunArgs {
    host::SessionOptions session;
    std::string program;
    std::string account;  // as given: the ACCOUNT-KEY or the shown form
};

// The interest routines and the number of items of their call.
int interest_items(std::string_view program) {
    const std::string p = fld::upper_case(program);
    if (p == interest_call::kDailyCompounding || p == interest_call::kNominalEffective) return 5;
    if (p == interest_call::kFixedTerm || p == "OAHOR209A") return 7;
    return 0;
}

int run_program(RunArgs& a) {
    if (!host::is_registered(a.program)) {
        std::fprintf(stderr, "varq-host run: no program named %s (varq-host programs lists the names)\n",
                     a.program.c_str());
        return 2;
    }
    const int items = interest_items(a.program);
    if (!a.account.empty() && items == 0) {
        std::fprintf(stderr, "varq-host run: --account gives the items of the interest call; %s is not an interest "
                             "routine\n",
                     a.program.c_str());
        return 2;
    }
    finish_session(a.session);
    host::Session session(a.session);
    ca::CommonArea c = session.ca();
    int rc;
    std::string shown_account;
    account::Record acc;
    if (a.account.empty()) {
        rc = host::run_outermost(a.program, {session.area()});
    } else {
        jobs::AccountRecords files(c);
        const std::string key = account_key(a.account, a.session.institution);
        const int read = files.read(key, acc);
        if (read != rm::kOk) {
            std::fprintf(stderr, "varq-host run: account %s: %s answers %d%s\n", a.account.c_str(),
                         files.account_routine().c_str(), read,
                         read == rm::kKeyNotFound ? " (not on file)" : "");
            return 1;
        }
        shown_account = account::display_key(acc);
        const auto found = files.read_product(acc);
        if (found != jobs::AccountRecords::Found::Both) {
            const bool of_product = found == jobs::AccountRecords::Found::NoProduct;
            const int read = of_product ? files.product_status() : files.class_status();
            if (read == rm::kKeyNotFound)
                std::fprintf(stderr, "varq-host run: account %s has no %s record\n", shown_account.c_str(),
                             of_product ? "product" : "product-class");
            else
                std::fprintf(stderr, "varq-host run: account %s: %s answers %d reading its %s\n",
                             shown_account.c_str(), of_product ? "OAHOA01" : "OAHOA50", read,
                             of_product ? "product" : "product class");
            return 1;
        }
        product::Record product = files.product();
        product_class::Record& product_class = files.product_class();
        files.close();
        interest_call::WorkAmount amount;
        std::uint8_t mode[2] = {'0', '0'};
        std::uint8_t item[2] = {' ', ' '};
        if (items == 7)
            rc = host::run_outermost(a.program, {session.area(), call_args::area(product.span()), call_args::area(acc.span()),
                                                 call_args::area(product_class.span()), call_args::area(amount.bytes),
                                                 call_args::area(mode), call_args::area(item)});
        else
            rc = host::run_outermost(a.program, {session.area(), call_args::area(product.span()), call_args::area(acc.span()),
                                                 call_args::area(product_class.span()), call_args::area(amount.bytes)});
        savings::close_all_files(c);
    }
    std::printf("program %s return code %d error flag %s\n", a.program.c_str(), rc,
                std::string(ca::error_flag.get(c)).c_str());
    if (!shown_account.empty())
        std::printf("account %s accrued interest %s\n", shown_account.c_str(),
                    interest_call::accrued_interest(acc).str().c_str());
    const std::string text = ca::message_text.str(c);
    if (!ca::ok(c) && !text.empty()) std::printf("message: %s\n", text.c_str());
    return rc == 0 && ca::ok(c) ? 0 : 1;
}

int list_programs() {
    for (const std::string& name : host::registered_names()) std::printf("%s\n", name.c_str());
    return 0;
}

void add_run(Commands& commands) {
    auto a = std::make_shared<RunArgs>();
    CLI::App* run = commands.add("run", "call one program by name with a fresh common area");
    run->add_option("PROGRAM", a->program, "the program's name (varq-host programs lists them)")->required();
    add_session_options(*run, a->session);
    run->add_option("--account", a->account,
                    "an interest routine gets the interest call's items for this account: "
                    "OOO-PPP-CCC-NNNNNNN-K under --institution, or its 21-character key")
        ->type_name("KEY")
        ->check(account_form());
    commands.on_run(run, [a] { return run_program(*a); });

    CLI::App* programs = commands.add("programs", "list the names a call can reach");
    commands.on_run(programs, [] { return list_programs(); });
}

}  // namespace
}  // namespace vq::tool

VQ_COMMAND(run, vq::tool::add_run)

// varq-host deposit-insurance: the deposit-insurance fund charge of one
// run, as the suite's close would start it.  The work file OAHOA44 is
// emptied first (the chain never empties it, and a record left by an
// earlier run would stop the base step), then OAHOR97 is called with a
// common area from the options and the FSD-PARAMETER-BLOCK built from
// --rate, --limit, --charge, --vouchers, --kind, --voucher-number,
// --counterpart, --alternate and --office; OAHOR97 carries the chain on
// through the report and vouchers, the notes and the charge posting.  It
// shows the error flag, the message and the voucher number the block holds
// at the end.
//
// varq-host debit-notes-empty: empties the debit-note queue OAHOA35, which
// no program of the library ever empties, once its notes have printed.
//
// Exit status 1 when a step set the error flag or a file could not be
// emptied.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "layouts/common_area.h"
#include "layouts/deposit_insurance_records.h"
#include "layouts/fee_records.h"
#include "modules/savings/file_access.h"
#include "platform/host/runtime.h"
#include "platform/host/session.h"
#include "platform/rm/btrieve.h"
#include "procedures/access_call.h"
#include "tools/command.h"
#include "tools/jobs/daily_close.h"

namespace vq::tool {
namespace {

// The demo bank's block by default.
struct InsuranceArgs {
    host::SessionOptions session;
    jobs::InsuranceParameters block;
};

int run_insurance(InsuranceArgs& a) {
    fsd_block::Record block;
    if (!jobs::build_insurance_block(a.block, block)) {
        std::fprintf(stderr, "varq-host deposit-insurance: --rate, --limit or --voucher-number does not fit\n");
        return 2;
    }
    finish_session(a.session);
    host::Session session(a.session);
    ca::CommonArea c = session.ca();
    deposit_insurance::Record work;
    int deleted = 0;
    const int emptied = jobs::empty_savings_file(c, deposit_insurance::kRoutine, work.span(), 21, &deleted);
    if (emptied != rm::kOk) {
        std::fprintf(stderr, "varq-host deposit-insurance: OAHOA44 could not be emptied (result %d)\n", emptied);
        savings::close_all_files(c);
        return 1;
    }
    const int rc = host::run_outermost("OAHOR97", {session.area(), call_args::area(block.span())});
    savings::close_all_files(c);
    std::printf("deposit insurance return code %d error flag %s voucher number %s\n", rc,
                std::string(ca::error_flag.get(c)).c_str(),
                std::string(fsd_block::voucher_number_text.get(block)).c_str());
    const std::string text = ca::message_text.str(c);
    if (!ca::ok(c) && !text.empty()) std::printf("message: %s\n", text.c_str());
    return rc == 0 && ca::ok(c) ? 0 : 1;
}

int empty_notes(host::SessionOptions& so) {
    finish_session(so);
    host::Session session(so);
    ca::CommonArea c = session.ca();
    debit_note::Record note;
    int deleted = 0;
    const int status = jobs::empty_savings_file(c, "OAHOA35", note.span(), 21, &deleted);
    savings::close_all_files(c);
    if (status != rm::kOk) {
        std::fprintf(stderr, "varq-host debit-notes-empty: OAHOA35 answers %d\n", status);
        return 1;
    }
    std::printf("debit notes deleted %d\n", deleted);
    return 0;
}

void add_deposit_insurance(Commands& commands) {
    auto a = std::make_shared<InsuranceArgs>();
    CLI::App* run = commands.add("deposit-insurance", "run the deposit-insurance fund charge (OAHOR97 and its chain)");
    add_session_options(*run, a->session);
    run->add_option("--rate", a->block.rate, "fund rate in percent, 3 integer and 4 decimal digits")
        ->type_name("RATE")
        ->check(amount(3, 4));
    run->add_option("--limit", a->block.limit, "insured limit in local currency")->type_name("AMOUNT")->check(amount(13));
    run->add_option("--charge", a->block.client_charge, "S: the clients are charged; N: they are not")->check(one_of({"S", "N"}));
    run->add_option("--vouchers", a->block.vouchers, "S: vouchers are posted; N: none")->check(one_of({"S", "N"}));
    run->add_option("--kind", a->block.kind, "voucher kind (one character)")->check(code(1));
    run->add_option("--voucher-number", a->block.voucher_number, "voucher number to start from (000000: the counter)")
        ->check(digits_up_to(6, "a voucher number of up to 6 digits"));
    run->add_option("--counterpart", a->block.counterpart, "ledger account of each voucher's second line")
        ->check(text_up_to(30, 1));
    run->add_option("--alternate", a->block.alternate, "ledger account of the first line when the clients are not charged")
        ->check(text_up_to(30, 1));
    run->add_option("--office", a->block.office, "office of the run; 000 for all")
        ->check(digits_up_to(3, "an office code of up to 3 digits"));
    commands.on_run(run, [a] { return run_insurance(*a); });

    auto so = std::make_shared<host::SessionOptions>();
    CLI::App* empty = commands.add("debit-notes-empty", "empty the debit-note queue OAHOA35 once its notes printed");
    add_session_options(*empty, *so);
    commands.on_run(empty, [so] { return empty_notes(*so); });
}

}  // namespace
}  // namespace vq::tool

VQ_COMMAND(deposit_insurance, vq::tool::add_deposit_insurance)

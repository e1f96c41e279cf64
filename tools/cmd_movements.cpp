// varq-host movements select: the movement selection OAHOR137 as the
// suite's menu runs it for the reports of other modules: the work file
// OAHOA40 emptied, the three selection files written (tools/jobs/
// selection_set.h; an option left out chooses every code), OAHOR137 called
// with their names, the date range and the two switches, and then the
// work file as those reports read it, one selected movement a line:
//
//   currency office product account date code operation-office operation
//   D/C amount description
//
// and the count.  --leave-out-01 and --leave-out-26 set the switches to
// "N" (the movements of that code whose operation number is "000000" are
// left out); by default they are "S".
//
// Exit status 1 when OAHOA40 cannot be emptied or read, a selection file
// cannot be written, or the program ends with its error flag set (its
// message on standard error; the work file is then not shown).
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "layouts/common_area.h"
#include "layouts/edited.h"
#include "layouts/movement_selection_record.h"
#include "modules/savings/file_access.h"
#include "platform/host/runtime.h"
#include "platform/host/session.h"
#include "platform/rm/btrieve.h"
#include "procedures/access_call.h"
#include "procedures/selection_files.h"
#include "tools/command.h"
#include "tools/jobs/selection_set.h"

namespace vq::tool {
namespace {

constexpr std::string_view kWorkFile = "OAHOA40";

struct SelectArgs {
    host::SessionOptions session;
    std::string from, to;
    std::string offices, products, currencies;  // comma-separated codes
    bool leave_out_01 = false, leave_out_26 = false;
};

// Deletes every record of the work file in one transaction; the failing
// status, or 0.
int empty_work_file(ca::CommonArea c) {
    movement_selection::Record r;
    int status = rm::begin_transaction(c);
    if (status != rm::kOk) return status;
    for (;;) {
        status = access::call(c, kWorkFile, rm::kGetFirst, r.span(), {}, 0, 0);
        if (status == rm::kEndOfFile || status == rm::kKeyNotFound) break;
        if (status == rm::kOk) status = access::call(c, kWorkFile, rm::kDelete, r.span(), {}, 0, 0);
        if (status != rm::kOk) {
            rm::abort_transaction(c);
            access::call(c, kWorkFile, rm::kClose, r.span(), {}, 9999, 0);
            return status;
        }
    }
    status = rm::end_transaction(c);
    access::call(c, kWorkFile, rm::kClose, r.span(), {}, 0, 0);
    return status;
}

std::string selected_line(const movement_selection::Record& r) {
    namespace ms = movement_selection;
    bool ok = true;
    const Decimal amount = ms::amount.get(r, &ok);
    std::string shown = ok ? edit::numeric(amount, "--,---,---,---,--9.99") : std::string("(not a number)");
    return std::string(ms::currency.get(r)) + " " + std::string(ms::office.get(r)) + " " +
           std::string(ms::product.get(r)) + " " + std::string(ms::account_number_and_check.get(r)) + " " +
           edit::date_slashed(ms::movement_date.text(r), false) + " " + std::string(ms::movement_code.get(r)) + " " +
           std::string(ms::operation_office.get(r)) + " " + std::string(ms::operation.get(r)) + " " +
           std::string(ms::debit_credit_class.get(r)) + " " + shown + " " + fld::trimmed(ms::description.get(r));
}

int select_movements(SelectArgs& a) {
    if (a.from > a.to)
        std::fprintf(stderr, "varq-host movements select: --from %s is after --to %s: nothing can be selected\n",
                     a.from.c_str(), a.to.c_str());
    finish_session(a.session);
    host::Session session(a.session);
    ca::CommonArea c = session.ca();
    if (const int emptied = empty_work_file(c); emptied != rm::kOk) {
        std::fprintf(stderr, "varq-host movements select: %s could not be emptied (result %d)\n",
                     std::string(kWorkFile).c_str(), emptied);
        savings::close_all_files(c);
        return 1;
    }
    jobs::SelectionSet files(selection::kListingNameSize);
    std::string error;
    if (!files.write(c, codes_of(a.offices), codes_of(a.products), codes_of(a.currencies), error)) {
        std::fprintf(stderr, "varq-host movements select: %s\n", error.c_str());
        savings::close_all_files(c);
        return 1;
    }
    char from[8], to[8];
    std::memcpy(from, a.from.data(), 8);
    std::memcpy(to, a.to.data(), 8);
    char switch_01 = a.leave_out_01 ? 'N' : 'S', switch_26 = a.leave_out_26 ? 'N' : 'S';
    const int rc = host::run_outermost(
        "OAHOR137", {c.area(), files.offices(), files.products(), files.currencies(), call_args::area(from),
                     call_args::area(to), call_args::Area{reinterpret_cast<std::uint8_t*>(&switch_01), 1},
                     call_args::Area{reinterpret_cast<std::uint8_t*>(&switch_26), 1}});
    host::cancel("OAHOR137");
    if (rc != 0 || !ca::ok(c)) {
        std::fprintf(stderr, "varq-host movements select: OAHOR137 ends with return code %d, error flag %s: %s\n", rc,
                     std::string(ca::error_flag.get(c)).c_str(), ca::message_text.str(c).c_str());
        savings::close_all_files(c);
        return 1;
    }
    movement_selection::Record r;
    long count = 0;
    int status = access::call(c, kWorkFile, rm::kGetFirst, r.span(), {}, 0, -2);
    for (; status == rm::kOk; status = access::call(c, kWorkFile, rm::kGetNext, r.span(), {}, 0, -2)) {
        std::printf("%s\n", selected_line(r).c_str());
        ++count;
    }
    access::call(c, kWorkFile, rm::kClose, r.span(), {}, 0, 0);
    savings::close_all_files(c);
    if (status != rm::kEndOfFile && status != rm::kKeyNotFound) {
        std::fprintf(stderr, "varq-host movements select: %s answers %d while it is read\n",
                     std::string(kWorkFile).c_str(), status);
        return 1;
    }
    std::printf("%ld movements selected from %s to %s\n", count, edit::date_slashed(a.from, false).c_str(),
                edit::date_slashed(a.to, false).c_str());
    return 0;
}

void add_movements(Commands& commands) {
    CLI::App* movements =
        commands.add("movements", "the movements of a date range, as other modules' reports take them");
    movements->require_subcommand(1);
    auto a = std::make_shared<SelectArgs>();
    CLI::App* select = commands.add(
        "select", "run the movement selection OAHOR137 into OAHOA40 over selection files it writes first", movements);
    add_session_options(*select, a->session);
    select->add_option("--from", a->from, "the first movement date selected")
        ->required()
        ->type_name("YYYYMMDD")
        ->check(date_yyyymmdd());
    select->add_option("--to", a->to, "the last movement date selected")
        ->required()
        ->type_name("YYYYMMDD")
        ->check(date_yyyymmdd());
    select->add_option("--offices", a->offices, "offices to select (default every office)")
        ->type_name("LIST")
        ->check(code_list(3));
    select->add_option("--products", a->products, "products to select (default every product)")
        ->type_name("LIST")
        ->check(code_list(3));
    select->add_option("--currencies", a->currencies, "currencies to select (default every currency)")
        ->type_name("LIST")
        ->check(code_list(3));
    select->add_flag("--leave-out-01", a->leave_out_01, "leave out the code-01 movements of operation 000000");
    select->add_flag("--leave-out-26", a->leave_out_26, "leave out the code-26 movements of operation 000000");
    commands.on_run(select, [a] { return select_movements(*a); });
}

}  // namespace
}  // namespace vq::tool

VQ_COMMAND(movements, vq::tool::add_movements)

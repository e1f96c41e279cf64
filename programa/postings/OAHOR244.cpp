// OAHOR244: the interest plan of one account as of its maturity date, for
// a caller of another module.
//
// Items: COMMON-AREA, PRODUCT-RECORD, ACCOUNT-RECORD (the accrued interest
// to maturity comes back in it), PRODUCT-CLASS-RECORD, and the plan file
// name, 42 characters.
//
// The account's schedule rows are rebuilt (programa/postings/
// schedule_rebuild.h; the existing rows are always deleted), the interest
// engine runs with the process date and the second process date set to the
// maturity date (class "02" through OAHOR209 in mode "03", which writes
// each row's period interest; other classes through OAHOR140 or OAHOR141,
// which write no rows), and the account's rows are copied, 100 bytes each
// and unchanged, into the plan file.  Both process dates are put back
// before the run record is handed over.
//
// The plan file is an indexed file of the host file handler under the data
// root, keyed on the row's first 29 bytes (account key and due date).  It
// belongs to the caller: it is created when missing, never emptied, so the
// rows of several calls accumulate; a row the file already holds under the
// same key is left as it was and the copy goes on.
//
// The rebuild and the interest are one record-manager transaction
// (procedures/transaction.h), the caller's when one is open: a failure in
// either undoes the call's changes to the schedule rows, so the account
// keeps the schedule it had; the plan file, outside the record manager, is
// written only after the commit.
//
// Failures end the call with the error flag '1' and a message, and the steps
// after them are left out, so that no plan is built over half a schedule:
// a plan file name that is blank or does not resolve under the data root
// (nothing is done); a rebuild that ends on a status other than the
// record manager's ends (3, 9) or a due date already present (5); an
// interest routine that sets the flag (its message kept; no plan is
// written); a plan file that cannot be opened or written, or a schedule
// row that cannot be read for the copy.
//
// Names: "Oahor244" in the run record, the current program name and the
// message program name; "OAHOR244" in the record images.
#include <cstring>
#include <string>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/product_records.h"
#include "layouts/schedule_record.h"
#include "platform/host/indexed_file.h"
#include "platform/host/paths.h"
#include "platform/host/runtime.h"
#include "procedures/access_call.h"
#include "procedures/failure.h"
#include "procedures/interest_call.h"
#include "procedures/run_frame.h"
#include "procedures/transaction.h"
#include "programa/postings/schedule_rebuild.h"

namespace vq::postings {
namespace {

constexpr std::string_view kId = "OAHOR244";
constexpr std::string_view kName = "Oahor244";
constexpr std::size_t kPlanNameSize = 42;
constexpr RebuildRules kRules{.marker_9_keeps_rows = false, .program_name = kName, .image_program = kId};

// The plan: SCHEDULE-RECORD rows under their key 0, bytes 1 to 29.
constexpr host::IndexedFile::Definition kPlanFile{
    .record_length = schedule::kSize, .key_offset = 0, .key_length = 29, .optional = true};
// No account holds more rows than a term of 9999 one-day periods.
constexpr int kMaxRows = 100000;

struct Working {
    run::Frame frame;
    RebuildWork rebuild;
    std::uint8_t kept_process_date[8];
    std::uint8_t kept_second_process_date[8];
    interest_call::WorkAmount work_amount;
    std::uint8_t interest_mode[2] = {'0', '3'};
    std::uint8_t interest_item[2] = {' ', ' '};  // handed on, never set
    host::IndexedFile plan{kPlanFile};
    std::string plan_name;
    tx::Unit unit;
};

struct Items {
    ca::CommonArea c;
    fld::Bytes product;
    fld::Bytes account;
    fld::Bytes product_class;
    std::string_view plan_name;
};

bool items_fit(call_args::Args args) {
    return args.size() >= 5 && args[0].data != nullptr && args[0].size >= ca::kSize &&
           args[1].size >= product::kSize && args[2].size >= account::kSize &&
           args[3].size >= product_class::kSize && args[4].size >= kPlanNameSize;
}

Items receive(call_args::Args args) {
    return {ca::CommonArea{args[0].data}, fld::Bytes(args[1].data, product::kSize),
            fld::Bytes(args[2].data, account::kSize), fld::Bytes(args[3].data, product_class::kSize),
            std::string_view(reinterpret_cast<const char*>(args[4].data), kPlanNameSize)};
}

void fail_plan(ca::CommonArea c, std::string_view what, std::string_view name, host::FileStatus status = {}) {
    std::string text(kId);
    text += ": ";
    text += what;
    text += " \"";
    text += name;
    text += "\"";
    if (!status.ok()) {
        text += " (estado ";
        text += status.text();
        text += ")";
    }
    ca::fail(c, text);
}

// Step 1 (the name): the caller's 42 characters without their trailing
// blanks, as a host path that stays under the data root.
bool take_plan_name(const Items& it, Working& w) {
    w.plan_name = fld::trimmed(it.plan_name);
    if (w.plan_name.empty()) {
        ca::fail(it.c, std::string(kId) + ": falta el nombre del archivo del plan");
        return false;
    }
    if (!host::resolve_path(w.plan_name)) {
        fail_plan(it.c, "nombre de archivo del plan no permitido", w.plan_name);
        return false;
    }
    return true;
}

// Step 2: the rows rebuilt.  The record manager's ends (3 and 9) and a due
// date already present (5) go on to the interest; any other status fails.
void rebuild(const Items& it, Working& w) {
    const RebuildEnd end = rebuild_schedule(it.c, w.frame, w.rebuild, it.account, kRules);
    const bool goes_on = end.kind == RebuildEnd::Kind::kFileStatus &&
                         (end.status == rm::kNotOpen || end.status == rm::kEndOfFile ||
                          end.status == rm::kDuplicateKey);
    if (!goes_on) fail_rebuild(it.c, kId, end, it.account);
}

// Step 3: the interest engine as of the maturity date.
void interest_to_maturity(const Items& it, Working& w) {
    std::memcpy(it.c.data + ca::process_date.offset, it.account.data() + account::maturity_date.offset, 8);
    std::memcpy(it.c.data + ca::second_process_date.offset, it.account.data() + account::maturity_date.offset, 8);
    w.work_amount = interest_call::WorkAmount();
    interest_call::accrue(interest_call::Items{it.c, it.product, it.account, it.product_class,
                                     fld::Bytes(w.work_amount.bytes, interest_call::kWorkAmountSize),
                                     fld::Bytes(w.interest_mode), fld::Bytes(w.interest_item)});
    ca::enter_program(it.c, kName);
}

// Steps 2 and 3 in one transaction; false when it could not be begun or
// ended, or the work failed (the transaction then undone).
bool schedule_to_maturity(const Items& it, Working& w) {
    const std::string key = account::display_key(it.account);
    const bool flag_was_clear = ca::ok(it.c);
    if (const int begun = w.unit.begin(it.c); begun != rm::kOk) {
        failure::fail_status(it.c, kId, "TRANSACCION", rm::kBeginTransaction, begun, key);
        return false;
    }
    rebuild(it, w);
    if (ca::ok(it.c)) interest_to_maturity(it, w);
    if (flag_was_clear && !ca::ok(it.c)) {
        w.unit.abort(it.c);
        return false;
    }
    if (const int ended = w.unit.commit(it.c); ended != rm::kOk) {
        failure::fail_status(it.c, kId, "TRANSACCION", rm::kEndTransaction, ended, key);
        return false;
    }
    return true;
}

// Step 4: every row of the account into the plan file.
void write_plan(const Items& it, Working& w) {
    w.plan.close();  // no effect when it is not open
    const host::FileStatus opened = w.plan.open(w.plan_name, host::IndexedFile::Mode::InputOutput);
    if (!opened.ok()) {
        fail_plan(it.c, "no se pudo abrir el archivo del plan", w.plan_name, opened);
        return;
    }
    schedule::Record& row = w.rebuild.row;
    const std::string_view account_key = account::key.get(it.account);
    schedule::account_key.set(row, account_key);
    schedule::due_date.set(row, std::int64_t{0});
    int result = w.frame.access(it.c, "OAHOA87", rm::kGetGreaterOrEqual, row);
    int function = rm::kGetGreaterOrEqual;
    for (int n = 0; n < kMaxRows && result == rm::kOk && schedule::account_key.equals(row, account_key); ++n) {
        const host::FileStatus written = w.plan.write(row.span());
        if (!written.ok() && !(written == "22")) {
            fail_plan(it.c, "no se pudo grabar en el archivo del plan", w.plan_name, written);
            break;
        }
        function = rm::kGetNext;
        result = w.frame.access(it.c, "OAHOA87", rm::kGetNext, row);
    }
    const bool end_of_rows = result == rm::kOk || result == rm::kEndOfFile ||
                             (function == rm::kGetGreaterOrEqual && result == rm::kNotOpen);
    if (ca::ok(it.c) && !end_of_rows)
        failure::fail_status(it.c, kId, "OAHOA87", function, result, account::display_key(it.account));
    const host::FileStatus closed = w.plan.close();
    if (ca::ok(it.c) && !closed.ok()) fail_plan(it.c, "no se pudo cerrar el archivo del plan", w.plan_name, closed);
}

int oahor244(call_args::Args args, Working& w) {
    if (!items_fit(args)) {
        if (!args.empty() && args[0].data != nullptr && args[0].size >= ca::kSize)
            ca::fail(ca::CommonArea{args[0].data}, std::string(kId) + ": llamada incompleta");
        return 0;
    }
    const Items it = receive(args);

    run::start_up(it.c, w.frame, kName);
    ca::enter_program(it.c, kName);
    ca::set_message_program(it.c, kName);
    std::memcpy(w.kept_process_date, it.c.data + ca::process_date.offset, 8);
    std::memcpy(w.kept_second_process_date, it.c.data + ca::second_process_date.offset, 8);

    if (take_plan_name(it, w) && schedule_to_maturity(it, w) && ca::ok(it.c)) write_plan(it, w);

    close_rebuild_files(it.c, w.frame, w.rebuild);
    std::memcpy(it.c.data + ca::process_date.offset, w.kept_process_date, 8);
    std::memcpy(it.c.data + ca::second_process_date.offset, w.kept_second_process_date, 8);
    return run::finish(it.c, w.frame);
}

}  // namespace
}  // namespace vq::postings

VQ_PROGRAM(OAHOR244, vq::postings::Working, vq::postings::oahor244)

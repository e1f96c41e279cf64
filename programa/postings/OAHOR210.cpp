// OAHOR210: the schedule rebuild of a fixed-term account, called by the
// renewal run when it renews a matured account.
//
// Items: COMMON-AREA, ACCOUNT-RECORD (read only), PRODUCT-CLASS-RECORD
// (passed, not used).
//
// The account's rows in OAHOA87 are deleted, unless its last-update marker
// is '9', and one row is written for every period of the current term
// (programa/postings/schedule_rebuild.h).  The renewal run sets the marker
// to '9' for its first call, right after it has settled the finished
// term's rows, so that those rows stay: the first due date already present
// then ends the call, as a normal end with the flag untouched.
//
// One call is one record-manager transaction (procedures/transaction.h):
// under the renewal run it joins the run's transaction; called with none
// open it is its own.  A status of OAHOA87 that the rebuild does not
// expect ends the call with the error flag '1' and a message naming the
// function, the status and the account, and the call's deletions and
// inserts are undone with its transaction, so the account never keeps half
// a schedule.  The run record carries "oahor210", the message program name
// "OAHOR210".
#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/product_records.h"
#include "platform/host/runtime.h"
#include "procedures/failure.h"
#include "procedures/run_frame.h"
#include "procedures/transaction.h"
#include "programa/postings/schedule_rebuild.h"

namespace vq::postings {
namespace {

constexpr RebuildRules kRules{.marker_9_keeps_rows = true, .program_name = "OAHOR210", .image_program = "OAHOR210"};

struct Working {
    run::Frame frame;
    RebuildWork rebuild;
    tx::Unit unit;
};

// The three items, each at least as long as its record.
bool items_fit(call_args::Args args) {
    return args.size() >= 3 && args[0].data != nullptr && args[0].size >= ca::kSize && args[1].size >= account::kSize &&
           args[2].size >= product_class::kSize;
}

int oahor210(call_args::Args args, Working& w) {
    if (!items_fit(args)) {
        if (!args.empty() && args[0].data != nullptr && args[0].size >= ca::kSize)
            ca::fail(ca::CommonArea{args[0].data}, "OAHOR210: llamada incompleta");
        return 0;
    }
    const ca::CommonArea c{args[0].data};
    const fld::CBytes account(args[1].data, account::kSize);

    run::start_up(c, w.frame, "oahor210");
    ca::set_message_program(c, "OAHOR210");

    const bool flag_was_clear = ca::ok(c);
    if (const int begun = w.unit.begin(c); begun != rm::kOk) {
        failure::fail_status(c, "OAHOR210", "TRANSACCION", rm::kBeginTransaction, begun, account::display_key(account));
    } else {
        const RebuildEnd end = rebuild_schedule(c, w.frame, w.rebuild, account, kRules);
        fail_rebuild(c, "OAHOR210", end, account);
        if (flag_was_clear && !ca::ok(c))
            w.unit.abort(c);
        else if (const int ended = w.unit.commit(c); ended != rm::kOk)
            failure::fail_status(c, "OAHOR210", "TRANSACCION", rm::kEndTransaction, ended, account::display_key(account));
    }

    close_rebuild_files(c, w.frame, w.rebuild);
    return run::finish(c, w.frame);
}

}  // namespace
}  // namespace vq::postings

VQ_PROGRAM(OAHOR210, vq::postings::Working, vq::postings::oahor210)

// OAHOR241: the entry of the mobile-banking update.  Each call records its
// run in the run log and returns: the run record ("Oahor241"), the current
// program name ("OAHOR241"), the end stamp, Sconr974 and Smena04 at once.
//
// Items: COMMON-AREA, ACCOUNT-RECORD (not read).
//
// It opens no file and reads no record.  No result is tested; the error
// flag and the message text are left as the run-log routines leave them.
// The update of the holder's mobile-banking records that follows the
// return in the suite's program is reached by no call, and is not built
// here: building it would add a write path over clients' personal data
// that no caller asks for.
#include "layouts/common_area.h"
#include "platform/host/runtime.h"
#include "procedures/run_frame.h"

namespace vq::postings {
namespace {

struct Working {
    run::Frame frame;
};

int oahor241(call_args::Args args, Working& w) {
    if (args.empty() || args[0].data == nullptr || args[0].size < ca::kSize) return 0;
    const ca::CommonArea c{args[0].data};
    // The start-up puts "OAHOR241", the id upper-cased, into the current
    // program name.
    run::start_up(c, w.frame, "Oahor241");
    return run::finish(c, w.frame);
}

}  // namespace
}  // namespace vq::postings

VQ_PROGRAM(OAHOR241, vq::postings::Working, vq::postings::oahor241)

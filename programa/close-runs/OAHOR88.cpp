// OAHOR88: the daily close's interest capitalisation of the accounts due on
// the process date, with its vouchers and the listing "CAPITALIZACION DE
// INTERESES" (capitalisation.h).  Called by the suite's daily close with
// the common area; nothing in the library calls it.
#include "programa/close-runs/capitalisation.h"

namespace vq::close_runs {
namespace {

int oahor88(call_args::Args args, Working& w) { return capitalise(args, w, kOahor88); }

}  // namespace
}  // namespace vq::close_runs

VQ_PROGRAM(OAHOR88, vq::close_runs::Working, vq::close_runs::oahor88)

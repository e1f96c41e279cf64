// OAHOR245: the second entry of the interest capitalisation: the run of
// OAHOR88 without its opening-date rule (an account due on the process
// date is capitalised whatever its opening date), under its own program id
// texts and with working data of its own (capitalisation.h).
#include "programa/close-runs/capitalisation.h"

namespace vq::close_runs {
namespace {

int oahor245(call_args::Args args, Working& w) { return capitalise(args, w, kOahor245); }

}  // namespace
}  // namespace vq::close_runs

VQ_PROGRAM(OAHOR245, vq::close_runs::Working, vq::close_runs::oahor245)

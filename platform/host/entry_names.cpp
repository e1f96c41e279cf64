// Second entry names of the library's programs.  Three programs answer to a
// second name as well as their program id; a call or CANCEL by either name
// reaches the same program and the same working data.  "OHAOT169A" is the
// attachment program's second name as the suite spells it, beside its
// program id OAHOT169A.
#include "platform/host/runtime.h"

namespace {
const bool vq_second_names = ::vq::host::register_alias("OAHOT05A", "OAHOT05") &&
                             ::vq::host::register_alias("OHAOT169A", "OAHOT169A") &&
                             ::vq::host::register_alias("OAHOT19A", "OAHOT19");
}  // namespace

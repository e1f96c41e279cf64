// Sconr776: creation of a savings data file in the alternate storage, asked
// by the file-creation program when the common area's alternate storage
// flag is 'S'.
//
// Arguments: common area; caller's program id X(8); routine name X(8);
// path X(44); record length binary 2; page size binary 2; result X(2) out.
//
// What it promises: this installation has no alternate storage, so the
// routine creates nothing and answers "09" (not created there); the caller
// then creates the file itself, in the ordinary place.  The request is
// noted in the system log.  Returns 0, or 1 for an argument list that is
// not the seven areas.
#include <cstring>
#include <string>

#include "layouts/common_area.h"
#include "platform/host/runtime.h"
#include "modules/system/system_files.h"

namespace vq::sys {
namespace {

int sconr776(call_args::Args args) {
    if (!arguments_fit(args, 7, {ca::kSize, 8, 8, 1, 2, 2, 2})) return 1;
    std::memcpy(args[6].data, "09", 2);
    log_event(ca::from_args(args), "Sconr776",
              "sin almacenamiento alterno: " +
                  printable(std::string_view(reinterpret_cast<const char*>(args[2].data), 8)) +
                  " se crea en su ubicacion habitual");
    return 0;
}

}  // namespace
}  // namespace vq::sys

VQ_ENTRY(Sconr776, vq::sys::sconr776)

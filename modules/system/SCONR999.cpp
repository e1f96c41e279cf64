// SCONR999: the name of the voucher routine of the module an origin letter
// stands for (voucher_routines.h).
//
// Arguments: origin letter X(1); name X(8) out.  No common area.
//
// What it promises
//   * The name, blank-padded to 8, goes into the name item; the letter is
//     compared as it is (upper-case letters, blank).
//   * A letter without a module leaves 8 blanks in the name item and is
//     reported on standard error; the caller's close call then finds no
//     routine by that name, which the host reports as a failure.
//   * Returns 0, or 1 for a letter without a module.
#include <cstdio>
#include <algorithm>
#include <cstring>

#include "platform/host/runtime.h"
#include "modules/system/system_files.h"
#include "modules/system/voucher_routines.h"

namespace vq::sys {
namespace {

int sconr999(call_args::Args args) {
    if (!arguments_fit(args, 2, {1, 8})) {
        std::fprintf(stderr, "varq: SCONR999 called with a wrong argument list\n");
        return 1;
    }
    char letter = static_cast<char>(args[0].data[0]);
    std::string_view name = voucher_routine_for(letter);
    std::memset(args[1].data, ' ', 8);
    if (name.empty()) {
        std::fprintf(stderr, "varq: SCONR999: origin letter '%s' names no module\n",
                     printable(std::string_view(&letter, 1)).c_str());
        return 1;
    }
    std::memcpy(args[1].data, name.data(), std::min<std::size_t>(name.size(), 8));
    return 0;
}

}  // namespace
}  // namespace vq::sys

VQ_ENTRY(SCONR999, vq::sys::sconr999)

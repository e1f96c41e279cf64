// The operations module's routines: OPERA01, OPERA02, OPERA05, OPERA13,
// OPERA47, OPERA53 and OPERA91
// over their files, OPERA45 and OPERR13 (operations_module.h).
#include "modules/operations/operations_module.h"

#include <array>
#include <string>

#include "layouts/common_area.h"
#include "layouts/currency_record.h"
#include "layouts/operation_records.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "procedures/access_call.h"
#include "modules/system/file_routines.h"
#include "modules/system/system_files.h"

VQ_SYSTEM_FILE_ROUTINE(OPERA01, "OPERA01")
VQ_SYSTEM_FILE_ROUTINE(OPERA02, "OPERA02")
VQ_SYSTEM_FILE_ROUTINE(OPERA05, "OPERA05")
VQ_SYSTEM_FILE_ROUTINE(OPERA13, "OPERA13")
VQ_SYSTEM_FILE_ROUTINE(OPERA53, "OPERA53")
VQ_SYSTEM_FILE_ROUTINE(OPERA91, "OPERA91")
VQ_SYSTEM_FILE_ROUTINE(OPERA47, "OPERA47")

namespace vq::operations_module {
namespace {

// The error flag and message can only be set when the first area is large enough to be a common
// area. With a shorter or missing first area nothing is written, and the caller's return value of
// 1 is the only sign of the refusal.
void refuse(call_args::Args args, std::string_view routine) {
    if (!args.empty() && args[0].data != nullptr && args[0].size >= ca::kSize)
        ca::fail(ca::from_args(args), std::string(routine) + ": lista de argumentos no valida");
}

// OPERA45: only closed by the library.
int opera45(call_args::Args args) {
    // Six areas are fixed and the rest count as key areas: eight arguments give two. Fewer than
    // six give zero, since the unsigned subtraction would otherwise wrap to a huge count.
    std::size_t key_areas = args.size() >= 6 ? args.size() - 6 : 0;
    access::Received r = access::receive(args, key_areas);
    if (!r.well_formed) {
        refuse(args, "OPERA45");
        return 1;
    }
    access::set_result(r, r.function == rm::kClose ? rm::kOk : rm::kInvalidOperation);
    return 0;
}

// OPERR13: the operation must be defined in OPERA01.
int operr13(call_args::Args args) {
    if (!sys::arguments_fit(args, 6, {ca::kSize, block::kSize, operation::kSize, currency::kSize, 8, 2})) {
        refuse(args, "OPERR13");
        return 1;
    }
    ca::CommonArea c = ca::from_args(args);
    operation::Record definition;
    // The lookup works on a local copy, so the caller's OPERATION-RECORD stays as it was even when
    // the definition is found and read.
    std::copy(args[2].data, args[2].data + operation::kSize, definition.bytes);
    std::array<std::uint8_t, operation::kWorkAreaSize> area1{}, area2{};
    int found = access::call(c, kDefinitions, rm::kGetEqual, definition.span(), {area1, area2}, 0, -2);
    // A file that is not open counts as "not defined" together with a missing key. Any other
    // failure, such as a locked record, gives "99".
    std::string_view status = found == rm::kOk                                          ? kCheckPassed
                              : found == rm::kNotOpen || found == rm::kKeyNotFound ? kNotDefined
                                                                                        : kDefinitionsUnreadable;
    // Only the first two bytes of the status area are written. The return value stays 0 for "01"
    // and "99" too, so a caller has to read the status itself.
    fld::text_set(args[5].bytes().first(2), status);
    return 0;
}

}  // namespace
}  // namespace vq::operations_module

VQ_ENTRY(OPERA45, ::vq::operations_module::opera45)
VQ_ENTRY(OPERR13, ::vq::operations_module::operr13)

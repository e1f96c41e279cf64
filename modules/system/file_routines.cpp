/*
 * Runs the requested function on the routine's own RmFile and puts the status in the result item.
 * The return value tells only whether the argument list was well formed, so a file error still
 * returns 0.
 */
#include "modules/system/file_routines.h"

#include <string>

#include "procedures/access_call.h"
#include "layouts/common_area.h"
#include "platform/rm/btrieve.h"

namespace vq::sys {

int serve_access_call(call_args::Args args, RmFile& file, std::string_view routine) {
    // Six arguments are fixed and any others are key areas, so seven give one. The test keeps the
    // unsigned subtraction from wrapping.
    std::size_t key_areas = args.size() >= 6 ? args.size() - 6 : 0;
    access::Received r = access::receive(args, key_areas);
    if (!r.well_formed) {
        if (!args.empty() && args[0].data != nullptr && args[0].size >= ca::kSize)
            ca::fail(ca::from_args(args), std::string(routine) + ": lista de argumentos no valida");
        return 1;
    }
    int status = rm::kInvalidOperation;
    if (r.function == rm::kClose) {
        status = file.close(r.c);
        if (status == rm::kNotOpen) status = rm::kOk;  // closing a closed file is no failure
    } else if (r.function >= rm::kInsert && r.function <= rm::kGetLast) {
        status = file.call(r.c, r.function, r.record, r.key_number);
    }
    access::set_result(r, status);
    return 0;
}

}  // namespace vq::sys

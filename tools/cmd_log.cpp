// varq-host log --root DIR: lists the run log, one line per program call,
// in the order the calls ended.
#include <cstdio>
#include <string>

#include "platform/host/paths.h"
#include "modules/system/run_log.h"
#include "tools/command.h"
#include "tools/session_options.h"

namespace vq::tool {
namespace {

int log_main(const std::vector<std::string>& args) {
    Options o = parse_options(args, session_flags());
    if (o.has("help") || !o.words.empty()) {
        std::printf("usage: varq-host log --root DIR\n");
        return o.has("help") ? 0 : 2;
    }
    host::SessionOptions so;
    if (!session_from_options(o, so)) return 2;
    host::set_drive_root(so.drive, so.data_root);
    int status = sys::walk_run_log(so.drive, [](const run_log::Record& r) {
        std::printf("%s\n", sys::run_log_line(r).c_str());
    });
    if (status != 9) {
        std::fprintf(stderr, "varq-host log: the run log could not be read (status %d)\n", status);
        return 1;
    }
    return 0;
}

}  // namespace
}  // namespace vq::tool

VQ_COMMAND(log, "log --root DIR: list the run log, one line per program call", vq::tool::log_main)

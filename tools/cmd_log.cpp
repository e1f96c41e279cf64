// varq-host log --root DIR: lists the run log, one line per program call,
// in the order the calls ended.
#include <cstdio>
#include <memory>
#include <string>

#include "modules/system/run_log.h"
#include "platform/host/paths.h"
#include "tools/command.h"

namespace vq::tool {
namespace {

int list_log(const std::string& root) {
    const char drive = 'C';
    host::set_drive_root(drive, std::filesystem::absolute(root));
    int status = sys::walk_run_log(drive, [](const run_log::Record& r) {
        std::printf("%s\n", sys::run_log_line(r).c_str());
    });
    if (status != 9) {
        std::fprintf(stderr, "varq-host log: the run log could not be read (status %d)\n", status);
        return 1;
    }
    return 0;
}

void add_log(Commands& commands) {
    auto root = std::make_shared<std::string>();
    CLI::App* cmd = commands.add("log", "list the run log, one line per program call");
    add_root_option(*cmd, *root);
    commands.on_run(cmd, [root] { return list_log(*root); });
}

}  // namespace
}  // namespace vq::tool

VQ_COMMAND(log, vq::tool::add_log)

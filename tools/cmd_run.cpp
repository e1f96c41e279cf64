// varq-host run PROGRAM: calls one program of the library with a common
// area built from the options, as the suite's menu would, and shows what it
// left in the error flag and the message text.
#include <cstdio>
#include <string>

#include "layouts/common_area.h"
#include "platform/host/runtime.h"
#include "platform/host/session.h"
#include "tools/command.h"
#include "tools/session_options.h"

namespace vq::tool {
namespace {

int run_main(const std::vector<std::string>& args) {
    Options o = parse_options(args, session_flags());
    if (o.has("help") || o.words.size() != 1) {
        std::printf("usage: varq-host run PROGRAM --root DIR [session options]\n%s", session_help().c_str());
        return o.has("help") ? 0 : 2;
    }
    host::SessionOptions so;
    if (!session_from_options(o, so)) return 2;
    const std::string& program = o.words[0];
    if (!host::is_registered(program)) {
        std::fprintf(stderr, "varq-host run: no program named %s\n", program.c_str());
        return 2;
    }
    host::Session session(so);
    int rc = host::run_outermost(program, {session.area()});
    auto c = session.ca();
    std::printf("program %s return code %d error flag %s\n", program.c_str(), rc,
                std::string(ca::error_flag.get(c)).c_str());
    std::string text = ca::message_text.str(c);
    if (!ca::ok(c) && !text.empty()) std::printf("message: %s\n", text.c_str());
    return ca::ok(c) ? 0 : 1;
}

}  // namespace
}  // namespace vq::tool

VQ_COMMAND(run, "run PROGRAM --root DIR: call a program by name with a fresh common area", vq::tool::run_main)

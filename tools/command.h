// Sub-commands of the host command.  Each lives in its own file and
// registers itself:
//
//     VQ_COMMAND(run, "run PROGRAM [options]: call a program by name", run_main);
//
// A sub-command returns the process exit status (0 success).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vq::tool {

using CommandFn = int (*)(const std::vector<std::string>& args);

bool register_command(std::string_view name, std::string_view help, CommandFn fn);

// Options of the form --name=value or --name value, and bare words.
struct Options {
    std::vector<std::string> words;
    std::vector<std::pair<std::string, std::string>> named;
    bool has(std::string_view name) const;
    std::string get(std::string_view name, std::string_view fallback = "") const;
};
// Parses; names listed in `flags` take no value.
Options parse_options(const std::vector<std::string>& args, const std::vector<std::string>& flags = {});

}  // namespace vq::tool

#define VQ_COMMAND(NAME, HELP, FN) \
    namespace {                    \
    const bool vq_command_##NAME = ::vq::tool::register_command(#NAME, HELP, FN); \
    }

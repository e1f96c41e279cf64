// varq-host: the stand-in for the suite's menu and daily-close driver.
// It builds a common area from options and a data root, calls programs of
// the library by name, and offers the utilities people use to look into the
// data.  Run "varq-host --help" for the sub-commands.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tools/command.h"

namespace vq::tool {
namespace {

struct Command {
    std::string help;
    CommandFn fn;
};
std::map<std::string, Command>& commands() {
    static std::map<std::string, Command> table;
    return table;
}

void usage(std::FILE* out) {
    std::fprintf(out, "usage: varq-host COMMAND [options]\n\ncommands:\n");
    for (const auto& [name, c] : commands()) std::fprintf(out, "  %s\n", c.help.c_str());
}

}  // namespace

bool register_command(std::string_view name, std::string_view help, CommandFn fn) {
    commands()[std::string(name)] = Command{std::string(help), fn};
    return true;
}

bool Options::has(std::string_view name) const {
    for (const auto& [k, v] : named)
        if (k == name) return true;
    return false;
}

std::string Options::get(std::string_view name, std::string_view fallback) const {
    for (const auto& [k, v] : named)
        if (k == name) return v;
    return std::string(fallback);
}

Options parse_options(const std::vector<std::string>& args, const std::vector<std::string>& flags) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.rfind("--", 0) == 0) {
            std::string name = a.substr(2);
            if (auto eq = name.find('='); eq != std::string::npos) {
                o.named.emplace_back(name.substr(0, eq), name.substr(eq + 1));
                continue;
            }
            bool is_flag = false;
            for (const auto& f : flags) is_flag = is_flag || f == name;
            if (!is_flag && i + 1 < args.size()) {
                o.named.emplace_back(name, args[++i]);
            } else {
                o.named.emplace_back(name, "");
            }
        } else {
            o.words.push_back(a);
        }
    }
    return o;
}

}  // namespace vq::tool

int main(int argc, char** argv) {
    using namespace vq::tool;
    if (argc < 2) {
        usage(stderr);
        return 2;
    }
    std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        usage(stdout);
        return 0;
    }
    auto it = commands().find(name);
    if (it == commands().end()) {
        std::fprintf(stderr, "varq-host: unknown command '%s'\n", name.c_str());
        usage(stderr);
        return 2;
    }
    std::vector<std::string> rest(argv + 2, argv + argc);
    try {
        return it->second.fn(rest);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "varq-host %s: %s\n", name.c_str(), e.what());
        return 1;
    }
}

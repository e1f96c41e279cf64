// varq-host: the stand-in for the suite's menu and daily-close driver.
// It builds a common area from options and a data root, calls programs of
// the library by name, runs the main jobs, and offers the utilities people
// use to look into the data.  "varq-host --help" lists the sub-commands,
// "varq-host COMMAND --help" the options of one.
//
// Exit status: 0 done; 1 the work failed (a program's return code or error
// flag, a record that could not be read or written; the reason is on
// standard error); 2 a usage error (an unknown command or option, a value
// out of range), reported on standard error with the usage line.
//
// Adding a sub-command
//   One source file per command group, tools/cmd_<group>.cpp (picked up by
//   the folder's CMakeLists without a change).  The file defines a function
//   that adds the group's sub-commands, and registers it with one line:
//
//     namespace vq::tool {
//     namespace {
//     struct PostArgs {                        // what the options fill in
//         host::SessionOptions session;
//         std::string account;
//         long long amount = 0;
//     };
//     int post(PostArgs& a) { ... return 0; }  // the work: 0, 1 or 2
//     void add_post(Commands& commands) {
//         auto a = std::make_shared<PostArgs>();
//         CLI::App* cmd = commands.add("post", "post one operation to an account");
//         add_session_options(*cmd, a->session);         // --root, --date, ...
//         cmd->add_option("--account", a->account, "the account key")->required();
//         cmd->add_option("--amount", a->amount, "in cents")
//             ->check(digits_in_range(1, 999'999'999'999, "a number of cents from 1"));
//         commands.on_run(cmd, [a] { finish_session(a->session); return post(*a); });
//     }
//     }  // namespace
//     }  // namespace vq::tool
//
//     VQ_COMMAND(post, vq::tool::add_post)
//
//   A group with sub-commands of its own ("rm info|save|load") adds them
//   with `commands.add(name, description, parent)` and requires one with
//   `parent->require_subcommand(1)`.  Values are checked where they are
//   declared, with the check of their kind in tools/command.h (an amount,
//   an account, a date, a time, a code, a text of a field's width, a plain
//   file name, ...), so a bad value is a usage error before anything is
//   done; the action reports its own failures on standard error and
//   returns 1.  Listings go to standard output and nothing else does:
//   progress lines (only when standard error is a terminal) and timings go
//   to standard error, so a listing is the same on every run.
//
// The groups register from static initialisers, before main(), into a
// table that is read-only from then on (as the host run-time's entry
// points do); main adds them in the order of their names.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/rm/btrieve.h"
#include "tools/command.h"

namespace vq::tool {
namespace {

std::map<std::string, GroupFn, std::less<>>& groups() {
    static std::map<std::string, GroupFn, std::less<>> table;
    return table;
}

// The command path of the deepest sub-command the parse reached, as
// "varq-host rm info".
const CLI::App* chosen_command(const CLI::App* app, std::string& path) {
    path = app->get_name();
    while (!app->get_subcommands().empty()) {
        app = app->get_subcommands().front();
        path += " " + app->get_name();
    }
    return app;
}

// A usage error: "varq-host COMMAND: what was wrong", the usage line of the
// command, and where its options are described.
std::string usage_error(const CLI::App* app, const CLI::Error& e) {
    std::string path;
    const CLI::App* command = chosen_command(app, path);
    std::string what = e.what();
    // Words the command does not take, in the order they were given (an
    // unknown option, a word after a group such as "rm").
    if (const auto extra = app->remaining(true); !extra.empty() &&
                                                 (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr ||
                                                  dynamic_cast<const CLI::RequiredError*>(&e) != nullptr)) {
        what = "not understood:";
        for (const std::string& word : extra) what += " " + word;
    }
    // A refused value reads "--name: text"; the texts are written to follow
    // the option's name ("--accounts must be ...").
    if (e.get_name() == "ValidationError")
        if (auto colon = what.find(": "); colon != std::string::npos) what.replace(colon, 2, " ");
    std::string usage;
    if (auto* f = dynamic_cast<const CLI::Formatter*>(command->get_formatter().get())) usage = f->make_usage(command, path);
    return path + ": " + what + "\n" + usage + "Run \"" + path + " --help\" for more.\n";
}

// A command on a data root whose set-up did not finish refuses it (the
// set-up itself makes the root; the record-manager utility only looks into
// it, and says so).  Returns false when the command must not run.
bool root_is_usable(const CLI::App* app) {
    std::string path;
    const CLI::App* command = chosen_command(app, path);
    const CLI::Option* root = command->get_option_no_throw("--root");
    if (root == nullptr || root->count() == 0 || command->get_name() == "setup") return true;
    const std::filesystem::path folder = std::filesystem::absolute(root->as<std::string>());
    if (vq::rm::root_state(folder) != vq::rm::RootState::kIncomplete) return true;
    const bool utility = command->get_parent() != nullptr && command->get_parent()->get_name() == "rm";
    std::fprintf(stderr,
                 "%s: the data root %s was not set up completely (its set-up did not finish)%s\n", path.c_str(),
                 folder.string().c_str(), utility ? "; showing what it holds" : "; set up a new data root");
    return utility;
}

}  // namespace

bool register_group(std::string_view name, GroupFn add) {
    auto [it, fresh] = groups().emplace(std::string(name), add);
    if (!fresh) {
        std::fprintf(stderr, "varq-host: command group %s registered twice\n", it->first.c_str());
        std::abort();
    }
    return true;
}

}  // namespace vq::tool

int main(int argc, char** argv) {
    using namespace vq::tool;
    CLI::App app("varq-host: calls the programs of the savings-deposit library by name, runs the main jobs, "
                 "and looks into the data of a data root.",
                 "varq-host");
    auto formatter = std::make_shared<CLI::Formatter>();
    formatter->label("Usage", "usage");
    formatter->column_width(36);
    app.formatter(formatter);  // the sub-commands inherit it
    app.set_version_flag("--version", std::string("varq-host ") + VARQ_VERSION);
    app.require_subcommand(1);
    app.failure_message(usage_error);
    Commands commands(app);
    for (const auto& [name, add] : groups()) add(commands);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help and the version go to standard output with status 0; a usage
        // error to standard error with status 2.
        return app.exit(e) == 0 ? 0 : 2;
    }
    if (!commands.chosen()) {
        // A group such as "rm" given without its sub-command.
        std::fprintf(stderr, "%s", app.help().c_str());
        return 2;
    }
    if (!root_is_usable(&app)) return 1;
    try {
        return commands.chosen()();
    } catch (const std::exception& e) {
        std::string path;
        chosen_command(&app, path);
        std::fprintf(stderr, "%s: %s\n", path.c_str(), e.what());
        return 1;
    }
}

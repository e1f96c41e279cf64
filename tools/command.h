// Sub-commands of the host command, on CLI11.  The pattern is described at
// the top of tools/main.cpp.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/host/session.h"

namespace vq::tool {

// What a chosen sub-command does; returns the process exit status: 0 done,
// 1 the work failed (the reason on standard error), 2 a usage error that
// only the action can see.
using Action = std::function<int()>;

// The host command while a command group adds its sub-commands.
class Commands {
public:
    explicit Commands(CLI::App& app) : app_(app) {}
    // A sub-command of the host command, or of `parent` (a group such as
    // "rm" whose sub-commands are "info", "save" and "load").
    CLI::App* add(std::string name, std::string description, CLI::App* parent = nullptr);
    // Sets the action `command` runs when it is the one chosen.
    void on_run(CLI::App* command, Action action);
    // The action of the command chosen on the command line (after parsing).
    const Action& chosen() const { return chosen_; }

private:
    CLI::App& app_;
    Action chosen_;
};

// Registers a command group: `add` adds its sub-commands.  Returns true so
// it can initialise a constant; see VQ_COMMAND.
using GroupFn = void (*)(Commands&);
bool register_group(std::string_view name, GroupFn add);

// Value checks for options.  Each refusal reads "--name <text>" on
// standard error, with exit status 2.
//   digits_in_range: a whole number in display digits from lo to hi; the
//     text is "must be <what>".
//   folder: an existing folder.
//   date_yyyymmdd: a real date YYYYMMDD.
CLI::Validator digits_in_range(long long lo, long long hi, std::string what);
CLI::Validator folder();
CLI::Validator date_yyyymmdd();

// The session options of a sub-command that calls programs, filled into
// `so`: --root (required; an existing folder unless `root_made_by_command`,
// for set-up), --date, --institution, --user, --description, --practice,
// --automatic-close, --no-text-copy.  `finish_session`, which every action
// calls first, makes `so.data_root` absolute and reads the institution's
// session values from the root (the national currency, the voucher heading
// text); when the root has none for the institution it says so on
// standard error and ends the command with status 1 before any work.
enum class Root { Existing, MadeByCommand };
void add_session_options(CLI::App& command, host::SessionOptions& so, Root root = Root::Existing);
void finish_session(host::SessionOptions& so);

// --root DIR alone (an existing folder), for the utilities that only read
// a data root; required unless the caller says otherwise.
CLI::Option* add_root_option(CLI::App& command, std::string& root);

// True when standard error is a terminal: progress lines go there only then.
bool stderr_is_terminal();

}  // namespace vq::tool

// Registers the command group NAME, whose sub-commands FN adds; one line at
// the end of the group's source file:
//
//     VQ_COMMAND(accrual, vq::tool::add_accrual)
#define VQ_COMMAND(NAME, FN) \
    namespace {              \
    const bool vq_command_group_##NAME = ::vq::tool::register_group(#NAME, FN); \
    }

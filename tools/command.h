// Sub-commands of the host command, on CLI11.  The pattern is described at
// the top of tools/main.cpp.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// Value checks for options, one per kind of value; every command checks
// its values with these, so a value out of range is a usage error (status
// 2, nothing done) and reads the same whichever command refused it.  Each
// refusal reads "--name <text>" on standard error.
//   digits_in_range: a whole number in display digits from lo to hi; the
//     text is "must be <what>".
//   digits: exactly `width` display digits ("must be <what>").
//   digits_up_to: 1 to `width` display digits ("must be <what>").
//   code: exactly `width` letters or digits (an institution, office,
//     product or currency code, a document type).
//   code_list: codes of `width` letters or digits separated by commas.
//   text_up_to: at most `width` characters and no control character (a
//     description, a reference, a title); `at_least` 1 refuses an empty one.
//   letter: one upper-case letter.
//   one_of: one of the words given.
//   amount: an amount of money from 0, with at most `decimals` decimals and
//     `integer_digits` digits before the point (the width of its field).
//   account_form: an account as OOO-PPP-CCC-NNNNNNN-K (its codes letters or
//     digits, the number 7 digits, the check character a digit or an
//     upper-case letter) or, unless `shown_only`, its 21-character key of
//     the same shape.
//   operation_definition: DDDD or DDDD/V, the definition code and variant.
//   folder: an existing folder.
//   date_yyyymmdd: a real date YYYYMMDD.
//   time_hhmmsscc: a time of day HHMMSSCC (hours 00-23, minutes and seconds
//     00-59, hundredths 00-99).
//   plain_file_name: a file's own name of 1 to `width` characters: letters,
//     digits, '_', '-' and '.', not beginning with '.' (never "." or "..",
//     never a folder or a hidden file).
CLI::Validator digits_in_range(long long lo, long long hi, std::string what);
CLI::Validator digits(std::size_t width, std::string what);
CLI::Validator digits_up_to(std::size_t width, std::string what);
CLI::Validator code(std::size_t width);
CLI::Validator code_list(std::size_t width);
CLI::Validator text_up_to(std::size_t width, std::size_t at_least = 0);
CLI::Validator letter();
CLI::Validator one_of(std::vector<std::string> words);
CLI::Validator amount(int integer_digits, int decimals = 2);
enum class AccountForm { ShownOrKey, ShownOnly };
CLI::Validator account_form(AccountForm form = AccountForm::ShownOrKey);
CLI::Validator operation_definition();
CLI::Validator folder();
CLI::Validator date_yyyymmdd();
CLI::Validator time_hhmmsscc();
CLI::Validator plain_file_name(std::size_t width);

// The 21-character ACCOUNT-KEY of an account given as `account` accepts:
// the shown form under `institution`, or the key as given.
// The codes of a comma-separated list (checked by code_list), in order.
std::vector<std::string> codes_of(const std::string& list);
std::string account_key(const std::string& given, const std::string& institution);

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

#include "tools/command.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "layouts/dates.h"
#include "modules/system/catalogue.h"

namespace vq::tool {

CLI::App* Commands::add(std::string name, std::string description, CLI::App* parent) {
    CLI::App* into = parent != nullptr ? parent : &app_;
    return into->add_subcommand(std::move(name), std::move(description));
}

void Commands::on_run(CLI::App* command, Action action) {
    // CLI11 calls this once the whole command line has parsed and passed
    // its checks; the action itself runs after parsing, from main.
    command->callback([this, action = std::move(action)] { chosen_ = action; });
}

CLI::Validator digits_in_range(long long lo, long long hi, std::string what) {
    return CLI::Validator(
        [lo, hi, what](std::string& text) -> std::string {
            // Up to 18 digits, so the value always fits a long long.
            const std::string refusal = "must be " + what;
            if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
                return refusal;
            const long long v = std::stoll(text);
            return v >= lo && v <= hi ? std::string() : refusal;
        },
        "");
}

CLI::Validator folder() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            std::error_code ec;
            return std::filesystem::is_directory(text, ec) ? std::string() : text + " is not a folder";
        },
        "");
}

CLI::Validator date_yyyymmdd() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            return dates::parse_yyyymmdd(text) ? std::string() : text + " is not a date YYYYMMDD";
        },
        "");
}

void add_session_options(CLI::App& command, host::SessionOptions& so, Root root) {
    CLI::Option* r = command
                         .add_option_function<std::string>(
                             "--root", [&so](const std::string& dir) { so.data_root = dir; },
                             "data root: the folder that stands for the data drive")
                         ->type_name("DIR")
                         ->required();
    if (root == Root::Existing) r->check(folder());
    command
        .add_option_function<std::string>(
            "--date", [&so](const std::string& d) { so.process_date = d; }, "process date (default 20261231)")
        ->type_name("YYYYMMDD")
        ->check(date_yyyymmdd());
    command
        .add_option_function<std::string>(
            "--institution", [&so](const std::string& i) { so.institution = i; },
            "institution code (default 0001)")
        ->type_name("CODE")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                return text.size() == 4 && text.find(' ') == std::string::npos ? std::string()
                                                                                : "must be 4 characters";
            },
            ""));
    command
        .add_option_function<std::string>(
            "--user", [&so](const std::string& u) { so.user_number = std::string(8 - u.size(), '0') + u; },
            "user number")
        ->type_name("NNNNNNNN")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                return !text.empty() && text.size() <= 8 && text.find_first_not_of("0123456789") == std::string::npos
                           ? std::string()
                           : "must be up to 8 digits";
            },
            ""));
    command
        .add_option_function<std::string>(
            "--description", [&so](const std::string& d) { so.run_description = d; }, "run description")
        ->type_name("TEXT");
    command.add_flag_callback("--practice", [&so] { so.run_mode = '2'; }, "run mode 2 (practice)");
    command.add_flag_callback("--automatic-close", [&so] { so.automatic_close = true; },
                              "mark the run as part of the automatic daily close");
    command.add_flag_callback("--no-text-copy", [&so] { so.text_copy = false; }, "no plain-text copy of reports");
}

CLI::Option* add_root_option(CLI::App& command, std::string& root) {
    return command.add_option("--root", root, "data root: the folder that stands for the data drive")
        ->type_name("DIR")
        ->required()
        ->check(folder());
}

void finish_session(host::SessionOptions& so) {
    so.data_root = std::filesystem::absolute(so.data_root);
    // The institution's session values, as the host reads them from the
    // system module's configuration before it starts a session.
    std::string error;
    sys::SessionValues values;
    bool read = false;
    {
        host::Session probe(so);
        read = sys::read_session_values(probe.ca(), values, &error);
    }
    if (!read) {
        // No session is started without them: nothing has been done yet.
        std::fprintf(stderr, "varq-host: %s\n", error.c_str());
        std::exit(1);
    }
    so.currency_symbol = values.currency_symbol;
    so.currency_name = values.currency_name;
    so.voucher_heading_text = values.voucher_heading_text;
}

bool stderr_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace vq::tool

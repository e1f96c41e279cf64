// varq-host setup --root DIR [--demo] [--accounts N] [--seed S]: turns an
// empty folder into a data root: folders, file catalogue, savings data
// files with their keys, the record-image log and the message table; with
// --demo also a seeded, reproducible demo bank of N accounts.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "modules/savings/file_access.h"
#include "modules/savings/setup.h"
#include "platform/host/session.h"
#include "tools/command.h"

namespace vq::tool {
namespace {

struct SetupArgs {
    host::SessionOptions session;
    savings::SetupOptions setup;
};

int set_up(SetupArgs& a) {
    std::error_code ec;
    std::filesystem::create_directories(a.session.data_root, ec);
    if (!std::filesystem::is_directory(a.session.data_root, ec)) {
        std::fprintf(stderr, "varq-host setup: %s is not a folder\n", a.session.data_root.string().c_str());
        return 1;
    }
    // A root being made has no session values yet: set-up writes them.
    a.session.data_root = std::filesystem::absolute(a.session.data_root);
    host::Session session(a.session);

    const auto started = std::chrono::steady_clock::now();
    savings::SetupReport report;
    std::string error;
    const bool ok = savings::set_up_data_root(session.ca(), a.session.data_root, a.setup, report, error);
    savings::close_all_files(session.ca());
    if (!ok) {
        std::fprintf(stderr, "varq-host setup: %s\n", error.c_str());
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("data root %s: %d catalogue entries, %d files created\n", a.session.data_root.string().c_str(),
                report.catalogue_entries, report.files_created);
    if (a.setup.demo)
        std::printf("demo bank (seed %llu): %ld accounts, %ld movements, %ld schedule rows, %ld statement requests "
                    "(%ld mailed)\n",
                    static_cast<unsigned long long>(a.setup.seed), report.accounts, report.movements,
                    report.schedule_rows, report.statement_headers, report.mailed_holders);
    std::fprintf(stderr, "setup: %.1f s\n", seconds);
    return 0;
}

void add_setup(Commands& commands) {
    auto a = std::make_shared<SetupArgs>();
    CLI::App* cmd = commands.add("setup", "make an empty folder a data root; --demo loads a demo bank");
    add_session_options(*cmd, a->session, Root::MadeByCommand);
    cmd->add_flag("--demo", a->setup.demo, "load a seeded, reproducible demo bank");
    cmd->add_option("--accounts", a->setup.accounts, "accounts of the demo bank, 10 to 1000000 (default 200)")
        ->type_name("N")
        ->check(digits_in_range(10, 1'000'000, "a number from 10 to 1000000"));
    cmd->add_option("--seed", a->setup.seed, "seed the demo bank is drawn from (default 1)")
        ->type_name("S")
        ->check(digits_in_range(0, 999'999'999'999'999'999LL, "a whole number"));
    commands.on_run(cmd, [a] { return set_up(*a); });
}

}  // namespace
}  // namespace vq::tool

VQ_COMMAND(setup, vq::tool::add_setup)

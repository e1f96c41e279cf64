// varq-host setup --root DIR [--demo] [--accounts N] [--seed S]: turns an
// empty folder into a data root: folders, file catalogue, savings data
// files with their keys, the record-image log and the message table; with
// --demo also a seeded, reproducible demo bank of N accounts.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/host/session.h"
#include "modules/savings/file_access.h"
#include "modules/savings/setup.h"
#include "tools/command.h"
#include "tools/session_options.h"

namespace vq::tool {
namespace {

// Up to 18 digits, so the value always fits a long long.
bool parse_count(const std::string& text, long long lo, long long hi, long long& out) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    out = std::stoll(text);
    return out >= lo && out <= hi;
}

int setup_main(const std::vector<std::string>& args) {
    std::vector<std::string> flags = session_flags();
    flags.push_back("demo");
    Options o = parse_options(args, flags);
    if (o.has("help") || !o.words.empty() || o.get("root").empty()) {
        std::printf(
            "usage: varq-host setup --root DIR [--demo] [--accounts N] [--seed S] [session options]\n"
            "  makes an empty folder a data root; --demo loads a demo bank of N accounts\n"
            "  (10 to 1000000, default 200) drawn from seed S (default 1)\n%s",
            session_help().c_str());
        return o.has("help") ? 0 : 2;
    }
    savings::SetupOptions so;
    so.demo = o.has("demo");
    long long n = 0;
    if (o.has("accounts")) {
        if (!parse_count(o.get("accounts"), 10, 1'000'000, n)) {
            std::fprintf(stderr, "varq-host setup: --accounts must be a number from 10 to 1000000\n");
            return 2;
        }
        so.accounts = static_cast<long>(n);
    }
    if (o.has("seed")) {
        if (!parse_count(o.get("seed"), 0, 999'999'999'999'999'999LL, n)) {
            std::fprintf(stderr, "varq-host setup: --seed must be a whole number\n");
            return 2;
        }
        so.seed = static_cast<std::uint64_t>(n);
    }
    std::error_code ec;
    std::filesystem::create_directories(o.get("root"), ec);
    host::SessionOptions session_options;
    if (!session_from_options(o, session_options)) return 2;
    host::Session session(session_options);

    auto started = std::chrono::steady_clock::now();
    savings::SetupReport report;
    std::string error;
    bool ok = savings::set_up_data_root(session.ca(), session_options.data_root, so, report, error);
    savings::close_all_files(session.ca());
    if (!ok) {
        std::fprintf(stderr, "varq-host setup: %s\n", error.c_str());
        return 1;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("data root %s: %d catalogue entries, %d files created\n", session_options.data_root.string().c_str(),
                report.catalogue_entries, report.files_created);
    if (so.demo)
        std::printf("demo bank (seed %llu): %ld accounts, %ld movements, %ld schedule rows in %.1f s\n",
                    static_cast<unsigned long long>(so.seed), report.accounts, report.movements, report.schedule_rows,
                    seconds);
    return 0;
}

}  // namespace
}  // namespace vq::tool

VQ_COMMAND(setup, "setup --root DIR [--demo] [--accounts N] [--seed S]: make an empty folder a data root", vq::tool::setup_main)

// The whole daily close (tools/jobs/daily_close.h) over a demo bank of N
// accounts on its process date, the last day of the month, when every run
// of the close is called.
//
//   bench_close [N] [--floors]
//
// N is the number of accounts (default 100,000).  The bank is built in a
// temporary folder and removed at the end.  It prints, per run, its time,
// the bank's accounts per second through it, the account-file reads and
// rewrites and the movements it wrote, then the whole close's time and its
// time per account.
//
// With --floors it also runs, on the same bank before the close, the raw
// SQLite program of each run's own benchmark (bench_capitalisation,
// bench_fees, bench_deposit_insurance, bench_interest_credit,
// bench_renewal, found beside this program) with VARQ_BENCH_ACCOUNTS=N,
// and prints the run's time over the floor's.  Each of those benchmarks
// prepares its own work first (bench_capitalisation makes every savings
// account due; bench_interest_credit and bench_renewal make their deposits
// due), so the ratio sets the close's run against the floor of the same
// program on a bank of the same size, not on the very same accounts.
//
// Exit status 1 when the close fails, or when a second close of the same
// date posts a movement.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "modules/savings/file_access.h"
#include "modules/savings/setup.h"
#include "platform/host/session.h"
#include "tools/jobs/daily_close.h"

extern char** environ;

using namespace vq;

namespace {

constexpr const char* kProcessDate = "20261231";

// The run of the close each floor belongs to, the benchmark program and
// the name of its raw benchmark.
struct Floor {
    const char* program;
    const char* bench;
    const char* raw;
};
constexpr Floor kFloors[] = {
    {"OAHOR88", "bench_capitalisation", "BM_RawCapitalisation"},
    {"OAHOT32A", "bench_fees", "BM_RawFees"},
    {"OAHOR97", "bench_deposit_insurance", "BM_RawInsurance"},
    {"OAHOT152A", "bench_interest_credit", "BM_RawInterestCredit"},
    {"OAHOT153A", "bench_renewal", "BM_RawRenewal"},
};

std::filesystem::path own_folder() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : self.parent_path();
}

// Runs the raw benchmark of one floor; its real time in seconds, or a
// negative number when it could not be run or read.
double floor_seconds(const Floor& f, long accounts, const std::filesystem::path& bank,
                     const std::filesystem::path& scratch) {
    const std::filesystem::path program = own_folder() / f.bench;
    if (!std::filesystem::exists(program)) return -1;
    const std::filesystem::path out = scratch / (std::string(f.bench) + ".json");
    std::vector<std::string> args = {program.string(), std::string("--benchmark_filter=^") + f.raw + "(/|$)",
                                     "--benchmark_out=" + out.string(), "--benchmark_out_format=json"};
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "VARQ_BENCH_", 11) != 0) env.emplace_back(*e);
    env.push_back("VARQ_BENCH_ACCOUNTS=" + std::to_string(accounts));
    env.push_back("VARQ_BENCH_ROOT=" + bank.string());
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    const std::string json = text.str();
    auto at = json.find(std::string("\"name\": \"") + f.raw + "\"");
    if (at == std::string::npos) at = json.find(std::string("\"name\": \"") + f.raw + "/");
    if (at == std::string::npos) return -1;
    const auto time = json.find("\"real_time\": ", at);
    const auto unit = json.find("\"time_unit\": \"", at);
    if (time == std::string::npos || unit == std::string::npos) return -1;
    const double value = std::strtod(json.c_str() + time + 13, nullptr);
    const std::string u = json.substr(unit + 14, 2);
    return u == "ms" ? value / 1e3 : u == "us" ? value / 1e6 : u == "ns" ? value / 1e9 : value;
}

}  // namespace

int main(int argc, char** argv) {
    long accounts = 100000;
    bool floors = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--floors") == 0) {
            floors = true;
        } else {
            char* end = nullptr;
            accounts = std::strtol(argv[i], &end, 10);
            if (end == argv[i] || *end != '\0' || accounts < 10 || accounts > 1000000) {
                std::fprintf(stderr, "usage: bench_close [N] [--floors]  (N from 10 to 1,000,000 accounts)\n");
                return 2;
            }
        }
    }
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("varq-bench-close-" + std::to_string(::getpid()));
    const std::filesystem::path bank = scratch / "bank";
    const std::filesystem::path root = scratch / "close";
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(bank);
    host::SessionOptions so;
    so.data_root = bank;
    so.process_date = kProcessDate;
    {
        std::fprintf(stderr, "building a demo bank of %ld accounts in %s\n", accounts, bank.c_str());
        const auto started = std::chrono::steady_clock::now();
        host::Session session(so);
        savings::SetupOptions demo;
        demo.demo = true;
        demo.accounts = accounts;
        savings::SetupReport report;
        std::string error;
        if (!savings::set_up_data_root(session.ca(), bank, demo, report, error)) {
            std::fprintf(stderr, "the demo bank could not be set up: %s\n", error.c_str());
            return 1;
        }
        savings::close_all_files(session.ca());
        std::fprintf(stderr, "built in %.1f s\n",
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }

    std::map<std::string, double> floor_time;
    if (floors)
        for (const Floor& f : kFloors) {
            std::fprintf(stderr, "floor of %s: %s %s ...\n", f.program, f.bench, f.raw);
            floor_time[f.program] = floor_seconds(f, accounts, bank, scratch);
        }

    std::filesystem::copy(bank, root, std::filesystem::copy_options::recursive);
    std::uintmax_t size = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        if (e.is_regular_file()) size += e.file_size();

    jobs::CloseOptions o;
    o.session = so;
    o.session.data_root = root;
    o.starting = [](const jobs::CloseStep& s) { std::fprintf(stderr, "%s ...\n", std::string(s.program).c_str()); };
    const auto started = std::chrono::steady_clock::now();
    const jobs::CloseResult close = jobs::run_daily_close(o);
    const double whole = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    std::printf("daily close of a demo bank of %ld accounts (%.1f MB on disk), process date %s\n", accounts,
                static_cast<double>(size) / 1e6, kProcessDate);
    std::printf("%-10s %-9s %9s %12s %10s %10s %10s %10s %8s\n", "PROGRAM", "OUTCOME", "SECONDS", "ACCOUNTS/S",
                "READ", "WRITTEN", "MOVEMENTS", "FLOOR S", "RATIO");
    for (const auto& l : close.runs) {
        const bool called = l.outcome == jobs::RunOutcome::Done || l.outcome == jobs::RunOutcome::Failed;
        const char* outcome = l.outcome == jobs::RunOutcome::Done     ? "done"
                              : l.outcome == jobs::RunOutcome::Failed ? "FAILED"
                                                                      : "not made";
        char floor_text[32] = "-", ratio_text[32] = "-";
        if (auto it = floor_time.find(l.program); it != floor_time.end() && it->second > 0 && called) {
            std::snprintf(floor_text, sizeof floor_text, "%.2f", it->second);
            std::snprintf(ratio_text, sizeof ratio_text, "%.2f", l.seconds / it->second);
        } else if (it != floor_time.end()) {
            std::snprintf(floor_text, sizeof floor_text, "n/a");
        }
        std::printf("%-10s %-9s %9.2f %12.0f %10ld %10ld %10ld %10s %8s\n", l.program.c_str(), outcome, l.seconds,
                    l.seconds > 0 ? static_cast<double>(accounts) / l.seconds : 0.0, l.accounts_read,
                    l.accounts_written, l.movements, floor_text, ratio_text);
    }
    std::printf("%-10s %-9s %9.2f %12.0f   (%.1f us per account)\n", "CLOSE", close.ok ? "done" : "FAILED", whole,
                static_cast<double>(accounts) / whole, whole * 1e6 / static_cast<double>(accounts));

    int exit_status = 0;
    if (!close.ok) {
        for (const auto& l : close.runs)
            if (l.outcome == jobs::RunOutcome::Failed)
                std::fprintf(stderr, "%s failed: %s\n", l.program.c_str(), l.note.c_str());
        exit_status = 1;
    } else {
        o.starting = {};
        const jobs::CloseResult second = jobs::run_daily_close(o);
        long posted = 0;
        for (const auto& l : second.runs) posted += l.movements;
        std::printf("second close of the day: %s, %ld movements\n", second.ok ? "done" : "FAILED", posted);
        if (!second.ok || posted != 0) exit_status = 1;
    }
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    return exit_status;
}

// Work stations writing at once: several processes on one data root, each
// committing its own writes as the operations of the counters do.
//
//   own files     each station inserts single records into a file of its own
//   one file      every station inserts single records into the same file
//   three files   each station commits transactions of one insert into each
//                 of three files of its own
//
// For each case it prints the writes per second of every station, their
// total and the slowest station's share of the fastest one's (1.00 when
// they take even turns), and the answers other than 0 (84 when a station
// was kept out past the record manager's wait).  VARQ_BENCH_STATIONS sets
// the number of stations (default 2), VARQ_BENCH_SECONDS the time of each
// case (default 3).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/paths.h"
#include "platform/rm/btrieve.h"

namespace {

using namespace vq;

constexpr int kRecord = 120;

struct Tally {
    long writes = 0;
    long locked = 0;
    long other = 0;
};

int env_int(const char* name, int fallback) {
    const char* v = std::getenv(name);
    int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : fallback;
}

std::string path_of(const std::string& name) { return "C:\\VARQ\\DATOS\\" + name + ".DAT"; }

rm::FileDefinition layout() {
    return rm::FileDefinition(kRecord, 4096)
        .key({{1, 12}}, rm::kFlagModifiable)
        .key({{13, 6}, {1, 4}}, rm::kFlagDuplicates | rm::kFlagModifiable);
}

void fill(std::uint8_t* r, int station, long n) {
    std::memset(r, '.', kRecord);
    char key[64];
    std::snprintf(key, sizeof key, "%02d%010ld%06ld", station % 100, n % 10000000000L, n % 997);
    std::memcpy(r, key, 18);
}

// One station: writes until `seconds` have passed, then reports its tally
// on `fd`.
[[noreturn]] void station(int number, const std::vector<std::string>& files, bool transactions, double seconds,
                          int fd) {
    Tally t;
    std::vector<rm::File> open(files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        if (open[i].open(path_of(files[i])) != 0) _exit(90);
    std::uint8_t r[kRecord];
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    long n = 0;
    while (std::chrono::steady_clock::now() < end) {
        ++n;
        int st = transactions ? rm::begin_transaction() : rm::kOk;
        for (std::size_t i = 0; st == rm::kOk && i < open.size(); ++i) {
            fill(r, number, n);
            st = open[i].insert(r);
        }
        if (transactions) {
            if (st == rm::kOk) st = rm::end_transaction();
            else rm::abort_transaction();
        }
        if (st == rm::kOk) ++t.writes;
        else if (st == rm::kLocked) ++t.locked;
        else ++t.other;
    }
    for (auto& f : open) f.close();
    if (write(fd, &t, sizeof t) != static_cast<ssize_t>(sizeof t)) _exit(91);
    _exit(0);
}

void run_case(const char* title, int stations, double seconds, bool transactions,
              const std::vector<std::string>& (*files_of)(int)) {
    std::vector<pid_t> kids;
    std::vector<int> fds;
    for (int s = 0; s < stations; ++s) {
        int p[2];
        if (pipe(p) != 0) std::exit(1);
        pid_t kid = fork();
        if (kid == 0) {
            close(p[0]);
            station(s, files_of(s), transactions, seconds, p[1]);
        }
        close(p[1]);
        kids.push_back(kid);
        fds.push_back(p[0]);
    }
    std::vector<Tally> tallies(static_cast<std::size_t>(stations));
    for (int s = 0; s < stations; ++s) {
        if (read(fds[s], &tallies[s], sizeof(Tally)) != static_cast<ssize_t>(sizeof(Tally))) tallies[s] = {};
        close(fds[s]);
        int ws = 0;
        waitpid(kids[s], &ws, 0);
    }
    long total = 0, most = 0, least = -1, locked = 0, other = 0;
    std::printf("%-12s", title);
    for (const Tally& t : tallies) {
        std::printf(" %7.0f/s", t.writes / seconds);
        total += t.writes;
        most = std::max(most, t.writes);
        least = least < 0 ? t.writes : std::min(least, t.writes);
        locked += t.locked;
        other += t.other;
    }
    std::printf("  total %7.0f/s  slowest/fastest %.2f  84: %ld  other: %ld\n", total / seconds,
                most > 0 ? static_cast<double>(least) / most : 0.0, locked, other);
}

const std::vector<std::string>& own_file(int s) {
    static std::vector<std::vector<std::string>> by_station;
    while (static_cast<int>(by_station.size()) <= s)
        by_station.push_back({"STA" + std::to_string(by_station.size())});
    return by_station[static_cast<std::size_t>(s)];
}

const std::vector<std::string>& shared_file(int) {
    static const std::vector<std::string> one = {"SHARED"};
    return one;
}

const std::vector<std::string>& three_files(int s) {
    static std::vector<std::vector<std::string>> by_station;
    while (static_cast<int>(by_station.size()) <= s) {
        std::string n = std::to_string(by_station.size());
        by_station.push_back({"TXA" + n, "TXB" + n, "TXC" + n});
    }
    return by_station[static_cast<std::size_t>(s)];
}

}  // namespace

int main() {
    const int stations = env_int("VARQ_BENCH_STATIONS", 2);
    const double seconds = env_int("VARQ_BENCH_SECONDS", 3);
    char tmpl[] = "/tmp/bench-stations-XXXXXX";
    const std::filesystem::path root = mkdtemp(tmpl);
    std::filesystem::create_directories(root / "VARQ" / "DATOS");
    host::set_drive_root('C', root);
    host::set_default_drive('C');
    std::vector<std::string> all = {"SHARED"};
    for (int s = 0; s < stations; ++s) {
        for (const auto& f : own_file(s)) all.push_back(f);
        for (const auto& f : three_files(s)) all.push_back(f);
    }
    for (const auto& f : all)
        if (rm::create(path_of(f), layout()) != 0) {
            std::fprintf(stderr, "bench_stations: cannot create %s\n", f.c_str());
            return 1;
        }
    std::printf("%d stations, %.0f s a case, durable commits (writes per second of each station)\n", stations,
                seconds);
    run_case("own files", stations, seconds, false, own_file);
    run_case("one file", stations, seconds, false, shared_file);
    run_case("three files", stations, seconds, true, three_files);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return 0;
}

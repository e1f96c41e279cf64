// Transactions over several files: after a process is killed at any moment
// of its commits, or a commit meets a full disk, every transaction is
// wholly there or wholly absent.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <random>
#include <set>
#include <thread>

#include "rm_kit.h"

namespace vq::rmtest {
namespace {

// A counter record in the first file, one record per transaction in each
// of the other three (in three folders).
const std::string kCounter = R"(C:\VARQ\DATOS\TXCOUNT.DAT)";
const std::string kParts[] = {R"(C:\VARQ\DATOS\TXA.DAT)", R"(C:\VARQ\SPOOL\TXB.DAT)", R"(C:\VARQ\SISTEMAS\TXC.DAT)"};

int rounds_from(const char* variable, int fallback) {
    const char* v = std::getenv(variable);
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : fallback;
}

// A record whose first 8 bytes are `n` in eight digits: the key holds no
// more, so a number that does not fit is the test's own mistake.
Bytes numbered(long n, char fill) {
    if (n < 0 || n > 99'999'999) throw std::out_of_range("record number " + std::to_string(n) + " has more than 8 digits");
    char key[24];
    std::snprintf(key, sizeof key, "%08ld", n);
    Bytes r(64, static_cast<std::uint8_t>(fill));
    std::copy(key, key + 8, r.begin());
    return r;
}

long number_of(const Bytes& r) { return std::stol(std::string(r.begin(), r.begin() + 8)); }

struct Atomicity : RmFixture {
    void SetUp() override {
        RmFixture::SetUp();
        for (const auto& p : kParts) ASSERT_EQ(rm::create(p, rm::FileDefinition(64, 512).key({{1, 8}}, 0)), 0);
        ASSERT_EQ(rm::create(kCounter, rm::FileDefinition(64, 512).key({{1, 1}}, 0)), 0);
        File c;
        ASSERT_EQ(c.open(kCounter), 0);
        Bytes zero = numbered(0, 'C');
        zero[0] = 'K';  // the one key
        ASSERT_EQ(c.insert(zero), 0);
        ASSERT_EQ(c.close(), 0);
    }

    // One transaction: record `n` into each part, the counter set to `n`.
    static int commit_one(File (&parts)[3], File& counter, long n) {
        int st = rm::begin_transaction();
        for (int i = 0; st == 0 && i < 3; ++i) {
            Bytes r = numbered(n, static_cast<char>('A' + i));
            st = parts[i].insert(r);
        }
        Bytes c(64), key = bytes("K");
        if (st == 0) st = counter.get(rm::kGetEqual, c, key);
        if (st == 0) {
            Bytes now = numbered(n, 'C');
            now[0] = 'K';
            std::copy(now.begin() + 1, now.end(), c.begin() + 1);
            st = counter.update(c);
        }
        if (st != 0) {
            rm::abort_transaction();
            return st;
        }
        return rm::end_transaction();
    }

    // The numbers each part holds from `from` on, and the counter.
    struct Seen {
        std::set<long> parts[3];
        long counter = -1;
    };
    Seen seen(long from) {
        Seen s;
        for (int i = 0; i < 3; ++i) {
            File f;
            EXPECT_EQ(f.open(kParts[i]), 0);
            Bytes r(64), key = numbered(from, ' ');
            key.resize(8);
            for (int st = f.get(rm::kGetGreaterOrEqual, r, key); st == 0; st = f.get(rm::kGetNext, r, key))
                s.parts[i].insert(number_of(r));
            f.close();
        }
        File c;
        EXPECT_EQ(c.open(kCounter), 0);
        Bytes r(64), key = bytes("K");
        if (c.get(rm::kGetEqual, r, key) == 0) s.counter = std::stol(std::string(r.begin() + 1, r.begin() + 8));
        c.close();
        return s;
    }
};

// A child commits transaction after transaction over four files and is
// killed at a random moment after its first commit, again and again
// (VARQ_KILL_ROUNDS, 40 by default).  After every kill each transaction is
// in all four files or in none, and every one the child was told was
// committed is there.
TEST_F(Atomicity, AKilledCommitterLeavesEveryTransactionWholeOrAbsent) {
    const int rounds = rounds_from("VARQ_KILL_ROUNDS", 40);
    const unsigned seed = std::random_device{}();
    std::mt19937 rng(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    long next = 1;
    int killed_mid_run = 0;
    for (int round = 0; round < rounds; ++round) {
        int acks[2];
        ASSERT_EQ(pipe(acks), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(acks[0]);
            File parts[3], counter;
            for (int i = 0; i < 3; ++i)
                if (parts[i].open(kParts[i]) != 0) _exit(98);
            if (counter.open(kCounter) != 0) _exit(98);
            for (long n = next;; ++n) {
                if (commit_one(parts, counter, n) != 0) _exit(97);
                if (write(acks[1], &n, sizeof n) != static_cast<ssize_t>(sizeof n)) _exit(96);
            }
        }
        close(acks[1]);
        // The kill falls at a random moment of the committing, after the
        // child's first commit: on a loaded machine its start alone can
        // outlast the whole random wait.
        long first = 0;
        const bool committed = read(acks[0], &first, sizeof first) == static_cast<ssize_t>(sizeof first);
        if (committed)
            std::this_thread::sleep_for(
                std::chrono::microseconds(std::uniform_int_distribution<int>(0, 40000)(rng)));
        kill(child, SIGKILL);
        int ws = 0;
        ASSERT_EQ(waitpid(child, &ws, 0), child);
        killed_mid_run += WIFSIGNALED(ws);
        ASSERT_TRUE(WIFSIGNALED(ws)) << "the committer stopped by itself: " << WEXITSTATUS(ws);
        ASSERT_TRUE(committed) << "the committer got no transaction through, round " << round;
        std::set<long> acked{first};
        long n;
        while (read(acks[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n)) acked.insert(n);
        close(acks[0]);

        const Seen s = seen(next);
        ASSERT_EQ(s.parts[0], s.parts[1]) << "round " << round;
        ASSERT_EQ(s.parts[0], s.parts[2]) << "round " << round;
        const long last = s.parts[0].empty() ? next - 1 : *s.parts[0].rbegin();
        ASSERT_EQ(s.counter, last) << "round " << round;
        ASSERT_EQ(static_cast<long>(s.parts[0].size()), last - next + 1) << "no gap, round " << round;
        for (long a : acked) ASSERT_TRUE(s.parts[0].count(a)) << "acknowledged " << a << ", round " << round;
        next = last + 1;
    }
    EXPECT_EQ(killed_mid_run, rounds);
}

// A transaction over three files whose commit meets a full disk answers a
// failure and leaves nothing of it in any file; what was committed before
// stays.
TEST_F(Atomicity, ACommitThatMeetsAFullDiskLeavesNothing) {
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(report[0]);
        File parts[3], counter;
        for (int i = 0; i < 3; ++i)
            if (parts[i].open(kParts[i]) != 0) _exit(98);
        if (counter.open(kCounter) != 0) _exit(98);
        int results[2] = {commit_one(parts, counter, 1), -1};
        // The disk is full a little past the largest file under the root:
        // the first file's share of the next transaction fits, the others'
        // do not.
        std::uintmax_t largest = 0;
        for (const auto& e : std::filesystem::recursive_directory_iterator(local("")))
            if (e.is_regular_file()) largest = std::max(largest, e.file_size());
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = largest + 64 * 1024;
        signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &limit);
        int st = rm::begin_transaction();
        for (long n = 1000; st == 0 && n < 1010; ++n) {
            Bytes r = numbered(n, 'a');
            st = parts[0].insert(r);
        }
        for (long n = 1000; st == 0 && n < 5000; ++n)
            for (int i = 1; st == 0 && i < 3; ++i) {
                Bytes r = numbered(n, static_cast<char>('a' + i));
                st = parts[i].insert(r);
            }
        results[1] = st == 0 ? rm::end_transaction() : -st;
        write_all(report[1], results, sizeof results);
        _exit(0);
    }
    close(report[1]);
    int results[2] = {-1, -1};
    ASSERT_TRUE(read_all(report[0], results, sizeof results));
    close(report[0]);
    int ws = 0;
    ASSERT_EQ(waitpid(child, &ws, 0), child);
    ASSERT_EQ(results[0], 0) << "the transaction before the disk filled";
    EXPECT_NE(results[1], 0) << "the commit on a full disk answers a failure";
    EXPECT_GE(results[1], 0) << "every insert went in; only the commit failed";
    const Seen s = seen(0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.parts[i], (std::set<long>{1})) << kParts[i];
    EXPECT_EQ(s.counter, 1);
}

}  // namespace
}  // namespace vq::rmtest

// Transactions and several processes on one file: locks answer 84 after a
// short wait, unique keys hold across processes, and a process killed in
// the middle of its inserts loses nothing it was told was done.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>

#include "rm_kit.h"

namespace vq::rmtest {
namespace {

const std::string kPath = R"(C:\VARQ\DATOS\SHARED.DAT)";

struct Processes : RmFixture {
    void SetUp() override {
        RmFixture::SetUp();
        // Key 0 unique over the first 6 bytes; key 1 with duplicates over
        // the writer's mark.
        ASSERT_EQ(rm::create(kPath, rm::FileDefinition(16, 512)
                                        .key({{1, 6}}, rm::kFlagModifiable)
                                        .key({{8, 1}}, rm::kFlagDuplicates | rm::kFlagModifiable)),
                  0);
    }
    static Bytes record(int n, char writer) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%06d.%c........", n, writer);
        return Bytes(buf, buf + 16);
    }
};

TEST_F(Processes, TransactionsCommitOrRollBack) {
    File f;
    ASSERT_EQ(f.open(kPath), 0);
    ASSERT_EQ(f.simple(rm::kBeginTransaction), 0);
    EXPECT_EQ(f.simple(rm::kBeginTransaction), rm::kTransactionActive);
    EXPECT_EQ(rm::create(R"(C:\VARQ\DATOS\T.DAT)", rm::FileDefinition(10, 512).key({{1, 4}}, 2)), rm::kNotInTransaction);
    Bytes r1 = record(1, 'A');
    ASSERT_EQ(f.insert(r1), 0);
    ASSERT_EQ(f.simple(rm::kAbortTransaction), 0);
    Bytes rec(16), key = bytes("000001");
    EXPECT_EQ(f.get(rm::kGetEqual, rec, key), rm::kKeyNotFound);

    ASSERT_EQ(f.simple(rm::kBeginTransaction), 0);
    ASSERT_EQ(f.insert(r1), 0);
    Bytes r2 = record(2, 'A');
    ASSERT_EQ(f.insert(r2), 0);
    ASSERT_EQ(f.close(), 0);  // a close inside the transaction keeps its work
    ASSERT_EQ(f.simple(rm::kEndTransaction), 0);
    EXPECT_EQ(f.simple(rm::kEndTransaction), rm::kNoTransaction);
    EXPECT_EQ(f.simple(rm::kAbortTransaction), rm::kNoTransaction);
    ASSERT_EQ(f.open(kPath), 0);
    key = bytes("000002");
    EXPECT_EQ(f.get(rm::kGetEqual, rec, key), 0);
    std::uint16_t dl = 0;
    Bytes none(1);
    // Transactions need no position block.
    EXPECT_EQ(rm::call(rm::kBeginTransaction, nullptr, none, dl, none, 0, {nullptr}), 0);
    EXPECT_EQ(rm::call(rm::kEndTransaction, nullptr, none, dl, none, 0, {nullptr}), 0);
}

// Another process holds a write transaction: this process's insert waits a
// little and answers 84, reads go on, and once the other commits the
// insert goes in and the other's record is there.
TEST_F(Processes, WriterKeptOutAnswers84AfterAShortWait) {
    Child child;
    if (child.start()) {
        File f;
        char go = 0;
        int st = f.open(kPath);
        if (st == 0) st = f.simple(rm::kBeginTransaction);
        Bytes r = record(7, 'C');
        if (st == 0) st = f.insert(r);
        child.send(st);
        child.receive(go);
        if (st == 0) st = f.simple(rm::kEndTransaction);
        _exit(st);
    }
    ASSERT_TRUE(child.started());
    int child_status = -1;
    ASSERT_TRUE(child.receive(child_status));
    ASSERT_EQ(child_status, 0);

    File f;
    ASSERT_EQ(f.open(kPath), 0);
    Bytes mine = record(8, 'P');
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(f.insert(mine), rm::kLocked);
    auto waited = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(waited, std::chrono::milliseconds(rm::kBusyWaitMs / 2));
    EXPECT_LT(waited, std::chrono::milliseconds(rm::kBusyWaitMs * 4));
    Bytes rec(16), key(6);
    EXPECT_EQ(f.get(rm::kGetFirst, rec, key), rm::kEndOfFile) << "reads do not wait; nothing committed yet";

    child.send(char{1});
    EXPECT_EQ(child.wait(), 0);
    EXPECT_EQ(f.insert(mine), 0);
    key = bytes("000007");
    EXPECT_EQ(f.get(rm::kGetEqual, rec, key), 0);
}

// Two processes insert the same keys, one ascending and one descending:
// each key goes in exactly once, the other insert of it answers 5, and
// nothing else happens (an 84 is tried again, as every caller does).
TEST_F(Processes, UniqueKeyHoldsAcrossProcesses) {
    constexpr int kKeys = 150;
    struct Tally {
        int ok = 0, dup = 0, other = 0;
    };
    int fds[2][2];
    pid_t kids[2];
    for (int w = 0; w < 2; ++w) {
        ASSERT_EQ(pipe(fds[w]), 0);
        kids[w] = fork();
        ASSERT_GE(kids[w], 0);
        if (kids[w] == 0) {
            Tally t;
            File f;
            if (f.open(kPath) != 0) _exit(98);
            for (int i = 0; i < kKeys; ++i) {
                int n = w == 0 ? i : kKeys - 1 - i;
                Bytes r = record(n, w == 0 ? 'A' : 'B');
                // A writer held out longer than the busy wait answers 84, as
                // on a loaded machine; the caller tries that insert again.
                int st = f.insert(r);
                for (int tries = 0; st == rm::kLocked && tries < 20; ++tries) st = f.insert(r);
                (st == 0 ? t.ok : st == rm::kDuplicateKey ? t.dup : t.other)++;
            }
            write_all(fds[w][1], &t, sizeof t);
            _exit(f.close());
        }
        close(fds[w][1]);
    }
    Tally total;
    for (int w = 0; w < 2; ++w) {
        Tally t;
        ASSERT_TRUE(read_all(fds[w][0], &t, sizeof t));
        int ws = 0;
        ASSERT_EQ(waitpid(kids[w], &ws, 0), kids[w]);
        EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0);
        total.ok += t.ok;
        total.dup += t.dup;
        total.other += t.other;
        close(fds[w][0]);
    }
    EXPECT_EQ(total.ok, kKeys);
    EXPECT_EQ(total.dup, kKeys);
    EXPECT_EQ(total.other, 0);

    File f;
    ASSERT_EQ(f.open(kPath), 0);
    Bytes rec(16), key(6);
    std::set<std::string> keys;
    int count = 0;
    for (int st = f.get(rm::kGetFirst, rec, key); st == 0 && count <= kKeys; st = f.get(rm::kGetNext, rec, key)) {
        keys.insert(text(key));
        ++count;
    }
    EXPECT_EQ(count, kKeys);
    EXPECT_EQ(keys.size(), static_cast<std::size_t>(kKeys));
}

// Another process replaces the file this one holds open: a new open works
// on the new file with its new definition, and the old session's next
// write answers 3 and writes nothing.
TEST_F(Processes, FileReplacedByAnotherProcess) {
    Child child;
    if (child.start()) {
        File f;
        int st = f.open(kPath);
        Bytes r = record(1, 'C');
        if (st == 0) st = f.insert(r);
        child.send(st);
        char go;
        child.receive(go);  // the parent replaces the file now
        // A new session while the old one is still open works on the new
        // file; the old one's next write answers 3.
        File g;
        int reopen = g.open(kPath);
        Bytes longer(20, 'L');
        int insert_new = g.insert(longer);
        Bytes r2 = record(2, 'C');
        int after = f.insert(r2);
        int results[3] = {after, reopen, insert_new};
        child.send(results);
        _exit(0);
    }
    ASSERT_TRUE(child.started());
    int st = -1;
    ASSERT_TRUE(child.receive(st));
    ASSERT_EQ(st, 0);
    ASSERT_EQ(rm::create(kPath, rm::FileDefinition(20, 512).key({{1, 6}}, rm::kFlagModifiable)), 0);
    child.send(char{1});
    int results[3] = {-1, -1, -1};
    ASSERT_TRUE(child.receive(results));
    ASSERT_EQ(child.wait(), 0);
    EXPECT_EQ(results[0], rm::kNotOpen);
    EXPECT_EQ(results[1], 0);
    EXPECT_EQ(results[2], 0);
    File f;
    ASSERT_EQ(f.open(kPath), 0);
    Bytes rec(20), key(6);
    ASSERT_EQ(f.get(rm::kGetFirst, rec, key), 0);
    EXPECT_EQ(text(rec), std::string(20, 'L'));
    EXPECT_EQ(f.get(rm::kGetNext, rec, key), rm::kEndOfFile) << "the write after the replacement took nothing";
}

// A walk goes on from its open statement only while nothing changed: a
// record another process committed ahead of it, or another session of this
// process inserted, is met by the walk's next step.
TEST_F(Processes, AWalkMeetsWhatWasCommittedAheadOfIt) {
    File walker, writer;
    ASSERT_EQ(walker.open(kPath), 0);
    ASSERT_EQ(writer.open(kPath), 0);
    for (int n : {10, 20}) {
        Bytes r = record(n, 'W');
        ASSERT_EQ(writer.insert(r), 0);
    }
    Bytes rec(16), key(6);
    ASSERT_EQ(walker.get(rm::kGetFirst, rec, key), 0);
    // Another program (not a fork: this process holds the root open) loads
    // record 15.
    std::string hex;
    for (std::uint8_t b : record(15, 'C')) {
        char two[3];
        std::snprintf(two, sizeof two, "%02X", b);
        hex += two;
    }
    const auto in = local("in.txt");
    std::ofstream(in) << hex << "\n";
    const testkit::HostRun load =
        testkit::run_host("rm load '" + kPath + "' '" + in.string() + "' --root '" + host.root.path().string() + "'");
    ASSERT_EQ(load.status, 0) << load.err;
    ASSERT_EQ(walker.get(rm::kGetNext, rec, key), 0);
    EXPECT_EQ(text(key), "000015") << "the other process's record";
    Bytes mine = record(17, 'W');
    ASSERT_EQ(writer.insert(mine), 0);
    ASSERT_EQ(walker.get(rm::kGetNext, rec, key), 0);
    EXPECT_EQ(text(key), "000017") << "this process's other session's record";
    ASSERT_EQ(walker.get(rm::kGetNext, rec, key), 0);
    EXPECT_EQ(text(key), "000020");
}

// A process that ends without closing its files leaves the store whole:
// its log folded in, nothing beside it.
TEST_F(Processes, EndOfProcessClosesTheFiles) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        File f;
        if (f.open(kPath) != 0) _exit(98);
        for (int n = 0; n < 3; ++n) {
            Bytes r = record(n, 'E');
            if (f.insert(r) != 0) _exit(97);
        }
        std::exit(0);  // an ordinary end, without the close
    }
    int ws = 0;
    ASSERT_EQ(waitpid(child, &ws, 0), child);
    ASSERT_TRUE(WIFEXITED(ws));
    ASSERT_EQ(WEXITSTATUS(ws), 0);
    EXPECT_FALSE(std::filesystem::exists(local("vq-records.db-wal")));
    File f;
    ASSERT_EQ(f.open(kPath), 0);
    Bytes rec(16), key(6);
    int count = 0;
    for (int st = f.get(rm::kGetFirst, rec, key); st == 0 && count < 10; st = f.get(rm::kGetNext, rec, key)) ++count;
    EXPECT_EQ(count, 3);
}

// A process killed while it inserts: every insert it was told was done is
// in the file, and the file is sound.
TEST_F(Processes, KilledWriterLosesNothingAcknowledged) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        File f;
        if (f.open(kPath) != 0) _exit(98);
        for (int n = 0; n < 1000000; ++n) {
            Bytes r = record(n, 'K');
            if (f.insert(r) != 0) _exit(97);
            write_all(fds[1], &n, sizeof n);  // acknowledged only after the insert answered 0
        }
        _exit(0);
    }
    close(fds[1]);
    std::vector<int> acked;
    int n;
    while (acked.size() < 60 && read_all(fds[0], &n, sizeof n)) acked.push_back(n);
    kill(child, SIGKILL);
    int ws = 0;
    ASSERT_EQ(waitpid(child, &ws, 0), child);
    ASSERT_TRUE(WIFSIGNALED(ws));
    while (read_all(fds[0], &n, sizeof n)) acked.push_back(n);
    close(fds[0]);
    ASSERT_GE(acked.size(), 60u);

    File f;
    ASSERT_EQ(f.open(kPath), 0);
    for (int k : acked) {
        Bytes rec(16), key = record(k, ' ');
        key.resize(6);
        EXPECT_EQ(f.get(rm::kGetEqual, rec, key), 0) << "acknowledged record " << k;
    }
    ASSERT_EQ(f.close(), 0);

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(local("vq-records.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "ok");
    sqlite3_finalize(s);
    sqlite3_close(db);
}

// The store stays open after its last file closes.  Another process then
// removes the root, makes it anew and writes into it, its commit still in
// the new store's log: this process's next open reads the new store, not
// the old one, and letting the old one go leaves the new log in place.
TEST_F(Processes, ARootMadeAnewWhileItsStoreWasKeptOpenIsReadAnew) {
    Child child;
    if (child.start()) {
        char go = 0;
        if (!child.receive(go)) _exit(96);
        std::error_code ec;
        std::filesystem::remove_all(local(""), ec);
        for (const char* d : {"VARQ/SPOOL", "VARQ/DATOS", "VARQ/SISTEMAS"})
            std::filesystem::create_directories(local(d), ec);
        int st = rm::create(kPath, rm::FileDefinition(16, 512).key({{1, 6}}, rm::kFlagModifiable));
        File f;
        if (st == 0) st = f.open(kPath);
        Bytes r = record(2, 'N');
        if (st == 0) st = f.insert(r);
        if (st == 0) st = f.close();  // its store stays open: the commit is in the log
        child.send(st);
        child.receive(go);
        _exit(0);
    }
    ASSERT_TRUE(child.started());
    File f;
    ASSERT_EQ(f.open(kPath), 0);
    Bytes mine = record(1, 'P');
    ASSERT_EQ(f.insert(mine), 0);
    ASSERT_EQ(f.close(), 0);
    child.send(char{1});
    int st = -1;
    ASSERT_TRUE(child.receive(st));
    ASSERT_EQ(st, 0);
    ASSERT_TRUE(std::filesystem::exists(local("vq-records.db-wal")));

    ASSERT_EQ(f.open(kPath), 0);
    Bytes rec(16), key = bytes("000002");
    EXPECT_EQ(f.get(rm::kGetEqual, rec, key), 0) << "the new store's record";
    key = bytes("000001");
    EXPECT_EQ(f.get(rm::kGetEqual, rec, key), rm::kKeyNotFound) << "the old store's record";
    ASSERT_EQ(f.close(), 0);
    child.send(char{1});
    ASSERT_NE(child.wait(), -1);
    // Once the other process is gone too the new store holds its record.
    ASSERT_EQ(f.open(kPath), 0);
    key = bytes("000002");
    EXPECT_EQ(f.get(rm::kGetEqual, rec, key), 0);
    ASSERT_EQ(f.close(), 0);
}

// A set-up builds the indexes of its duplicates keys at its end.  Meanwhile
// a unique key still refuses a second value, a walk on a duplicates key
// meets its records in key and insertion order, and a file re-created on
// the way keeps only its new table; afterwards every key of every file has
// its index and the walks are the same.
TEST_F(RmFixture, ASetUpBuildsItsDuplicatesKeysAtItsEndInTheSameOrder) {
    const std::string path = R"(C:\VARQ\DATOS\SETUP.DAT)", again = R"(C:\VARQ\DATOS\AGAIN.DAT)";
    const auto layout = rm::FileDefinition(8, 512).key({{1, 4}}, 0).key({{5, 2}}, rm::kFlagDuplicates);
    ASSERT_EQ(rm::begin_root_setup(host.root.path()), 0);
    ASSERT_EQ(rm::create(again, layout), 0);
    ASSERT_EQ(rm::create(again, rm::FileDefinition(8, 512).key({{5, 4}}, rm::kFlagDuplicates)), 0);
    ASSERT_EQ(rm::create(path, layout), 0);
    File f;
    ASSERT_EQ(f.open(path), 0);
    for (const char* r : {"0004ZZ..", "0002AA..", "0003ZZ..", "0001AA.."}) {
        Bytes rec = bytes(r);
        ASSERT_EQ(f.insert(rec), 0) << r;
    }
    Bytes twice = bytes("0002BB..");
    EXPECT_EQ(f.insert(twice), rm::kDuplicateKey);
    auto walk = [&] {
        std::vector<std::string> seen;
        Bytes rec(8), key(2);
        for (int st = f.get(rm::kGetFirst, rec, key, 1); st == 0; st = f.get(rm::kGetNext, rec, key, 1))
            seen.push_back(text(rec));
        return seen;
    };
    const std::vector<std::string> order = {"0002AA..", "0001AA..", "0004ZZ..", "0003ZZ.."};
    EXPECT_EQ(walk(), order);
    ASSERT_EQ(rm::complete_root_setup(host.root.path()), 0);
    EXPECT_EQ(rm::root_state(host.root.path()), rm::RootState::kComplete);
    EXPECT_EQ(walk(), order);
    Bytes later = bytes("0005AA..");
    ASSERT_EQ(f.insert(later), 0);
    EXPECT_EQ(walk(), (std::vector<std::string>{"0002AA..", "0001AA..", "0005AA..", "0004ZZ..", "0003ZZ.."}));
    ASSERT_EQ(f.close(), 0);

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(local("vq-records.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT path, key_count, (SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND "
                                 "tbl_name = 'f' || vq_files.id AND sql IS NOT NULL) FROM vq_files",
                                 -1, &s, nullptr),
              SQLITE_OK);
    int files = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        ++files;
        EXPECT_EQ(sqlite3_column_int(s, 1), sqlite3_column_int(s, 2)) << sqlite3_column_text(s, 0);
    }
    sqlite3_finalize(s);
    EXPECT_EQ(files, 2);
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "ok");
    sqlite3_finalize(s);
    sqlite3_close(db);
}

}  // namespace
}  // namespace vq::rmtest

// The faults a store can meet: a file re-created by another process, a
// damaged file, links that lead out of the root, insertion counters after
// the last record is deleted, and several writers at once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "platform/host/files.h"
#include "platform/host/paths.h"
#include "rm_kit.h"

namespace vq::rmtest {
namespace {

using Faults = RmFixture;

const std::string kPath = R"(C:\VARQ\DATOS\FAULTS.DAT)";

// Another process re-creates the file with another key layout while this
// one walks it: the walk's next step answers 3, never a record of the new
// file nor the same record again.
TEST_F(Faults, AWalkOnAFileReCreatedElsewhereEnds) {
    ASSERT_EQ(rm::create(kPath, rm::FileDefinition(10, 512).key({{1, 4}}, rm::kFlagModifiable)), 0);
    {
        File f;
        ASSERT_EQ(f.open(kPath), 0);
        for (const char* r : {"0001......", "0002......", "0003......"}) {
            Bytes rec = bytes(r);
            ASSERT_EQ(f.insert(rec), 0);
        }
    }
    Child child;
    if (child.start()) {
        File f;
        Bytes rec(10), key(4);
        int st = f.open(kPath);
        if (st == 0) st = f.get(rm::kGetFirst, rec, key);
        child.send(st);
        char go;
        child.receive(go);  // the parent re-creates the file now
        int answers[2] = {0, 0};        // records delivered, the status that ended the walk
        for (int i = 0; i < 1000; ++i) {
            st = f.get(rm::kGetNext, rec, key);
            if (st != 0) break;
            ++answers[0];
        }
        answers[1] = st;
        child.send(answers);
        _exit(0);
    }
    ASSERT_TRUE(child.started());
    int st = -1;
    ASSERT_TRUE(child.receive(st));
    ASSERT_EQ(st, 0);
    ASSERT_EQ(rm::create(kPath, rm::FileDefinition(10, 512).key({{5, 2}}, rm::kFlagDuplicates)), 0);
    {
        File f;
        ASSERT_EQ(f.open(kPath), 0);
        Bytes rec = bytes("9999AA....");
        for (int i = 0; i < 3; ++i) ASSERT_EQ(f.insert(rec), 0);
    }
    child.send(char{1});
    int answers[2] = {-1, -1};
    ASSERT_TRUE(child.receive(answers));
    ASSERT_EQ(child.wait(), 0);
    EXPECT_EQ(answers[0], 0) << "records delivered from the re-created file";
    EXPECT_EQ(answers[1], rm::kNotOpen);
}

// A record whose key bytes no longer agree with its index entry (here the
// index says "0025" of the record "0005"): a walk answers 2 there instead
// of going round the file for ever, and a get of that key answers 2.
TEST_F(Faults, ADamagedFileIsNeverWalkedInACircle) {
    ASSERT_EQ(rm::create(kPath, rm::FileDefinition(10, 512).key({{1, 4}}, rm::kFlagModifiable)), 0);
    File f;
    ASSERT_EQ(f.open(kPath), 0);
    for (int n = 1; n <= 20; ++n) {
        Bytes rec = padded(std::string(4 - std::to_string(n).size(), '0') + std::to_string(n), 10, '.');
        ASSERT_EQ(f.insert(rec), 0);
    }
    const std::string table = testkit::store_table(host.root.path(), "VARQ\\DATOS\\FAULTS.DAT");
    ASSERT_FALSE(table.empty());
    ASSERT_TRUE(testkit::store_sql(host.root.path(), "UPDATE " + table + " SET k0 = CAST('0025' AS BLOB)"
                                                                         " WHERE k0 = CAST('0005' AS BLOB)"));
    for (bool in_transaction : {false, true}) {
        SCOPED_TRACE(in_transaction ? "inside a transaction" : "outside a transaction");
        if (in_transaction) {
            ASSERT_EQ(rm::begin_transaction(), 0);
        }
        Bytes rec(10), key(4);
        int delivered = 0, st = f.get(rm::kGetFirst, rec, key);
        for (; st == 0 && delivered < 1000; st = f.get(rm::kGetNext, rec, key)) ++delivered;
        EXPECT_EQ(st, rm::kIoError);
        EXPECT_EQ(delivered, 19) << "every sound record once, up to the damaged one";
        key = bytes("0025");
        EXPECT_EQ(f.get(rm::kGetEqual, rec, key), rm::kIoError);
        if (in_transaction) {
            ASSERT_EQ(rm::end_transaction(), 0);
        }
    }
}

// Links inside the root that lead out of it are refused by every file
// routine; the record manager makes nothing outside the root and never
// touches a file that is not its own.
TEST_F(Faults, LinksThatLeadOutOfTheRootAreRefused) {
    testkit::TempDir outside;
    std::ofstream(outside.path() / "secret.txt") << "secret\n";
    namespace fs = std::filesystem;
    fs::create_directory_symlink(outside.path(), local("VARQ/FUERA"));
    fs::create_symlink(outside.path() / "secret.txt", local("VARQ/DATOS/LINK.DAT"));
    fs::create_symlink(outside.path() / "made.txt", local("VARQ/DATOS/NUEVO.TXT"));
    fs::create_directory_symlink(local("VARQ/DATOS"), local("VARQ/ALIAS"));  // stays inside

    EXPECT_FALSE(host::resolve_path(R"(C:\VARQ\FUERA\secret.txt)").has_value());
    EXPECT_FALSE(host::resolve_path(R"(C:\VARQ\DATOS\LINK.DAT)").has_value());
    EXPECT_FALSE(host::resolve_path(R"(C:\VARQ\DATOS\NUEVO.TXT)").has_value()) << "a link to nothing outside";
    EXPECT_TRUE(host::resolve_path(R"(C:\VARQ\ALIAS\X.TXT)").has_value()) << "a link that stays inside";
    EXPECT_FALSE(host::resolve_path(R"(C:\vq-records.db)").has_value()) << "the store is the record manager's";
    host::LineFile text;
    EXPECT_FALSE(text.open_input(R"(C:\VARQ\FUERA\secret.txt)"));
    EXPECT_FALSE(text.open_output(R"(C:\VARQ\DATOS\NUEVO.TXT)"));
    EXPECT_FALSE(host::file_exists(R"(C:\VARQ\DATOS\LINK.DAT)"));
    char result[2];
    host::remove_file(R"(C:\VARQ\DATOS\LINK.DAT)", result);
    EXPECT_EQ(std::string(result, 2), "35");

    EXPECT_EQ(rm::create(R"(C:\VARQ\FUERA\X.DAT)", rm::FileDefinition(10, 512).key({{1, 4}}, 2)), rm::kIoError);
    File f;
    EXPECT_EQ(f.open(R"(C:\VARQ\DATOS\LINK.DAT)"), rm::kFileNotFound) << "the link's target is not one of ours";
    // A record-manager file of that name lives in the store; the link and
    // its target stay as they were.
    EXPECT_EQ(rm::create(R"(C:\VARQ\DATOS\LINK.DAT)", rm::FileDefinition(10, 512).key({{1, 4}}, 2)), 0);
    EXPECT_EQ(f.open(R"(C:\VARQ\DATOS\LINK.DAT)"), 0);
    EXPECT_EQ(f.close(), 0);
    EXPECT_EQ(rm::create(R"(C:\VARQ\ALIAS\Y.DAT)", rm::FileDefinition(10, 512).key({{1, 4}}, 2)), 0);
    EXPECT_EQ(testkit::read_file(outside.path() / "secret.txt"), "secret\n");
    EXPECT_FALSE(fs::exists(outside.path() / "made.txt"));
    EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), {}), 1) << "nothing made outside the root";

    // A store that is a link is not the root's store.
    testkit::TempDir other;
    fs::create_directories(other.path() / "VARQ" / "DATOS");
    fs::create_symlink(outside.path() / "secret.txt", other.path() / "vq-records.db");
    host::set_drive_root('L', other.path());
    EXPECT_EQ(f.open(R"(L:\VARQ\DATOS\A.DAT)"), rm::kNotRecordManagerFile);
    EXPECT_EQ(rm::create(R"(L:\VARQ\DATOS\A.DAT)", rm::FileDefinition(10, 512).key({{1, 4}}, 2)), rm::kIoError);
    EXPECT_EQ(testkit::read_file(outside.path() / "secret.txt"), "secret\n");
}

// The store is removed from the root while sessions have its files open
// (the store alone, or with its log and lock files): an insert, alone or
// in a transaction, answers 2 instead of 0, and a transaction that began
// before the removal does not commit.  Nothing is reported as written to
// a file no one can open again.
TEST_F(Faults, AStoreRemovedUnderOpenSessionsTakesNoWrites) {
    namespace fs = std::filesystem;
    for (const bool with_companions : {false, true}) {
        SCOPED_TRACE(with_companions ? "the store and its companions" : "the store alone");
        ASSERT_EQ(rm::create(kPath, rm::FileDefinition(10, 512).key({{1, 4}}, rm::kFlagModifiable)), 0);
        File alone, in_transaction;
        ASSERT_EQ(alone.open(kPath), 0);
        ASSERT_EQ(in_transaction.open(kPath), 0);
        Bytes first = bytes("0001......");
        ASSERT_EQ(alone.insert(first), 0);
        ASSERT_EQ(in_transaction.simple(rm::kBeginTransaction), 0);
        Bytes begun = bytes("0002......");
        ASSERT_EQ(in_transaction.insert(begun), 0);

        for (const fs::directory_entry& e : fs::directory_iterator(host.root.path())) {
            const std::string name = e.path().filename().string();
            if (name == "vq-records.db" || (with_companions && name.starts_with("vq-records.")))
                fs::remove(e.path());
        }
        Bytes later = bytes("0003......");
        EXPECT_EQ(in_transaction.simple(rm::kEndTransaction), rm::kIoError) << "a transaction begun before";
        EXPECT_EQ(alone.insert(later), rm::kIoError);
        Bytes changed = bytes("0001CHANGE");
        EXPECT_EQ(alone.update(changed), rm::kIoError);
        ASSERT_EQ(alone.simple(rm::kBeginTransaction), 0);
        EXPECT_EQ(alone.insert(later), rm::kIoError) << "inside a transaction";
        EXPECT_EQ(alone.simple(rm::kAbortTransaction), 0);
        EXPECT_FALSE(fs::exists(host.root.path() / "vq-records.db")) << "nothing wrote a store anew";
        alone.close();
        in_transaction.close();
    }
}

// The inserts a session keeps past a rollback (the run log's) are made
// again after it; one that cannot be made again is not passed over: the
// end of the transaction answers its status, and the others of the store
// are not made either (one transaction of their own, all or nothing).
TEST_F(Faults, AKeptInsertThatCannotBeMadeAgainIsReported) {
    ASSERT_EQ(rm::create(kPath, rm::FileDefinition(10, 512).key({{1, 4}}, rm::kFlagModifiable)), 0);
    File log;
    ASSERT_EQ(log.open(kPath), 0);
    ASSERT_EQ(log.simple(rm::kBeginTransaction), 0);
    ASSERT_EQ(log.keep_inserts(), 0);
    // Kept twice under one unique key: the first is deleted again inside
    // the transaction, so both went in; made again, the second cannot be.
    Bytes first = bytes("0001FIRST.");
    ASSERT_EQ(log.insert(first), 0);
    Bytes key = bytes("0001"), found(10);
    ASSERT_EQ(log.get(rm::kGetEqual, found, key), 0);
    ASSERT_EQ(log.erase(), 0);
    Bytes second = bytes("0001AGAIN.");
    ASSERT_EQ(log.insert(second), 0);
    EXPECT_EQ(log.simple(rm::kAbortTransaction), rm::kDuplicateKey);
    key = bytes("0001");
    EXPECT_EQ(log.get(rm::kGetEqual, found, key), rm::kKeyNotFound) << text(found);

    // A kept insert that can be made again: the rollback answers 0.
    ASSERT_EQ(log.simple(rm::kBeginTransaction), 0);
    Bytes one = bytes("0002ONE...");
    ASSERT_EQ(log.insert(one), 0);
    EXPECT_EQ(log.simple(rm::kAbortTransaction), 0);
    key = bytes("0002");
    EXPECT_EQ(log.get(rm::kGetEqual, found, key), 0);
    EXPECT_EQ(text(found), "0002ONE...");
    log.close();
}

// A session stands on the last record of a chain of equal keys; another
// deletes it and inserts a record with the same key: the walk meets the
// new record, whose insertion counter is past the deleted one's.
TEST_F(Faults, InsertionCountersOnlyGrow) {
    ASSERT_EQ(rm::create(kPath, rm::FileDefinition(10, 512).key({{1, 4}}, rm::kFlagDuplicates | rm::kFlagModifiable)), 0);
    File walker, writer;
    ASSERT_EQ(walker.open(kPath), 0);
    ASSERT_EQ(writer.open(kPath), 0);
    for (const char* r : {"AAAA1.....", "AAAA2....."}) {
        Bytes rec = bytes(r);
        ASSERT_EQ(writer.insert(rec), 0);
    }
    Bytes rec(10), key = bytes("AAAA");
    ASSERT_EQ(walker.get(rm::kGetEqual, rec, key), 0);
    ASSERT_EQ(walker.get(rm::kGetNext, rec, key), 0);
    ASSERT_EQ(text(rec), "AAAA2.....");
    Bytes last(10), k(4);
    ASSERT_EQ(writer.get(rm::kGetLast, last, k), 0);
    ASSERT_EQ(writer.erase(), 0);
    Bytes newer = bytes("AAAA3.....");
    ASSERT_EQ(writer.insert(newer), 0);
    ASSERT_EQ(walker.get(rm::kGetNext, rec, key), 0);
    EXPECT_EQ(text(rec), "AAAA3.....");
}

// Eight processes insert single records into one file at once, for a
// while: none is kept out past the wait (no 84), and each gets its turn (the
// slowest writes at least half as much as the fastest).
TEST_F(Faults, EightWritersTakeTurnsWithout84) {
    constexpr int kWriters = 8;
    ASSERT_EQ(rm::create(kPath, rm::FileDefinition(16, 512).key({{1, 12}}, rm::kFlagModifiable)), 0);
    struct Tally {
        long ok = 0, locked = 0, other = 0;
    };
    int go[2], tallies[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(tallies), 0);
    const int millis = std::max(500, std::atoi(std::getenv("VARQ_TURNS_MS") ? std::getenv("VARQ_TURNS_MS") : "1500"));
    std::vector<pid_t> kids;
    for (int w = 0; w < kWriters; ++w) {
        pid_t kid = fork();
        ASSERT_GE(kid, 0);
        if (kid == 0) {
            close(go[1]);
            File f;
            if (f.open(kPath) != 0) _exit(98);
            char start;
            read_all(go[0], &start, 1);  // all start together
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
            Tally t;
            for (long n = 0; std::chrono::steady_clock::now() < end; ++n) {
                char r[32];
                std::snprintf(r, sizeof r, "%02d%010ld....", w, n);
                Bytes rec(r, r + 16);
                int st = f.insert(rec);
                (st == 0 ? t.ok : st == rm::kLocked ? t.locked : t.other)++;
            }
            write_all(tallies[1], &t, sizeof t);
            _exit(0);
        }
        kids.push_back(kid);
    }
    close(go[0]);
    close(tallies[1]);
    const std::string start(kWriters, 's');
    write_all(go[1], start.data(), start.size());
    long most = 0, least = -1, locked = 0, other = 0;
    for (int w = 0; w < kWriters; ++w) {
        Tally t;
        ASSERT_TRUE(read_all(tallies[0], &t, sizeof t));
        most = std::max(most, t.ok);
        least = least < 0 ? t.ok : std::min(least, t.ok);
        locked += t.locked;
        other += t.other;
    }
    for (pid_t kid : kids) waitpid(kid, nullptr, 0);
    for (int fd : {go[1], tallies[0]}) close(fd);
    EXPECT_EQ(locked, 0) << "answers of 84";
    EXPECT_EQ(other, 0);
    EXPECT_GT(least, 0);
    EXPECT_GE(least * 2, most) << "slowest " << least << ", fastest " << most;
}

}  // namespace
}  // namespace vq::rmtest

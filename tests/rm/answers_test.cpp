// A get asked again is answered from what the file's last reads found,
// without reading the store, and only while nothing could have changed the
// answer: a change by this process through any session, a commit by another
// process, a re-created file or a rolled-back transaction makes the next get
// read the store again.  After such an answer the session stands where the
// read would have left it, so the walk goes on in key order.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "rm_kit.h"

namespace vq::rmtest {
namespace {

const std::string kPath = R"(C:\VARQ\DATOS\KEPT.DAT)";

// 16 bytes: key 0 unique over 1/6, key 1 with duplicates over 8/1 (the
// group), and 9/8 the record's contents.
Bytes record(int n, char group, char contents = '.') {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%06d.%c", n, group);
    return padded(buf, 16, contents);
}
Bytes key0(int n) {
    Bytes k = record(n, ' ');
    k.resize(6);
    return k;
}

struct KeptAnswers : RmFixture {
    void SetUp() override {
        RmFixture::SetUp();
        ASSERT_EQ(rm::create(kPath, rm::FileDefinition(16, 512)
                                        .key({{1, 6}}, rm::kFlagModifiable)
                                        .key({{8, 1}}, rm::kFlagDuplicates | rm::kFlagModifiable)),
                  0);
        File f;
        ASSERT_EQ(f.open(kPath), 0);
        // Key 1 in order: A(2), A(4), B(1), B(3), B(5).
        for (auto [n, group] : {std::pair{1, 'B'}, {2, 'A'}, {3, 'B'}, {4, 'A'}, {5, 'B'}}) {
            Bytes r = record(n, group);
            ASSERT_EQ(f.insert(r), 0);
        }
        ASSERT_EQ(f.close(), 0);
    }
    void TearDown() override {
        if (rm::transaction_active()) rm::abort_transaction();  // a case that failed half way
        RmFixture::TearDown();
    }

    // Writes record `n`'s contents straight into the store, as no program
    // can: no commit the record manager counts, so only a read of the store
    // sees it.  No session may stand in a read meanwhile.
    void write_behind(int n, char group, char contents) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(local("vq-records.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* q = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT id FROM vq_files WHERE path LIKE '%KEPT.DAT'", -1, &q, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
        const std::string table = "f" + std::to_string(sqlite3_column_int64(q, 0));
        sqlite3_finalize(q);
        ASSERT_EQ(sqlite3_prepare_v2(db, ("UPDATE " + table + " SET data = ?1 WHERE k0 = ?2").c_str(), -1, &q, nullptr),
                  SQLITE_OK);
        const Bytes r = record(n, group, contents), k = key0(n);
        sqlite3_bind_blob(q, 1, r.data(), static_cast<int>(r.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(q, 2, k.data(), static_cast<int>(k.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(q), SQLITE_DONE);
        EXPECT_EQ(sqlite3_changes(db), 1);
        sqlite3_finalize(q);
        sqlite3_close(db);
    }

    // The records of a walk along key 1 from its first (or last) record
    // to its end, each as text, the end's status last.
    static std::vector<std::string> walk(File& f, bool forward) {
        std::vector<std::string> seen;
        Bytes rec(16), key(1);
        int st = f.get(forward ? rm::kGetFirst : rm::kGetLast, rec, key, 1);
        for (int guard = 0; st == 0 && guard < 10; ++guard) {
            seen.push_back(text(rec));
            st = f.get(forward ? rm::kGetNext : rm::kGetPrevious, rec, key, 1);
        }
        seen.push_back("status " + std::to_string(st));
        return seen;
    }
};

// The answer given again comes from the last read: a change written behind
// the record manager's back is not seen by it, while a get that asks
// another question reads the store and sees it.  The answer outlives the
// session (the rate routines open and close the file at every call), and a
// change by this process lets it go.  Gets with a lock or key-only bias are
// not plain gets: they answer 1 as before, never a kept record.
TEST_F(KeptAnswers, AGetAskedAgainDoesNotReadTheStore) {
    File f;
    ASSERT_EQ(f.open(kPath), 0);
    Bytes rec(16), key = key0(1);
    ASSERT_EQ(f.get(rm::kGetEqual, rec, key), 0);
    ASSERT_EQ(text(rec), text(record(1, 'B')));
    ASSERT_EQ(f.close(), 0);  // the session's read ends with it
    write_behind(1, 'B', 'Z');

    ASSERT_EQ(f.open(kPath), 0);
    key = key0(1);
    ASSERT_EQ(f.get(rm::kGetEqual, rec, key), 0);
    EXPECT_EQ(text(rec), text(record(1, 'B'))) << "answered without reading the store";
    EXPECT_EQ(text(key), "000001");
    key = key0(1);
    ASSERT_EQ(f.get(rm::kGetGreaterOrEqual, rec, key), 0);
    EXPECT_EQ(text(rec), text(record(1, 'B', 'Z'))) << "another question reads the store";

    for (int bias : {50, 100, 200, 300, 400}) {
        Bytes untouched(16, '?');
        key = key0(1);
        EXPECT_EQ(f.get(rm::kGetEqual + bias, untouched, key), rm::kInvalidOperation) << bias;
        EXPECT_EQ(text(untouched), std::string(16, '?')) << bias;
    }

    Bytes other = record(2, 'A', 'U');
    key = key0(2);
    ASSERT_EQ(f.get(rm::kGetEqual, rec, key), 0);
    ASSERT_EQ(f.update(other), 0);  // any change to the file by this process
    key = key0(1);
    ASSERT_EQ(f.get(rm::kGetEqual, rec, key), 0);
    EXPECT_EQ(text(rec), text(record(1, 'B', 'Z')));
}

// Another session of this process changes a record, inserts one where a
// get greater and a get next had met the end, and deletes it again: the
// reader sees each at once.
TEST_F(KeptAnswers, AChangeThroughAnotherSessionIsSeenAtOnce) {
    File reader, writer;
    ASSERT_EQ(reader.open(kPath), 0);
    ASSERT_EQ(writer.open(kPath), 0);
    Bytes rec(16), key;
    auto ask = [&](File& f, int op, Bytes k) {
        key = std::move(k);
        return f.get(op, rec, key);
    };
    for (int twice = 0; twice < 2; ++twice) {  // the second time from the kept answers
        ASSERT_EQ(ask(reader, rm::kGetEqual, key0(3)), 0);
        ASSERT_EQ(ask(reader, rm::kGetGreater, key0(5)), rm::kEndOfFile);
        ASSERT_EQ(ask(reader, rm::kGetEqual, key0(5)), 0);
        ASSERT_EQ(reader.get(rm::kGetNext, rec, key), rm::kEndOfFile);
    }
    ASSERT_EQ(ask(writer, rm::kGetEqual, key0(3)), 0);
    Bytes changed = record(3, 'B', 'W');
    ASSERT_EQ(writer.update(changed), 0);
    ASSERT_EQ(ask(reader, rm::kGetEqual, key0(3)), 0);
    EXPECT_EQ(text(rec), text(changed));

    Bytes sixth = record(6, 'C');
    ASSERT_EQ(writer.insert(sixth), 0);
    ASSERT_EQ(ask(reader, rm::kGetGreater, key0(5)), 0);
    EXPECT_EQ(text(key), "000006");
    ASSERT_EQ(ask(reader, rm::kGetEqual, key0(5)), 0);
    ASSERT_EQ(reader.get(rm::kGetNext, rec, key), 0);
    EXPECT_EQ(text(key), "000006");

    ASSERT_EQ(ask(writer, rm::kGetEqual, key0(6)), 0);
    ASSERT_EQ(writer.erase(), 0);
    EXPECT_EQ(ask(reader, rm::kGetGreater, key0(5)), rm::kEndOfFile) << "the deleted record is not given again";
}

// Inside a transaction a read of a record the transaction changed is kept
// too; once the transaction is aborted the record is as it was.
TEST_F(KeptAnswers, AnAbortedTransactionsReadsAreNotGivenAgain) {
    File f;
    ASSERT_EQ(f.open(kPath), 0);
    Bytes rec(16), key = key0(4);
    ASSERT_EQ(f.get(rm::kGetEqual, rec, key), 0);  // kept before the transaction
    ASSERT_EQ(f.simple(rm::kBeginTransaction), 0);
    key = key0(4);
    ASSERT_EQ(f.get(rm::kGetEqual, rec, key), 0);
    Bytes changed = record(4, 'A', 'T');
    ASSERT_EQ(f.update(changed), 0);
    key = key0(4);
    ASSERT_EQ(f.get(rm::kGetEqual, rec, key), 0);
    EXPECT_EQ(text(rec), text(changed));
    ASSERT_EQ(f.simple(rm::kAbortTransaction), 0);
    key = key0(4);
    ASSERT_EQ(f.get(rm::kGetEqual, rec, key), 0);
    EXPECT_EQ(text(rec), text(record(4, 'A'))) << "the record as before the transaction";

    // A transaction that commits keeps its change.
    ASSERT_EQ(f.simple(rm::kBeginTransaction), 0);
    key = key0(4);
    ASSERT_EQ(f.get(rm::kGetEqual, rec, key), 0);
    ASSERT_EQ(f.update(changed), 0);
    key = key0(4);
    ASSERT_EQ(f.get(rm::kGetEqual, rec, key), 0);
    ASSERT_EQ(f.simple(rm::kEndTransaction), 0);
    key = key0(4);
    ASSERT_EQ(f.get(rm::kGetEqual, rec, key), 0);
    EXPECT_EQ(text(rec), text(changed));
}

// Walks along a key with duplicates, forward and back, again and again:
// each gives the records in key and insertion order and the end, as the
// first did, while more and more of its steps are answered from the kept
// answers.  The last walks are answered wholly from them: a change
// written behind the record manager's back is not seen.  A step back
// after the end finds the last record, a step on after a get equal the
// next of its equals.
TEST_F(KeptAnswers, WalksGoOnInKeyOrderAfterAKeptAnswer) {
    const std::vector<std::string> forward = {text(record(2, 'A')), text(record(4, 'A')), text(record(1, 'B')),
                                              text(record(3, 'B')), text(record(5, 'B')), "status 9"};
    const std::vector<std::string> back = {text(record(5, 'B')), text(record(3, 'B')), text(record(1, 'B')),
                                           text(record(4, 'A')), text(record(2, 'A')), "status 9"};
    File f;
    ASSERT_EQ(f.open(kPath), 0);
    for (int pass = 0; pass < 7; ++pass) {
        ASSERT_EQ(walk(f, true), forward) << "pass " << pass;
        ASSERT_EQ(walk(f, false), back) << "pass " << pass;
    }
    ASSERT_EQ(f.close(), 0);
    write_behind(3, 'B', 'Z');
    ASSERT_EQ(f.open(kPath), 0);
    EXPECT_EQ(walk(f, true), forward) << "every step answered from the kept answers";
    EXPECT_EQ(walk(f, false), back);

    Bytes rec(16), key(1);
    ASSERT_EQ(f.get(rm::kGetLast, rec, key, 1), 0);
    EXPECT_EQ(f.get(rm::kGetNext, rec, key, 1), rm::kEndOfFile);
    ASSERT_EQ(f.get(rm::kGetPrevious, rec, key, 1), 0);
    EXPECT_EQ(text(rec), text(record(5, 'B')));
    key = bytes("B");
    ASSERT_EQ(f.get(rm::kGetEqual, rec, key, 1), 0);
    EXPECT_EQ(text(rec), text(record(1, 'B')));
    ASSERT_EQ(f.get(rm::kGetNext, rec, key, 1), 0);
    EXPECT_EQ(text(rec), text(record(3, 'B', 'Z'))) << "a step along the open walk reads the store";
    ASSERT_EQ(f.get(rm::kGetPrevious, rec, key, 1), 0);
    EXPECT_EQ(text(rec), text(record(1, 'B')));
    EXPECT_EQ(f.get(rm::kGetPrevious, rec, key, 1), 0);
    EXPECT_EQ(text(rec), text(record(4, 'A')));

    // A kept answer while a walk along the same key is open: the next step
    // goes on from the kept answer's record, not from the walk's.
    key = bytes("A");
    ASSERT_EQ(f.get(rm::kGetGreaterOrEqual, rec, key, 1), 0);
    ASSERT_EQ(f.get(rm::kGetNext, rec, key, 1), 0);
    EXPECT_EQ(text(rec), text(record(4, 'A')));
    key = bytes("B");
    ASSERT_EQ(f.get(rm::kGetEqual, rec, key, 1), 0);
    EXPECT_EQ(text(rec), text(record(1, 'B')));
    ASSERT_EQ(f.get(rm::kGetNext, rec, key, 1), 0);
    EXPECT_EQ(text(rec), text(record(3, 'B'))) << "the step the walks kept";
}

// Another process updates a kept record, inserts one ahead of a kept get
// greater and get next, and then re-creates the file with another layout:
// this process's next reads see each.
TEST_F(KeptAnswers, AnotherProcesssCommitIsSeenAtTheNextRead) {
    // Forked before this process opens the root (a child may use only roots
    // its parent held no file open on).
    Child child;
    if (child.start()) {
        char step = 0;
        int st = 0;
        File f;
        while (child.receive(step)) {
            if (step == 'u') {
                Bytes rec(16), key = key0(2);
                st = f.open(kPath);
                if (st == 0) st = f.get(rm::kGetEqual, rec, key);
                Bytes changed = record(2, 'A', 'C');
                if (st == 0) st = f.update(changed);
                Bytes ahead = record(0, 'A');  // before record 1 in key 0, after 4 in key 1
                if (st == 0) st = f.insert(ahead);
                if (st == 0) st = f.close();
            } else if (step == 'r') {
                st = rm::create(kPath, rm::FileDefinition(20, 512).key({{1, 6}}, 0));
                Bytes longer = padded("000002-new-layout", 20);
                if (st == 0) st = f.open(kPath);
                if (st == 0) st = f.insert(longer);
                if (st == 0) st = f.close();
            }
            child.send(st);
        }
        _exit(0);
    }
    ASSERT_TRUE(child.started());
    auto child_does = [&](char step) {
        child.send(step);
        int st = -1;
        return child.receive(st) ? st : -1;
    };

    File f;
    ASSERT_EQ(f.open(kPath), 0);
    Bytes rec(16), key;
    auto ask = [&](int op, Bytes k, int key_number = 0) {
        key = std::move(k);
        return f.get(op, rec, key, key_number);
    };
    for (int twice = 0; twice < 2; ++twice) {
        ASSERT_EQ(ask(rm::kGetEqual, key0(2)), 0);
        ASSERT_EQ(ask(rm::kGetLessOrEqual, bytes("000000")), rm::kEndOfFile);
        ASSERT_EQ(ask(rm::kGetEqual, bytes("A"), 1), 0);
        ASSERT_EQ(f.get(rm::kGetNext, rec, key, 1), 0);
        ASSERT_EQ(f.get(rm::kGetNext, rec, key, 1), 0);
        EXPECT_EQ(text(rec), text(record(1, 'B')));
    }
    ASSERT_EQ(child_does('u'), 0);
    ASSERT_EQ(ask(rm::kGetEqual, key0(2)), 0);
    EXPECT_EQ(text(rec), text(record(2, 'A', 'C')));
    ASSERT_EQ(ask(rm::kGetLessOrEqual, bytes("000000")), 0);
    EXPECT_EQ(text(rec), text(record(0, 'A')));
    ASSERT_EQ(ask(rm::kGetEqual, bytes("A"), 1), 0);
    ASSERT_EQ(f.get(rm::kGetNext, rec, key, 1), 0);
    ASSERT_EQ(f.get(rm::kGetNext, rec, key, 1), 0);
    EXPECT_EQ(text(rec), text(record(0, 'A'))) << "the other process's insert, last of the A group";

    ASSERT_EQ(ask(rm::kGetEqual, key0(2)), 0);
    ASSERT_EQ(child_does('r'), 0);
    EXPECT_EQ(ask(rm::kGetEqual, key0(2)), rm::kNotOpen) << "the file was re-created";
    File g;
    ASSERT_EQ(g.open(kPath), 0);
    Bytes longer(20);
    key = key0(2);
    ASSERT_EQ(g.get(rm::kGetEqual, longer, key), 0);
    EXPECT_EQ(text(longer), text(padded("000002-new-layout", 20)));

    EXPECT_EQ(child.wait(), 0);
}

}  // namespace
}  // namespace vq::rmtest

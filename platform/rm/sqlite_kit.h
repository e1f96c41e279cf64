// Inside the record manager: the SQLite helpers every part of the engine
// uses (statements, their reset, the status of an SQLite result, the
// connection's settings).
#pragma once

#include <sqlite3.h>

#include <string>

namespace vq::rm::detail {

// A prepared statement, finalized when it goes.
class Stmt {
public:
    Stmt() = default;
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    ~Stmt() { finalize(); }
    void finalize() {
        if (s_) sqlite3_finalize(s_);
        s_ = nullptr;
    }
    bool prepare(sqlite3* db, const std::string& sql) {
        finalize();
        return sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s_, nullptr) == SQLITE_OK;
    }
    sqlite3_stmt* get() const { return s_; }
    explicit operator bool() const { return s_ != nullptr; }

private:
    sqlite3_stmt* s_ = nullptr;
};

// Resets a statement when the operation is done with it, so no read or
// write transaction outlives the call.
struct ResetGuard {
    sqlite3_stmt* s;
    ~ResetGuard() {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
};

// The record-manager status of an SQLite result code.
int status_of(int rc);

int exec(sqlite3* db, const char* sql);

// Steps a statement that changes the store (BEGIN, COMMIT, a change of the
// tables) once and resets it; the SQLite result.
int run(sqlite3_stmt* s);

// Resets every statement of the connection that is still stepping (the
// walks kept open inside a transaction), as a commit, a rollback or a
// change of the tables needs.
void quiesce(sqlite3* db);

// The column of key `k`: "k0", "k1", ...
std::string col(int k);

// The settings of every connection: the wait for a writer, durable
// commits, memory mapping, statement journals in memory, the page cache.
void configure(sqlite3* db);

}  // namespace vq::rm::detail

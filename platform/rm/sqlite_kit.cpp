// The SQLite helpers of the engine.
#include "platform/rm/sqlite_kit.h"

#include "platform/rm/btrieve.h"

namespace vq::rm::detail {

int status_of(int rc) {
    switch (rc & 0xff) {
        case SQLITE_OK:
        case SQLITE_DONE:
        case SQLITE_ROW: return kOk;
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return kLocked;
        case SQLITE_CONSTRAINT: return kDuplicateKey;
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT: return kNotRecordManagerFile;
        case SQLITE_CANTOPEN: return kFileNotFound;
        default: return kIoError;
    }
}

int exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

int run(sqlite3_stmt* s) {
    int rc = sqlite3_step(s);
    sqlite3_reset(s);
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

void quiesce(sqlite3* db) {
    for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s != nullptr; s = sqlite3_next_stmt(db, s))
        if (sqlite3_stmt_busy(s)) sqlite3_reset(s);
}

std::string col(int k) { return "k" + std::to_string(k); }

void configure(sqlite3* db) {
    // The writer lock (writer_lock.h) keeps this process's writers in their
    // turn; SQLite's own wait only meets a writer that does not take it.
    sqlite3_busy_timeout(db, kBusyWaitMs);
    exec(db, "PRAGMA synchronous=NORMAL");
    // The whole store mapped (SQLite's largest mapping): reads copy no page.
    exec(db, "PRAGMA mmap_size=2147418112");
    // Statement journals (kept while an insert inside a transaction checks
    // its unique keys) stay in memory: on disk they cost two writes per
    // changed page, and they are never needed after the process ends.
    exec(db, "PRAGMA temp_store=MEMORY");
    // Up to 256 MiB of pages kept for the store; the cache grows only with
    // the pages a process touches.  A large load into keyed files (several
    // secondary keys inserted in no order) then rewrites far fewer pages.
    exec(db, "PRAGMA cache_size=-262144");
}

}  // namespace vq::rm::detail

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

std::string col(int k) { return "k" + std::to_string(k); }

void configure(sqlite3* db) {
    sqlite3_busy_timeout(db, kBusyWaitMs);
    exec(db, "PRAGMA synchronous=FULL");
    exec(db, "PRAGMA mmap_size=268435456");
    // Statement journals (kept while an insert inside a transaction checks
    // its unique keys) stay in memory: on disk they cost two writes per
    // changed page, and they are never needed after the process ends.
    exec(db, "PRAGMA temp_store=MEMORY");
    // Up to 64 MiB of pages kept per open file; the cache grows only with
    // the pages a process touches.  A large load into keyed files (several
    // secondary keys inserted in no order) then rewrites far fewer pages.
    exec(db, "PRAGMA cache_size=-65536");
}

}  // namespace vq::rm::detail

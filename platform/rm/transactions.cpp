// The process's transaction: each store joins it at its first use and
// commits or rolls back at its end, all its files in one commit.
#include "platform/rm/transactions.h"

#include "platform/rm/sessions.h"

namespace vq::rm::detail {

int join_transaction(const std::shared_ptr<Store>& store) {
    Engine& e = engine();
    if (!e.transaction || store->joined) return kOk;
    if (int st = store->begin_write(); st != kOk) return st;
    store->joined = true;
    e.transaction_stores.push_back(store);
    return kOk;
}

WriteScope::WriteScope(const std::shared_ptr<Store>& store) : store_(*store) {
    if (engine().transaction) {
        status_ = join_transaction(store);
        return;
    }
    own_ = true;
    status_ = store_.begin_write();
    open_ = status_ == kOk;
}

WriteScope::~WriteScope() {
    if (open_) store_.end_write(false);
}

int WriteScope::finish(bool ok) {
    if (!own_ || !open_) return kOk;
    open_ = false;
    return store_.end_write(ok);
}

int op_begin_transaction() {
    Engine& e = engine();
    if (e.transaction) return kTransactionActive;
    e.transaction = true;
    e.doomed = false;
    return kOk;
}

namespace {

// The inserts that outlive a rollback, made again into `store` (whose
// writer lock is still held) in a transaction of their own.
// The kept inserts of `store`'s files, made again in a transaction of their
// own after the process's transaction on it was rolled back; the status (a
// kept insert that cannot be made again is not passed over: the caller
// learns that the record it was promised is not there).
int insert_kept(Store& store, const std::vector<KeptInsert>& kept) {
    bool any = false;
    for (const auto& k : kept) any = any || k.file->store == &store;
    if (!any) return kOk;
    if (const int rc = exec(store.db, "BEGIN IMMEDIATE"); rc != SQLITE_OK)
        return status_of(rc) == kOk ? kIoError : status_of(rc);
    store.writing = true;
    int status = kOk;
    for (const auto& k : kept) {
        if (k.file->store != &store) continue;
        sqlite3_stmt* st = k.file->replaced ? nullptr : k.file->insert_stmt();
        if (!st) {
            status = kIoError;
            break;
        }
        ResetGuard guard{st};
        const FileDefinition& def = k.file->def;
        std::vector<std::vector<std::uint8_t>> keys(def.keys.size());
        sqlite3_bind_blob(st, 1, k.record.data(), static_cast<int>(k.record.size()), SQLITE_STATIC);
        for (std::size_t n = 0; n < def.keys.size(); ++n) {
            build_key(def.keys[n], k.record.data(), def.record_length, keys[n]);
            sqlite3_bind_blob(st, static_cast<int>(n) + 2, keys[n].data(), static_cast<int>(keys[n].size()),
                              SQLITE_STATIC);
        }
        if (const int rc = sqlite3_step(st); rc != SQLITE_DONE) {
            status = status_of(rc) == kOk ? kIoError : status_of(rc);
            break;
        }
        ++k.file->changes;
    }
    const int ended = store.end_write(status == kOk, false);
    return status != kOk ? status : ended;
}

}  // namespace

int op_end_transaction(bool commit) {
    Engine& e = engine();
    if (!e.transaction) return kNoTransaction;
    // A transaction that a part of it doomed is rolled back whole.
    const bool doomed = commit && e.doomed;
    commit = commit && !e.doomed;
    int status = kOk;
    bool undone = !commit;
    for (auto& s : e.transaction_stores) {
        // One commit per store: every file of a data root at once.  A later
        // root's failure cannot undo an earlier root's commit.
        const bool this_commit = commit && status == kOk;
        int st = s->end_write(this_commit, false);
        if (!this_commit || st != kOk) {
            undone = true;
            if (const int kept = insert_kept(*s, e.kept_inserts); kept != kOk && st == kOk) st = kept;
        }
        const int synced = s->release_lock();
        if (st == kOk) st = synced;
        if (status == kOk) status = st;
    }
    if (undone) ++e.undone;
    e.transaction_stores.clear();
    e.kept_inserts.clear();
    e.transaction = false;
    e.doomed = false;
    return doomed && status == kOk ? kIoError : status;
}

}  // namespace vq::rm::detail

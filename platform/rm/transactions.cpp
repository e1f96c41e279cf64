// The process's transaction: files join it at their first use and commit
// or roll back together at its end.
#include "platform/rm/transactions.h"

#include "platform/rm/sessions.h"

namespace vq::rm::detail {

int join_transaction(const std::shared_ptr<FileConn>& fc) {
    Engine& e = engine();
    if (!e.transaction || fc->in_transaction) return kOk;
    int rc = exec(fc->db, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) return status_of(rc);
    fc->in_transaction = true;
    e.transaction_files.push_back(fc);
    return kOk;
}

int op_begin_transaction() {
    Engine& e = engine();
    if (e.transaction) return kTransactionActive;
    e.transaction = true;
    return kOk;
}

int op_end_transaction(bool commit) {
    Engine& e = engine();
    if (!e.transaction) return kNoTransaction;
    int status = kOk;
    if (!commit) ++e.undone;
    for (auto& fc : e.transaction_files) {
        if (!fc->in_transaction) continue;
        if (commit && status != kOk) ++e.undone;  // a failed commit rolls the rest back
        int rc = exec(fc->db, commit && status == kOk ? "COMMIT" : "ROLLBACK");
        if (rc != SQLITE_OK) {
            if (status == kOk) status = status_of(rc);
            ++e.undone;
            if (!sqlite3_get_autocommit(fc->db)) exec(fc->db, "ROLLBACK");
        }
        fc->in_transaction = false;
    }
    e.transaction_files.clear();
    e.transaction = false;
    return status;
}

}  // namespace vq::rm::detail

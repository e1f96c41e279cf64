// The record manager's engine: the one entry every operation goes through,
// with the test hooks.  See btrieve.h for what it promises; the parts are
// sqlite_kit.h, names.h (a file's name and identity), store.h (a root's
// store and its files), writer_lock.h, sessions.h (the process's state and
// position blocks), records.h (keys and records), transactions.h,
// create_stat.h, and utility.cpp.
#include <algorithm>
#include <mutex>

#include "layouts/fields.h"
#include "platform/rm/btrieve.h"
#include "platform/rm/create_stat.h"
#include "platform/rm/records.h"
#include "platform/rm/sessions.h"
#include "platform/rm/transactions.h"

namespace vq::rm {
namespace detail {
namespace {

// Hands out a reference into the engine, so set_call_observer assigns through it; callers hold the
// engine's mutex.
CallObserver& call_observer() { return engine().observer; }

// The first entry whose operation and substring both match decides the call, and later entries are
// not consulted. With skip 2 and count 1, two matching calls run normally, the third gets the
// status, and the entry is gone.
bool injected(std::string_view path_upper, int op, int& status) {
    Engine& e = engine();
    for (auto it = e.injections.begin(); it != e.injections.end(); ++it) {
        if (it->op != op) continue;
        if (!it->substring.empty() && path_upper.find(it->substring) == std::string_view::npos) continue;
        if (it->skip > 0) {
            // A skipped call ends the search as well, so one call never uses up skips in two
            // entries.
            --it->skip;
            return false;
        }
        status = it->status;
        // Erasing invalidates the iterator, so the loop must be left straight after.
        if (--it->count <= 0) e.injections.erase(it);
        return true;
    }
    return false;
}

}  // namespace
}  // namespace detail

// --- The public entry -----------------------------------------------------------

int call(int op, std::uint8_t* block, std::span<std::uint8_t> data, std::uint16_t& data_length,
         std::span<std::uint8_t> key, int key_number, ca::CommonArea /*c: client text and number, not used*/) {
    using namespace detail;
    Engine& e = engine();
    // Held until the operation returns, so operations of one process run one at a time, and the
    // observer runs under the lock too.
    std::lock_guard lock(e.mutex);
    e.after_fork_check();

    // These four work without a position block; `_BTRV` may pass null for them.
    bool needs_block = !(op == kBeginTransaction || op == kEndTransaction || op == kAbortTransaction ||
                         op == kCreate);
    if (needs_block && !block) return kNotOpen;

    // The observer comes before the injections, so it also sees calls that an injected status
    // answers. The path stays empty when the block has no session.
    if (CallObserver& o = call_observer(); o) {
        std::string path;
        if (op == kOpen || op == kCreate)
            path = path_text(key);
        else if (block)
            if (Session* s = find_session(block)) path = s->host_path;
        o(op, path, key_number);
    }

    if (!e.injections.empty()) {
        std::string path;
        if (op == kOpen || op == kCreate)
            path = fld::upper(path_text(key));
        else if (block)
            if (Session* s = find_session(block)) path = s->host_path;
        int status;
        // Returns before the operation starts, so neither the file nor data_length is changed.
        if (injected(path, op, status)) return status;
    }

    // Handled ahead of the session lookup, because open has no session yet and the others do not
    // use one.
    switch (op) {
        case kOpen: return op_open(block, key, key_number);
        case kCreate:
            // The smaller of the stated length and the real buffer counts: a length of 100 over 64
            // bytes passes 64.
            return op_create(std::span<const std::uint8_t>(data.data(), std::min<std::size_t>(data_length, data.size())),
                             key);
        case kBeginTransaction: return op_begin_transaction();
        case kEndTransaction: return op_end_transaction(true);
        case kAbortTransaction: return op_end_transaction(false);
        default: break;
    }

    // May be null, so each operation below tests it before use.
    Session* s = find_session(block);
    switch (op) {
        case kClose:
            if (!s) return kNotOpen;
            close_session(block);
            return kOk;
        case kInsert: return s ? op_insert(*s, data, data_length, key, key_number) : kNotOpen;
        case kUpdate: return s ? op_update(*s, data, data_length) : kNotOpen;
        case kDelete: return s ? op_delete(*s) : kNotOpen;
        case kGetEqual:
        case kGetNext:
        case kGetPrevious:
        case kGetGreater:
        case kGetGreaterOrEqual:
        case kGetLess:
        case kGetLessOrEqual:
        case kGetFirst:
        case kGetLast: return s ? op_get(*s, op, data, data_length, key, key_number) : kNotOpen;
        case kStat: return s ? op_stat(*s, data, data_length) : kNotOpen;
        case kUnlock: return s ? kOk : kNotOpen;  // no lock is ever held
        default: return kInvalidOperation;
    }
}

void inject_status(std::string_view file_name_substring, int op, int status, int count, int skip) {
    auto& e = detail::engine();
    std::lock_guard lock(e.mutex);
    // injected() lowers the count only after answering, so an entry with count 0 would still fire
    // once.
    if (count <= 0) return;
    e.injections.push_back({fld::upper(file_name_substring), op, status, count, std::max(skip, 0)});
}

std::uint64_t undone_transactions() {
    auto& e = detail::engine();
    std::lock_guard lock(e.mutex);
    e.after_fork_check();
    return e.undone;
}

void set_call_observer(CallObserver observer) {
    std::lock_guard lock(detail::engine().mutex);
    detail::call_observer() = std::move(observer);
}

void clear_injections() {
    auto& e = detail::engine();
    std::lock_guard lock(e.mutex);
    e.injections.clear();
}

bool transaction_active() {
    auto& e = detail::engine();
    std::lock_guard lock(e.mutex);
    e.after_fork_check();
    return e.transaction;
}

void doom_transaction() {
    auto& e = detail::engine();
    std::lock_guard lock(e.mutex);
    e.after_fork_check();
    // Outside a transaction nothing is marked, so the flag cannot carry over into a later one.
    if (e.transaction) e.doomed = true;
}

FlushHold::FlushHold() {
    auto& e = detail::engine();
    std::lock_guard lock(e.mutex);
    e.after_fork_check();
    pid_ = e.pid;
    // Holds nest by count, and only the first marks the open stores. With two holds, the first
    // release leaves 1 and flushes nothing; the second reaches 0 and flushes.
    if (e.flushes_held++ == 0)
        for (auto& [key, weak] : e.stores)
            if (auto s = weak.lock()) s->flush_held = true;
}

int FlushHold::release() {
    // Makes a repeated release harmless, so the destructor may follow an explicit one without
    // lowering the count twice.
    if (released_) return kOk;
    released_ = true;
    auto& e = detail::engine();
    std::lock_guard lock(e.mutex);
    e.after_fork_check();
    // A hold made before a fork is the parent's: the child's stores were
    // never held.
    if (pid_ != e.pid || e.flushes_held == 0 || --e.flushes_held > 0) return kOk;
    // Keeps the first failure, while the remaining stores are still synced.
    int status = kOk;
    for (auto& [key, weak] : e.stores)
        if (auto s = weak.lock()) {
            s->flush_held = false;
            // A store still inside a write transaction flushes at its end.
            if (!s->writing)
                if (int st = s->sync_log(); status == kOk) status = st;
        }
    return status;
}

// The status is dropped here; a caller that must know whether the flush succeeded calls release()
// itself.
FlushHold::~FlushHold() { release(); }

int keep_inserts(std::uint8_t* position_block) {
    auto& e = detail::engine();
    std::lock_guard lock(e.mutex);
    e.after_fork_check();
    detail::Session* s = detail::find_session(position_block);
    if (!s) return kNotOpen;
    // Set on this session alone, so other position blocks open on the same file keep their own
    // setting.
    s->keep_inserts = true;
    return kOk;
}

}  // namespace vq::rm

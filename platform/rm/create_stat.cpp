// Create and stat: a file's definition written and read; a file's
// existence and removal for the host's file routines; a root's set-up
// state.
#include "platform/rm/create_stat.h"

#include <algorithm>
#include <cstring>

#include "platform/host/paths.h"
#include "platform/rm/le16.h"
#include "platform/rm/records.h"
#include "platform/rm/transactions.h"

namespace vq::rm {
namespace detail {

int op_create(std::span<const std::uint8_t> layout, std::span<std::uint8_t> key) {
    Engine& e = engine();
    if (e.transaction) return kNotInTransaction;
    FileDefinition def;
    if (int st = FileDefinition::parse(layout, def); st != kOk) return st;
    auto name = file_name(path_text(key));
    // A file is made only in a folder that is there, inside the root.
    if (!name || !folder_exists(*name)) return kIoError;
    int status;
    auto store = e.store(name->root, Store::Open::kCreate, status);
    if (!store) return status;
    WriteScope write(store);
    if (write.status() != kOk) return write.status();
    // The old file (its records and definition) and the new one change
    // places in one commit: other processes see one or the other.
    if (int st = store->create_file(name->identity, def); st != kOk) return st;
    return write.finish(true);
}

namespace {

int record_count(StoredFile& f, long long& n) {
    sqlite3_stmt* st = f.count_stmt();
    if (!st) return failure(f);
    ResetGuard guard{st};
    if (sqlite3_step(st) != SQLITE_ROW) return failure(f);
    n = sqlite3_column_int64(st, 0);
    return kOk;
}

}  // namespace

int op_stat(Session& s, std::span<std::uint8_t> data, std::uint16_t& data_length) {
    StoredFile& f = *s.file;
    const FileDefinition& def = f.def;
    std::size_t need = 16 + 16 * static_cast<std::size_t>(def.segment_count());
    if (std::min<std::size_t>(data_length, data.size()) < need) return kDataBufferTooShort;
    if (int st = join_transaction(s.store); st != kOk) return st;
    s.store->fresh_read();
    long long n = 0;
    if (int st = record_count(f, n); st != kOk) return st;
    std::memset(data.data(), 0, need);
    put16(&data[0], def.record_length);
    put16(&data[2], def.page_size);
    put16(&data[4], static_cast<int>(def.keys.size()));
    auto n32 = static_cast<std::uint32_t>(std::min<long long>(n, 0xffffffffLL));
    std::memcpy(&data[6], &n32, 4);
    put16(&data[10], def.file_flags);
    std::size_t at = 16;
    for (const auto& k : def.keys)
        for (const auto& seg : k.segments) {
            put16(&data[at], seg.position);
            put16(&data[at + 2], seg.length);
            put16(&data[at + 4], seg.flags);
            at += 16;
        }
    data_length = static_cast<std::uint16_t>(need);
    return kOk;
}

}  // namespace detail

bool file_exists(std::string_view host_path) {
    using namespace detail;
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    e.after_fork_check();
    auto name = file_name(host_path);
    if (!name) return false;
    int status;
    auto store = e.store(name->root, Store::Open::kExisting, status);
    if (!store || join_transaction(store) != kOk) return false;
    return store->file(name->identity, status) != nullptr;
}

int remove(std::string_view host_path) {
    using namespace detail;
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    e.after_fork_check();
    auto name = file_name(host_path);
    if (!name) return kFileNotFound;
    int status;
    auto store = e.store(name->root, Store::Open::kExisting, status);
    if (!store) return status;
    WriteScope write(store);
    if (write.status() != kOk) return write.status();
    if (int st = store->remove_file(name->identity); st != kOk) return st;
    return write.finish(true);
}

RootState root_state(const std::filesystem::path& root) {
    using namespace detail;
    // Read without opening the store for writing: asking changes nothing.
    ReadOnlyStore ro;
    if (int st = ro.open(host::real_root(root)); st != kOk)
        return st == kFileNotFound ? RootState::kNone : RootState::kIncomplete;
    sqlite3_stmt* q = nullptr;
    RootState state = RootState::kIncomplete;  // a store that cannot be read is no finished one
    if (sqlite3_prepare_v2(ro.db, "SELECT value FROM vq_root WHERE name = 'state'", -1, &q, nullptr) == SQLITE_OK &&
        sqlite3_step(q) == SQLITE_ROW)
        state = std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(q, 0))) == "complete"
                    ? RootState::kComplete
                    : RootState::kIncomplete;
    sqlite3_finalize(q);
    return state;
}

int begin_root_setup(const std::filesystem::path& root) {
    using namespace detail;
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    e.after_fork_check();
    int status;
    auto store = e.store(host::real_root(root), Store::Open::kCreate, status, "incomplete");
    if (!store) return status;
    // The store stays open for the whole set-up (its files are made one by
    // one, most of them with no session open on the root in between).
    e.setting_up[store->key] = store;
    const int marked = store->set_root_value("state", "incomplete");
    store->flush_deferred = marked == kOk;
    return marked;
}

int complete_root_setup(const std::filesystem::path& root) {
    using namespace detail;
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    e.after_fork_check();
    int status;
    auto store = e.store(host::real_root(root), Store::Open::kExisting, status);
    if (!store) return status;
    e.setting_up.erase(store->key);
    // This commit's flush takes every commit of the set-up with it.
    return store->complete_setup();
}

}  // namespace vq::rm

// The operations on records.  A get seeks its record with one exact index
// seek, or steps on from the statement the session's last get left open
// while nothing invalidated it, or is given the answer the file kept for
// the same question while nothing could have changed it (store.h,
// ReadCache); every record read is checked against its index entry and
// against the walk's order before it is handed over (or kept).  An
// insert, update or delete writes only over the record the session read,
// and outside a transaction commits at once.
#include "platform/rm/records.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "layouts/fields.h"
#include "platform/rm/transactions.h"

namespace vq::rm::detail {

int op_open(std::uint8_t* block, std::span<std::uint8_t> key, int key_number) {
    Engine& e = engine();
    if (find_session(block)) close_session(block);  // the new open replaces it
    if (key_number != 0 && key_number != -1) return kInvalidKeyNumber;
    std::string text = path_text(key);
    auto name = file_name(text);
    if (!name) return kFileNotFound;
    int status;
    auto store = e.store(name->root, Store::Open::kExisting, status);
    if (!store) return status;
    // Inside the transaction the store's first call takes its write lock,
    // a read's too; the catalogue cannot change under it from then on.
    if (int st = join_transaction(store); st != kOk) return st;
    auto file = store->file(name->identity, status);
    if (!file) return status;
    add_session(block, std::move(store), std::move(file), fld::upper(text));
    return kOk;
}

namespace {

bool equal_bytes(const std::vector<std::uint8_t>& a, const std::uint8_t* b, std::size_t n) {
    return a.size() == n && (n == 0 || std::memcmp(a.data(), b, n) == 0);
}

// -1, 0 or 1 as `a` sorts before, with or after `b` (unsigned bytes).
int compare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    const std::size_t n = std::min(a.size(), b.size());
    if (int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n); c != 0) return c < 0 ? -1 : 1;
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// Whether (key, id) lies past the session's position in the direction of
// the step: a step that would not move on means a damaged file.
bool moves_on(const Session& s, bool forward_step, bool duplicates, const std::vector<std::uint8_t>& key,
              std::int64_t id) {
    if (s.pos != Pos::kAt) return true;
    int c = compare(key, s.pos_key);
    if (c == 0 && duplicates) c = id > s.pos_id ? 1 : id < s.pos_id ? -1 : 0;
    return forward_step ? c > 0 : c < 0;
}

// The seek a get starts with, and what it binds: the key buffer's value,
// or the session's position (key, and insertion counter for a key with
// duplicates).
struct Seek {
    Kind kind;
    bool binds_search = false;
    bool binds_position = false;
};

Seek seek_of(const Session& s, int op, bool duplicates) {
    switch (op) {
        case kGetEqual:
        case kGetGreaterOrEqual: return {kFromGe, true};
        case kGetGreater: return {kFromGt, true};
        case kGetLess: return {kBackLt, true};
        case kGetLessOrEqual: return {kBackLe, true};
        case kGetFirst: return {kFromFirst};
        case kGetLast: return {kBackLast};
        case kGetNext:
            if (s.pos == Pos::kBeforeStart) return {kFromFirst};
            return {duplicates ? kFromAfter : kFromGt, false, true};
        default:  // kGetPrevious
            if (s.pos == Pos::kAfterEnd) return {kBackLast};
            return {duplicates ? kBackBefore : kBackLt, false, true};
    }
}

// The session's open walk goes on with this step: it is the statement of
// the same key and direction; no change of this process's touched the
// file since; and it stands in this write transaction, or outside one
// nothing was committed to the root since its read began.
bool walk_goes_on(const Session& s, int op, int key) {
    const Walk& w = s.walk;
    const Store& store = *s.store;
    return w.stmt != nullptr && s.pos == Pos::kAt && w.key == key && forward(w.kind) == (op == kGetNext) &&
           w.serial == store.serial && w.changes == s.file->changes &&
           (store.writing || (store.walks_kept && w.commits == store.lock.commits()));
}

}  // namespace

int failure(StoredFile& file) {
    sqlite3* db = file.store->db;
    const int ext = sqlite3_extended_errcode(db);
    const int primary = ext & 0xff;
    if (primary == SQLITE_ERROR || primary == SQLITE_SCHEMA || ext == SQLITE_OK) {
        if (!file.store->holds(file)) {
            file.store->forget_file(file.identity);
            file.replaced = true;
            return kNotOpen;
        }
        return kIoError;
    }
    const int st = status_of(ext);
    return st == kOk ? kIoError : st;
}

namespace {

// The session stands on the record `s.current_data` (insertion counter
// `id`, key `s.pos_key` on key path `key`), handed to the caller.
int deliver(Session& s, int key, std::int64_t id, std::span<std::uint8_t> data, std::uint16_t& data_length,
            std::span<std::uint8_t> keybuf) {
    s.current_id = id;
    s.current = true;
    s.key_path = key;
    s.pos = Pos::kAt;
    s.pos_id = id;
    std::memcpy(data.data(), s.current_data.data(), s.current_data.size());
    // After the record: the key buffer may lie on the data buffer.
    std::memmove(keybuf.data(), s.pos_key.data(), s.pos_key.size());
    data_length = static_cast<std::uint16_t>(s.current_data.size());
    return kOk;
}

// A get that met no record (4 or 9): a step stands past the end it met,
// so a step back finds the record it last delivered; any other get leaves
// no position.
int no_record(Session& s, int op, int status) {
    s.end_walk();
    s.current = false;
    if (op == kGetNext || op == kGetPrevious)
        s.pos = op == kGetNext ? Pos::kAfterEnd : Pos::kBeforeStart;
    else
        s.pos = Pos::kNone;
    return status;
}

// A kept answer given again: the session is left as the read gave it.
// The session's open walk does not stand on that record, so it ends; a
// step from here seeks from the position.
int replay(Session& s, const ReadCache::Answer& a, int key, std::span<std::uint8_t> data,
           std::uint16_t& data_length, std::span<std::uint8_t> keybuf) {
    if (a.status != kOk) return no_record(s, a.op, a.status);
    s.end_walk();
    s.current_data.assign(a.record.begin(), a.record.end());
    s.pos_key.assign(a.found.begin(), a.found.end());
    return deliver(s, key, a.id, data, data_length, keybuf);
}

}  // namespace

int op_get(Session& s, int op, std::span<std::uint8_t> data, std::uint16_t& data_length,
           std::span<std::uint8_t> keybuf, int key_number) {
    StoredFile& f = *s.file;
    Store& store = *s.store;
    const FileDefinition& def = f.def;
    const bool step = op == kGetNext || op == kGetPrevious;
    const int key = step ? s.key_path : key_number;
    if (step && (s.pos == Pos::kNone || key < 0)) {
        s.current = false;
        s.end_walk();
        return kNoCurrentRecord;
    }
    auto refuse = [&](int status) {
        s.lose_position();
        s.end_walk();
        return status;
    };
    if (key < 0 || key >= static_cast<int>(def.keys.size())) return refuse(kInvalidKeyNumber);
    const KeyDefinition& kd = def.keys[static_cast<std::size_t>(key)];
    if (keybuf.size() < kd.length()) return refuse(kKeyBufferTooShort);
    if (std::min<std::size_t>(data_length, data.size()) < static_cast<std::size_t>(def.record_length))
        return refuse(kDataBufferTooShort);
    if (int st = join_transaction(s.store); st != kOk) {
        s.current = false;
        s.end_walk();
        return st;
    }
    if ((op == kGetNext && s.pos == Pos::kAfterEnd) || (op == kGetPrevious && s.pos == Pos::kBeforeStart)) {
        s.current = false;
        return kEndOfFile;
    }

    store.fresh_read();
    const Seek seek = seek_of(s, op, kd.duplicates);
    if (seek.binds_search)  // copied first: a found record may overwrite the key buffer
        s.search.assign(keybuf.begin(), keybuf.begin() + static_cast<std::ptrdiff_t>(kd.length()));
    // What a seek binds: the question its answer is kept under.
    const std::vector<std::uint8_t> nothing;
    const std::vector<std::uint8_t>& asked = seek.binds_search ? s.search : seek.binds_position ? s.pos_key : nothing;
    // A step that goes on along the open walk reads on; a get that seeks
    // takes the answer kept for its question, else seeks and keeps its
    // answer.  A long walk thus keeps only the answer of its first step.
    const bool seeking = !(step && walk_goes_on(s, op, key));
    std::optional<ReadCache::Question> question;
    auto keep = [&](int status) -> ReadCache::Answer& {
        ReadCache::Answer& a = f.answers.keep(*question, f.changes, store.others_before_read());
        a.status = status;
        return a;
    };
    sqlite3_stmt* st = nullptr;
    if (!seeking) {
        st = s.walk.stmt;
    } else {
        question.emplace(op, key, seek.kind, asked, seek.kind == kFromAfter || seek.kind == kBackBefore ? s.pos_id : 0);
        if (const ReadCache::Answer* a = f.answers.find(*question, f.changes, store.others_now()))
            return replay(s, *a, key, data, data_length, keybuf);
        s.end_walk();
        st = f.take(key, seek.kind);
        if (!st) return refuse(failure(f));
        if (seek.binds_search)
            sqlite3_bind_blob(st, 1, s.search.data(), static_cast<int>(s.search.size()), SQLITE_TRANSIENT);
        if (seek.binds_position) {
            sqlite3_bind_blob(st, 1, s.pos_key.data(), static_cast<int>(s.pos_key.size()), SQLITE_TRANSIENT);
            if (seek.kind == kFromAfter || seek.kind == kBackBefore) sqlite3_bind_int64(st, 2, s.pos_id);
        }
        s.walk = Walk{st, key, seek.kind, store.serial, f.changes, store.read_mark};
    }

    const int rc = sqlite3_step(st);
    if (rc == SQLITE_DONE) {
        const int status = op == kGetEqual ? kKeyNotFound : kEndOfFile;
        if (seeking) keep(status);
        return no_record(s, op, status);
    }
    if (rc != SQLITE_ROW) return refuse(failure(f));

    const std::int64_t id = sqlite3_column_int64(st, 0);
    const auto* blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(st, 1));
    const int n = sqlite3_column_bytes(st, 1);
    const auto* index_key = static_cast<const std::uint8_t*>(sqlite3_column_blob(st, 2));
    const auto index_length = static_cast<std::size_t>(sqlite3_column_bytes(st, 2));
    // A record that is not the file's length, or whose key is not the one
    // its index entry holds, is not handed over: the file is damaged.
    if (!blob || n != def.record_length) return refuse(kIoError);
    build_key(kd, blob, n, s.found);
    if (!equal_bytes(s.found, index_key, index_length)) return refuse(kIoError);
    if (step && !moves_on(s, op == kGetNext, kd.duplicates, s.found, id)) return refuse(kIoError);
    if (op == kGetEqual && s.found != s.search) {
        if (seeking) keep(kKeyNotFound);
        return no_record(s, op, kKeyNotFound);
    }
    if (seeking) {  // before the position moves: it may be the question
        ReadCache::Answer& a = keep(kOk);
        a.record.assign(blob, blob + n);
        a.found.assign(s.found.begin(), s.found.end());
        a.id = id;
    }

    s.current_data.assign(blob, blob + n);
    s.pos_key.swap(s.found);
    deliver(s, key, id, data, data_length, keybuf);
    // Outside a transaction the walk stays open too; the next call lets it
    // go when anything was committed meanwhile (Store::fresh_read).
    if (!store.writing) store.walks_kept = true;
    return kOk;
}

int bind_keys(sqlite3_stmt* st, const FileDefinition& def, const std::uint8_t* record,
              std::vector<std::vector<std::uint8_t>>& keys) {
    keys.resize(def.keys.size());
    for (std::size_t k = 0; k < def.keys.size(); ++k) {
        build_key(def.keys[k], record, def.record_length, keys[k]);
        sqlite3_bind_blob(st, static_cast<int>(k) + 2, keys[k].data(), static_cast<int>(keys[k].size()),
                          SQLITE_STATIC);
    }
    return static_cast<int>(def.keys.size()) + 2;  // the next parameter
}

int op_insert(Session& s, std::span<std::uint8_t> data, std::uint16_t& data_length, std::span<std::uint8_t> keybuf,
              int key_number) {
    StoredFile& f = *s.file;
    const FileDefinition& def = f.def;
    if (data_length != def.record_length || data.size() < static_cast<std::size_t>(def.record_length))
        return kDataBufferTooShort;
    if (key_number < 0 || key_number >= static_cast<int>(def.keys.size())) return kInvalidKeyNumber;
    if (keybuf.size() < def.keys[static_cast<std::size_t>(key_number)].length()) return kKeyBufferTooShort;
    WriteScope write(s.store);
    if (write.status() != kOk) return write.status();
    sqlite3_stmt* st = f.insert_stmt();
    if (!st) return failure(f);
    // The record is copied first: the key write-back may overwrite the
    // caller's area.
    std::vector<std::uint8_t> record(data.begin(), data.begin() + def.record_length);
    std::vector<std::vector<std::uint8_t>> keys;
    {
        ResetGuard guard{st};
        sqlite3_bind_blob(st, 1, record.data(), def.record_length, SQLITE_STATIC);
        bind_keys(st, def, record.data(), keys);
        if (sqlite3_step(st) != SQLITE_DONE) return failure(f);
    }
    const std::int64_t id = sqlite3_last_insert_rowid(f.store->db);
    ++f.changes;
    if (int fin = write.finish(true); fin != kOk) return fin;
    if (s.keep_inserts && engine().transaction) engine().kept_inserts.push_back({s.file, record});
    s.end_walk();
    s.current_id = id;
    s.current_data = std::move(record);
    s.current = true;
    s.key_path = key_number;
    s.pos = Pos::kAt;
    s.pos_key = keys[static_cast<std::size_t>(key_number)];
    s.pos_id = id;
    std::memmove(keybuf.data(), s.pos_key.data(), s.pos_key.size());
    return kOk;
}

int op_update(Session& s, std::span<std::uint8_t> data, std::uint16_t data_length) {
    StoredFile& f = *s.file;
    const FileDefinition& def = f.def;
    if (!s.current) return kNoCurrentRecord;
    if (data_length != def.record_length || data.size() < static_cast<std::size_t>(def.record_length))
        return kDataBufferTooShort;
    std::vector<std::uint8_t> record(data.begin(), data.begin() + def.record_length);
    std::vector<std::uint8_t> before, after;
    bool keys_move = false;  // a key's value changes: its index entries are written again
    for (const auto& kd : def.keys) {
        build_key(kd, s.current_data.data(), def.record_length, before);
        build_key(kd, record.data(), def.record_length, after);
        if (before == after) continue;
        if (!kd.modifiable) return kKeyNotModifiable;
        keys_move = true;
    }
    WriteScope write(s.store);
    if (write.status() != kOk) return write.status();
    // The row's keys are those of the record as read (the update only
    // applies over that record), so when no key changes they stay right.
    sqlite3_stmt* st = keys_move ? f.update_stmt() : f.update_data_stmt();
    if (!st) return failure(f);
    std::vector<std::vector<std::uint8_t>> keys;
    {
        ResetGuard guard{st};
        sqlite3_bind_blob(st, 1, record.data(), def.record_length, SQLITE_STATIC);
        const int next = keys_move ? bind_keys(st, def, record.data(), keys) : 2;
        sqlite3_bind_int64(st, next, s.current_id);
        sqlite3_bind_blob(st, next + 1, s.current_data.data(), static_cast<int>(s.current_data.size()),
                          SQLITE_STATIC);
        if (sqlite3_step(st) != SQLITE_DONE) return failure(f);
        // Nothing changed: the record was changed or deleted elsewhere since
        // it was read.
        if (sqlite3_changes(f.store->db) == 0) return kConflict;
    }
    ++f.changes;
    if (int fin = write.finish(true); fin != kOk) return fin;
    s.current_data = std::move(record);
    if (keys_move && s.key_path >= 0 && s.pos == Pos::kAt && s.pos_id == s.current_id)
        s.pos_key = keys[static_cast<std::size_t>(s.key_path)];
    return kOk;
}

int op_delete(Session& s) {
    StoredFile& f = *s.file;
    if (!s.current) return kNoCurrentRecord;
    WriteScope write(s.store);
    if (write.status() != kOk) return write.status();
    sqlite3_stmt* st = f.erase_stmt();
    if (!st) return failure(f);
    {
        ResetGuard guard{st};
        sqlite3_bind_int64(st, 1, s.current_id);
        sqlite3_bind_blob(st, 2, s.current_data.data(), static_cast<int>(s.current_data.size()), SQLITE_STATIC);
        if (sqlite3_step(st) != SQLITE_DONE) return failure(f);
        if (sqlite3_changes(f.store->db) == 0) return kConflict;
    }
    ++f.changes;
    if (int fin = write.finish(true); fin != kOk) return fin;
    s.current = false;  // the walk goes on from where the record stood
    return kOk;
}

}  // namespace vq::rm::detail

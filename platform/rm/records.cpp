// The operations on records: a get finds its record with one or two index
// seeks, an insert, update or delete writes only into the file this
// session opened and only over the record it read.
#include "platform/rm/records.h"

#include <algorithm>
#include <cstring>

#include "platform/rm/transactions.h"

namespace vq::rm::detail {
namespace {

// Copies a found record to the caller and makes it the current one.
int deliver(Session& s, int key, sqlite3_stmt* st, std::span<std::uint8_t> data, std::uint16_t& data_length,
            std::span<std::uint8_t> keybuf) {
    const FileSpec& def = s.conn->def;
    const auto* blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(st, 1));
    int n = sqlite3_column_bytes(st, 1);
    if (n != def.record_length || !blob) {
        s.lose_position();
        return kIoError;
    }
    s.pos_key.clear();
    build_key(def.keys[key], blob, n, s.pos_key);
    s.current_data.assign(blob, blob + n);
    s.current_id = sqlite3_column_int64(st, 0);
    s.current = true;
    s.key_path = key;
    s.pos = Pos::kAt;
    s.pos_id = s.current_id;
    std::memcpy(data.data(), s.current_data.data(), static_cast<std::size_t>(n));
    // After the record: the key buffer may lie on the data buffer.
    std::memmove(keybuf.data(), s.pos_key.data(), s.pos_key.size());
    data_length = static_cast<std::uint16_t>(n);
    return kOk;
}

}  // namespace

int op_get(Session& s, int op, std::span<std::uint8_t> data, std::uint16_t& data_length,
           std::span<std::uint8_t> keybuf, int key_number) {
    FileConn& fc = *s.conn;
    const FileSpec& def = fc.def;
    bool step = op == kGetNext || op == kGetPrevious;
    int key = step ? s.key_path : key_number;
    if (step && (s.pos == Pos::kNone || key < 0)) {
        s.current = false;
        return kNoCurrentRecord;
    }
    if (key < 0 || key >= static_cast<int>(def.keys.size())) {
        s.lose_position();
        return kInvalidKeyNumber;
    }
    const KeySpec& kd = def.keys[key];
    if (keybuf.size() < kd.length()) {
        s.lose_position();
        return kKeyBufferTooShort;
    }
    if (std::min<std::size_t>(data_length, data.size()) < static_cast<std::size_t>(def.record_length)) {
        s.lose_position();
        return kDataBufferTooShort;
    }
    if (int st = join_transaction(s.conn); st != kOk) {
        s.current = false;
        return st;
    }

    if (op == kGetNext && s.pos == Pos::kAfterEnd) {
        s.current = false;
        return kEndOfFile;
    }
    if (op == kGetPrevious && s.pos == Pos::kBeforeStart) {
        s.current = false;
        return kEndOfFile;
    }
    // The seeks that make up the operation, tried in order until one finds a
    // record; `from_key` seeks bind the key buffer, `from_position` the
    // position (key and insertion counter).
    Kind seeks[2] = {kFirst, kFirst};
    int n_seeks = 1;
    bool from_position = false;
    switch (op) {
        case kGetEqual: seeks[0] = kEq; break;
        case kGetGreater: seeks[0] = kGt; break;
        case kGetGreaterOrEqual: seeks[0] = kGe; break;
        case kGetLess: seeks[0] = kLt; break;
        case kGetLessOrEqual: seeks[0] = kLe; break;
        case kGetFirst: seeks[0] = kFirst; break;
        case kGetLast: seeks[0] = kLast; break;
        case kGetNext:
            from_position = true;
            if (s.pos == Pos::kBeforeStart) seeks[0] = kFirst;
            else if (kd.duplicates) seeks[0] = kNextEqual, seeks[1] = kGt, n_seeks = 2;
            else seeks[0] = kGt;
            break;
        case kGetPrevious:
            from_position = true;
            if (s.pos == Pos::kAfterEnd) seeks[0] = kLast;
            else if (kd.duplicates) seeks[0] = kPrevEqual, seeks[1] = kLt, n_seeks = 2;
            else seeks[0] = kLt;
            break;
    }
    // The search value is copied out first: a found record may overwrite
    // the key buffer (and the position) before the statement is reset.
    std::vector<std::uint8_t>& search = s.search;
    if (!from_position && seeks[0] != kFirst && seeks[0] != kLast)
        search.assign(keybuf.begin(), keybuf.begin() + static_cast<std::ptrdiff_t>(kd.length()));
    else if (from_position)
        search = s.pos_key;
    for (int i = 0; i < n_seeks; ++i) {
        sqlite3_stmt* st = fc.read(key, seeks[i]);
        if (!st) {
            s.lose_position();
            return failure(fc);
        }
        ResetGuard guard{st};
        if (seeks[i] != kFirst && seeks[i] != kLast)
            sqlite3_bind_blob(st, 1, search.data(), static_cast<int>(search.size()), SQLITE_STATIC);
        if (seeks[i] == kNextEqual || seeks[i] == kPrevEqual) sqlite3_bind_int64(st, 2, s.pos_id);
        int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) return deliver(s, key, st, data, data_length, keybuf);
        if (rc != SQLITE_DONE) {
            s.lose_position();
            return failure(fc);
        }
    }
    if (step) {
        // The walk stands past the end it met: a step back finds the
        // record it last delivered.
        s.current = false;
        s.pos = op == kGetNext ? Pos::kAfterEnd : Pos::kBeforeStart;
        return kEndOfFile;
    }
    s.lose_position();
    return op == kGetEqual ? kKeyNotFound : kEndOfFile;
}


int bind_keys(sqlite3_stmt* st, const FileSpec& def, const std::uint8_t* record,
              std::vector<std::vector<std::uint8_t>>& keys) {
    keys.assign(def.keys.size(), {});
    for (std::size_t k = 0; k < def.keys.size(); ++k) {
        build_key(def.keys[k], record, def.record_length, keys[k]);
        sqlite3_bind_blob(st, static_cast<int>(k) + 2, keys[k].data(), static_cast<int>(keys[k].size()),
                          SQLITE_STATIC);
    }
    return static_cast<int>(def.keys.size()) + 2;  // the next parameter
}

int op_insert(Session& s, std::span<std::uint8_t> data, std::uint16_t& data_length, std::span<std::uint8_t> keybuf,
              int key_number) {
    FileConn& fc = *s.conn;
    const FileSpec& def = fc.def;
    if (data_length != def.record_length || data.size() < static_cast<std::size_t>(def.record_length))
        return kDataBufferTooShort;
    if (key_number < 0 || key_number >= static_cast<int>(def.keys.size())) return kInvalidKeyNumber;
    if (keybuf.size() < def.keys[key_number].length()) return kKeyBufferTooShort;
    if (int st = join_transaction(s.conn); st != kOk) return st;
    sqlite3_stmt* st = fc.insert_stmt();
    if (!st) return failure(fc);
    // The record is copied first: the key write-back may overwrite the
    // caller's area.
    std::vector<std::uint8_t> record(data.begin(), data.begin() + def.record_length);
    std::vector<std::vector<std::uint8_t>> keys;
    {
        ResetGuard guard{st};
        sqlite3_bind_blob(st, 1, record.data(), def.record_length, SQLITE_STATIC);
        int next = bind_keys(st, def, record.data(), keys);
        sqlite3_bind_int64(st, next, fc.stamp);
        int rc = sqlite3_step(st);
        if (rc != SQLITE_DONE) return failure(fc);
        if (sqlite3_changes(fc.db) == 0) {
            fc.replaced();
            return kNotOpen;  // the file was replaced under this session
        }
    }
    s.current_id = sqlite3_last_insert_rowid(fc.db);
    s.current_data = std::move(record);
    s.current = true;
    s.key_path = key_number;
    s.pos = Pos::kAt;
    s.pos_key = keys[key_number];
    s.pos_id = s.current_id;
    std::memmove(keybuf.data(), s.pos_key.data(), s.pos_key.size());
    return kOk;
}

int op_update(Session& s, std::span<std::uint8_t> data, std::uint16_t data_length) {
    FileConn& fc = *s.conn;
    const FileSpec& def = fc.def;
    if (!s.current) return kNoCurrentRecord;
    if (data_length != def.record_length || data.size() < static_cast<std::size_t>(def.record_length))
        return kDataBufferTooShort;
    std::vector<std::uint8_t> record(data.begin(), data.begin() + def.record_length);
    std::vector<std::uint8_t> before, after;
    for (const auto& kd : def.keys) {
        if (kd.modifiable) continue;
        before.clear();
        after.clear();
        build_key(kd, s.current_data.data(), def.record_length, before);
        build_key(kd, record.data(), def.record_length, after);
        if (before != after) return kKeyNotModifiable;
    }
    if (int st = join_transaction(s.conn); st != kOk) return st;
    sqlite3_stmt* st = fc.update_stmt();
    if (!st) return failure(fc);
    std::vector<std::vector<std::uint8_t>> keys;
    {
        ResetGuard guard{st};
        sqlite3_bind_blob(st, 1, record.data(), def.record_length, SQLITE_STATIC);
        int next = bind_keys(st, def, record.data(), keys);
        sqlite3_bind_int64(st, next, s.current_id);
        sqlite3_bind_blob(st, next + 1, s.current_data.data(), static_cast<int>(s.current_data.size()),
                          SQLITE_STATIC);
        sqlite3_bind_int64(st, next + 2, fc.stamp);
        int rc = sqlite3_step(st);
        if (rc != SQLITE_DONE) return failure(fc);
        // Nothing changed: the record was changed or deleted elsewhere since
        // it was read, or the whole file was replaced.
        if (sqlite3_changes(fc.db) == 0) return fc.replaced() ? kNotOpen : kConflict;
    }
    s.current_data = std::move(record);
    if (s.key_path >= 0 && s.pos == Pos::kAt && s.pos_id == s.current_id) s.pos_key = keys[s.key_path];
    return kOk;
}

int op_delete(Session& s) {
    FileConn& fc = *s.conn;
    if (!s.current) return kNoCurrentRecord;
    if (int st = join_transaction(s.conn); st != kOk) return st;
    sqlite3_stmt* st = fc.erase_stmt();
    if (!st) return failure(fc);
    ResetGuard guard{st};
    sqlite3_bind_int64(st, 1, s.current_id);
    sqlite3_bind_blob(st, 2, s.current_data.data(), static_cast<int>(s.current_data.size()), SQLITE_STATIC);
    sqlite3_bind_int64(st, 3, fc.stamp);
    int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE) return failure(fc);
    if (sqlite3_changes(fc.db) == 0) return fc.replaced() ? kNotOpen : kConflict;
    s.current = false;  // the walk goes on from where the record stood
    return kOk;
}

}  // namespace vq::rm::detail

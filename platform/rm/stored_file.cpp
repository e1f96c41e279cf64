// One stored file: its definition as stored, its connection, and the path
// of a file named in a key buffer.
#include "platform/rm/stored_file.h"

#include "platform/host/paths.h"
#include "platform/rm/engine.h"

namespace vq::rm::detail {

// The value of key `k` of a full record, into `out`.
void build_key(const KeySpec& k, const std::uint8_t* record, int record_length, std::vector<std::uint8_t>& out) {
    out.resize(k.length());
    k.copy_value(std::span(record, static_cast<std::size_t>(record_length)), out);
}

std::vector<std::uint8_t> stored_segments(const FileSpec& d) {
    std::vector<std::uint8_t> b;
    for (const auto& k : d.keys)
        for (const auto& s : k.segments) {
            std::uint8_t six[6];
            put16(six, s.position);
            put16(six + 2, s.length);
            put16(six + 4, s.flags);
            b.insert(b.end(), six, six + 6);
        }
    return b;
}

namespace {

// Rebuilds a create buffer (16 + 16 per segment) from the stored row.
std::vector<std::uint8_t> spec_from_stored(int record_length, int page_size, int file_flags, int key_count,
                                           std::span<const std::uint8_t> segs) {
    std::vector<std::uint8_t> spec(16 + 16 * (segs.size() / 6), 0);
    put16(&spec[0], record_length);
    put16(&spec[2], page_size);
    put16(&spec[4], key_count);
    put16(&spec[10], file_flags);
    for (std::size_t i = 0; i < segs.size() / 6; ++i) std::memcpy(&spec[16 + 16 * i], &segs[6 * i], 6);
    return spec;
}

}  // namespace

// The status of a failed statement.  A statement that no longer fits the
// tables (another process replaced the file with another definition) ends
// this process's sessions on the file: 3, as for a file not open.
int failure(FileConn& fc) {
    int ext = sqlite3_extended_errcode(fc.db);
    if (((ext & 0xff) == SQLITE_ERROR || (ext & 0xff) == SQLITE_SCHEMA || ext == SQLITE_OK) && fc.replaced())
        return kNotOpen;
    return ext == SQLITE_OK ? kIoError : status_of(ext);
}

int load_definition(sqlite3* db, FileSpec& def, std::int64_t& stamp) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT record_length, page_size, file_flags, key_count, spec, stamp FROM vq_file",
                                -1, &s, nullptr);
    if (rc != SQLITE_OK) {
        int ext = sqlite3_extended_errcode(db);
        return (ext & 0xff) == SQLITE_BUSY ? kLocked
               : (ext & 0xff) == SQLITE_ERROR ? kNotRecordManagerFile  // no such table
                                               : status_of(ext);
    }
    int status = kNotRecordManagerFile;
    rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
        const auto* b = static_cast<const std::uint8_t*>(sqlite3_column_blob(s, 4));
        std::span<const std::uint8_t> segs(b, static_cast<std::size_t>(sqlite3_column_bytes(s, 4)));
        auto spec = spec_from_stored(sqlite3_column_int(s, 0), sqlite3_column_int(s, 1), sqlite3_column_int(s, 2),
                                     sqlite3_column_int(s, 3), segs);
        status = FileSpec::parse(spec, def) == kOk ? kOk : kNotRecordManagerFile;
        stamp = sqlite3_column_int64(s, 5);
    } else if (rc != SQLITE_DONE) {
        status = status_of(rc);
    }
    sqlite3_finalize(s);
    return status;
}

int open_connection(const std::filesystem::path& file, sqlite3*& db, FileSpec& def, std::int64_t& stamp) {
    db = nullptr;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return kFileNotFound;
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(db);
        db = nullptr;
        return kIoError;
    }
    configure(db);
    int status = load_definition(db, def, stamp);
    if (status != kOk) {
        sqlite3_close_v2(db);
        db = nullptr;
    }
    return status;
}

std::string path_text(std::span<const std::uint8_t> key) {
    std::string p;
    for (std::uint8_t b : key) {
        if (b == ' ' || b == 0) break;
        p.push_back(static_cast<char>(b));
    }
    return p;
}

std::optional<std::filesystem::path> local_path(const std::string& text) {
    if (text.empty()) return std::nullopt;
    auto p = host::resolve_path(text);
    if (!p) return std::nullopt;
    std::error_code ec;
    auto canon = std::filesystem::weakly_canonical(*p, ec);
    return ec ? *p : canon;
}

}  // namespace vq::rm::detail

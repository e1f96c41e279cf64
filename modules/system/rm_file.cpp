#include "modules/system/rm_file.h"

#include <cctype>
#include <cstring>

#include "platform/host/files.h"
#include "platform/host/paths.h"
#include "platform/rm/btrieve.h"
#include "modules/system/system_files.h"

namespace vq::sys {
namespace {

std::string upper(std::string_view s) {
    std::string out(s);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    for (char& ch : out) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return out;
}

void put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v & 0xff);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// A path as the record manager takes it in the key buffer: blank-padded.
std::vector<std::uint8_t> path_key(const std::string& path) {
    std::vector<std::uint8_t> key(std::max<std::size_t>(80, path.size() + 1), ' ');
    std::memcpy(key.data(), path.data(), path.size());
    return key;
}

}  // namespace

// The files of the system and accounting stand-ins.  Layouts:
// layouts/catalogue_record.h (SCONA02), layouts/system_records.h
// (SCONA03 to Scona149, SMENA04), layouts/currency_record.h
// (FCONA15), layouts/accounting_records.h (FCONA06, FCONA16)
// and modules/accounting/journal.h (FCONR04).
const std::vector<FileDefinition>& all_definitions() {
    static const std::vector<FileDefinition> table = {
        {"SCONA02", 174, 4096, {{0, 8, 0}}},    // file catalogue, by logical name
        {"SCONA03", 158, 4096, {{0, 4, 0}}},    // institution, by institution code
        {"SCONA05", 504, 4096, {{0, 7, 0}}},    // offices, by institution + office
        {"SCONA06", 393, 4096, {{0, 8, 0}}},    // voucher format, by user number
        {"SCONA17", 276, 4096, {{0, 4, 0}}},    // institution place names
        {"SCONA62", 192, 4096, {{0, 12, 0}}},   // mail set-up, institution + "00000000"
        {"SCONA54", 151, 4096, {{0, 8, 0}}},    // printer set-up per user
        {"SCONA118", 155, 4096, {{0, 12, 0}}},  // printer set-up per work station
        {"SCONA148", 151, 4096, {{0, 8, 0}}},   // the same for OLAVR02
        {"SCONA149", 155, 4096, {{0, 12, 0}}},
        {"SMENA04", 334, 4096, {{0, 9, 0}}},    // run log, by entry number
        {"FCONA15", 56, 4096, {{0, 7, 0}}},     // currencies, by institution + currency
        {"FCONA06", 73, 4096, {{0, 12, 0}}},    // numbering, institution + office + year + kind
        {"FCONA16", 41, 4096, {{0, 15, 0}}},    // exchange rates, institution + currency + date
        {"FCONR04", 574, 4096, {{0, 9, 0}}},    // accounting journal, by entry number
    };
    return table;
}

const FileDefinition* find_definition(std::string_view name) {
    std::string key = upper(name);
    for (const auto& d : all_definitions())
        if (d.name == key) return &d;
    return nullptr;
}

std::string file_path(char drive, const FileDefinition& def) {
    return system_path(drive, std::string(def.name) + ".DAT");
}

std::vector<std::uint8_t> create_specification(const FileDefinition& def) {
    std::vector<std::uint8_t> buffer(16 * (1 + def.keys.size()), 0);
    put16(&buffer[0], def.record_length);
    put16(&buffer[2], def.page_size);
    put16(&buffer[4], static_cast<std::uint16_t>(def.keys.size()));
    for (std::size_t k = 0; k < def.keys.size(); ++k) {
        std::uint8_t* block = &buffer[16 * (k + 1)];
        put16(block + 0, static_cast<std::uint16_t>(def.keys[k].offset + 1));
        put16(block + 2, def.keys[k].length);
        put16(block + 4, def.keys[k].flags);
    }
    return buffer;
}

ca::CommonArea setup_area(char drive) {
    static std::vector<std::uint8_t> area = [] {
        std::vector<std::uint8_t> a(ca::kSize, ' ');
        ca::CommonArea c{a.data()};
        ca::rm_client_number.set(c, 0);
        ca::error_flag.set(c, "0");
        return a;
    }();
    ca::CommonArea c{area.data()};
    ca::data_drive_letter.set(c, std::string(1, drive != 0 ? drive : ' '));
    return c;
}

RmFile::RmFile(std::string_view name) : def_(find_definition(name)) {
    if (def_ == nullptr) {
        std::fprintf(stderr, "varq: no definition of the system file %s\n", upper(name).c_str());
        std::abort();
    }
    std::size_t longest = 0;
    for (const auto& k : def_->keys) longest = std::max<std::size_t>(longest, k.length);
    key_buffer_.assign(longest, ' ');
}

int RmFile::ensure_open(ca::CommonArea c) {
    // Open on the same drive, still mapped onto the same data root: the
    // file is where it was opened, with no look-up in the file system.
    const char drive = drive_of(c);
    auto root = host::drive_root(drive != ' ' && drive != 0 ? drive : host::default_drive());
    if (open_ && drive == opened_drive_ && root && *root == opened_root_) return rm::kOk;
    std::string path = file_path(drive, *def_);
    auto where = host::resolve_path(path);
    remembered_ = false;
    if (open_ && where && *where == opened_at_) {
        opened_drive_ = drive;
        opened_root_ = root ? *root : std::filesystem::path();
        return rm::kOk;
    }
    if (open_) close(c);
    if (!where) return rm::kFileNotFound;
    std::vector<std::uint8_t> key = path_key(path);
    std::uint16_t length = 0;
    int status = rm::call(rm::kOpen, position_block_, std::span<std::uint8_t>(), length, key, 0, c);
    if (status == rm::kOk) {
        open_ = true;
        opened_at_ = *where;
        opened_drive_ = drive;
        opened_root_ = root ? *root : std::filesystem::path();
    }
    return status;
}

int RmFile::call(ca::CommonArea c, int op, std::span<std::uint8_t> record, int key_number) {
    if (op == rm::kClose) return close(c);
    if (key_number < 0 || static_cast<std::size_t>(key_number) >= def_->keys.size()) return rm::kInvalidKeyNumber;
    if (record.size() < def_->record_length) return rm::kDataBufferTooShort;
    int status = ensure_open(c);
    if (status != rm::kOk) return status;
    if (op == rm::kInsert || op == rm::kUpdate || op == rm::kDelete) remembered_ = false;
    const KeyDefinition& key = def_->keys[static_cast<std::size_t>(key_number)];
    std::span<std::uint8_t> key_span(key_buffer_.data(), key.length);
    bool keyed = op == rm::kGetEqual || op == rm::kGetGreater || op == rm::kGetGreaterOrEqual ||
                 op == rm::kGetLess || op == rm::kGetLessOrEqual || op == rm::kInsert || op == rm::kUpdate;
    if (keyed) std::memcpy(key_buffer_.data(), record.data() + key.offset, key.length);
    std::uint16_t length = def_->record_length;
    return rm::call(op, position_block_, record.first(def_->record_length), length, key_span, key_number, c);
}

int RmFile::close(ca::CommonArea c) {
    if (!open_) return rm::kNotOpen;
    std::uint16_t length = 0;
    std::span<std::uint8_t> key_span(key_buffer_.data(), key_buffer_.size());
    int status = rm::call(rm::kClose, position_block_, std::span<std::uint8_t>(), length, key_span, 0, c);
    open_ = false;
    remembered_ = false;
    opened_at_.clear();
    opened_root_.clear();
    std::memset(position_block_, 0, sizeof position_block_);
    return status;
}

int RmFile::create(char drive, const FileDefinition& def) {
    std::string path = file_path(drive, def);
    if (host::file_exists(path)) return rm::kOk;
    if (!ensure_system_folder(drive)) return rm::kIoError;
    std::vector<std::uint8_t> buffer = create_specification(def);
    std::vector<std::uint8_t> key = path_key(path);
    std::uint8_t block[128] = {};
    std::uint16_t length = static_cast<std::uint16_t>(buffer.size());
    return rm::call(rm::kCreate, block, buffer, length, key, 0, setup_area(drive));
}

}  // namespace vq::sys

#include "modules/system/rm_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "layouts/fields.h"
#include "platform/host/files.h"
#include "platform/host/paths.h"
#include "platform/rm/btrieve.h"
#include "modules/system/system_files.h"
#include "procedures/direct_call.h"

namespace vq::sys {

// The files of the system and accounting stand-ins.  Layouts:
// layouts/catalogue_record.h (SCONA02), layouts/system_records.h
// (SCONA03 to Scona149, SMENA04), layouts/currency_record.h
// (FCONA15), layouts/accounting_records.h (FCONA06, FCONA16)
// modules/accounting/journal.h (FCONR04), layouts/client_records.h
// (OCLIA49 and OCLIA15, the clients module's stand-in), layouts/loan_record.h
// (OCREA38, the credits module's loans, modules/credits/loans.h),
// layouts/foreign_exchange_record.h (OMEXA01, the foreign-currency
// module's days) and layouts/voucher_records.h (OPERA12, OPERA87).
//
// Every file has one key over the record's first bytes, unique and not
// modifiable (key flags 0), and file flags 0; the journal lines and the
// voucher copies have keys with duplicates.
const std::vector<SystemFile>& system_files() {
    auto file = [](std::string_view name, int record_length, int key_length) {
        return SystemFile{name, rm::FileDefinition(record_length, 4096, 0).key({{1, key_length}}, 0)};
    };
    static const std::vector<SystemFile> table = {
        file("SCONA02", 174, 8),    // file catalogue, by logical name
        file("SCONA03", 158, 4),    // institution, by institution code
        file("SESION", 100, 4),     // the host's session values, by institution code
        file("SCONA05", 504, 7),    // offices, by institution + office
        file("SCONA06", 393, 8),    // voucher format, by user number
        file("SCONA17", 276, 4),    // institution place names
        file("SCONA62", 192, 12),   // mail set-up, institution + "00000000"
        file("SCONA54", 151, 8),    // printer set-up per user
        file("SCONA118", 155, 12),  // printer set-up per work station
        file("SCONA148", 151, 8),   // the same for OLAVR02
        file("SCONA149", 155, 12),
        file("SMENA04", 334, 9),    // run log, by entry number
        file("FCONA15", 56, 7),     // currencies, by institution + currency
        file("FCONA06", 73, 12),    // numbering, institution + office + year + kind
        file("FCONA16", 41, 15),    // exchange rates, institution + currency + date
        file("FCONR04", 574, 9),    // accounting journal, by entry number
        file("OCLIA49", 42, 29),    // client-account relations (clients module), client + account
        file("OCREA38", 358, 30),   // loans of the credits module (modules/credits/loans.h)
        // The operations, tax and credits modules and the originating
        // modules' journals: layouts/operation_records.h (OPERA01),
        // layouts/operations_module_records.h (OPERA02, OPERA05, OPERA13,
        // OPERA47, OPERA53, OPERA91),
        // layouts/tax_records.h (OITFA03), modules/tax/tax_module.h
        // (OITFA02), modules/credits/office_days.h (OCREA75) and
        // modules/journals/journal_lines.h (DIARIOS).
        file("OPERA01", 121, 9),    // operation definitions, institution + code + variant
        file("OPERA02", 94, 31),    // user day totals, institution + user + office + date + currency
        file("OPERA05", 37, 11),    // operation counters, institution + office + year
        file("OPERA13", 56, 32),    // hold days, institution + reference + text
        file("OPERA53", 37, 9),     // operation holds, by the operation's key
        file("OPERA91", 94, 31),    // user day totals of the cash module, as OPERA02
        file("OPERA47", 119, 14),   // fee parameters, institution + currency + operation + origin
        file("OITFA03", 137, 4),    // tax parameters, by institution
        file("OITFA02", 87, 9),     // tax register, by entry number
        file("OCREA75", 40, 15),    // office holidays, institution + office + date
        // Journal lines: by entry number, and by routine and line key
        // (bytes 10-112) with duplicates, for reading a line back.
        SystemFile{"DIARIOS", rm::FileDefinition(347, 4096, 0)
                                  .key({{1, 9}}, 0)
                                  .key({{10, 103}}, rm::kFlagDuplicates | rm::kFlagModifiable)},
        file("OMEXA01", 461, 15),   // foreign-currency days, institution + currency + date
        file("OCLIA15", 65, 8),     // nationalities (clients module), institution + code
        // The operations module's voucher files: layouts/voucher_records.h.
        file("OPERA12", 264, 4),    // voucher message, by institution
        // Voucher copies: in the order of institution, date, office, the
        // operation and the line sequence, duplicates kept (a reprint
        // stores its lines again).
        SystemFile{"OPERA87", rm::FileDefinition(562, 4096, 0).key({{1, 66}}, rm::kFlagDuplicates | rm::kFlagModifiable)},
    };
    return table;
}

const SystemFile* find_system_file(std::string_view name) {
    const std::string key = fld::upper(name);
    for (const auto& d : system_files())
        if (d.name == key) return &d;
    return nullptr;
}

std::string file_path(char drive, const SystemFile& file) {
    return system_path(drive, std::string(file.name) + ".DAT");
}

SetupArea::SetupArea(char drive) : bytes_(ca::kSize, ' ') {
    ca::CommonArea c = ca();
    ca::rm_client_number.set(c, 0);
    ca::error_flag.set(c, "0");
    ca::data_drive_letter.set(c, std::string(1, drive != 0 ? drive : ' '));
}

RmFile::RmFile(std::string_view name, Inserts inserts) : def_(find_system_file(name)), inserts_(inserts) {
    if (def_ == nullptr) {
        std::fprintf(stderr, "varq: no definition of the system file %s\n", fld::upper(name).c_str());
        std::abort();
    }
    std::size_t longest = 0;
    for (const auto& k : def_->layout.keys) longest = std::max(longest, k.length());
    key_buffer_.assign(longest, ' ');
}

int RmFile::ensure_open(ca::CommonArea c) {
    // Open on the same drive, with the drives mapped as they were at the
    // open: the file is where it was opened, with no look-up at all.
    const char drive = drive_of(c);
    const std::uint64_t mapping = host::drive_mapping_version();
    if (file_.is_open() && drive == opened_drive_ && mapping == opened_mapping_) return rm::kOk;
    // Mapped anew onto the same data root: still the same file.
    auto root = host::drive_root(drive != ' ' && drive != 0 ? drive : host::default_drive());
    if (file_.is_open() && drive == opened_drive_ && root && *root == opened_root_) {
        opened_mapping_ = mapping;
        return rm::kOk;
    }
    std::string path = file_path(drive, *def_);
    // A record-manager file lives in its root's store, never in the
    // folder its path names: its place is the drive's data root and the
    // path under it, with no look-up in the folders (the routine's file is
    // opened again after every close, at each program's close-down).
    std::optional<std::filesystem::path> where;
    if (root) where = *root / std::string_view(path).substr(path.size() >= 2 && path[1] == ':' ? 2 : 0);
    remembered_ = false;
    if (file_.is_open() && where && *where == opened_at_) {
        opened_drive_ = drive;
        opened_root_ = root ? *root : std::filesystem::path();
        opened_mapping_ = mapping;
        return rm::kOk;
    }
    if (file_.is_open()) close(c);
    if (!where) return rm::kFileNotFound;
    int status = file_.open(path, c);
    if (status == rm::kOk && inserts_ == Inserts::kOutliveRollback) status = file_.keep_inserts();
    if (status == rm::kOk) {
        opened_at_ = *where;
        opened_drive_ = drive;
        opened_root_ = root ? *root : std::filesystem::path();
        opened_mapping_ = mapping;
    }
    return status;
}

int RmFile::call(ca::CommonArea c, int op, std::span<std::uint8_t> record, int key_number) {
    if (op == rm::kClose) return close(c);
    const rm::FileDefinition& layout = def_->layout;
    if (key_number < 0 || key_number >= layout.number_of_keys()) return rm::kInvalidKeyNumber;
    const std::size_t record_length = static_cast<std::size_t>(layout.record_length);
    if (record.size() < record_length) return rm::kDataBufferTooShort;
    int status = ensure_open(c);
    if (status != rm::kOk) return status;
    if (op == rm::kInsert || op == rm::kUpdate || op == rm::kDelete) remembered_ = false;
    const rm::KeyDefinition& key = layout.keys[static_cast<std::size_t>(key_number)];
    std::span<std::uint8_t> key_span(key_buffer_.data(), key.length());
    bool keyed = op == rm::kGetEqual || op == rm::kGetGreater || op == rm::kGetGreaterOrEqual ||
                 op == rm::kGetLess || op == rm::kGetLessOrEqual || op == rm::kInsert || op == rm::kUpdate;
    if (keyed) key.copy_value(record, key_span);
    return file_.call(op, record.first(record_length), key_span, key_number, c);
}

int RmFile::close(ca::CommonArea c) {
    if (!file_.is_open()) return rm::kNotOpen;
    int status = file_.close(c);
    remembered_ = false;
    opened_at_.clear();
    opened_root_.clear();
    return status;
}

bool RmFile::pause_before_retry(int tries) { return direct::pause_before_retry(tries); }

int RmFile::create(char drive, const SystemFile& def) {
    std::string path = file_path(drive, def);
    if (host::file_exists(path)) return rm::kOk;
    if (!ensure_system_folder(drive)) return rm::kIoError;
    SetupArea area(drive);
    return rm::create(path, def.layout, area.ca());
}

}  // namespace vq::sys

/*
 * Turns an empty folder into a working data drive: folders, catalogue, data files, message table
 * and, on request, the demo bank. The folders are made directly under `root`, but the files are
 * written through paths on the drive letter of the common area, so that drive must already lead to
 * `root`; nothing here maps it. The steps run in order and stop at the first failure with a text
 * in `error`. What was made before a failure stays, so another try on the same folder is refused
 * until it is emptied.
 */
#include "platform/savings/setup.h"

#include <array>
#include <cstring>
#include <system_error>
#include <vector>

#include "copys/catalogue_record.h"
#include "platform/host/files.h"
#include "platform/rm/btrieve.h"
#include "platform/savings/demo_bank.h"
#include "platform/savings/file_definitions.h"
#include "platform/savings/record_files.h"

namespace vq::savings {

namespace {

namespace fs = std::filesystem;

// The folders of the data drive the library reaches.
constexpr const char* kFolders[] = {
    "VARQ",          "VARQ/SISTEMAS", "VARQ/DATOS",    "VARQ/SPOOL",
    "VARQ/TEXTOS",   "VARQ/EXPORTAR", "VARQ/EXTERNOS",
};

bool folder_is_empty(const fs::path& root, std::string& error) {
    std::error_code ec;
    // A missing root counts as empty, because make_folders creates it.
    if (!fs::exists(root, ec)) return true;
    if (!fs::is_directory(root, ec)) {
        error = root.string() + " is not a folder";
        return false;
    }
    if (!fs::is_empty(root, ec) || ec) {
        error = root.string() + " is not empty: the set-up only works on an empty folder";
        return false;
    }
    return true;
}

bool make_folders(const fs::path& root, std::string& error) {
    for (const char* f : kFolders) {
        std::error_code ec;
        // Makes missing parents too, the root included, and does not mind a folder that already
        // exists.
        fs::create_directories(root / f, ec);
        if (ec) {
            error = "cannot make folder " + (root / f).string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

bool create_data_file(ca::CommonArea c, const CatalogueEntry& e, char drive, std::string& error) {
    std::string path = windows_path(e, drive);
    int status = create_file(c, path, e.record_length, e.page_size, *e.definition);
    if (status != rm::kOk) {
        error = "cannot create " + path + ": record manager status " + std::to_string(status);
        return false;
    }
    // Only a movement file gets a first record here; the others stay as create_file leaves them.
    if (e.creation == Creation::kMovementFile) {
        RecordFile f;
        // The insert takes a span over this string's own bytes, so it must be a writable local
        // that outlives the call.
        std::string initial = initial_movement_record();
        status = f.open(c, path);
        if (status == rm::kOk) status = f.insert(c, std::span(reinterpret_cast<std::uint8_t*>(initial.data()), initial.size()));
        // The close runs even when the open or the insert failed, and its status counts only if
        // nothing failed earlier; the first failure is the one reported.
        int closed = f.close(c);
        if (status == rm::kOk) status = closed;
        if (status != rm::kOk) {
            error = "cannot write the initial record of " + path + ": record manager status " + std::to_string(status);
            return false;
        }
    }
    return true;
}

bool create_catalogue(ca::CommonArea c, char drive, SetupReport& report, std::string& error) {
    static const FileDefinition kCatalogue{{"SCONA02 "}, {KeyDefinition{{{1, 8}}, false}}, false};
    std::string path = std::string(1, drive) + ":\\VARQ\\SISTEMAS\\SCONA02.DAT";
    int status = create_file(c, path, static_cast<std::uint16_t>(catalogue::kSize), 1024, kCatalogue);
    RecordFile f;
    if (status == rm::kOk) status = f.open(c, path);
    for (const auto& e : catalogue_entries()) {
        // Also catches a failed create or open, in which case no entry is written.
        if (status != rm::kOk) break;
        catalogue::Record r;
        catalogue::logical_name.set(r, e.name);
        catalogue::path.set(r, windows_path(e, drive));
        catalogue::alternate_path.set(r, "");
        catalogue::unused.set(r, "");
        catalogue::flag_p.set(r, "");
        catalogue::flag_t.set(r, "");
        catalogue::record_length.set(r, static_cast<std::int64_t>(e.record_length));
        catalogue::page_size.set(r, static_cast<std::int64_t>(e.page_size));
        status = f.insert(c, r.span());
        // Counted only once the insert is accepted, so after a failure the report shows how many
        // entries went in.
        if (status == rm::kOk) ++report.catalogue_entries;
    }
    int closed = f.close(c);
    if (status == rm::kOk) status = closed;
    if (status != rm::kOk) {
        error = "cannot write the catalogue " + path + ": record manager status " + std::to_string(status);
        return false;
    }
    return true;
}

// The message table: the texts of the numbered messages the library
// shows.  A code missing here is shown by its number.
bool write_message_table(char drive, std::string& error) {
    // The included file supplies the elements of this array, so it may hold only what is valid
    // inside the braces.
    static constexpr const char* kMessages[] = {
#include "platform/savings/message_texts.inc"
    };
    host::LineFile table;
    std::string path = std::string(1, drive) + ":\\VARQ\\SISTEMAS\\MENSAJES.TXT";
    if (!table.open_output(path)) {
        error = "cannot write the message table";
        return false;
    }
    bool written = true;
    // The write stands first in the condition so that each line is tried even after one has
    // failed; the other order would skip the rest.
    for (const char* line : kMessages) written = table.write(line) && written;
    table.close();
    if (!written) error = "cannot write the message table";
    return written;
}

}  // namespace

bool set_up_data_root(ca::CommonArea c, const fs::path& root, const SetupOptions& options, SetupReport& report,
                      std::string& error) {
    report = {};
    // Checked before the disk is touched, and only for a demo: 9 accounts are refused, 10 and
    // 1,000,000 pass.
    if (options.demo && (options.accounts < 10 || options.accounts > 1'000'000)) {
        error = "the demo bank holds 10 to 1,000,000 accounts";
        return false;
    }
    if (!folder_is_empty(root, error) || !make_folders(root, error)) return false;
    const char drive = ca::drive_letter(c);
    if (!create_catalogue(c, drive, report, error)) return false;
    for (const auto& e : catalogue_entries()) {
        // Such an entry is in the catalogue all the same, so files_created can be lower than
        // catalogue_entries.
        if (e.creation == Creation::kNotCreated) continue;
        if (!create_data_file(c, e, drive, error)) return false;
        ++report.files_created;
    }
    if (!write_message_table(drive, error)) return false;
    // Comes last, when the catalogue, the data files and the message table are in place.
    if (options.demo) return load_demo_bank(c, options.accounts, options.seed, report, error);
    return true;
}

}  // namespace vq::savings

/*
 * Builds a data root in a fixed order and stops at the first failure, leaving its text in `error`.
 * Checks come before anything is written; then the record-manager store, the folders, the system
 * files and the catalogue entries are made, followed by the data files and, when asked for, the
 * demo bank. The savings file table drives both the catalogue entries and the data files, so the
 * two agree on names and paths. Counts gather in the report as the steps succeed.
 */
#include "modules/savings/setup.h"

#include <system_error>

#include "platform/rm/btrieve.h"
#include "modules/savings/demo_bank.h"
#include "procedures/file_definitions.h"
#include "modules/system/catalogue.h"

namespace vq::savings {

namespace {

namespace fs = std::filesystem;

// The folders of the data drive the library reaches.
constexpr const char* kFolders[] = {
    "VARQ",          "VARQ/SISTEMAS", "VARQ/DATOS",    "VARQ/SPOOL",
    "VARQ/TEXTOS",   "VARQ/EXPORTAR", "VARQ/EXTERNOS",
};

// A root that does not exist yet counts as empty, since the set-up makes it. A plain file at that
// path is refused, and so is a folder whose contents cannot be listed.
bool folder_is_empty(const fs::path& root, std::string& error) {
    std::error_code ec;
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

// A folder that is already there is no error for create_directories, so the parent VARQ may be
// listed along with its subfolders.
bool make_folders(const fs::path& root, std::string& error) {
    for (const char* f : kFolders) {
        std::error_code ec;
        fs::create_directories(root / f, ec);
        if (ec) {
            error = "cannot make folder " + (root / f).string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

bool create_data_file(ca::CommonArea c, const file_definitions::CatalogueEntry& e, char drive, std::string& error) {
    std::string path = file_definitions::windows_path(e, drive);
    int status = rm::create(path, e.layout(), c);
    if (status != rm::kOk) {
        error = "cannot create " + path + ": record manager status " + std::to_string(status);
        return false;
    }
    // Movement files must not start without records: their initial record is inserted through a
    // handle opened just for this.
    if (e.creation == file_definitions::Creation::kMovementFile) {
        rm::File f;
        std::string initial = file_definitions::initial_movement_record();
        status = f.open(path, c);
        if (status == rm::kOk) status = f.insert(std::span(reinterpret_cast<std::uint8_t*>(initial.data()), initial.size()), c);
        int closed = f.close(c);
        // The first failure is the one reported: insert status 5 with close status 0 gives 5, and
        // the close's own status counts only when the open and insert succeeded.
        if (status == rm::kOk) status = closed;
        if (status != rm::kOk) {
            error = "cannot write the initial record of " + path + ": record manager status " + std::to_string(status);
            return false;
        }
    }
    return true;
}

// Entries that are catalogued but not created are counted too, so this count can be higher than
// the number of files created.
bool catalogue_files(char drive, SetupReport& report, std::string& error) {
    for (const auto& e : file_definitions::catalogue_entries()) {
        if (!sys::add_catalogue_entry(drive, e.name, file_definitions::windows_path(e, drive), e.record_length, e.page_size, &error))
            return false;
        ++report.catalogue_entries;
    }
    return true;
}

}  // namespace

bool set_up_data_root(ca::CommonArea c, const fs::path& root, const SetupOptions& options, SetupReport& report,
                      std::string& error) {
    // Starts from zero, so a report object used before does not carry its old counts into this
    // run.
    report = {};
    // The size matters only with the demo: 9 accounts are refused and 10 accepted, while without
    // it the value is ignored.
    if (options.demo && (options.accounts < 10 || options.accounts > 1'000'000)) {
        error = "the demo bank holds 10 to 1,000,000 accounts";
        return false;
    }
    if (!folder_is_empty(root, error)) return false;
    // The root's store is made first, marked incomplete; only the very end
    // of the set-up marks it complete.  A set-up that stops on the way
    // (killed, failed) leaves a root that the commands refuse.
    std::error_code ec;
    fs::create_directories(root, ec);
    if (int st = rm::begin_root_setup(root); st != rm::kOk) {
        error = "cannot make the record-manager store of " + root.string() + ": record manager status " +
                std::to_string(st);
        return false;
    }
    if (!make_folders(root, error)) return false;
    // From here on files are addressed by drive letter, not by `root`; the session must map that
    // drive onto `root`, or they would land outside the folder just checked.
    const char drive = ca::drive_letter(c);
    // The system and accounting modules' own files: the catalogue, the
    // message table, the run log, the journal and the configuration files.
    if (!sys::create_system_files(drive, &error) || !catalogue_files(drive, report, error)) return false;
    const sys::SessionValues values{options.currency_symbol, options.currency_name,
                                    std::string(ca::institution_name.get(c).substr(0, 44))};
    if (!sys::put_session_values(drive, ca::institution_code.get(c), values, &error)) return false;
    for (const auto& e : file_definitions::catalogue_entries()) {
        if (e.creation == file_definitions::Creation::kNotCreated) continue;
        if (!create_data_file(c, e, drive, error)) return false;
        ++report.files_created;
    }
    // The demo bank is loaded only after the catalogue entries and data files are in place.
    if (options.demo && !load_demo_bank(c, options.accounts, options.seed, report, error)) return false;
    if (int st = rm::complete_root_setup(root); st != rm::kOk) {
        error = "cannot mark the set-up of " + root.string() + " complete: record manager status " +
                std::to_string(st);
        return false;
    }
    return true;
}

}  // namespace vq::savings

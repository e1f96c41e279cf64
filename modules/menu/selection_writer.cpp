/*
 * Replaces an indexed selection file with one holding the given codes. Codes and path are checked
 * before the disk is touched; then the old file is removed and a new one is opened, filled and
 * closed. The first failure ends the work with an error text and false, and a failure while
 * writing leaves the records already written.
 */
#include "modules/menu/selection_writer.h"

#include <filesystem>
#include <system_error>

#include "platform/host/paths.h"

namespace vq::menu {

bool write_selection_file(std::string_view host_path, selection::Kind kind, const std::vector<std::string>& codes,
                          std::string& error) {
    for (const std::string& code : codes)
        if (code.size() != 3) {
            error = "el codigo \"" + code + "\" no tiene 3 caracteres";
            return false;
        }
    const auto file = host::resolve_path(host_path);
    if (!file) {
        error = "la ruta " + std::string(host_path) + " no esta bajo la raiz de datos";
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(file->parent_path(), ec);
    // The open accepts an existing file, so without this removal earlier choices would remain
    // beside the new ones.
    std::filesystem::remove(*file, ec);
    host::IndexedFile::Definition def = selection::definition(kind);
    def.optional = true;  // made anew by the open
    host::IndexedFile out(def);
    host::FileStatus status = out.open(host_path, host::IndexedFile::Mode::InputOutput);
    if (!status.ok()) {
        error = "no se pudo crear " + std::string(host_path) + " (estado " + std::string(status.text()) + ")";
        return false;
    }
    for (const std::string& code : codes) {
        std::string record = selection::key_value(kind, code);
        record.resize(def.record_length, ' ');
        status = out.write(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(record.data()), record.size()));
        // Status 22 is a duplicate key: the code is already in the file, so the loop goes on.
        // Codes 001, 002, 001 give two records.
        if (!status.ok() && !(status == "22")) {
            error = "no se pudo grabar en " + std::string(host_path) + " (estado " + std::string(status.text()) + ")";
            return false;
        }
    }
    status = out.close();
    if (!status.ok()) {
        error = "no se pudo cerrar " + std::string(host_path) + " (estado " + std::string(status.text()) + ")";
        return false;
    }
    return true;
}

}  // namespace vq::menu

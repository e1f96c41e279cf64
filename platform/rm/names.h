// Inside the record manager: how a host path names a record-manager file.
//
// Every record-manager file of a data root lives in the root's store
// (store.h), known there by its identity: its path under the root, each
// component upper-cased, joined by "\" ("VARQ\DATOS\OAHOA02.DAT").  So the
// spellings Windows takes for one file ("c:\varq\datos\oahoa02.dat") are
// one file here, and finding a file costs no look-up in the file system.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vq::rm::detail {

struct FileName {
    std::filesystem::path root;  // the data root its drive letter maps to
    std::string identity;        // "VARQ\DATOS\OAHOA02.DAT"
    std::string folder;          // the host path of its folder ("C:\VARQ\DATOS"), as given
};

// The path text of an open, create or close: the key buffer up to the
// first blank or binary zero.
std::string path_text(std::span<const std::uint8_t> key);

// The file a host path names; none when it names none under a data root
// (no root for its drive, "..", a second drive, control characters, an
// empty name, a name of the record manager's own files at the top of the
// root).
std::optional<FileName> file_name(std::string_view host_path);

// Whether the file's folder is a folder under its root, reached without a
// link that leads out of the root (what a create asks of the place it
// makes a file in).
bool folder_exists(const FileName& name);

}  // namespace vq::rm::detail

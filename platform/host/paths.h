// Paths: the library builds Windows-form paths such as "C:\VARQ\TEXTOS\..."
// and keeps that text in records and in the common area.  Only where a file
// is touched is the text mapped onto this machine:
//   * the drive letter selects a data root folder (set_drive_root); a path
//     without a drive uses the root of the default drive;
//   * "\" and "/" both separate components;
//   * each component is matched regardless of case against what exists, so
//     "\VARQ\Externos\" and "\VARQ\externos\" are one folder; a component
//     that does not exist yet keeps the spelling given;
//   * trailing blanks of fixed-width path fields are dropped.
// Nothing resolves outside the root: "..", a second drive, control
// characters and empty text are refused (std::nullopt), and so is a path
// that a symbolic link inside the root would lead out of it (a link that
// stays inside the root is followed).  The record manager's own files at
// the top of the root (names beginning "vq-records.") are never a host
// path's.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace vq::host {

// The prefix of the record manager's own files at the top of a data root:
// its store of record-manager files and the store's writer lock, with
// SQLite's files beside the store.
inline constexpr std::string_view kRecordStorePrefix = "vq-records.";

// The real folder of a data root: absolute, with every symbolic link on
// its way resolved (a root given as a link, or below a folder that is one,
// is the folder it leads to).  The part that does not exist yet is kept as
// spelled.  Resolved once when a root is mapped or its store is opened, so
// the store is always reached by a path with no link in it, while links
// inside the root are judged as resolve_path says.
std::filesystem::path real_root(const std::filesystem::path& root);

void set_drive_root(char drive_letter, const std::filesystem::path& root);
void set_default_drive(char drive_letter);
char default_drive();
std::optional<std::filesystem::path> drive_root(char drive_letter);
// The drive's root as real_root resolved it when it was mapped.
std::optional<std::filesystem::path> drive_real_root(char drive_letter);
void clear_drive_roots();
// A number that changes whenever a drive is mapped anew or the default
// drive changes: a caller that remembers a file it opened under a root
// looks the root up again only when this has moved.
std::uint64_t drive_mapping_version();

std::optional<std::filesystem::path> resolve_path(std::string_view host_path);

}  // namespace vq::host

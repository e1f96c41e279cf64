// Whether a file exists, for a file that a program asks after on every
// call (the interest trace's switch file), at the cost of a look-up only
// when something changed.
//
// What it promises
//   * The answer is the file system's (a file of a folder; the record
//     manager's files live in the root's store and are not watched): it is
//     looked up in full (each folder
//     matched regardless of case, paths.h) and then kept only while the
//     kernel reports no change in the folders the path runs through (the
//     drive's data root and each folder of the path) and the drive is
//     mapped onto the same data root.  Any entry created, removed or
//     renamed in one of those folders, or a folder itself removed or moved,
//     makes the next call look it up again, so the answer is never older
//     than the file system.
//   * The watches are the host's for the session: the end of the session
//     (host::end_session) drops them all.  A process made by fork() makes
//     its own.
//   * Without inotify (or when a watch cannot be set) every call looks the
//     file up.
#pragma once

#include <string_view>

namespace vq::host {

bool watched_file_exists(std::string_view host_path);

// Drops every watch (the end of the session).
void drop_file_watches();

}  // namespace vq::host

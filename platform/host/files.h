// The host's file routines: file existence and removal, upper-casing,
// directory creation, and line-sequential text files.
//
// Line-sequential files: each record is one line ended by a line feed
// ("\n").  Trailing blanks of a record are not written, and a record read
// back is padded with blanks to the reader's record length; a line longer
// than the record is cut.  Paths are host paths (see paths.h) and never
// resolve outside the data root.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace vq::host {

// EXIST: "00" into `result` when the file named by `path` exists (a
// record-manager file in its root's store, or a file of the folder), "35"
// otherwise (a path outside the root does not exist).
void exist(std::string_view path, char result[2]);
bool file_exists(std::string_view path);
// Whether the folder holds the file (record-manager files left out).
bool folder_file_exists(std::string_view path);

// REMOVE: removes the file (a record-manager file from its root's store,
// else the folder's file, never a folder); "00" on success, "35" when it
// was not there or could not be removed.
void remove_file(std::string_view path, char result[2]);

// CBL_TOUPPER: upper-cases `length` bytes of `field` in place (ASCII
// letters only).  Returns 0.
int to_upper(std::uint8_t* field, std::size_t length);

// CBL_CREATE_DIR: creates the last directory of the blank-padded path.
// Returns 0 on success or when it exists, non-zero otherwise; callers may
// ignore the result.
int create_dir(std::string_view path);

// Who may read and write what a program creates.  Files and folders that
// hold personal data (statements, print files) are made owner-only: a new
// folder 0700, a file 0600 (also when it replaces an existing one).
enum class Access { kShared, kOwnerOnly };
int create_dir(std::string_view path, Access access);

class LineFile {
public:
    LineFile() = default;
    LineFile(const LineFile&) = delete;
    LineFile& operator=(const LineFile&) = delete;
    ~LineFile() { close(); }

    // Open output creates the file or empties an existing one.  Owner-only
    // opens never follow a symbolic link at the last component.
    bool open_output(std::string_view path, Access access = Access::kShared);
    bool open_extend(std::string_view path);
    bool open_input(std::string_view path);
    bool is_open() const { return file_ != nullptr; }

    // Writes one record as one line; false when the file is not open for
    // output or the write failed.
    bool write(std::string_view record);
    // Reads the next line into `record`, blank-padded or cut to its size;
    // false at end of file or when not open.
    bool read(std::span<char> record);
    // Reads the next whole line without padding.
    bool read_line(std::string& line);
    // Closes the file; false when the last writes could not be flushed.
    bool close();

    // The 2-character status of the last operation, as the host file
    // handler reports it ("00" ok, "10" end of file, "30" failure (a read
    // that failed is never taken for the end of the file), "35" file not
    // found, "48" write on a file not open for output).
    const char* status() const { return status_; }

private:
    std::FILE* file_ = nullptr;
    bool output_ = false;
    char status_[3] = "00";
    std::string path_;  // as opened, for the test hook
};

// Test hook: the next `count` reads of a line-sequential file whose host
// path (as given to open_input) contains `file_name_substring`, compared
// regardless of case, fail with status "30" and read nothing.  Tests clear
// them with clear_line_injections().
void inject_line_read_failure(std::string_view file_name_substring, int count = 1);
void clear_line_injections();

}  // namespace vq::host

// The host file handler's indexed files: fixed-length records under one
// unique primary key, as the run-time's file handler keeps them for a
// program's own files (plan files, selection files, work files).  These are
// not record-manager files (platform/rm): no position block, no key number,
// the two-character file status of the run-time instead of a record-manager
// status.  This is a stand-in for the run-time's indexed files, with their
// statuses and their rules of position.
//
// What it promises
//   * A file is defined by its caller (`IndexedFile::Definition`): the
//     record length, the key's offset from 0 and length within the record,
//     and whether the file is optional (a file that may be missing at open).
//     The definition is stored with the file; an open of an existing file
//     with another definition answers "39".
//   * Open.  Input or input-output.  A missing file: "35" when the file is
//     not optional; an optional file opened input-output is created empty
//     and the open answers "05"; an optional file opened input answers "05"
//     and reads as empty (read and start "23", read next "10").  An open
//     never empties or replaces an existing file.  The folder of the file
//     must exist ("35" otherwise: the file is neither found nor made).  A
//     new file is readable and writable by its owner only.  Open on a file
//     already open answers "41".
//   * Paths are host paths (paths.h), resolved under the data root; a path
//     that does not resolve there (outside the root, "..", another drive,
//     control characters, empty) is refused with "37" and nothing is made.
//   * Keys are compared byte by byte as unsigned bytes, ascending.  Every
//     keyed operation takes the key from the record area at the key's
//     offset, as a program moves the key into its record before the verb.
//   * Read (by key): "00" and the record, or "23" when no record has that
//     key.  Start: positions before the first record whose key is equal,
//     greater, or not less than the record area's key ("00"), or "23".
//     Read next: the next record in key order from the position: the first
//     record after an open, the record found by a start, the record after
//     the one last read.  Past the last record "10"; a read next after "10",
//     or after a failed read or start, answers "46".  A write or rewrite
//     leaves the position where it was; a read next sees records written
//     since the position was set.
//   * Write: "00", or "22" when a record with that key exists; the record
//     held is left as it was, the file stays open and the caller goes on.
//     Rewrite: replaces the record with the record area's key ("00"), "23"
//     when there is none.
//   * Close: "00"; "42" when not open.  The destructor closes.
//   * Operation on a file not open, or not open in a mode that allows it:
//     read, start and read next "47", write "48", rewrite "49".  A record
//     area shorter than the record length answers "44" and does nothing.
//   * Durability: a write or rewrite that answered "00" is on disk when it
//     returns and survives the process being killed.
//   * Any other failure (the disk, a file made unreadable) answers "30".
//   * Statuses whose first character is '0' are successes (`ok()`).
//
// Caveats (where this knowingly differs from the run-time's file handler)
//   * Only one key, the primary key, always unique: no alternate keys, no
//     duplicates, no variable-length records, no delete, no record locks,
//     no open output or extend.  Access is always dynamic (random and
//     sequential reads mixed).
//   * Each file is an embedded SQLite database, not the run-time's file
//     format: files of the original cannot be opened, and it cannot read
//     these.
//   * Several processes may use one file; a writer kept out by another
//     process's write waits `kBusyWaitMs` and then answers "30".
//   * An unsound definition (a zero length, a key outside the record)
//     answers "30" on open: it is the program's fault, not the file's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace vq::host {

// A two-character file status, as the run-time reports it.
struct FileStatus {
    char code[2] = {'0', '0'};

    constexpr FileStatus() = default;
    constexpr explicit FileStatus(const char (&text)[3]) : code{text[0], text[1]} {}
    std::string_view text() const { return {code, 2}; }
    bool ok() const { return code[0] == '0'; }
    bool operator==(std::string_view other) const { return text() == other; }
};

class IndexedFile {
public:
    struct Definition {
        std::size_t record_length = 0;
        std::size_t key_offset = 0;  // from 0
        std::size_t key_length = 0;
        bool optional = false;  // may be missing at open (see above)
    };
    enum class Mode { Input, InputOutput };
    enum class Start { Equal, Greater, NotLess };

    static constexpr int kBusyWaitMs = 1500;

    explicit IndexedFile(Definition definition);
    ~IndexedFile();
    IndexedFile(const IndexedFile&) = delete;
    IndexedFile& operator=(const IndexedFile&) = delete;

    FileStatus open(std::string_view host_path, Mode mode);
    FileStatus close();
    FileStatus read(std::span<std::uint8_t> record);
    FileStatus start(std::span<const std::uint8_t> record, Start how = Start::NotLess);
    FileStatus read_next(std::span<std::uint8_t> record);
    FileStatus write(std::span<const std::uint8_t> record);
    FileStatus rewrite(std::span<const std::uint8_t> record);

    bool is_open() const;
    FileStatus status() const { return last_; }  // of the last operation
    const Definition& definition() const { return definition_; }

    struct Connection;  // inside indexed_file.cpp

private:
    FileStatus answer(FileStatus s) { return last_ = s; }

    Definition definition_;
    std::unique_ptr<Connection> conn_;
    FileStatus last_;
};

// Test hook: the next `count` operations `op` on an indexed file whose host
// path (as given to open) contains `file_name_substring`, compared
// regardless of case, answer `status` and do nothing else.  An empty
// substring matches every file.  Tests clear them with
// clear_indexed_injections().
enum class IndexedOp { Open, Close, Read, Start, ReadNext, Write, Rewrite };
void inject_indexed_status(std::string_view file_name_substring, IndexedOp op, FileStatus status, int count = 1);
void clear_indexed_injections();

}  // namespace vq::host

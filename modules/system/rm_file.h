// The record-manager files of the system and accounting stand-ins, and the
// one way their routines reach them.
//
// Each file lives at "<drive>:\VARQ\SISTEMAS\<name>.DAT" on the data drive
// of the calling common area.  Its definition (record length, page size,
// keys) is written once, in the table of rm_file.cpp, and serves both the
// routines and the data-root set-up that creates the file.
//
// What it promises
//   * A routine's file opens on the first call that needs it and again on
//     the first call after a close; an open file stays open between calls
//     (the routines are never released).
//   * When the drive of the calling area resolves to another folder than
//     the one the file was opened in (another data root), the old file is
//     closed and the new one opened: a routine never reads one root's file
//     for another root's caller.
//   * Statuses are the record manager's, unchanged; an open that fails
//     answers its own status (12 for a file that is not there), never 3, so
//     a missing file is not taken for an empty one.
//   * Key 0 (and key 1 where a file has one) is taken from the record area
//     at the key's offset, as the file-access convention has it.
//
// Caveats
//   * The files are opened in the normal mode, without an owner name.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "layouts/common_area.h"
#include "platform/rm/btrieve.h"

namespace vq::sys {

// One file of the system and accounting stand-ins: its routine and file
// name, and its definition (record length, page size, keys; file flags
// 0, as the files were always created).
struct SystemFile {
    std::string_view name;  // routine and file name, "SCONA05"
    rm::FileDefinition layout;
};

// The file of a routine name (any case); nullptr when the name has none.
const SystemFile* find_system_file(std::string_view name);
const std::vector<SystemFile>& system_files();

// "<drive>:\VARQ\SISTEMAS\<NAME>.DAT".
std::string file_path(char drive, const SystemFile& file);

// A common area for record-manager calls made outside any program (the
// data-root set-up, the listings): blanks, client number 0, error flag "0"
// and the data drive letter `drive` (blank for 0).
class SetupArea {
public:
    explicit SetupArea(char drive);
    ca::CommonArea ca() { return ca::CommonArea{bytes_.data()}; }

private:
    std::vector<std::uint8_t> bytes_;
};

class RmFile {
public:
    // kOutliveRollback: the inserts made through this file inside a
    // record-manager transaction are made again after its rollback (the run
    // log records a run whose work was undone; rm::keep_inserts).
    enum class Inserts { kInTransaction, kOutliveRollback };
    explicit RmFile(std::string_view name, Inserts inserts = Inserts::kInTransaction);
    RmFile(const RmFile&) = delete;
    RmFile& operator=(const RmFile&) = delete;

    const SystemFile& definition() const { return *def_; }

    // Opens the file of the area's drive when it is not open there yet.  A
    // file open under another data root than the drive's root now is
    // closed first, and what was remembered of it forgotten.
    int ensure_open(ca::CommonArea c);

    // One call on the file: `op` a record-manager operation; the record
    // area must hold at least the record length.  Keyed reads take the key
    // from the record.  `read_length` receives the length of a record read.
    int call(ca::CommonArea c, int op, std::span<std::uint8_t> record, int key_number = 0);

    int close(ca::CommonArea c);
    bool is_open() const { return file_.is_open(); }

    // Creates the file of `drive` when it does not exist; 0 when it exists
    // or was created, the record manager's status otherwise.
    static int create(char drive, const SystemFile& def);

    // Walks the file `name` of `drive` in key-0 order, handing each record
    // to `each`; returns the status that ended the walk (9 at the end, 12
    // when the file is not there).
    template <class Record>
    static int walk(char drive, std::string_view name, const std::function<void(const Record&)>& each);

    // Inserts a new last record of a file numbered by key 0 (the run log,
    // the journal): `fill(last, record)` completes `record` from the file's
    // last record (`last` null while the file is empty), then the record
    // is inserted.  The last record is read and the new one inserted under
    // the root's writer lock, in one step: inside the caller's transaction
    // (which holds the lock), or else in a transaction of the append's own,
    // so no other station can take the number in between.  A lock kept by
    // another station past the record manager's wait is waited out a
    // bounded number of times (direct::pause_before_retry).  Returns the
    // record manager's status (0 stored).  The last record is the one this
    // handle appended before only while the file is the one of the
    // caller's data root and nothing was undone since.  A key that
    // collides (5: another station appended since this handle's last
    // append) has the last record read and the insert made once more; a
    // second collision, read under the lock, is the file's own fault and
    // is answered.
    static constexpr int kAppendTries = 2;
    template <class Record, class Fill>
    int append(ca::CommonArea c, Record& record, Fill fill);

    // Pauses before another try of an append kept out by another station's
    // lock (84); false once the bound is reached.
    static bool pause_before_retry(int tries);

private:
    template <class Record, class Fill>
    int append_locked(ca::CommonArea c, Record& record, Fill fill);

    const SystemFile* def_;
    Inserts inserts_;
    rm::File file_;
    std::vector<std::uint8_t> key_buffer_;
    std::filesystem::path opened_at_;    // the open file: its data root and path there
    char opened_drive_ = 0;              // the area's drive letter at the open
    std::filesystem::path opened_root_;  // that drive's data root at the open
    std::uint64_t opened_mapping_ = 0;   // the drive mapping then (host::drive_mapping_version)
    // The record the last append stored, while it is known to be the last:
    // the file it went to and the undo count at its insert.
    std::uint8_t last_appended_[1024] = {};
    bool remembered_ = false;
    std::filesystem::path remembered_at_;
    std::uint64_t remembered_mark_ = 0;
};

template <class Record>
int RmFile::walk(char drive, std::string_view name, const std::function<void(const Record&)>& each) {
    RmFile file(name);
    SetupArea area(drive);
    ca::CommonArea c = area.ca();
    Record record;
    int status = file.call(c, rm::kGetFirst, record);
    // Every step moves one record on; the walk ends on the first status
    // that is not 0.
    while (status == rm::kOk) {
        each(record);
        status = file.call(c, rm::kGetNext, record);
    }
    file.close(c);
    return status;
}

template <class Record, class Fill>
int RmFile::append(ca::CommonArea c, Record& record, Fill fill) {
    static_assert(sizeof(Record::bytes) <= sizeof(last_appended_));
    // The caller's data root first: the file of another root is closed and
    // what was remembered of it forgotten.
    int status = ensure_open(c);
    if (status != rm::kOk) return status;
    for (int tries = 0;; ++tries) {
        const bool own = !rm::transaction_active();
        if (own && (status = rm::begin_transaction(c)) != rm::kOk) return status;
        status = append_locked(c, record, fill);
        if (own) {
            if (status == rm::kOk) status = rm::end_transaction(c);
            else rm::abort_transaction(c);
        }
        if (!own || status != rm::kLocked || !pause_before_retry(tries)) return status;
    }
}

template <class Record, class Fill>
int RmFile::append_locked(ca::CommonArea c, Record& record, Fill fill) {
    // The record this handle last appended is the file's last record unless
    // another station appended since or this process's writes were undone.
    bool use_remembered =
        remembered_ && remembered_at_ == opened_at_ && remembered_mark_ == rm::undone_transactions();
    for (int attempt = 1;; ++attempt) {
        Record last;
        int status = rm::kOk;
        if (!use_remembered) {
            status = call(c, rm::kGetLast, last);
            if (status != rm::kOk && status != rm::kEndOfFile) return status;
        } else {
            std::memcpy(last.bytes, last_appended_, sizeof last.bytes);
        }
        fill(status == rm::kOk ? &last : nullptr, record);
        const std::uint64_t mark = rm::undone_transactions();
        status = call(c, rm::kInsert, record);  // forgets the remembered record
        if (status == rm::kOk) {
            std::memcpy(last_appended_, record.bytes, sizeof record.bytes);
            remembered_ = true;
            remembered_at_ = opened_at_;
            remembered_mark_ = mark;
        }
        if (status != rm::kDuplicateKey || attempt == kAppendTries) return status;
        use_remembered = false;
    }
}

}  // namespace vq::sys

// Direct record-manager calls: the items every program carrying the shared
// procedures keeps for them, the first-call load of the record manager's
// library, the operation-code table and key-flag constants (the codes and
// statuses themselves are the record manager's, rm::Op and rm::Status),
// and the report of a status the calling code does not handle.
//
// What it promises
//   * The status item holds 21 from the program's load (and after each
//     release) until the first record-manager call or a successful
//     catalogue look-up sets it; callers test it, not the return value.
//   * `load_on_first_call` asks the host once per load for "odbcrw32"; the
//     answer is kept and never looked at.
//   * `report_unexpected` shows a status through SCONR31 with the file
//     label, the operation and the status; the error flag and the message
//     text are left alone.  Whether SCONR31 is released afterwards is the
//     caller's rule (the log and the utilities release it).
//   * `call` makes one record-manager call on a file the program reaches
//     itself, with that file's position block, and writes the operation
//     and status items.
//   * Status 84 is waited out only where a caller does so (the catalogue
//     read, the spool's control record), through `pause_before_retry`: a
//     short, growing pause between tries and a long bound, after which the
//     caller reports the status as unexpected.
//
// Caveats
//   * The original passed the table item that holds an operation code; the
//     code is passed here as a number, the same number the item held.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "layouts/common_area.h"
#include "layouts/fields.h"
#include "platform/rm/btrieve.h"

namespace vq::direct {

// The operation-code table in the order every program carries it.
inline constexpr std::array<int, 27> kOperationTable = {
    rm::kAbortTransaction, rm::kBeginTransaction, rm::kClose,     rm::kCreate,       rm::kDelete,
    rm::kEndTransaction,   rm::kExtend,           rm::kGetDirect, rm::kGetDirectory, rm::kGetEqual,
    rm::kGetGreater,       rm::kGetGreaterOrEqual, rm::kGetLast,  rm::kGetLess,      rm::kGetLessOrEqual,
    rm::kGetFirst,         rm::kGetNext,          rm::kGetPosition, rm::kGetPrevious, rm::kInsert,
    rm::kOpen,             rm::kSetDirectory,     rm::kStat,      rm::kReset,        rm::kUnlock,
    rm::kStepNext,         rm::kUpdate};

// The key-flag constants in the order every program carries them.
inline constexpr std::array<int, 6> kKeyFlagTable = {rm::kFlagBinary,    rm::kFlagNull,      rm::kFlagDuplicates,
                                                     rm::kFlagModifiable, rm::kFlagSegmented, rm::kFlagAlternateCollating};

// The status item as the program is loaded, before any call.
inline constexpr int kNotYetCalled = 21;

// The record-manager items of one program's working data.  Default member
// values are the values at load and after each release.
struct Items {
    std::uint8_t status_item[2] = {kNotYetCalled, 0};  // binary 2, low byte first
    std::uint8_t operation_item[2] = {0, 0};           // the operation of the last call
    std::uint8_t first_call_flag = 0;                  // binary 0 until the first call
    int load_result = 0;                               // kept, never tested
    char file_label[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

    int status() const { return fld::bin2_get(fld::CBytes(status_item, 2), false); }
    int operation() const { return fld::bin2_get(fld::CBytes(operation_item, 2), false); }
    void set_operation(int op) { fld::bin2_set(fld::Bytes(operation_item, 2), op, false); }
    void set_status(int s) { fld::bin2_set(fld::Bytes(status_item, 2), s, false); }
    void set_label(std::string_view label);
    std::string_view label() const { return std::string_view(file_label, 8); }
};

// Waiting out a lock (status 84) where a caller retries it: a short pause
// that grows with each try, and a bound after which the caller reports the
// status as unexpected.  The bound is long (minutes); tests shorten it.
struct LockWait {
    int max_tries = 6000;
    int first_pause_ms = 1;
    int longest_pause_ms = 100;
};
LockWait& lock_wait();
// Pauses before try number `tries` + 1; false once the bound is reached.
bool pause_before_retry(int tries);

// Asks the host for "odbcrw32" the first time after a load or release.
void load_on_first_call(Items& items);

// SCONR31 with the common area, the file label (moved into the items
// first), the operation (moved into the operation item) and the status
// item.  Returns SCONR31's return code.  Releases SCONR31 when
// `release` is set.
int report_unexpected(Items& items, ca::CommonArea c, std::string_view label, int operation, bool release);

// One record-manager call: operation, the file's position block, data
// buffer and data length, key buffer and key number, with the common
// area's client text and number.  The operation goes into the operation
// item and the status into the status item; the status is returned.
int call(Items& items, ca::CommonArea c, int operation, std::uint8_t* position_block, std::span<std::uint8_t> data,
         std::uint16_t& data_length, std::span<std::uint8_t> key, int key_number);

// One file that a program reaches directly.
struct File {
    std::uint8_t position_block[128] = {};
    char path[80];           // Windows-form host path, blank-padded
    std::uint16_t data_length = 0;
    int key_number = 0;
    bool open = false;       // the open flag
    File();
    void set_path(std::string_view p);
    std::string_view path_text() const;  // without trailing blanks
    std::span<std::uint8_t> path_key() { return {reinterpret_cast<std::uint8_t*>(path), sizeof path}; }
};

// A call on a File: its position block, data length and key number.  The
// key buffer is the path for open, create and close, else `key`.
int call(Items& items, ca::CommonArea c, File& file, int operation, std::span<std::uint8_t> data,
         std::span<std::uint8_t> key = {});

}  // namespace vq::direct

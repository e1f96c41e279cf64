// Savings file definitions: for every data file of the savings module, its
// logical name, record length, page size and keys (segments and
// attributes), written once.  The file-access routines, the data-root
// set-up and the file creation program OAHOR01 all read this table, so a
// file's record length and keys cannot disagree between them (it lies
// with the shared procedures so that a program can reach it).
//
// What it promises
//   * `find_row` matches a routine name on all 8 characters exactly
//     (upper case, blank-padded): "OAHOA46 " and "OAHOA04A" find the
//     movement files' row, "oahoa02 " and "OAHOA02X" find nothing.  The
//     first row that lists the name wins.
//   * Keys are numbered from 0 in the order the row lists them.  Every
//     segment is modifiable; a key marked dup allows duplicates on every
//     segment; every segment but a key's last carries "segmented".  So a
//     unique key carries flag 2 on its one segment, a dup key 3 on its last
//     segment and 19 on each earlier one.
//   * `find_file` gives the catalogue entry the set-up writes for a logical
//     name (compared without regard to case and trailing blanks): its
//     path under the data drive, record length, page size, whether the
//     set-up creates it, and for a file-access routine the key number each
//     of its key areas carries.
//
// Choices made where the routine rows leave them open
//   * A routine name that shares a row but whose record no program reads
//     ("OAHOA56 ", "OAHOA02A", "OAHOA04A") gets the record length of the
//     row's first name; a single-name row with no record of the library
//     gets the smallest record that holds all its key bytes.
//   * OAHOA43 gets one unique key over positions 1-19, the key the account
//     purge searches it by.  OAHOA17, OAHOA26 and OAHOA34 (records of 108,
//     34 and 73 bytes the purge searches by a 19-byte key) get the same;
//     OAHOA61 and OAHOA71 (movement-sized) one dup key over 1-42; OAHOA90A
//     the term snapshot key 1-29 unique; OAHOA99, the pending-operation
//     file, one dup key over 1-73 (its walks start from 73 '0' characters
//     and one operation may write rows with equal leading bytes).  These
//     rows serve the set-up and the routines only: the file creation
//     utility finds them with `find_row(name, /*creatable_only=*/true)`
//     and so still creates nothing for them.
//   * Page sizes: 1,024 bytes for records up to 400 bytes, 2,048 up to
//     1,000, 4,096 above (the record manager only stores it).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rm/btrieve.h"

namespace vq::file_definitions {

// One row of the table: the routine names that share one set of keys.
struct FileRow {
    std::vector<std::string> names;  // 8 characters each, blank-padded
    std::vector<rm::KeyDefinition> keys;
    bool creatable = true;  // false: a row of the set-up's own (see above)
    std::size_t segment_count() const;
};

// The row of a routine name, matched on all 8 characters exactly; null
// when none.  With `creatable_only` the set-up's own rows are skipped.
const FileRow* find_row(std::string_view routine_name8, bool creatable_only = false);
std::span<const FileRow> rows();

// What the set-up creates for a logical name.
enum class Creation {
    kDataFile,       // created empty with its keys
    kMovementFile,   // created with the initial record (42 '9', 129 '0')
    kNotCreated,     // catalogue entry only: its own code creates it
};

struct CatalogueEntry {
    std::string name;              // logical name, without blanks ("OAHOA02")
    std::string path_tail;         // after "<drive>:", e.g. "\VARQ\DATOS\OAHOA02.DAT"
    std::uint16_t record_length;
    std::uint16_t page_size;
    Creation creation;
    const FileRow* row;                 // keys (null for the spool files)
    std::vector<int> key_area_keys;     // file-access routine: key number of each key area
    bool is_routine;                    // a savings file-access routine of this name exists

    // The file's definition: record length, page size, file flags 32
    // and the row's keys.
    rm::FileDefinition layout() const;
};

std::span<const CatalogueEntry> catalogue_entries();
const CatalogueEntry* find_file(std::string_view logical_name);

// "<drive>:\VARQ\DATOS\OAHOA02.DAT" for an entry and a drive letter.
std::string windows_path(const CatalogueEntry& e, char drive);

// The 42 '9' and 129 '0' a new OAHOA04 or OAHOA86 file receives.
std::string initial_movement_record();

}  // namespace vq::file_definitions

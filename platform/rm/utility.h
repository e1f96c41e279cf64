// Inside the record manager: the stored file a host path or a local path
// names, and what the host command's record-manager utility does over a
// whole file (its definition and count, its records to text and back).
// Nothing outside platform/rm, the host command's utility and the record
// manager's tests and benchmarks includes this.  The store's layout is in
// store.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/rm/btrieve.h"

namespace vq::rm::detail {

// A record-manager file as the utility names it: the data root whose
// store holds it and its identity there ("VARQ\DATOS\OAHOA02.DAT").
struct StoredName {
    std::filesystem::path root;
    std::string identity;
};

// The stored name of a host path, through the drive mappings.
std::optional<StoredName> stored_name(std::string_view host_path);
// The stored name of a path on this machine: its root is the nearest
// folder above it that holds a store.
std::optional<StoredName> stored_name_of_local(const std::filesystem::path& local);
// The store's own files of `root` (the store, its log and shared memory,
// its writer lock): the utility never writes onto them.
std::vector<std::filesystem::path> store_files(const std::filesystem::path& root);

// What the utility needs: the definition and the records of a file, and a
// load of records from outside.  Each answers a record-manager status and,
// when not 0, a text for people in `error`.  The first two only read: they
// open the store read-only and change nothing beside it.
int read_definition(const StoredName& file, FileDefinition& def, long long& record_count, std::string& error);
// Calls `each` for every record, in insertion order.
int for_each_record(const StoredName& file, void (*each)(void* ctx, std::span<const std::uint8_t>), void* ctx,
                    std::string& error);
// Inserts all records in one transaction: all or none.  A record that is
// refused names its index (from 0) in `error`.
int insert_records(const StoredName& file, const std::vector<std::vector<std::uint8_t>>& records,
                   std::string& error);

}  // namespace vq::rm::detail

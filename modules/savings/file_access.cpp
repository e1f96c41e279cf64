#include "modules/savings/file_access.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "procedures/access_call.h"
#include "layouts/account_record.h"
#include "layouts/catalogue_record.h"
#include "platform/host/paths.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "procedures/file_definitions.h"

namespace vq::savings {

namespace {

constexpr std::size_t kKeyBufferSize = 256;

// What a routine keeps between calls, in its working data: its file and
// position in it, the data root the file was opened under, and the key
// value of the record it stands on.
struct RoutineState {
    rm::File file;
    std::uint16_t record_length = 0;
    char drive = 0;                     // the drive of the file's path
    std::filesystem::path root;         // that drive's data root at the open
    std::uint64_t mapping = 0;          // the drive mapping then (host::drive_mapping_version)
    std::array<std::uint8_t, kKeyBufferSize> key{};
    int key_number = 0;  // key of the last read: updates and deletes go by it
};

// The routine entries, in the order of the file table: derived once from
// that constant table and never changed, so no session's state.
const std::vector<const file_definitions::CatalogueEntry*>& routines() {
    static const std::vector<const file_definitions::CatalogueEntry*> list = [] {
        std::vector<const file_definitions::CatalogueEntry*> v;
        for (const auto& e : file_definitions::catalogue_entries())
            if (e.is_routine) v.push_back(&e);
        return v;
    }();
    return list;
}

// One entry function per routine: the registry holds plain function
// pointers, so each routine gets its own instance by index, with its own
// working data.
constexpr std::size_t kMaxRoutines = 160;
std::array<host::Working<RoutineState>, kMaxRoutines> working;

std::uint16_t clamp16(std::size_t n) { return static_cast<std::uint16_t>(std::min<std::size_t>(n, 65535)); }

// Looks the file up in the catalogue and opens it.
int open_file(const file_definitions::CatalogueEntry& e, RoutineState& s, ca::CommonArea c) {
    catalogue::Record entry;
    catalogue::logical_name.set(entry, e.name);
    int found = access::call(c, "SCONA02", rm::kGetEqual, entry.span(), {}, 0, -2);
    if (found == rm::kKeyNotFound) return rm::kFileNotFound;
    if (found != rm::kOk) return found;
    std::uint16_t length = static_cast<std::uint16_t>(catalogue::record_length.num(entry));
    s.record_length = length != 0 ? length : e.record_length;

    const std::string_view path = catalogue::path.get(entry);
    const int status = s.file.open(path, c);
    if (status == rm::kOk) {
        s.drive = path.size() >= 2 && path[1] == ':' ? path[0] : host::default_drive();
        s.root = host::drive_root(s.drive).value_or(std::filesystem::path());
        s.mapping = host::drive_mapping_version();
    }
    return status;
}

// Whether the open file is still the one of its drive's data root; a
// file of a root the drive no longer maps onto is closed.
void check_root(RoutineState& s, ca::CommonArea c) {
    const std::uint64_t mapping = host::drive_mapping_version();
    if (!s.file.is_open() || mapping == s.mapping) return;
    if (host::drive_root(s.drive).value_or(std::filesystem::path()) == s.root) {
        s.mapping = mapping;
        return;
    }
    s.file.close(c);
}

int close_file(RoutineState& s, ca::CommonArea c) { return s.file.close(c); }

// The area, among those the caller passed, that carries `key_number`, or
// an empty span when none carries the whole key.
std::span<std::uint8_t> key_area(const file_definitions::CatalogueEntry& e, const access::Received& r, int key_number,
                                 std::size_t key_length) {
    for (std::size_t i = 0; i < e.key_area_keys.size() && i < r.key_areas.size(); ++i)
        if (e.key_area_keys[i] == key_number && r.key_areas[i].size >= key_length)
            return r.key_areas[i].bytes().first(key_length);
    return {};
}

const rm::KeyDefinition* key_definition(const file_definitions::CatalogueEntry& e, int key_number) {
    if (e.row == nullptr || key_number < 0 || static_cast<std::size_t>(key_number) >= e.row->keys.size())
        return nullptr;
    return &e.row->keys[static_cast<std::size_t>(key_number)];
}

// Writes the key value of `record` (its segments in order, blanks beyond
// the record) into the routine's key buffer, blank-filled behind it.
void put_key_value(const rm::KeyDefinition& k, std::span<const std::uint8_t> record,
                   std::array<std::uint8_t, kKeyBufferSize>& key) {
    const std::size_t at = k.copy_value(record, key);
    std::fill(key.begin() + static_cast<std::ptrdiff_t>(at), key.end(), ' ');
}

// The search value of a get-equal, get-greater-or-equal and the like.
void fill_search_key(const file_definitions::CatalogueEntry& e, const access::Received& r, RoutineState& s) {
    const rm::KeyDefinition* k = key_definition(e, r.key_number);
    if (k == nullptr) {
        s.key.fill(' ');
        return;  // the record manager answers the bad key number
    }
    auto area = r.key_number == 0 ? std::span<std::uint8_t>{} : key_area(e, r, r.key_number, k->length());
    if (area.empty()) {
        put_key_value(*k, r.record, s.key);
        return;
    }
    const std::size_t n = std::min(area.size(), s.key.size());
    std::copy_n(area.begin(), n, s.key.begin());
    std::fill(s.key.begin() + static_cast<std::ptrdiff_t>(n), s.key.end(), ' ');
}

// After a read: the routine stands on the record; its key value goes back
// to the caller's key area of that key.
void stand_on(const file_definitions::CatalogueEntry& e, const access::Received& r, RoutineState& s) {
    s.key_number = r.key_number;
    const rm::KeyDefinition* k = key_definition(e, r.key_number);
    if (k == nullptr) return;
    put_key_value(*k, r.record, s.key);
    if (r.key_number != 0) {
        auto area = key_area(e, r, r.key_number, k->length());
        std::copy_n(s.key.begin(), area.size(), area.begin());
    }
}

// "00013" on key 0 with the record's key holding an account key followed
// by "0" characters asks for that account's latest record: the last record
// whose key does not pass the account key followed by the highest byte
// values (the dormant-interest reversal reads an account's movements
// backwards from there with "00007").  An account without records gets the
// record before it, of another account, or 9.  With any other key value or
// key number "00013" is the file's last record.  Sets the search key and
// answers true when the read goes by the account.
bool fill_account_last_key(const file_definitions::CatalogueEntry& e, const access::Received& r, RoutineState& s) {
    if (r.key_number != 0) return false;
    const rm::KeyDefinition* k = key_definition(e, 0);
    constexpr std::size_t kAccountKey = account::kKeySize;
    if (k == nullptr || k->segments.front().position != 1 || static_cast<std::size_t>(k->segments.front().length) <= kAccountKey) return false;
    const std::string v = k->value(r.record);
    const std::string_view account_key = std::string_view(v).substr(0, kAccountKey);
    if (account_key.find_first_not_of("0 ") == std::string_view::npos) return false;
    if (v.find_first_not_of('0', kAccountKey) != std::string::npos) return false;
    s.key.fill(0xFF);
    std::copy(account_key.begin(), account_key.end(), s.key.begin());
    return true;
}

bool is_read(int function) {
    switch (function) {
        case rm::kGetEqual: case rm::kGetNext: case rm::kGetPrevious: case rm::kGetGreater:
        case rm::kGetGreaterOrEqual: case rm::kGetLess: case rm::kGetLessOrEqual: case rm::kGetFirst:
        case rm::kGetLast:
            return true;
        default:
            return false;
    }
}

// One call on an open file.
int perform_open(const file_definitions::CatalogueEntry& e, RoutineState& s, const access::Received& r) {
    const int f = r.function;
    std::span<std::uint8_t> record = r.record;
    if (f == rm::kInsert || f == rm::kUpdate || f == rm::kDelete) {
        std::uint16_t length = clamp16(std::min<std::size_t>(s.record_length, record.size()));
        std::array<std::uint8_t, kKeyBufferSize> key = s.key;
        int key_number = f == rm::kInsert ? r.key_number : s.key_number;
        return s.file.call(f, record.first(length), key, key_number, r.c);
    }
    int op = f;
    if (f == rm::kGetEqual || f == rm::kGetGreater || f == rm::kGetGreaterOrEqual || f == rm::kGetLess ||
        f == rm::kGetLessOrEqual)
        fill_search_key(e, r, s);
    else if (f == rm::kGetLast && fill_account_last_key(e, r, s))
        op = rm::kGetLessOrEqual;
    std::uint16_t length = clamp16(record.size());
    std::array<std::uint8_t, kKeyBufferSize> key = s.key;
    int status = s.file.call(op, record.first(length), key, r.key_number, r.c);
    if (status == rm::kOk) stand_on(e, r, s);
    return status;
}

// Calls that find their own record (not get-next, get-previous, update or
// delete, which go on from the record the routine stood on).
bool finds_its_own_record(int function) {
    return function != rm::kGetNext && function != rm::kGetPrevious && function != rm::kUpdate &&
           function != rm::kDelete;
}

int perform(const file_definitions::CatalogueEntry& e, RoutineState& s, const access::Received& r) {
    const int f = r.function;
    if (f == rm::kClose) return close_file(s, r.c);
    if (f != rm::kOpen && f != rm::kInsert && f != rm::kUpdate && f != rm::kDelete && !is_read(f))
        return rm::kInvalidOperation;
    // A session the record manager has ended (the file was replaced by a
    // new one meanwhile) answers 3: the routine then counts its file as
    // closed and opens it again, at once for a call that finds its own
    // record, on the next call otherwise (the position is gone).  At most
    // one reopen per call.
    check_root(s, r.c);
    for (int attempt = 0;; ++attempt) {
        if (!s.file.is_open()) {
            int status = open_file(e, s, r.c);
            if (status != rm::kOk) return status;
        }
        if (f == rm::kOpen) return rm::kOk;
        int status = perform_open(e, s, r);
        if (status != rm::kNotOpen) return status;
        s.file.lost();
        if (attempt > 0 || !finds_its_own_record(f)) return status;
    }
}

int serve(std::size_t index, call_args::Args args) {
    if (args.size() < 6) return rm::kNotOpen;
    const std::size_t areas = args.size() - 6;
    access::Received r = access::receive(args, areas);
    if (!r.well_formed) {
        // Tell the caller nothing was done, when its result item can hold it.
        const call_args::Area& result = args[3 + areas];
        if (result.size >= 7) fld::display_set(fld::Bytes(result.data, 7), Decimal::integer(rm::kNotOpen), 0, false);
        return rm::kNotOpen;
    }
    int status = perform(*routines()[index], working[index].get(), r);
    access::set_result(r, status);
    return 0;
}

template <std::size_t I>
int entry(call_args::Args args) {
    return serve(I, args);
}

template <std::size_t I>
void reset() {
    working[I].reset();
}

template <std::size_t... I>
constexpr std::array<host::EntryFn, sizeof...(I)> make_entries(std::index_sequence<I...>) {
    return {&entry<I>...};
}

template <std::size_t... I>
constexpr std::array<host::ResetFn, sizeof...(I)> make_resets(std::index_sequence<I...>) {
    return {&reset<I>...};
}

bool register_routines() {
    static constexpr auto kEntries = make_entries(std::make_index_sequence<kMaxRoutines>{});
    static constexpr auto kResets = make_resets(std::make_index_sequence<kMaxRoutines>{});
    const auto& list = routines();
    if (list.size() > kEntries.size()) {
        std::fprintf(stderr, "savings file-access routines: %zu routines, room for %zu\n", list.size(), kEntries.size());
        std::abort();
    }
    for (std::size_t i = 0; i < list.size(); ++i) host::register_entry(list[i]->name, kEntries[i], kResets[i]);
    return true;
}

const bool registered = register_routines();

}  // namespace

void close_all_files(ca::CommonArea c) {
    for (auto& w : working)
        if (RoutineState* s = w.existing()) close_file(*s, c);
}

bool is_open(std::string_view logical_name) {
    const auto& list = routines();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == file_definitions::find_file(logical_name)) {
            const RoutineState* s = working[i].existing();
            return s != nullptr && s->file.is_open();
        }
    return false;
}

}  // namespace vq::savings

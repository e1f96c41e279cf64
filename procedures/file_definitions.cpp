/*
 * Turns the text table of files into key definitions and catalogue entries, once, on first use,
 * and answers look-ups from the result. Rows are parsed by split and parse_key into FileRow
 * objects; add_entry then makes one catalogue entry per routine name, with its path, record
 * length, page size and key areas. Entries point into the row list, so the rows must all be in
 * place before the first entry is made. A row that fails a check aborts the program. Nothing
 * changes after the build, so the pointers and spans handed out stay valid until the program ends.
 */
#include "procedures/file_definitions.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "layouts/fields.h"

namespace vq::file_definitions {

namespace {

// One row as the file table writes it: the routine names, the record length
// of each name (0 where no program of the library reads the records), and
// the keys in the table's own notation: position/length segments joined by
// '+', "unique" or "dup", keys separated by ';'.
struct Row {
    const char* names;
    // Holds as many lengths as there are names, in the same order, because the two lists are
    // paired by position.
    const char* record_lengths;
    const char* keys;
    bool creatable;
};

// clang-format off
constexpr const char* kAccountKeys =
    "1/21 unique; 1/4+11/3+22/40+5/6+14/8 dup; 1/4+5/3+11/3+131/8+8/3+13/8 dup; "
    "1/4+225/8+10/3+8/3+5/3+13/8 dup; 1/4+22/40 dup; 1/4+103/20 dup; 1/7+355/1+8/14 dup; "
    "1/4+8/6+5/3+14/8 dup";

// Key numbers follow the order of the keys in a row, starting from 0. The second key of OAHOA01,
// "1/4+8/3+5/3 dup", is key 1 and joins bytes 1-4, 8-10 and 5-7 into ten bytes, so the order of
// the segments decides the sort order and is not the order in the record.
constexpr Row kRows[] = {
    {"OAHOA01", "2155", "1/10 unique; 1/4+8/3+5/3 dup", true},
    {"OAHOA02 OAHOA56 OAHOA113 OAHOA02A", "434 0 708 0", kAccountKeys, true},
    {"OAHOA03", "260", "1/29 unique; 1/10+22/8 dup", true},
    {"OAHOA04 OAHOA04A OAHOA46 OAHOA86", "171 0 171 171",
     "1/42 dup; 1/37+51/6+38/3+41/2 dup; 1/21+43/1+50/39 dup; 1/21+122/8+30/13 dup; "
     "1/4+22/16+5/17+37/5 dup", true},
    {"OAHOA05", "150", "1/80 dup; 1/4+106/24+40/2+5/17 dup; 1/21+81/2 dup", true},
    {"OAHOA06", "129", "1/42 dup", true},
    {"OAHOA07", "0", "1/13 unique", true},
    {"OAHOA08", "427", "1/21 unique", true},
    {"OAHOA09 OAHOA38", "38 30", "1/21 unique", true},
    {"OAHOA43", "30", "1/19 unique", true},
    {"OAHOA10", "0", "1/7 unique", true},
    {"OAHOA11", "204", "1/10 unique", true},
    {"OAHOA12", "0",
     "1/55 unique; 1/7+11/45 dup; 1/4+20/8+8/12+28/27+5/3+55/1 dup; 1/4+20/15+5/6+14/6+35/21 dup; "
     "1/7+11/3+35/16+8/3+41/4+20/8+14/6+28/7+55/1 dup; 1/7+11/3+20/8+28/1+35/20+8/3+55/1 dup; "
     "1/7+11/3+20/8+35/16+8/3+55/1+28/7+41/4+14/6 dup; "
     "1/4+111/5+5/3+11/3+20/8+35/16+8/3+55/1+28/7+41/4+14/6 dup; 1/4+111/5+5/55 dup", true},
    {"OAHOA13", "0", "1/10 unique; 1/4+11/30 dup", true},
    {"OAHOA14", "0", "1/8 unique", true},
    {"OAHOA15", "0", "1/24 dup", true},
    {"OAHOA16", "0", "1/7 unique", true},
    {"OAHOA18", "191", "1/11 unique", true},
    {"OAHOA19", "56", "1/44 unique", true},
    {"OAHOA20", "0", "1/10 unique", true},
    {"OAHOA22", "0", "1/13 unique", true},
    {"OAHOA23", "142", "1/21 unique", true},
    {"OAHOA24", "132", "1/59 dup", true},
    {"OAHOA27", "466", "1/21 unique", true},
    {"OAHOA30", "53", "1/31 unique", true},
    {"OAHOA31", "69", "1/39 unique", true},
    {"OAHOA32", "69", "1/31 unique", true},
    {"OAHOA33", "63", "1/31 unique", true},
    {"OAHOA35", "191", "1/21 dup", true},
    {"OAHOA37", "0", "1/14 unique", true},
    {"OAHOA39", "0", "1/19 unique", true},
    {"OAHOA40 OAHOA68", "146 154", "1/47 dup", true},
    {"OAHOA42", "94", "1/21 unique", true},
    {"OAHOA44", "141", "1/21 unique", true},
    {"OAHOA45", "33", "1/12 unique", true},
    {"OAHOA47", "174", "1/10 unique", true},
    // Institution, year and office: one counter per office and year.
    {"OAHOA48", "34", "1/11 unique", true},
    {"OAHOA49", "0", "1/51 unique; 1/20 unique", true},
    {"OAHOA50", "96", "1/7 unique; 1/4+8/30 dup", true},
    {"OAHOA51", "0", "1/7 unique", true},
    {"OAHOA52", "0", "1/4 unique", true},
    {"OAHOA53", "56", "1/35 unique", true},
    {"OAHOA54 OAHOA54A", "0 0", "1/78 unique; 1/7+24/40+64/3+8/2+10/14+67/12 dup; 1/4+64/15 dup; 1/4+10/14 dup", true},
    {"OAHOA55", "0", "1/8 unique", true},
    {"OAHOA57", "0", "1/6 unique", true},
    {"OAHOA58", "0", "1/25 unique", true},
    {"OAHOA60", "0", "1/36 dup", true},
    {"OAHOA62", "58", "1/29 unique", true},
    {"OAHOA63", "105", "1/51 unique; 1/20 dup; 1/4+21/31+5/16 dup", true},
    {"OAHOA64", "105", "1/35 unique; 1/4+67/8+5/3+11/3+8/3+14/22 dup", true},
    {"OAHOA65", "0", "1/21 unique", true},
    {"OAHOA66", "0", "1/34 unique", true},
    {"OAHOA67", "146", "1/47 unique", true},
    {"OAHOA69", "0", "1/104 unique", true},
    {"OAHOA70", "0", "1/12 unique", true},
    {"OAHOA72", "102", "1/29 unique", true},
    {"OAHOA73", "0", "1/42 unique", true},
    {"OAHOA74", "0", "1/6 unique", true},
    {"OAHOA75", "0", "1/26 unique", true},
    {"OAHOA76", "0", "1/28 unique", true},
    {"OAHOA77", "0", "1/28 unique; 1/4+29/17+5/16 dup; 1/12+76/25+13/16 dup", true},
    {"OAHOA78", "0", "1/137 dup", true},
    {"OAHOA79", "163", "1/37 unique", true},
    {"OAHOA80", "59", "1/21 dup", true},
    {"OAHOA81", "123", "1/21 dup", true},
    {"OAHOA82", "58", "1/21 dup", true},
    {"OAHOA83", "33", "1/10 unique", true},
    {"OAHOA84", "62", "1/29 unique", true},
    {"OAHOA85", "221", "1/80 unique", true},
    {"OAHOA87", "100", "1/29 unique", true},
    {"OAHOA88", "50", "1/21 unique", true},
    {"OAHOA89", "251", "1/81 unique", true},
    {"OAHOA90", "1855", "1/29 unique; 1/10+22/8 dup", true},
    {"OAHOA91", "0", "1/29 unique", true},
    {"OAHOA92", "0", "1/88 dup; 1/4+106/24+40/2+5/17 dup", true},
    {"OAHOA93", "58", "1/29 unique", true},
    {"OAHOA94", "191", "1/21 dup", true},
    {"OAHOA95", "51", "1/21 unique", true},
    {"OAHOA96", "222", "1/41 unique", true},
    {"OAHOA100", "144", "1/71 dup", true},
    {"OAHOA101", "823", "1/37 unique", true},
    {"OAHOA102", "50", "1/21 dup", true},
    {"OAHOA103", "50", "1/21 unique", true},
    {"OAHOA104", "132", "1/42 unique", true},
    {"OAHOA105", "191", "1/21 unique", true},
    {"OAHOA106", "42", "1/21 unique", true},
    {"OAHOA107", "141", "1/21 unique", true},
    {"OAHOA108", "0", "1/18 unique", true},
    {"OAHOA109", "0", "1/4 unique", true},
    // A row of its own, with the keys of the OAHOA02 row.
    {"OAHOA110", "434", kAccountKeys, true},
    {"OAHOA111", "91", "1/21 unique", true},
    {"OAHOA112", "44", "1/21 unique", true},
    {"OAHOA114", "0", "1/37 unique", true},
    // Files the routine rows leave without a definition.
    {"OAHOA17 OAHOA26 OAHOA34", "108 34 73", "1/19 unique", false},
    {"OAHOA61 OAHOA71", "171 171", "1/42 dup", false},
    {"OAHOA90A", "1855", "1/29 unique", false},
    {"OAHOA99", "129", "1/73 dup", false},
};
// clang-format on

[[noreturn]] void table_fault(const char* what, const char* row) {
    // The message is written before the abort, since this runs while the tables are being built
    // and no caller could report it. The row is named by its routine names.
    std::fprintf(stderr, "savings file table: %s in row %s\n", what, row);
    std::abort();
}

// Cuts at the separator, trims blanks around each piece and drops empty pieces, so doubled blanks
// or a closing separator do no harm.
std::vector<std::string> split(std::string_view s, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // A last piece without a separator sets end to the size, and start then moves one past it,
    // which ends the loop.
    while (start <= s.size()) {
        std::size_t end = s.find(sep, start);
        if (end == std::string_view::npos) end = s.size();
        std::string part(s.substr(start, end - start));
        part.erase(0, part.find_first_not_of(' '));
        // For a piece of blanks only, the line above has already emptied it; npos + 1 wraps to 0
        // and the erase has nothing left to do.
        part.erase(part.find_last_not_of(' ') + 1);
        if (!part.empty()) out.push_back(part);
        start = end + 1;
    }
    return out;
}

// Reads one key. "1/7+355/1+8/14 dup" gives the segments (1,7), (355,1) and (8,14), 22 bytes in
// all, with duplicates allowed. Anything but two words, or a second word other than "dup" or
// "unique", aborts.
rm::KeyDefinition parse_key(const std::string& text, const char* row) {
    auto words = split(text, ' ');
    if (words.size() != 2) table_fault("bad key", row);
    bool duplicates = false;
    if (words[1] == "dup")
        duplicates = true;
    else if (words[1] != "unique")
        table_fault("bad key attribute", row);
    std::vector<rm::KeySegment> segments;
    for (const auto& seg : split(words[0], '+')) {
        auto slash = seg.find('/');
        if (slash == std::string::npos) table_fault("bad segment", row);
        int pos = std::atoi(seg.substr(0, slash).c_str());
        int len = std::atoi(seg.substr(slash + 1).c_str());
        // Positions count from 1, and atoi answers 0 for text without digits, so this test also
        // catches a segment that is not a number.
        if (pos < 1 || len < 1) table_fault("bad segment", row);
        segments.push_back({pos, len});
    }
    // split drops empty pieces, so a key written as a lone '+' arrives here with no segments.
    if (segments.empty()) table_fault("key without segments", row);
    // Every segment modifiable; a dup key allows duplicates.
    return rm::KeyDefinition(std::move(segments), duplicates ? rm::kFlagDuplicates | rm::kFlagModifiable : rm::kFlagModifiable);
}

// Gives the width find_row compares with; resize would also cut a longer name, so table names must
// stay within eight characters.
std::string pad8(std::string_view name) {
    std::string s(name);
    s.resize(8, ' ');
    return s;
}

struct Tables {
    std::vector<FileRow> rows;
    std::vector<CatalogueEntry> entries;
};

// The limits are inclusive: a record of 171 bytes gets pages of 1024, one of 434 gets 2048 and one
// of 2155 gets 4096.
std::uint16_t page_size_for(std::size_t record_length) {
    if (record_length <= 400) return 1024;
    if (record_length <= 1000) return 2048;
    return 4096;
}

// The last record byte that any key touches. For OAHOA12 the segment 111/5 reaches furthest, 111 +
// 5 - 1 = 115.
std::size_t key_extent(const FileRow& d) {
    std::size_t end = 0;
    for (const auto& k : d.keys)
        for (const auto& s : k.segments) end = std::max<std::size_t>(end, static_cast<std::size_t>(s.position + s.length - 1));
    return end;
}

// The key areas of each file-access routine, as its callers pass them,
// and the key whose value each carries.  A routine not listed takes areas
// for keys 1, 2, ... in order.  An area shorter than its key cannot carry
// it (OAHOA02's second area, 12 bytes, for key 3 of 29); that key's value
// is then taken from the record.
struct AreaList {
    const char* names;
    std::vector<int> keys;
};

// A routine named with an empty list is still listed, so it gets no key areas at all. Without its
// line here, OAHOA90, which has two keys, would be given an area for key 1.
const std::vector<AreaList>& area_lists() {
    static const std::vector<AreaList> lists = {
        {"OAHOA01", {1}},                                                    // 10
        {"OAHOA02 OAHOA110 OAHOA56 OAHOA113 OAHOA02A", {2, 3, 4, 5, 6, 7}},  // 29 12 44 24 22 21
        {"OAHOA03", {1}},                                                    // 18
        {"OAHOA04 OAHOA04A OAHOA46 OAHOA86", {1, 3, 4}},                     // 48 42 42
        {"OAHOA05 OAHOA92", {1, 2}},                                         // 47 23
        {"OAHOA50", {1}},                                                    // 34
        {"OAHOA87 OAHOA90 OAHOA90A OAHOA99", {}},                            // none
    };
    return lists;
}

void add_entry(Tables& t, std::string name, std::string path_tail, std::size_t record_length, Creation creation,
               const FileRow* row, bool is_routine) {
    CatalogueEntry e;
    e.name = std::move(name);
    e.path_tail = std::move(path_tail);
    // The length is narrowed to 16 bits; a record longer than 65535 bytes would wrap without
    // notice.
    e.record_length = static_cast<std::uint16_t>(record_length);
    e.page_size = page_size_for(record_length);
    e.creation = creation;
    e.row = row;
    e.is_routine = is_routine;
    if (is_routine) {
        bool listed = false;
        for (const auto& l : area_lists()) {
            for (const auto& n : split(l.names, ' '))
                if (n == e.name) {
                    e.key_area_keys = l.keys;
                    listed = true;
                }
        }
        // Key 0 is left out, so a row with three keys, such as OAHOA63, gets areas for keys 1 and
        // 2, and a row with a single key gets none.
        if (!listed && row != nullptr)
            for (std::size_t k = 1; k < row->keys.size(); ++k) e.key_area_keys.push_back(static_cast<int>(k));
    }
    t.entries.push_back(std::move(e));
}

const Tables& tables() {
    static const Tables t = [] {
        Tables t;
        t.rows.reserve(std::size(kRows) + 1);
        // The first pass only parses and pushes the rows; entries wait for the second pass because
        // they keep the addresses of these elements.
        for (const Row& row : kRows) {
            FileRow d;
            for (const auto& n : split(row.names, ' ')) d.names.push_back(pad8(n));
            for (const auto& k : split(row.keys, ';')) d.keys.push_back(parse_key(k, row.names));
            d.creatable = row.creatable;
            // A row must define from one to nine keys; OAHOA12 uses all nine.
            if (d.keys.empty() || d.keys.size() > 9) table_fault("key count", row.names);
            // A key of several segments must be marked "dup" in the table; a unique key has to be
            // one unbroken run of bytes.
            for (const auto& k : d.keys)
                if (!k.duplicates && k.segments.size() != 1) table_fault("unique key of several segments", row.names);
            t.rows.push_back(std::move(d));
        }
        // The record-image log: key 0 unique over the 61-byte header, which
        // takes in the sequence number.
        t.rows.push_back(FileRow{{pad8("INTEGRA")}, {parse_key("1/61 unique", "INTEGRA")}, false});

        // Runs over kRows and not t.rows, because the INTEGRA row pushed last has no table text to
        // pair with. From here on no row may be added beyond the reserved room: the vector would
        // move and the row pointers in the entries would dangle.
        for (std::size_t i = 0; i < std::size(kRows); ++i) {
            const FileRow& d = t.rows[i];
            auto lengths = split(kRows[i].record_lengths, ' ');
            if (lengths.size() != d.names.size()) table_fault("record lengths", kRows[i].names);
            std::size_t first = static_cast<std::size_t>(std::atoi(lengths[0].c_str()));
            for (std::size_t n = 0; n < d.names.size(); ++n) {
                std::size_t len = static_cast<std::size_t>(std::atoi(lengths[n].c_str()));
                // A length of 0 borrows the first length of the row, or the key extent when that
                // is 0 too. In the OAHOA02 row, OAHOA56 gets 434 while OAHOA113 keeps its own 708;
                // OAHOA12 gets 115.
                if (len == 0) len = first != 0 ? first : key_extent(d);
                // A record must hold its keys whole: the account keys reach byte 355, so 434
                // passes and a length of 354 would abort.
                if (len < key_extent(d)) table_fault("key beyond the record", kRows[i].names);
                std::string name = d.names[n];
                // The padding added by pad8 comes off again, or the path would read "OAHOA01 .DAT"
                // and the entry's name would carry a blank.
                name.erase(name.find_last_not_of(' ') + 1);
                // Goes by name and not by row: OAHOA04A and OAHOA46 share the row of these two but
                // are entered as plain data files.
                bool movement = name == "OAHOA04" || name == "OAHOA86";
                add_entry(t, name, "\\VARQ\\DATOS\\" + name + ".DAT", len,
                          movement ? Creation::kMovementFile : Creation::kDataFile, &d, true);
            }
        }
        // The back of the list is still the INTEGRA row, whose key is attached here; as no
        // routine, it gets no key areas.
        add_entry(t, "INTEGRA", "\\VARQ\\DATOS\\INTEGRA.DAT", 3571, Creation::kDataFile, &t.rows.back(), false);
        // The report spool creates its files itself when they are missing;
        // SPOLA02 names the lines files (one per report, same folder).
        add_entry(t, "SPOLA01", "\\VARQ\\SPOOL\\SPOLA01.DAT", 208, Creation::kNotCreated, nullptr, false);
        add_entry(t, "SPOLA02", "\\VARQ\\SPOOL\\SPOLA02.DAT", 318, Creation::kNotCreated, nullptr, false);
        add_entry(t, "SPOLA03", "\\VARQ\\SPOOL\\SPOLA03.DAT", 96, Creation::kNotCreated, nullptr, false);
        // Returning the local keeps the row pointers good, since a moved vector hands over its
        // storage and its elements stay where they are.
        return t;
    }();
    return t;
}

bool same_name(std::string_view a, std::string_view b) { return fld::upper(a) == fld::upper(b); }

}  // namespace

// Counts segments over all keys, not keys: the account row has 8 keys and 29 segments.
std::size_t FileRow::segment_count() const {
    std::size_t n = 0;
    for (const auto& k : keys) n += k.segments.size();
    return n;
}

rm::FileDefinition CatalogueEntry::layout() const {
    rm::FileDefinition s(record_length, page_size, rm::kFileFlagBalancedIndexes);
    // Entries without a row, the three SPOLA files, give a definition with no keys.
    if (row != nullptr) s.keys = row->keys;
    return s;
}

// The name must come blank-padded to eight characters and in the table's case: "OAHOA01 " is
// found, while "OAHOA01" returns null. With creatable_only set, a row marked false is passed over
// as if absent.
const FileRow* find_row(std::string_view name8, bool creatable_only) {
    if (name8.size() != 8) return nullptr;
    for (const auto& d : tables().rows) {
        if (creatable_only && !d.creatable) continue;
        for (const auto& n : d.names)
            if (n == name8) return &d;
    }
    return nullptr;
}

std::span<const FileRow> rows() { return tables().rows; }

std::span<const CatalogueEntry> catalogue_entries() { return tables().entries; }

// Searches by the unpadded entry name and ignores case, unlike find_row; it also covers the spool
// files, which have no row. Null means the name is not in the catalogue.
const CatalogueEntry* find_file(std::string_view logical_name) {
    for (const auto& e : tables().entries)
        if (same_name(e.name, logical_name)) return &e;
    return nullptr;
}

// The drive letter is made a string first, because adding a char to a literal would move the
// pointer and not join text. Drive 'C' and OAHOA01 give C:\VARQ\DATOS\OAHOA01.DAT.
std::string windows_path(const CatalogueEntry& e, char drive) { return std::string(1, drive) + ":" + e.path_tail; }

// The 42 nines fill key 0 of the OAHOA04 row (1/42), so no key made of digits sorts after this
// record. The 129 zeros bring it to 171 bytes, the record length of OAHOA04 and OAHOA86; a change
// to that length must be matched here.
std::string initial_movement_record() { return std::string(42, '9') + std::string(129, '0'); }

}  // namespace vq::file_definitions

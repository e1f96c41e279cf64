/*
 * Maps a savings file's three-character number to the layout facts needed to find and recognise
 * one account's records in it. A caller takes a row from the constant table, has the search key
 * built in its record buffer, reads, and then tests the record found before treating it as the
 * account's. Key building and the ownership test switch on the same shape number and must agree
 * byte for byte, so a change to one shape belongs in both. Nothing here reads a file or keeps
 * state between calls.
 */
#include "programa/holds-utilities/purge_table.h"

#include <algorithm>
#include <cstring>

namespace vq::purge {
namespace {

constexpr Blanks kHoldTail{50, 79};

// clang-format off
constexpr Row kRows[] = {
    {"03 ", 260, 2, 29, {}},
    {"04 ", 171, 1, 42, {}},
    {"05 ", 150, 1, 80, kHoldTail},
    {"06 ", 129, 1, 42, {}},
    {"08 ", 427, 1, 21, {}},
    {"09 ", 38, 1, 21, {}},
    {"17 ", 108, 3, 19, {}},
    {"23 ", 142, 1, 21, {}},
    {"26 ", 34, 3, 19, {}},
    {"27 ", 466, 1, 21, {}},
    {"30 ", 53, 1, 31, {}},
    {"31 ", 69, 1, 39, {}},
    {"32 ", 69, 1, 31, {}},
    {"33 ", 63, 1, 31, {}},
    {"34 ", 73, 3, 19, {}},
    {"35 ", 191, 1, 21, {}},
    {"38 ", 30, 3, 21, {}},  // key 0 of 21 bytes: the shape-3 bytes, then "00"
    {"42 ", 94, 1, 21, {}},
    {"43 ", 30, 3, 19, {}},
    {"44 ", 141, 1, 21, {}},
    {"53 ", 56, 1, 35, {}},
    {"61 ", 171, 1, 42, {}},
    {"62 ", 58, 1, 29, {}},
    {"64 ", 105, 1, 35, {}},
    {"67 ", 146, 1, 47, {}},
    {"68 ", 154, 1, 47, {}},
    {"71 ", 171, 1, 42, {}},
    {"79 ", 163, 1, 37, {}},
    {"80 ", 59, 1, 21, {}},
    {"81 ", 123, 1, 21, {}},
    {"82 ", 58, 1, 21, {}},
    {"84 ", 62, 1, 30, {}},
    {"85 ", 221, 1, 80, kHoldTail},
    {"86 ", 171, 1, 42, {}},
    {"87 ", 100, 1, 29, {}},
    {"88 ", 50, 1, 21, {}},
    {"90 ", 1855, 2, 29, {}},
    {"93 ", 58, 1, 29, {}},
    {"94 ", 191, 1, 21, {}},
    {"95 ", 51, 1, 21, {}},
    {"96 ", 222, 1, 41, {21, 40}},
    {"100", 144, 1, 84, {21, 45}},
    {"101", 823, 1, 37, {}},
    {"102", 50, 1, 21, {}},
    {"103", 50, 1, 21, {}},
    {"104", 132, 4, 42, {}},
    {"105", 191, 1, 21, {}},
    {"106", 42, 1, 21, {}},
    {"107", 141, 1, 21, {}},
    {"110", 434, 1, 21, {}},
    {"111", 91, 1, 41, {}},
    {"112", 44, 1, 21, {}},
    {"113", 708, 1, 21, {}, true},
};
// clang-format on

static_assert(std::size(kRows) == 53);

// Offsets are unchecked: the caller's area must hold to + n bytes and the account record from + n.
void move(std::span<std::uint8_t> area, std::size_t to, fld::CBytes account, std::size_t from, std::size_t n) {
    std::memcpy(area.data() + to, account.data() + from, n);
}

bool same(std::span<const std::uint8_t> area, std::size_t at, fld::CBytes account, std::size_t from, std::size_t n) {
    return std::memcmp(area.data() + at, account.data() + from, n) == 0;
}

}  // namespace

std::span<const Row> rows() { return kRows; }

// The match is exact, trailing blank included: "03 " finds a row, "03" gives null. The pointer
// refers to the constant table, so it stays valid and is not freed.
const Row* find_row(std::string_view number3) {
    for (const Row& r : kRows)
        if (r.number == number3) return &r;
    return nullptr;
}

std::string label(const Row& row) {
    std::string s = "Oahoa" + std::string(row.number);
    s.resize(8, ' ');
    return s;
}

// Only the first search_length bytes are set; the rest of the area keeps its old content.
void build_search_key(const Row& row, fld::CBytes k, std::span<std::uint8_t> rec) {
    std::memset(rec.data(), '0', row.search_length);
    switch (row.shape) {
        case 1:
            move(rec, 0, k, 0, 21);
            break;
        case 2:
            move(rec, 0, k, 0, 4);
            move(rec, 4, k, 7, 6);
            move(rec, 10, k, 4, 3);
            move(rec, 13, k, 13, 8);
            break;
        // Bytes k[7..8] are dropped here, so products "002" and "012" build the same key;
        // belongs_to tells them apart.
        case 3:
            move(rec, 0, k, 0, 7);
            move(rec, 7, k, 9, 1);
            move(rec, 8, k, 10, 11);
            break;
        case 4:
            move(rec, 0, k, 0, 4);
            move(rec, 4, k, 102, 20);
            break;
    }
    // Runs last because it overwrites the '0' filler. Both ends are inclusive: 50 to 79 blanks 30
    // bytes.
    if (row.blanks.to != 0) std::memset(rec.data() + row.blanks.from, ' ', row.blanks.to - row.blanks.from + 1);
}

// Filler and blanks after the account bytes are not compared, so records differing only there all
// match.
bool belongs_to(const Row& row, fld::CBytes k, std::span<const std::uint8_t> rec) {
    switch (row.shape) {
        case 1:
            return same(rec, 0, k, 0, 21);
        case 2:
            return same(rec, 0, k, 0, 4) && same(rec, 4, k, 7, 6) && same(rec, 10, k, 4, 3) && same(rec, 13, k, 13, 8);
        case 3:
            return same(rec, 0, k, 0, 7) && same(rec, 8, k, 10, 11) && k[7] == '0' && k[8] == '0' && k[9] == rec[7];
        case 4:
            return same(rec, 0, k, 0, 4) && same(rec, 4, k, 102, 20);
    }
    // An unknown shape matches no record.
    return false;
}

}  // namespace vq::purge

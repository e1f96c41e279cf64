// PURGE-FILE-TABLE: for each of the 53 savings data files the account
// purge handles, the size of its record area, how the search of the
// account's first record on key 0 is built from the ACCOUNT-RECORD, and
// which bytes of a record found must equal the account's for it to be
// deleted.  A row is chosen by the three characters after "OAHOA" in the
// catalogue name ("03 " for OAHOA03, "100" for OAHOA100).
//
// k[i] is byte i of the ACCOUNT-RECORD (k[0..20] the ACCOUNT-KEY,
// k[102..121] the holder identification), rec[i] byte i of the record
// area.  The search key fills its length with '0', then:
//   shape 1  rec[0..20] = k[0..20]; compared: the same 21 bytes;
//   shape 2  (rate and term files) rec[0..3] = k[0..3], rec[4..9] =
//            k[7..12] (product, currency), rec[10..12] = k[4..6] (office),
//            rec[13..20] = k[13..20]; compared: the same bytes;
//   shape 3  (product held as one digit) rec[0..6] = k[0..6], rec[7] =
//            k[9], rec[8..18] = k[10..20]; compared: those bytes, and the
//            account's product equal as a number to the one digit
//            (k[7..8] = "00"), so an account of product 10 or above has
//            no records there;
//   shape 4  (holder) rec[0..3] = k[0..3], rec[4..23] = k[102..121];
//            compared: the same bytes, so every attachment of the holder in
//            the institution goes, whichever account it was made for;
// and a few rows put blanks after the account bytes (OAHOA05 and OAHOA85
// rec[50..79], OAHOA96 rec[21..40], OAHOA100 rec[21..45]).
//
// The search-key length of a row is never shorter than the file's key 0
// as the savings file table defines it: OAHOA38 (key 0 of 21 bytes) is
// searched with 21, the shape-3 bytes followed by "00".
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "layouts/fields.h"

namespace vq::purge {

inline constexpr std::size_t kLargestArea = 1855;  // OAHOA90

struct Blanks {
    std::size_t from = 0, to = 0;  // rec[from..to], 0..0 none
};

struct Row {
    std::string_view number;  // the three characters after "OAHOA"
    std::size_t area;         // record area in bytes (and image length)
    int shape;                // 1 to 4
    std::size_t search_length;
    Blanks blanks;
    bool skip_while_marked = false;  // OAHOA113 while the run marker reads "OAHOT113"
};

std::span<const Row> rows();
// The row of the three characters after "OAHOA"; null when none.
const Row* find_row(std::string_view number3);

// "Oahoa" + the number, 8 characters ("Oahoa03 ", "Oahoa100").
std::string label(const Row& row);

// The search key in the first bytes of `area`, from the ACCOUNT-RECORD.
void build_search_key(const Row& row, fld::CBytes account, std::span<std::uint8_t> area);
// Whether the record in `area` is the account's by the row's compared bytes.
bool belongs_to(const Row& row, fld::CBytes account, std::span<const std::uint8_t> area);

}  // namespace vq::purge

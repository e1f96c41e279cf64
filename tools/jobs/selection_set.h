// The three selection files of offices, products and currencies that the
// suite's menu writes before it calls a listing that reads them (the
// balance listing, the maturity report, the movement selection), and the
// name areas it hands to the listing.
//
//     jobs::SelectionSet s(selection::kListingNameSize);
//     if (!s.write(c, {"001"}, {}, {}, error)) ...the reason...
//     host::call("OAHOR58", {c.area(), option, s.offices(), s.products(), s.currencies()});
//
// What it promises
//   * A list left empty chooses every code of the institution: every office
//     of SCONA05, every product and every currency of OAHOA01.
//   * The files are written in the temporary folder under the names "OFI",
//     "PRO" and "MON" followed by the user number, through the menu's
//     selection writer (a file of that name is replaced).  The name areas
//     hold the drive letter and the file's own name, blank between, as the
//     menu hands them: the listing completes the folder.
//   * A file that cannot be written is refused with its reason; the name
//     areas are then not to be used.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "layouts/area.h"
#include "layouts/common_area.h"

namespace vq::jobs {

class SelectionSet {
public:
    // Name areas of `name_size` characters (45 for the listings, 250 for
    // the maturity report).
    explicit SelectionSet(std::size_t name_size)
        : offices_(name_size, ' '), products_(name_size, ' '), currencies_(name_size, ' ') {}

    bool write(ca::CommonArea c, std::vector<std::string> offices, std::vector<std::string> products,
               std::vector<std::string> currencies, std::string& error);

    call_args::Area offices() { return call_args::Area{offices_.data(), offices_.size()}; }
    call_args::Area products() { return call_args::Area{products_.data(), products_.size()}; }
    call_args::Area currencies() { return call_args::Area{currencies_.data(), currencies_.size()}; }

private:
    std::vector<std::uint8_t> offices_, products_, currencies_;
};

}  // namespace vq::jobs

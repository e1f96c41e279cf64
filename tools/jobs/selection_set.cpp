/*
 * Writes the three selection files a listing reads and fills the name areas that tell the listing
 * which files they are. write first completes the lists left empty from the office and product
 * files, then fills one area and writes one file for each kind. The areas handed out by the class
 * point into the object, so it has to outlive the listing's call, and write has to succeed before
 * they are used.
 */
#include "tools/jobs/selection_set.h"

#include <cstring>
#include <set>

#include "layouts/product_records.h"
#include "layouts/system_records.h"
#include "modules/menu/selection_writer.h"
#include "platform/rm/btrieve.h"
#include "procedures/access_call.h"
#include "procedures/selection_files.h"

namespace vq::jobs {
namespace {

// Every office of SCONA05 and every product and currency of OAHOA01 of
// the institution.
void every_code(ca::CommonArea c, std::set<std::string>& offices, std::set<std::string>& products,
                std::set<std::string>& currencies) {
    const std::string institution(ca::institution_code.get(c));
    office::Record o;
    std::uint8_t office_area[office::kKeyAreaSize];
    std::memset(office_area, ' ', sizeof office_area);
    // The first pass asks for the first record and later passes for the next. Any status but kOk
    // ends the scan, and the codes gathered until then stay.
    for (int f = rm::kGetFirst; access::call(c, "SCONA05", f, o, {office_area}) == rm::kOk; f = rm::kGetNext)
        if (office::institution_code.equals(o, institution)) offices.insert(std::string(office::office_code.get(o)));
    access::call(c, "SCONA05", rm::kClose, o, {office_area});
    product::Record p;
    std::uint8_t product_area[product::kKeySize];
    std::memset(product_area, ' ', sizeof product_area);
    for (int f = rm::kGetFirst; access::call(c, "OAHOA01", f, p, {product_area}) == rm::kOk; f = rm::kGetNext)
        if (product::institution_code.equals(p, institution)) {
            products.insert(std::string(product::product_code.get(p)));
            // Several products can share a currency; the set keeps it once. Two products in one
            // currency give two product codes and one currency code, both in sorted order.
            currencies.insert(std::string(product::currency_code.get(p)));
        }
    access::call(c, "OAHOA01", rm::kClose, p, {product_area});
}

}  // namespace

bool SelectionSet::write(ca::CommonArea c, std::vector<std::string> offices, std::vector<std::string> products,
                         std::vector<std::string> currencies, std::string& error) {
    // One empty list is enough to start the scan, but only empty lists are filled from it:
    // {"001"}, {}, {} keeps its single office.
    if (offices.empty() || products.empty() || currencies.empty()) {
        std::set<std::string> all_offices, all_products, all_currencies;
        every_code(c, all_offices, all_products, all_currencies);
        if (offices.empty()) offices.assign(all_offices.begin(), all_offices.end());
        if (products.empty()) products.assign(all_products.begin(), all_products.end());
        if (currencies.empty()) currencies.assign(all_currencies.begin(), all_currencies.end());
    }
    const char drive = ca::data_drive_letter.get(c)[0];
    const std::string user(ca::user_number.text(c));
    // codes and area are references, so filling f.area below changes the member that the accessors
    // hand out.
    struct File {
        selection::Kind kind;
        const std::vector<std::string>& codes;
        std::string own_name;
        std::vector<std::uint8_t>& area;
    } files[3] = {{selection::Kind::Offices, offices, "OFI" + user, offices_},
                  {selection::Kind::Products, products, "PRO" + user, products_},
                  {selection::Kind::Currencies, currencies, "MON" + user, currencies_}};
    for (File& f : files) {
        // Blanks the whole area each time, so that a second write leaves nothing of an earlier
        // name.
        std::fill(f.area.begin(), f.area.end(), ' ');
        f.area[0] = static_cast<std::uint8_t>(drive);
        // The copy does not look at the area's size: name_size has to cover kNameStart plus the
        // three letters and the user number.
        std::memcpy(f.area.data() + selection::kNameStart, f.own_name.data(), f.own_name.size());
        const std::string path = std::string(1, drive) + std::string(selection::kTempFolder) + f.own_name;
        // The first failure ends the loop; files written before it stay on the drive.
        if (!menu::write_selection_file(path, f.kind, f.codes, error)) return false;
    }
    return true;
}

}  // namespace vq::jobs

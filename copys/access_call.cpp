/*
 * Carries file-routine calls over a list of raw areas: one side writes integers as fixed-width
 * digit fields and reads back a status, the other checks and unpacks the same list. The areas hold
 * no tags, so both sides must keep the same order and widths: common area, function, record, key
 * areas, result, key number, mode.
 */
#include "copys/access_call.h"

#include <cstdio>
#include <vector>

namespace vq::access {

int call(ca::CommonArea c, std::string_view routine, int function, std::span<std::uint8_t> record,
         std::initializer_list<std::span<std::uint8_t>> key_areas, int key_number, int mode) {
    std::uint8_t func[5], result[7], keyno[4], md[3];
    fld::display_set(fld::Bytes(func, 5), Decimal::integer(function), 0, false);
    // Preset to zero, so a routine that leaves the result alone reads back as status 0.
    fld::display_set(fld::Bytes(result, 7), Decimal::integer(0), 0, false);
    fld::display_set(fld::Bytes(keyno, 4), Decimal::integer(key_number), 0, false);
    fld::display_set(fld::Bytes(md, 3), Decimal::integer(mode), 0, true);
    std::vector<host::Area> args;
    args.reserve(6 + key_areas.size());
    args.push_back(c.area());
    args.push_back(host::area(func));
    args.push_back(host::area(record));
    for (auto k : key_areas) args.push_back(host::area(k));
    args.push_back(host::area(result));
    args.push_back(host::area(keyno));
    args.push_back(host::area(md));
    if (!host::try_call(routine, host::Args(args.data(), args.size()))) return kNotOpen;
    return static_cast<int>(fld::display_get(fld::CBytes(result, 7), 0, false, nullptr).units());
}

Received receive(host::Args args, std::size_t key_area_count) {
    Received r{ca::CommonArea{nullptr}};
    // The count is tested first, which keeps the indexing in range. With two key areas the list
    // has 8 entries, and result, key number and mode are entries 5, 6 and 7.
    if (args.size() != 6 + key_area_count || args[0].size < ca::kSize || args[1].size < 5 ||
        args[3 + key_area_count].size < 7 || args[4 + key_area_count].size < 4 || args[5 + key_area_count].size < 3)
        return r;
    r.c = ca::CommonArea{args[0].data};
    r.function = static_cast<int>(fld::display_get(fld::CBytes(args[1].data, 5), 0, false, nullptr).units());
    r.record = args[2].bytes();
    r.key_areas = args.subspan(3, key_area_count);
    r.result = args[3 + key_area_count].data;
    r.key_number = static_cast<int>(fld::display_get(fld::CBytes(args[4 + key_area_count].data, 4), 0, false, nullptr).units());
    r.mode = static_cast<int>(fld::display_get(fld::CBytes(args[5 + key_area_count].data, 3), 0, true, nullptr).units());
    r.well_formed = true;
    return r;
}

void set_result(const Received& r, int status) {
    // Writes straight into the caller's area, which call decodes once the routine returns.
    if (r.result != nullptr) fld::display_set(fld::Bytes(r.result, 7), Decimal::integer(status), 0, false);
}

}  // namespace vq::access

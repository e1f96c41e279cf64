/*
 * Carries a file-access call between caller and routine, with its numbers as display digits.
 * `call` packs them, lays out the areas by position and runs the routine by name; on the other
 * side `receive` unpacks the same list, and `set_result` writes the status into the caller's own
 * buffer, where `call` reads it. The order and widths must therefore agree in `call` and
 * `receive`.
 */
#include "procedures/access_call.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vq::access {
namespace {

// The number items of the call, written and read the way fld::display_set
// and fld::display_get do; plain digits take a short path, anything else
// (a sign, a character that is not a digit) the general one.
void put_number(std::uint8_t* p, std::size_t n, int v, bool is_signed) {
    if (v < 0 && !is_signed) {
        fld::display_set(fld::Bytes(p, n), Decimal::integer(v), 0, false);
        return;
    }
    // Negating as unsigned keeps the lowest int from overflowing.
    unsigned u = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
    std::memset(p, '0', n);
    bool all_zero = true;
    // Fills from the right and drops digits that do not fit: 12345 in 4 places gives 2345.
    for (std::size_t i = n; i-- > 0 && u != 0; u /= 10) {
        p[i] = static_cast<std::uint8_t>('0' + u % 10);
        all_zero = all_zero && p[i] == '0';
    }
    // The sign goes into the last digit: -2 in 3 places is '0', '0', 0x72. Digits that are all
    // zero stay unsigned.
    if (v < 0 && !all_zero) p[n - 1] = static_cast<std::uint8_t>(0x70 + (p[n - 1] - '0'));
}

int get_number(const std::uint8_t* p, std::size_t n, bool is_signed) {
    int v = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // One non-digit sends the whole field to the general reader, as the 0x72 of a negative
        // mode does.
        if (p[i] < '0' || p[i] > '9') return static_cast<int>(fld::display_get(fld::CBytes(p, n), 0, is_signed, nullptr).units());
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

}  // namespace

int call(ca::CommonArea c, std::string_view routine, int function, std::span<std::uint8_t> record,
         std::initializer_list<std::span<std::uint8_t>> key_areas, int key_number, int mode) {
    std::uint8_t func[5], result[7], keyno[4], md[3];
    put_number(func, 5, function, false);
    put_number(result, 7, 0, false);
    put_number(keyno, 4, key_number, false);
    put_number(md, 3, mode, true);
    // The argument list on the stack; a call with more key areas than a
    // file has keys takes the heap.
    constexpr std::size_t kOnStack = 6 + 16;
    // Room for the six fixed items and 16 key areas; a 17th moves the list to `more`.
    std::array<call_args::Area, kOnStack> fixed;
    std::vector<call_args::Area> more;
    call_args::Area* args = fixed.data();
    if (6 + key_areas.size() > kOnStack) {
        more.resize(6 + key_areas.size());
        args = more.data();
    }
    std::size_t n = 0;
    args[n++] = c.area();
    args[n++] = call_args::area(func);
    args[n++] = call_args::area(record);
    for (auto k : key_areas) args[n++] = call_args::area(k);
    args[n++] = call_args::area(result);
    args[n++] = call_args::area(keyno);
    args[n++] = call_args::area(md);
    if (!host::try_call(routine, call_args::Args(args, n))) return rm::kNotOpen;
    return get_number(result, 7, false);
}

Received receive(call_args::Args args, std::size_t key_area_count) {
    Received r{ca::CommonArea{nullptr}};
    // The count is tested first, so the indexes after it exist. With 3 key areas the list has 9
    // items, with the result at 6. A refused list leaves `result` null, and set_result then does
    // nothing.
    if (args.size() != 6 + key_area_count || args[0].size < ca::kSize || args[1].size < 5 ||
        args[3 + key_area_count].size < 7 || args[4 + key_area_count].size < 4 || args[5 + key_area_count].size < 3)
        return r;
    r.c = ca::CommonArea{args[0].data};
    r.function = get_number(args[1].data, 5, false);
    r.record = args[2].bytes();
    r.key_areas = args.subspan(3, key_area_count);
    r.result = args[3 + key_area_count].data;
    r.key_number = get_number(args[4 + key_area_count].data, 4, false);
    r.mode = get_number(args[5 + key_area_count].data, 3, true);
    r.well_formed = true;
    return r;
}

void set_result(const Received& r, int status) {
    if (r.result != nullptr) put_number(r.result, 7, status, false);
}

}  // namespace vq::access

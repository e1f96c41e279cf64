/*
 * Keeps the loan record and the routine's 18 further areas in one object and passes them together,
 * in order, on a call and at close-down.
 */
#include "procedures/loans.h"

#include <cstring>

namespace vq::loans {

// Checked at compile time: if the sizes and the block disagreed, `area` could hand out bytes past
// its end.
static_assert(sizeof(LoanArea::areas) == [] {
    std::size_t n = 0;
    for (std::size_t s : loan::kAreaSizes) n += s;
    return n;
}());

LoanArea::LoanArea() { std::memset(areas, ' ', sizeof areas); }

// The start is the sum of the sizes before it; `n` must be 0 to 17 and is not checked.
std::span<std::uint8_t> LoanArea::area(std::size_t n) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < n; ++i) at += loan::kAreaSizes[i];
    return {areas + at, loan::kAreaSizes[n]};
}

int LoanArea::call(ca::CommonArea c, run::Frame& f, int function, int mode) {
    return f.access(c, kRoutine, function, record.span(),
                    {area(0), area(1), area(2), area(3), area(4), area(5), area(6), area(7), area(8), area(9),
                     area(10), area(11), area(12), area(13), area(14), area(15), area(16), area(17)},
                    0, mode);
}

run::FileToClose LoanArea::to_close() {
    run::FileToClose file{kRoutine, record.span()};
    for (std::size_t n = 0; n < 18; ++n) file.key_areas.push_back(area(n));
    return file;
}

}  // namespace vq::loans

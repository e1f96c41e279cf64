/*
 * Empties a fee table's ranges in place, leaving its key and reserved bytes alone.
 */
#include "layouts/fee_records.h"

namespace vq::fee_table {

void clear_ranges(Bytes r) {
    for (int i = 1; i <= kRangeCount; ++i) {
        Bytes b = range(r, i);
        // A new Record holds blanks, which are invalid packed decimals, so zeros must be encoded.
        range_field::lower_bound.set(b, Decimal(0, 2));
        range_field::upper_bound.set(b, Decimal(0, 2));
        range_field::rate.set(b, Decimal(0, 5));
        range_field::fixed_fee.set(b, Decimal(0, 2));
    }
}

}  // namespace vq::fee_table

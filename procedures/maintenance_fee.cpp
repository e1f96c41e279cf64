/*
 * Works out a maintenance fee and prepares the movement that charges it. A run takes the amount
 * from `fee_from_table` or `special_fee_charged`, and `fill_movement` puts it in the record.
 * `already_charged` searches by the same key values that `fill_movement` stores, so the two must
 * be changed together.
 */
#include "procedures/maintenance_fee.h"

#include "layouts/account_record.h"
#include "layouts/fee_records.h"
#include "platform/rm/btrieve.h"

namespace vq::maintenance_fee {

Decimal fee_from_table(fld::CBytes table, const Decimal& balance) {
    using namespace fee_table::range_field;
    for (int i = 1; i <= fee_table::kRangeCount; ++i) {
        const fld::CBytes range = fee_table::range(table, i);
        const Decimal lower = lower_bound.get(range);
        const Decimal upper = upper_bound.get(range);
        // Tested before the balance is compared; otherwise a zero balance would match an unused 0
        // to 0 range and take its fee.
        if (lower.is_zero() && upper.is_zero()) break;
        // Where two ranges share a bound, the lower-numbered one wins.
        if (lower <= balance && balance <= upper) {
            const Decimal rate_percent = rate.get(range);
            if (rate_percent.is_zero()) return fixed_fee.get(range);
            // A balance of 1250.50 at a rate of 1.5 gives 18.7575, charged as 18.75; rounding
            // would give 18.76.
            return Decimal::divide(balance * rate_percent, Decimal::integer(100), 2, Round::Cut);
        }
    }
    return Decimal(0, 2);
}

Decimal special_fee_charged(fld::CBytes special) { return special_fee::fee.get(special).abs(); }

void fill_movement(ca::CommonArea c, movement::Record& m, fld::CBytes account, const FeeMovement& fee) {
    using namespace movement;
    fld::copy_bytes(account_key, m, account::key, account);
    fld::copy_bytes(movement_date, m, ca::process_date, c);
    // Must be the same run time that is passed to `already_charged`, or a restarted run will not
    // find this movement.
    movement_time.set(m, Decimal::parse(fee.time));
    office.set(m, "000");
    movement_code.set(m, kFeeCode);
    movement_kind.set(m, std::int64_t{4});
    reference_kind.set(m, std::int64_t{0});
    operation.set(m, "000000");
    operation_number.set(m, fee.operation_number);
    operation_reference_2.set(m, "000");
    operation_reference_3.set(m, "");
    operation_reference_4.set(m, "");
    reference_text.set(m, "");
    amount.set(m, fee.amount);
    operation_date.set(m, std::int64_t{0});
    fld::copy_bytes(value_date, m, ca::process_date, c);
    description.set(m, fee.description.substr(0, description.width));
    debit_credit_class.set(m, kDebit);
    stamp_user.set(m, ca::user_number.get(c));
    stamp_station.set(m, ca::station_number.get(c));
    stamp_marker.set(m, "1");
    stamp_date.set(m, fee.stamp_date);
}

// The search key is written into `area.record`, so a movement to be inserted from that area has to
// be filled after this call. False alone does not mean the account is free to charge: `status`
// must also be `kOk`.
bool already_charged(ca::CommonArea c, run::Frame& f, movements::MovementArea& area, fld::CBytes account, std::string_view time,
                     int& status) {
    movement::Record& m = area.record;
    fld::copy_bytes(movement::account_key, m, account::key, account);
    fld::copy_bytes(movement::movement_date, m, ca::process_date, c);
    movement::movement_time.set(m, Decimal::parse(time));
    movement::office.set(m, "000");
    movement::movement_code.set(m, kFeeCode);
    status = area.call(c, f, rm::kGetEqual);
    if (status == rm::kOk) return true;
    // Not found is the normal answer for an uncharged account, so it is turned into success and
    // `status` keeps only real failures.
    if (status == rm::kKeyNotFound) status = rm::kOk;
    return false;
}

// Eleven characters in all; with the year at the end, each process year has its own counter.
std::string counter_key(ca::CommonArea c) { return "0001   " + std::string(ca::process_date.text(c).substr(0, 4)); }

}  // namespace vq::maintenance_fee

/*
 * Fills a dormant account's block record in the caller's buffer and writes no file, so the insert
 * is left to the caller.
 */
#include "layouts/block_record.h"

namespace vq::block {

void fill_dormant(Bytes r, std::string_view account_key21, std::int64_t user_number, std::int64_t station_number,
                  std::int64_t time_hhmmsscc, std::int64_t process_date) {
    account_key.set(r, account_key21);
    reason_1.set(r, kDormantReason);
    // Clears text an earlier record may have left in a reused buffer.
    reason_2.set(r, "");
    reason_3.set(r, "");
    reason_4.set(r, "");
    reason_5.set(r, "");
    stamp_user.set(r, user_number);
    stamp_station.set(r, station_number);
    stamp_time.set(r, time_hhmmsscc);
    stamp_marker.set(r, "1");
    stamp_date.set(r, process_date);
}

}  // namespace vq::block

/*
 * Inserts records into the movement file and builds the interest movement of a close run.
 * `fill_interest_movement` prepares the record inside a `MovementArea`; `write` then sends it
 * through `call` and logs its image once the insert has succeeded. The caller passes the same area
 * to both.
 */
#include "procedures/movement_file.h"

#include <cstring>

#include "platform/host/clock.h"

namespace vq::movements {

// Blanks the key areas only; the record is left to its own constructor.
MovementArea::MovementArea() {
    std::memset(key1, ' ', sizeof key1);
    std::memset(key3, ' ', sizeof key3);
    std::memset(key4, ' ', sizeof key4);
}

int MovementArea::call(ca::CommonArea c, run::Frame& f, int function, int mode) {
    return f.access(c, kRoutine, function, record.span(),
                    {std::span<std::uint8_t>(key1), std::span<std::uint8_t>(key3), std::span<std::uint8_t>(key4)}, 0,
                    mode);
}

// The entry holds spans into this object, so the area must stay alive and in place until the
// close-down has used them.
run::FileToClose MovementArea::to_close() {
    return {kRoutine, record.span(),
            {std::span<std::uint8_t>(key1), std::span<std::uint8_t>(key3), std::span<std::uint8_t>(key4)}};
}

int write(ca::CommonArea c, run::Frame& f, integra::Log& log, MovementArea& area, std::string_view program_id) {
    const int result = area.call(c, f, rm::kInsert);
    // A refused insert leaves no image, and the caller gets the insert's result, not the log's.
    if (result == rm::kOk)
        integra::log_write(c, f.rm, log, integra::kInserted, kRoutine, program_id, area.record.span());
    return result;
}

void fill_interest_movement(ca::CommonArea c, movement::Record& m, const InterestMovement& im) {
    // Starts from a fresh record so that nothing of the previous account's movement survives in
    // bytes not set below.
    m = movement::Record();
    movement::account_key.set(m, im.account_key);
    fld::text_set(fld::bytes_of(movement::movement_date, m.span()), im.process_date);
    fld::text_set(fld::bytes_of(movement::movement_time, m.span()), im.time);
    movement::office.set(m, "000");
    movement::movement_code.set(m, "01");
    movement::movement_kind.set(m, std::int64_t{4});
    movement::reference_kind.set(m, std::int64_t{0});
    movement::operation.set(m, "000000");
    movement::operation_number.set(m, Decimal::parse(im.operation_number));
    movement::operation_reference_2.set(m, "000");
    movement::operation_reference_3.set(m, "");
    movement::operation_reference_4.set(m, "");
    movement::reference_text.set(m, "");
    movement::amount.set(m, im.amount);
    movement::operation_date.set(m, std::int64_t{0});
    fld::text_set(fld::bytes_of(movement::value_date, m.span()), im.process_date);
    movement::description.set(m, im.description);
    // Credit is set for every amount; the sign is not looked at here.
    movement::debit_credit_class.set(m, movement::kCredit);
    movement::stamp_user.set(m, ca::user_number.get(c));
    movement::stamp_station.set(m, ca::station_number.get(c));
    movement::stamp_marker.set(m, "1");
    // The stamp comes from the system clock while the movement and value dates take the process
    // date, so the two can differ.
    movement::stamp_date.set(m, Decimal::parse(host::now().date));
}

}  // namespace vq::movements

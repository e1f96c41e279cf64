/*
 * Gives out operation numbers by reading a counter record, stepping it and writing it back. The
 * read's status decides between inserting a new counter at 1 and updating the existing one, and
 * both paths then share the stamping, the write and the optional image in the log. The caller's
 * record area carries the data through all these steps. The outcome travels in a `Result`, which
 * the caller tests and can turn into message text.
 */
#include "procedures/operation_numbering.h"

#include "platform/host/clock.h"
#include "procedures/failure.h"

namespace vq::operation_numbering {
namespace {

void stamp(ca::CommonArea c, operation_counter::Record& r, const Stamps& stamps) {
    // One reading of the clock serves both fields, so date and time cannot fall on different sides
    // of midnight.
    const host::Stamp now = host::now();
    operation_counter::stamp_user.set(r, ca::user_number.get(c));
    operation_counter::stamp_station.set(r, ca::station_number.get(c));
    if (stamps.time) operation_counter::stamp_time.set(r, Decimal::parse(now.time));
    switch (stamps.date) {
        case Stamps::Date::System: operation_counter::stamp_date.set(r, Decimal::parse(now.date)); break;
        case Stamps::Date::Process: operation_counter::stamp_date.set(r, ca::process_date.get(c)); break;
        case Stamps::Date::SystemYymmdd:
            // Drops the century: 20240305 becomes 240305.
            operation_counter::stamp_date.set(r, Decimal::parse(now.date.substr(2)));
            break;
    }
}

}  // namespace

Result next_number(ca::CommonArea c, run::Frame& f, integra::Log& log, operation_counter::Record& counter,
                   std::string_view key11, std::string_view image_program, Stamps stamps) {
    Result r;
    operation_counter::key.set(counter, key11);
    const int read = f.access(c, kCounters, rm::kGetEqual, counter.span());
    int function = 0;
    std::string_view kind;
    if (read == rm::kKeyNotFound) {
        // The first number of this institution, office and year: the
        // counter is made with it.
        counter = operation_counter::Record();
        // The fresh record replaced the key set before the read, so it is set again.
        operation_counter::key.set(counter, key11);
        operation_counter::stamp_time.set(counter, std::int64_t{0});
        r.number = 1;
        function = rm::kInsert;
        kind = integra::kInserted;
    } else if (read == rm::kOk) {
        const std::int64_t last = operation_counter::last_number.num(counter);
        if (last >= kLastNumber) {
            // Status and function stay 0 here, so this flag alone makes `failed()` true. A counter
            // at 999998 still gives 999999; the call after that ends here.
            r.exhausted = true;
            return r;
        }
        r.number = last + 1;
        function = rm::kUpdate;
        kind = integra::kUpdated;
    } else {
        r.function = rm::kGetEqual;
        r.status = read;
        return r;
    }
    operation_counter::last_number.set(counter, r.number);
    stamp(c, counter, stamps);
    const int written = f.access(c, kCounters, function, counter.span());
    if (written != rm::kOk) {
        r.function = function;
        r.status = written;
        // The number was not stored, so it is withdrawn from the result; the caller's record area
        // still holds it.
        r.number = 0;
        return r;
    }
    if (!image_program.empty()) integra::log_write(c, f.rm, log, kind, kCounters, image_program, counter.span());
    return r;
}

std::string failure_text(std::string_view program, const Result& r, std::string_view key11) {
    if (r.exhausted)
        return std::string(program) + ": " + std::string(kCounters) + " numeracion de operaciones agotada (" +
               std::to_string(kLastNumber) + ") para " + std::string(key11);
    return failure::status_text(program, kCounters, r.function, r.status, key11);
}

}  // namespace vq::operation_numbering

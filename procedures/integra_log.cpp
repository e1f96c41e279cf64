/*
 * Writes record images to one log file along two paths, INTEGRA1 and INTEGRA5, which share a
 * single Log record and the common area's position block. The caller's part is filled first, then
 * write_step reads the selector and runs the paths it allows. Each path opens the file when its
 * own flag says it is closed, then enters one insert loop that settles the sequence number.
 * Failures are reported under the path's label and not returned, so callers carry on; close_step
 * closes whatever the flags still show as open.
 */
#include "procedures/integra_log.h"

#include <algorithm>
#include <cstring>

#include "platform/host/clock.h"
#include "platform/host/files.h"
#include "platform/host/runtime.h"

namespace vq::integra {
namespace {

constexpr int kLastSequence = 99999;

// Record-manager calls on the log through the common area's items.
int log_call(direct::Items& items, ca::CommonArea c, Log& log, int operation) {
    std::uint8_t* block = c.data + ca::log_position_block.offset;
    std::uint16_t length = static_cast<std::uint16_t>(ca::log_data_length.get(c));
    // An insert hands over the 61 header bytes as its key buffer; open and close hand over the log
    // file's path instead.
    std::span<std::uint8_t> key = operation == rm::kInsert
                                      ? std::span<std::uint8_t>(log.record.bytes, kHeaderSize)
                                      : ca::log_file_path.span(c.bytes());
    const int status =
        direct::call(items, c, operation, block, log.record.span(), length, key, ca::log_key_number.get(c));
    // The length is kept in the common area, where the next call on the log picks it up.
    ca::log_data_length.set(c, length);
    return status;
}

int open_log(direct::Items& items, ca::CommonArea c, Log& log) {
    ca::log_key_number.set(c, 0);
    return log_call(items, c, log, rm::kOpen);
}

void report(direct::Items& items, ca::CommonArea c, std::string_view label, int operation) {
    direct::report_unexpected(items, c, label, operation, true);
}

void fill(ca::CommonArea c, Log& log) {
    user_identification.set(log.record, ca::user_identification.get(c));
    user_number.set(log.record, ca::user_number.get(c));
    station_number.set(log.record, ca::station_number.get(c));
}

// Whether two headers are the same but for their sequence numbers.
bool same_but_sequence(const std::uint8_t* a, const std::uint8_t* b) {
    // Compares bytes 0 to 45 and 51 to 60, stepping over the five sequence digits at 46. The log
    // time is among the compared bytes, so two images match only within the same hundredth of a
    // second.
    return std::memcmp(a, b, sequence_number.offset) == 0 &&
           std::memcmp(a + program_id.offset, b + program_id.offset, program_id.width) == 0;
}

// The remembered header that matches the one being written, or null; the
// memory is dropped once a transaction was undone (its images are gone).
std::uint8_t* remembered(Log& log) {
    if (log.stored_mark != rm::undone_transactions()) {
        log.stored_count = 0;
        log.stored_mark = rm::undone_transactions();
    }
    for (std::size_t i = 0; i < log.stored_count; ++i)
        if (same_but_sequence(log.stored_headers[i], log.record.bytes)) return log.stored_headers[i];
    return nullptr;
}

// A null slot means the header is new: it takes the next slot in turn, and after slot 7 the turn
// goes back to 0 while the count stays at 8. A header found earlier is overwritten in place, so it
// does not use up a second slot.
void remember(Log& log, std::uint8_t* slot) {
    if (slot == nullptr) {
        slot = log.stored_headers[log.next_slot];
        log.next_slot = (log.next_slot + 1) % Log::kRemembered;
        log.stored_count = std::min(log.stored_count + 1, Log::kRemembered);
    }
    std::memcpy(slot, log.record.bytes, kHeaderSize);
}

// Fill and insert, taking the next sequence number on a duplicate key.
int insert_with_sequence(direct::Items& items, ca::CommonArea c, Log& log) {
    // The lookup below compares whole headers, so the user identification has to be in the record
    // before it runs.
    fill(c, log);
    std::uint8_t* last = remembered(log);
    if (last != nullptr) {
        const std::int64_t seq = sequence_number.num(fld::CBytes(last, kHeaderSize));
        // With 00004 remembered and 00000 in the record, the first try is 00005. At 99999 nothing
        // is added, since the field holds five digits.
        if (seq < kLastSequence && sequence_number.num(log.record) <= seq) sequence_number.set(log.record, seq + 1);
    }
    // Each turn raises the number by one, so the loop ends: on the first status other than
    // duplicate key, or with the duplicate status itself once 99999 is taken.
    for (;;) {
        fill(c, log);
        const int status = log_call(items, c, log, rm::kInsert);
        if (status == rm::kOk) remember(log, last);
        if (status != rm::kDuplicateKey) return status;
        const std::int64_t seq = sequence_number.num(log.record);
        if (seq >= kLastSequence) return status;
        sequence_number.set(log.record, seq + 1);
    }
}

// Replaces the caller's date and time with one clock reading and restarts the sequence at zero.
// The upper-cased routine name stays in the record, so when INTEGRA5 follows, its module test sees
// that form.
void prepare_integra1(Log& log) {
    host::to_upper(routine_name.span(log.record.span()).data(), routine_name.width);
    host::to_upper(program_id.span(log.record.span()).data(), program_id.width);
    sequence_number.set(log.record, std::int64_t{0});
    const host::Stamp now = host::now();
    log_date.set(log.record, Decimal::parse(now.date));
    log_time.set(log.record, Decimal::parse(now.time));
}

void integra1_path(ca::CommonArea c, direct::Items& items, Log& log) {
    // A status 3 after the log was opened again is not retried a second
    // time: a record manager that keeps answering it would loop forever.
    for (int attempt = 0; attempt < 2; ++attempt) {
        prepare_integra1(log);
        if (!log.integra1_open) {
            if (open_log(items, c, log) != rm::kOk) {
                report(items, c, "INTEGRA1", rm::kOpen);
                return;
            }
            log.integra1_open = true;
        }
        const int status = insert_with_sequence(items, c, log);
        if (status == rm::kOk) return;
        // Clearing the flag makes the second attempt open the file again, with a fresh date, time
        // and sequence. On that attempt a not-open status is reported like other failures.
        if (status == rm::kNotOpen && attempt == 0) {
            log.integra1_open = false;
            continue;
        }
        report(items, c, "INTEGRA1", rm::kInsert);
        return;
    }
}

bool integra5_enabled(ca::CommonArea c, const Log& log) {
    if (!ca::integra5_switch_text.equals(c, "SI GRABA INTEGRA5")) return false;
    const std::string_view switches = ca::integra5_module_switches.get(c);
    if (switches[0] == ' ' && switches[1] == ' ' && switches[2] == ' ') return false;
    // The first four letters pick one of three switch positions: OAHOA01 gives "OAHO", so the
    // second switch must be non-blank. Other prefixes are not logged here.
    const std::string_view prefix = routine_name.get(log.record).substr(0, 4);
    std::size_t module;
    if (prefix == "OCLI") module = 0;
    else if (prefix == "OAHO") module = 1;
    else if (prefix == "OCRE") module = 2;
    else return false;
    return switches[module] != ' ';
}

void integra5_path(ca::CommonArea c, direct::Items& items, Log& log) {
    if (!integra5_enabled(c, log)) return;
    // After INTEGRA1 the record still holds the number that insert took. If that was 00000, the
    // remembered header moves this insert on to 00001.
    sequence_number.set(log.record, std::int64_t{0});
    if (!log.integra5_open) {
        if (open_log(items, c, log) != rm::kOk) {
            report(items, c, "INTEGRA5", rm::kOpen);
            return;
        }
        log.integra5_open = true;
    }
    int status = insert_with_sequence(items, c, log);
    if (status == rm::kNotOpen) {
        // Another program closed the shared block: open again, once.
        if (open_log(items, c, log) != rm::kOk) {
            report(items, c, "INTEGRA5", rm::kOpen);
            return;
        }
        status = insert_with_sequence(items, c, log);
    }
    if (status != rm::kOk) report(items, c, "INTEGRA5", rm::kInsert);
}

void close_path(ca::CommonArea c, direct::Items& items, Log& log, bool& open, std::string_view label) {
    if (open) {
        const int status = log_call(items, c, log, rm::kClose);
        // Both paths close through the same position block, so the second close may find the file
        // already closed; that status counts as done.
        if (status != rm::kOk && status != rm::kNotOpen) report(items, c, label, rm::kClose);
    }
    // Cleared even after a failed close, so the next write opens the file again.
    open = false;
}

}  // namespace

void fill_caller_part(ca::CommonArea c, Log& log, std::string_view kind, std::string_view routine,
                      std::string_view program, std::span<const std::uint8_t> record_written) {
    change_kind.set(log.record, kind);
    routine_name.set(log.record, routine);
    std::memcpy(log.record.bytes + log_date.offset, c.data + ca::process_date.offset, 8);
    log_time.set(log.record, Decimal::parse(host::now().time));
    program_id.set(log.record, program);
    auto image = record_image.span(log.record.span());
    // Blanks go in first so that a short record leaves no bytes of the previous image: a 434-byte
    // record is followed by 3,066 blanks. A record longer than 3,500 bytes is cut.
    std::memset(image.data(), ' ', image.size());
    std::memcpy(image.data(), record_written.data(), std::min(record_written.size(), image.size()));
}

// Selector '1' runs INTEGRA1 and then tries INTEGRA5, '2' runs neither, and other values try
// INTEGRA5 alone.
void write_step(ca::CommonArea c, direct::Items& items, Log& log) {
    if (ca::log_selector.get(c)[0] == '1') integra1_path(c, items, log);
    if (ca::log_selector.get(c)[0] != '2') integra5_path(c, items, log);
}

void close_step(ca::CommonArea c, direct::Items& items, Log& log) {
    close_path(c, items, log, log.integra1_open, "INTEGRA1");
    close_path(c, items, log, log.integra5_open, "INTEGRA5");
}

void log_write(ca::CommonArea c, direct::Items& items, Log& log, std::string_view kind,
               std::string_view routine, std::string_view program, std::span<const std::uint8_t> record_written) {
    fill_caller_part(c, log, kind, routine, program, record_written);
    write_step(c, items, log);
}

}  // namespace vq::integra

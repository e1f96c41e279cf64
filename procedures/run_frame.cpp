/*
 * Brackets a program's work with a run record: start_up fills it from the common area and the
 * clock, and finish stamps its end and hands it to two routines. The Frame carries the state
 * between them and from one run to the next. Its file-function field is written by access,
 * close_files and finish, while start_up reads what the previous run left there, so start_up must
 * come before the new run's first file call.
 */
#include "procedures/run_frame.h"

#include <algorithm>
#include <cstring>

#include "platform/host/clock.h"
#include "platform/host/files.h"
#include "platform/host/runtime.h"

namespace vq::run {
namespace {

// A same-picture move: the common area's bytes exactly as the host left
// them, so a field the host filled oddly is recorded as it stands.
template <class To, class From>
void move_bytes(fld::Bytes record, const To&, ca::CommonArea c, const From&) {
    // The unnamed field arguments only supply their types, which give the offsets and widths.
    // Equal widths are required because the copy length is the target's, and a shorter source
    // would be read past its end.
    static_assert(To::width == From::width);
    std::memcpy(record.data() + To::offset, c.data + From::offset, To::width);
}

int display_number(const std::uint8_t* p, std::size_t n) {
    return static_cast<int>(fld::display_get(fld::CBytes(p, n), 0, false, nullptr).units());
}

}  // namespace

Frame::Frame() {
    // Neither array has an initialiser in the struct, so without these fills a new frame would
    // hold indeterminate bytes.
    std::memset(program_id_text, ' ', sizeof program_id_text);
    std::memset(run_log_area, ' ', sizeof run_log_area);
}

int Frame::function() const { return display_number(file_function, sizeof file_function); }

void Frame::set_function(int function) {
    fld::display_set(fld::Bytes(file_function, sizeof file_function), Decimal::integer(function), 0, false);
}

int Frame::access(ca::CommonArea c, std::string_view routine, int function, std::span<std::uint8_t> record,
                  std::initializer_list<std::span<std::uint8_t>> key_areas, int key_number, int mode) {
    // Besides being passed on, the number stays in the field for a later start_up to find. The key
    // number and mode of this call leave access_key_number and access_mode as they are.
    set_function(function);
    return access::call(c, routine, function, record, key_areas, key_number, mode);
}

void start_up(ca::CommonArea c, Frame& f, std::string_view program_id, StartOptions options) {
    if (options.load_record_manager) direct::load_on_first_call(f.rm);

    // Blanks go in first so that a shorter id leaves nothing of an earlier one: "Oahor140" is
    // followed by 27 blanks. An id longer than 35 characters is cut.
    std::memset(f.program_id_text, ' ', sizeof f.program_id_text);
    std::memcpy(f.program_id_text, program_id.data(), std::min(program_id.size(), sizeof f.program_id_text));

    run_record::Record& r = f.record;
    // A fresh record drops the previous run's values; a field not set below, such as the program
    // name after a get-next, keeps its initial value.
    r = run_record::Record();
    move_bytes(r, run_record::user_identification, c, ca::user_identification);
    move_bytes(r, run_record::user_number, c, ca::user_number);
    move_bytes(r, run_record::run_description, c, ca::run_description);
    move_bytes(r, run_record::institution_code, c, ca::institution_code);
    move_bytes(r, run_record::station_number, c, ca::station_number);
    move_bytes(r, run_record::run_mode, c, ca::run_mode);
    // One clock reading serves both date and time, so the pair cannot straddle midnight.
    const host::Stamp started = host::now();
    run_record::start_date.set(r, Decimal::parse(started.date));
    run_record::start_time.set(r, Decimal::parse(started.time));
    run_record::end_date.set(r, std::int64_t{0});
    run_record::end_time.set(r, std::int64_t{0});
    run_record::constant_00.set(r, "00");
    run_record::constant_0000000.set(r, "0000000");
    run_record::insert_counter.set(r, std::int64_t{0});
    run_record::update_counter.set(r, std::int64_t{0});
    run_record::delete_counter.set(r, std::int64_t{0});

    // The function field still holds what this loaded program's previous
    // call left in it.
    const int previous = f.function();
    if (previous != rm::kGetNext)
        run_record::program_name.set(r, std::string_view(f.program_id_text, run_record::program_name.width));
    // The counters come from the leftover function, not from counting calls. After a finished run
    // the field holds kInsert, so a repeated run starts with an insert counter of 1.
    if (previous == rm::kInsert) run_record::insert_counter.set(r, std::int64_t{1});
    if (previous == rm::kUpdate) run_record::update_counter.set(r, std::int64_t{1});
    if (previous == rm::kDelete) run_record::delete_counter.set(r, std::int64_t{1});

    if (options.enter_program_name) {
        // Upper-casing works on a copy because program_id_text must keep the program's own
        // spelling. All 35 characters are entered, trailing blanks included.
        std::uint8_t upper[35];
        std::memcpy(upper, f.program_id_text, sizeof upper);
        host::to_upper(upper, sizeof upper);
        ca::enter_program(c, std::string_view(reinterpret_cast<const char*>(upper), sizeof upper));
    }
}

void close_files(ca::CommonArea c, Frame& f, std::initializer_list<FileToClose> files) {
    for (const FileToClose& file : files) {
        f.set_function(rm::kClose);
        std::vector<call_args::Area> areas;
        // Six areas are fixed: common area, function, record, result, key number and mode. The key
        // areas stand between record and result, so a file with one key area passes seven, and the
        // order must stay as the routine expects it.
        areas.reserve(6 + file.key_areas.size());
        // These items are new for each file, so one routine's answer reaches neither the next call
        // nor f.access_result.
        std::uint8_t result[7] = {'0', '0', '0', '0', '0', '0', '0'};
        std::uint8_t key_number[4] = {'0', '0', '0', '0'};
        std::uint8_t mode[3] = {'0', '0', '0'};
        areas.push_back(c.area());
        areas.push_back(call_args::area(f.file_function));
        areas.push_back(call_args::area(file.record));
        for (auto k : file.key_areas) areas.push_back(call_args::area(k));
        areas.push_back(call_args::area(result));
        areas.push_back(call_args::area(key_number));
        areas.push_back(call_args::area(mode));
        host::call(file.routine, call_args::Args(areas.data(), areas.size()));  // result not examined
    }
}

int finish(ca::CommonArea c, Frame& f) {
    const host::Stamp ended = host::now();
    run_record::end_date.set(f.record, Decimal::parse(ended.date));
    run_record::end_time.set(f.record, Decimal::parse(ended.time));
    host::call("Sconr974", {c.area(), call_args::area(f.record.bytes)});

    f.set_function(rm::kInsert);
    // The program may have used these items for its own calls, so they are set back to zeros for
    // the run-log call. Exactly 4 and 3 digits are copied, without a terminating null.
    std::memcpy(f.access_key_number, "0000", 4);
    std::memcpy(f.access_mode, "000", 3);
    return host::call("Smena04", {c.area(), call_args::area(f.file_function), call_args::area(f.record.bytes),
                                  call_args::area(f.run_log_area), call_args::area(f.access_result), call_args::area(f.access_key_number),
                                  call_args::area(f.access_mode)});
}

int close_down(ca::CommonArea c, Frame& f, std::initializer_list<FileToClose> files) {
    // Closing must come first: finish then leaves kInsert in the function field, whereas the
    // reverse order would leave kClose for the next start_up to read.
    close_files(c, f, files);
    return finish(c, f);
}

}  // namespace vq::run

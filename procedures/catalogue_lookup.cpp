/*
 * Resolves the file label in the caller's frame by reading the catalogue through SCONA02 on that
 * same frame, so the caller's access items are parked in the common area first. The label is
 * upper-cased before it becomes the catalogue key. A found record goes through Sconr995, and for
 * FCON labels Sconr991, before its path and sizes are copied out. A name not found is handed to
 * SCONR01, and any other final result ends the run.
 */
#include "procedures/catalogue_lookup.h"

#include <cstring>

#include "procedures/voucher_posting.h"
#include "platform/host/files.h"
#include "platform/host/runtime.h"

namespace vq::catalogue_lookup {
namespace {

// These items are saved by memcpy with the common area's width, so a frame field of another size
// would be read past its end or saved only in part.
static_assert(sizeof(run::Frame::access_key_number) == ca::locate_key_number.width);
static_assert(sizeof(run::Frame::access_mode) == ca::locate_mode.width);

constexpr int kFound = 0;
constexpr int kNotFound = 4;
constexpr int kLocked = 84;

void set_bin2(std::uint8_t (&b)[2], int v) { fld::bin2_set(fld::Bytes(b, 2), v, false); }

bool starts_with(const char* label, std::string_view prefix) {
    return std::string_view(label, prefix.size()) == prefix;
}

// The length travels through the common area's item and is read back from it, and the return code
// is kept there as one byte, so both items change with each call.
void upper_case(ca::CommonArea c, std::uint8_t* field, int length) {
    ca::upper_casing_length.set(c, length);
    const int rc = host::to_upper(field, static_cast<std::size_t>(ca::upper_casing_length.get(c)));
    c.data[ca::upper_casing_result.offset] = static_cast<std::uint8_t>(rc);
}

// The not-found branch: the catalogue routine for names the catalogue
// lacks, told who asks through the context word.
void ask_sconr01(ca::CommonArea c, run::Frame& f, Lookup& out) {
    // The context word names the asking program only while SCONR01 runs; it is cleared straight
    // after so that a later call does not find it.
    ca::context_word.set(c, ca::current_program_name.get(c));
    host::call("SCONR01", {c.area(), call_args::area(f.rm.file_label), call_args::area(out.path), call_args::area(out.record_length),
                           call_args::area(out.page_size), call_args::area(out.sconr01_result)});
    ca::clear_context(c);
}

// The marker reads "S" only while SCONR31 runs. The report overwrites the caller's file label with
// "SCONA02 ", which does no harm here because stop_run follows.
[[noreturn]] void stop_on_catalogue_failure(ca::CommonArea c, run::Frame& f) {
    ca::catalogue_error_marker.set(c, "S");
    const int rc = direct::report_unexpected(f.rm, c, "SCONA02 ", f.rm.operation(), false);
    ca::catalogue_error_marker.set(c, "N");
    host::stop_run(rc);
}

}  // namespace

Lookup::Lookup() { std::memset(path, ' ', sizeof path); }

std::string_view Lookup::path_text() const {
    std::string_view v(path, sizeof path);
    const auto end = v.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : v.substr(0, end + 1);
}

void look_up(ca::CommonArea c, run::Frame& f, Lookup& out) {
    // The caller's access items (function, key number, mode), kept in the
    // common area across the catalogue call.
    ca::locate_function.set(c, std::int64_t{f.function()});
    std::memcpy(c.data + ca::locate_key_number.offset, f.access_key_number, ca::locate_key_number.width);
    std::memcpy(c.data + ca::locate_mode.offset, f.access_mode, ca::locate_mode.width);

    host::load_library(voucher::system_module_library());
    upper_case(c, reinterpret_cast<std::uint8_t*>(f.rm.file_label), 8);

    // For "SPOLA01 " the earlier path and sizes stay in place, so they are what SCONR01 receives
    // if the name is not found.
    if (f.rm.label() != "SPOLA01 ") {
        std::memset(out.path, ' ', sizeof out.path);
        set_bin2(out.record_length, 0);
        set_bin2(out.page_size, 0);
    }

    int result = 0;
    for (int tries = 0;; ++tries) {
        if (starts_with(f.rm.file_label, "OCRE"))
            for (std::string_view lib : voucher::credit_module_libraries()) host::load_library(lib);
        // The key is set again in each pass because the record is also the area the read works on.
        catalogue::logical_name.set(out.record, f.rm.label());
        ca::locate_function_copy.set(c, std::int64_t{f.function()});
        result = f.access(c, "SCONA02", rm::kGetEqual, out.record.span(), {}, 0, -2);
        // Takes five bytes of the saved function, from the copy's second byte on, so that the
        // frame holds the caller's function again before a retry or any branch below.
        std::memcpy(f.file_function, c.data + ca::locate_function_copy.offset + 1, 5);
        if (result != kLocked) break;
        // The first locked read asks for pause 1. Once the bound is reached the stop does not
        // return, so the loop cannot spin on.
        if (!direct::pause_before_retry(tries + 1)) stop_on_catalogue_failure(c, f);
    }

    if (result == kNotFound) {
        ask_sconr01(c, f, out);
    } else if (result != kFound) {
        stop_on_catalogue_failure(c, f);
    } else {
        upper_case(c, catalogue::path_upper_part.span(out.record.span()).data(), 42);
        // The path fields are passed in place inside the record, so the blank test and the copies
        // below must come after these calls to see what the routines leave there.
        host::call("Sconr995", {c.area(), call_args::area(f.rm.file_label), call_args::area(catalogue::path.span(out.record.span())),
                                call_args::area(catalogue::alternate_path.span(out.record.span()))});
        host::cancel("sconr995");
        if (starts_with(f.rm.file_label, "FCON")) {
            host::call("Sconr991", {c.area(), call_args::area(out.record.bytes)});
            host::cancel("sconr991");
        }
        const bool blank_path = catalogue::path.str(out.record).empty();
        // In run mode '1' a blank path writes no output and does not zero the status, so the
        // values cleared above remain for a name other than "SPOLA01 ".
        if (!(ca::run_mode.get(c)[0] == '1' && blank_path)) {
            std::memcpy(out.path, catalogue::path.get(out.record).data(), sizeof out.path);
            set_bin2(out.record_length, static_cast<int>(catalogue::record_length.num(out.record)));
            set_bin2(out.page_size, static_cast<int>(catalogue::page_size.num(out.record)));
            f.rm.set_status(0);
        }
    }

    // The catalogue read went out with its own key number and mode, so the
    // frame's items still hold the caller's; only the function comes back.
    f.set_function(static_cast<int>(ca::locate_function.num(c)));
}

}  // namespace vq::catalogue_lookup

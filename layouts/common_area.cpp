/*
 * Reads and changes the host's communication area in place, so a change is at once visible to
 * every program sharing those bytes. from_args checks the size once, and the other functions rely
 * on it without checking again. The two guards overwrite the context word or the process dates for
 * one scope and put the former bytes back on destruction, so nested guards must end in reverse
 * order.
 */
#include "layouts/common_area.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vq::ca {

CommonArea from_args(call_args::Args args) {
    if (args.empty() || args[0].size < kSize) {
        std::fprintf(stderr, "varq: program called without a common area\n");
        std::abort();
    }
    return CommonArea{args[0].data};
}

bool ok(CommonArea c) { return error_flag.get(c)[0] == '0'; }

void fail(CommonArea c, std::string_view text) {
    message_text.set(c, text);
    error_flag.set(c, "1");
}

void enter_program(CommonArea c, std::string_view program_id) { current_program_name.set(c, program_id); }

void set_message_program(CommonArea c, std::string_view program_id) {
    // A longer id is cut to 8 characters, which keeps the second half of the 16-byte field blank.
    message_program_name.set(c, program_id.substr(0, 8));
}

bool context_is(CommonArea c, std::string_view word) { return context_word.equals(c, word); }
void set_context(CommonArea c, std::string_view word) { context_word.set(c, word); }
void clear_context(CommonArea c) { context_word.set(c, ""); }

ContextGuard::ContextGuard(CommonArea c, std::string_view word) : c_(c) {
    std::memcpy(kept_, context_word.span(c.bytes()).data(), sizeof kept_);
    context_word.set(c, word);
}
ContextGuard::~ContextGuard() { std::memcpy(context_word.span(c_.bytes()).data(), kept_, sizeof kept_); }

namespace {
void put_date(std::uint8_t* field, std::string_view yyyymmdd) {
    // Zeros go in first, so a short date is filled on the right: "202401" becomes "20240100", and
    // an empty one becomes eight zeros.
    std::memset(field, '0', 8);
    std::memcpy(field, yyyymmdd.data(), std::min<std::size_t>(yyyymmdd.size(), 8));
}
}  // namespace

ProcessDateGuard::ProcessDateGuard(CommonArea c, std::string_view yyyymmdd, ProcessDates which)
    : c_(c), which_(which) {
    std::uint8_t* first = c.bytes().data() + process_date.offset;
    std::uint8_t* second = c.bytes().data() + second_process_date.offset;
    std::memcpy(kept_, first, sizeof kept_);
    std::memcpy(kept_second_, second, sizeof kept_second_);
    put_date(first, yyyymmdd);
    if (which_ == ProcessDates::kBoth) put_date(second, yyyymmdd);
}
ProcessDateGuard::~ProcessDateGuard() {
    std::memcpy(c_.bytes().data() + process_date.offset, kept_, sizeof kept_);
    // Under kFirst the guard never replaced the second date, so a change made to it during the
    // scope is left standing.
    if (which_ == ProcessDates::kBoth)
        std::memcpy(c_.bytes().data() + second_process_date.offset, kept_second_, sizeof kept_second_);
}

bool is_practice(CommonArea c) { return run_mode.get(c)[0] == '2'; }
bool is_automatic_close(CommonArea c) { return automatic_close_marker.equals(c, "CIERRE AUTOMATICO"); }
bool uses_account_file_110(CommonArea c) { return calling_process_code.equals(c, "FCoNT131"); }
char drive_letter(CommonArea c) { return static_cast<char>(data_drive_letter.get(c)[0]); }

}  // namespace vq::ca

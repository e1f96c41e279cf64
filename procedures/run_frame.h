// The program frame: the start-up every program runs before its own work
// and the close-down it runs before it returns, around the program's
// RUN-RECORD (layouts/run_record.h).
//
// Usage in a program (working data holds one `run::Frame`):
//
//     run::start_up(c, w.frame, "Oahor140");
//     ... the program's work, its file calls through w.frame.access(...) ...
//     return run::close_down(c, w.frame, {{"OAHOA01", w.product, {w.product_key}}});
//
// A program with a step between closing its files and the end stamp calls
// `close_files`, then its step, then `finish`.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "layouts/common_area.h"
#include "layouts/fields.h"
#include "layouts/run_record.h"
#include "procedures/access_call.h"
#include "procedures/direct_call.h"

namespace vq::run {

// What one program keeps for its frame.  Default values are the values at
// load and after each release (CANCEL).
struct Frame {
    run_record::Record record;
    char program_id_text[35];  // the id as the program spells it, blank-padded
    // The 5-digit function item of the program's file calls; the close-down
    // reuses it for the run-log call, so a program called again without
    // being released finds "00002" here at start-up.  Nothing at load.
    std::uint8_t file_function[5] = {'0', '0', '0', '0', '0'};
    // The program's ACCESS-CALL items besides the function: result 9(7),
    // key number 9(4), mode S9(3).  The run-log call and the voucher
    // routine's close call pass them; the 60-byte area of the run-log call
    // is neither filled nor read.
    std::uint8_t access_result[7] = {'0', '0', '0', '0', '0', '0', '0'};
    std::uint8_t access_key_number[4] = {'0', '0', '0', '0'};
    std::uint8_t access_mode[3] = {'0', '0', '0'};
    std::uint8_t run_log_area[60];
    direct::Items rm;  // record-manager items, file label, first-call flag

    Frame();

    int function() const;  // the file-function field as a number
    void set_function(int function);

    // A file-access call that goes through the program's file-function
    // field, as the program's own ACCESS-CALLs do.
    int access(ca::CommonArea c, std::string_view routine, int function, std::span<std::uint8_t> record,
               std::initializer_list<std::span<std::uint8_t>> key_areas = {}, int key_number = 0, int mode = 0);
};

struct StartOptions {
    bool load_record_manager = true;  // every program but the day count
    bool enter_program_name = true;   // every program but the day count
};

// Start-up: first-call load of the record manager's library, the program-id
// text, the run record from the common area and the clock, and the
// upper-case id into the current program name.
void start_up(ca::CommonArea c, Frame& f, std::string_view program_id, StartOptions options = {});

// One file-access routine to close at close-down (function "00001"): the
// routine's name with the program's record area and key areas of that file.
struct FileToClose {
    std::string_view routine;
    std::span<std::uint8_t> record;
    std::vector<std::span<std::uint8_t>> key_areas = {};
};

// Closes each routine with function "00001"; results are not examined.
void close_files(ca::CommonArea c, Frame& f, std::initializer_list<FileToClose> files);

// The end stamp, Sconr974 and Smena04; returns Smena04's return code.
// Neither the error flag nor the message text is touched.
int finish(ca::CommonArea c, Frame& f);

// close_files then finish.
int close_down(ca::CommonArea c, Frame& f, std::initializer_list<FileToClose> files = {});

}  // namespace vq::run

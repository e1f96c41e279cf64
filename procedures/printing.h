// Printing a document: the print protocol with the suite's printer routine
// Impresoras, and the printer set-up look-up every printing program runs
// before a document to find the user's or the work station's set-up.
//
// The protocol
//   Each printing program owns one PRINT-REQUEST (layouts/print_request.h)
//   in its working data (`Document`).  It fills the document's fixed
//   fields once (`set_form`: document name, form code, codes, font), then
//   for every line the line text, the function "01" and the 80 blanks,
//   and calls Impresoras with the common area and the request.  After the
//   last line one more call with "98" and the request as it stood for the
//   last line ends the document.  After every call the error flag is "0"
//   when the call succeeded; otherwise the line was not printed and the
//   printer routine's explanation is in the message text, and the program
//   stops printing.
//
// What it promises
//   * `print_line` and `end` return whether the error flag is "0" after
//     the call.  A printer routine that is not there is a failure: the
//     flag '1' and a message say so (a document is never taken as printed
//     when nothing printed it).
//   * `end_after_failure` sends "98" with the request of the failed line
//     and leaves the error flag and the message text as the failed line
//     left them, whatever the end call answers: the caller returns with
//     the printer routine's explanation of the line that failed.
//   * The bytes at 664, 665 and 748-750 of the request keep their initial
//     values (a blank, "N", blanks).
//
// The printer set-up look-up (`look_up_setup`)
//   Two variants of the system module's set-up routines: when the 80
//   characters of the calling program name (0x4d7) read "OLAVR02" and 73
//   blanks, Scona148 (per user) and Scona149 (per work station); otherwise
//   SCONA54 and SCONA118.  Each read is a get-equal through the program's
//   ACCESS-CALL (the record, the 80-character second area, key number
//   "0000", mode -2), in this order, the first result 0 ending the reads:
//     1. per user, keyed by the print-configuration key (0x0b, 8);
//     2. per work station, keyed by the user number and the second part of
//        the print-configuration key (0x764, 4); what it finds is copied
//        into the per-user area, each field 4 bytes lower (its key becomes
//        the user number);
//     3. per user, keyed by the user number;
//     4. per user, keyed by "00000000" (the default set-up); its result is
//        not examined.
//   Both routines are then closed ("00001").  No result stops the look-up
//   or is reported by it; the per-user area keeps what the last read left
//   in it, and the request takes its font and printer codes from there.
#pragma once

#include <cstdint>
#include <string_view>

#include "layouts/common_area.h"
#include "layouts/print_request.h"
#include "layouts/system_records.h"
#include "procedures/run_frame.h"

namespace vq::print {

inline constexpr std::string_view kPrinterRoutine = "Impresoras";

// What a program puts into every request of one document besides the line.
struct Form {
    std::string_view document_name;
    std::string_view form_code;
    std::string_view code_1, code_2, code_3;
    std::string_view font_name;
    std::string_view code_4, code_5;
};

// The program's PRINT-REQUEST and its calls of the printer routine.
struct Document {
    print_request::Record request = print_request::initial();

    void set_form(const Form& form);
    // The line text, function "01" and the 80 blanks, then Impresoras.
    bool print_line(ca::CommonArea c, std::string_view text);
    // Function "98", the rest of the request as it stands.
    bool end(ca::CommonArea c);
    void end_after_failure(ca::CommonArea c);

private:
    bool call(ca::CommonArea c);
};

// The set-up areas of one program: the per-user record area (what the
// requests read), the per-work-station record area and the second area of
// the routines' calls.
struct Setup {
    printer_setup::UserRecord user;
    printer_setup::StationRecord station;
    std::uint8_t second_area[printer_setup::kSecondAreaSize];

    Setup();
    std::string_view font_name() const { return printer_setup::font_name.get(user); }
    std::string_view first_code() const { return printer_setup::first_code.get(user); }
    std::string_view second_code() const { return printer_setup::second_code.get(user); }
    std::string_view third_code() const { return printer_setup::third_code.get(user); }
};

struct SetupRoutines {
    std::string_view per_user;
    std::string_view per_station;
};
inline constexpr SetupRoutines kStandardSetup{"SCONA54", "SCONA118"};
inline constexpr SetupRoutines kOlavr02Setup{"Scona148", "Scona149"};
inline constexpr std::string_view kOlavr02 = "OLAVR02";

// The variant of this call's common area.
SetupRoutines setup_routines(ca::CommonArea c);

// The look-up; its calls go through the program's file-function field.
void look_up_setup(ca::CommonArea c, run::Frame& f, Setup& setup);

}  // namespace vq::print

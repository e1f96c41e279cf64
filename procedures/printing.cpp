/*
 * Sends a document line by line to the printer routine and finds the printer set-up for it. One
 * request lasts for the whole document: print_line and end change few of its fields, so what
 * set_form and the last line wrote travels with later calls. The look-up gathers its outcome in
 * the per-user area, even when the station routine supplied it, so that Setup's getters read one
 * place.
 */
#include "procedures/printing.h"

#include <cstring>
#include <string>

#include "platform/host/runtime.h"

namespace vq::print {

void Document::set_form(const Form& form) {
    print_request::document_name.set(request, form.document_name);
    print_request::form_code.set(request, form.form_code);
    print_request::code_1.set(request, form.code_1);
    print_request::code_2.set(request, form.code_2);
    print_request::code_3.set(request, form.code_3);
    print_request::font_name.set(request, form.font_name);
    print_request::code_4.set(request, form.code_4);
    print_request::code_5.set(request, form.code_5);
}

bool Document::call(ca::CommonArea c) {
    const call_args::Area args[] = {c.area(), call_args::area(request.span())};
    // With no routine to answer, the error flag would still hold the result of earlier work, so
    // the failure is recorded here before returning.
    if (!host::try_call(kPrinterRoutine, call_args::Args(args, 2))) {
        ca::fail(c, "la rutina de impresion Impresoras no esta disponible; no se imprimio el documento");
        return false;
    }
    return ca::ok(c);
}

bool Document::print_line(ca::CommonArea c, std::string_view text) {
    print_request::line_text.set(request, text);
    print_request::function.set(request, print_request::kPrintLine);
    print_request::blanks_80.fill(request, ' ');
    return call(c);
}

bool Document::end(ca::CommonArea c) {
    print_request::function.set(request, print_request::kEndDocument);
    return call(c);
}

void Document::end_after_failure(ca::CommonArea c) {
    // Both fields are kept first because the end call can overwrite them, either by the routine's
    // answer or by the failure message that `call` writes itself.
    const auto flag = fld::keep(ca::error_flag, c);
    const auto text = fld::keep(ca::message_text, c);
    end(c);
    flag.put_back(c);
    text.put_back(c);
}

Setup::Setup() { std::memset(second_area, ' ', sizeof second_area); }

SetupRoutines setup_routines(ca::CommonArea c) {
    return ca::calling_program_name.equals(c, kOlavr02) ? kOlavr02Setup : kStandardSetup;
}

void look_up_setup(ca::CommonArea c, run::Frame& f, Setup& s) {
    const SetupRoutines routines = setup_routines(c);
    auto per_user = [&](std::string_view key) {
        printer_setup::user_key.set(s.user, key);
        return f.access(c, routines.per_user, rm::kGetEqual, s.user, {s.second_area}, 0, -2);
    };
    const std::string user_number(ca::user_number.text(c));
    bool found = per_user(ca::print_key_first.get(c)) == rm::kOk;
    if (!found) {
        printer_setup::station_key.set(s.station, user_number + std::string(ca::print_key_second.get(c)));
        found = f.access(c, routines.per_station, rm::kGetEqual, s.station, {s.second_area}, 0, -2) == rm::kOk;
        if (found) {
            // The station record's fields sit 4 bytes further on than the
            // user record's: its user number becomes the user key, the rest
            // moves down by the second key part's 4 bytes.
            std::memcpy(s.user.bytes, s.station.bytes, printer_setup::user_key.width);
            // With an 8-byte user key and a 12-byte station key, byte 12 moves to byte 8. The copy
            // fills the user record to its end, so the station record must hold at least kUserSize
            // plus 4 bytes.
            std::memcpy(s.user.bytes + printer_setup::user_key.width, s.station.bytes + printer_setup::station_key.width,
                        printer_setup::kUserSize - printer_setup::user_key.width);
        }
    }
    if (!found) found = per_user(user_number) == rm::kOk;
    if (!found) per_user("00000000");
    // Both closes run whichever read succeeded, so the station routine gets one even when the
    // first key was found and no station read took place.
    f.access(c, routines.per_user, rm::kClose, s.user, {s.second_area}, 0, -2);
    f.access(c, routines.per_station, rm::kClose, s.station, {s.second_area}, 0, -2);
}

}  // namespace vq::print

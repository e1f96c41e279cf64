// Impresoras: the suite's printer routine, a stand-in that drives no
// printer.  Each document the library prints goes to a text file under the
// data root instead, where a person (or "varq-host prints") reads it.
//
// Arguments: the common area and one PRINT-REQUEST (751 bytes,
// layouts/print_request.h).
//
// What it promises
//   * Function "01" adds the request's line text as the next line of the
//     open document.  When no document is open, or the request names
//     another document or form than the open one (which is then ended, as
//     by "98"), a new print file is started: "<drive>:\VARQ\IMPRESOS\DOCnnnnnn.TXT" on the data drive
//     of the common area, numbered from 000001 upwards (the next number
//     free in the folder), created new, never over another file.
//   * Function "98" ends the open document: its end mark is written and
//     the file closed.  With no document open it has nothing to end and
//     succeeds.
//   * A document still open when the outermost program call returns (the
//     one the menu, the host command or a test made) is ended the same
//     way: a program that sends no "98" after its last line (the payment
//     schedules) leaves an ended document, not one the next request
//     would continue.  A call of the printer routine itself is no such
//     return.
//   * After a good call the error flag is "0".  A call that cannot be
//     carried out (a function other than "01" and "98", a file that cannot
//     be made or written, a call without a whole common area and request)
//     leaves the flag "1" and its explanation in the message text; the
//     line is not printed, and an open document is abandoned: its file is
//     closed without the end mark, so the next line starts a new document.
//   * A print file holds personal data: the folder is made owner-only
//     (0700) and every file is its owner's only (0600).
//
// A print file, line by line
//     VARQ IMPRESORAS DOCUMENTO 000001 (copia en texto; ninguna impresora)
//     documento : <document name>
//     formulario: <form code>
//     codigos   : <code 1> <code 2> <code 3> <code 4> <code 5>
//     fuente    : <font name>
//     programa  : <current program name of the common area>
//     usuario   : <user number>  estacion: <station number>
//     fecha     : <process date YYYYMMDD>
//     ----------------------------------------------------------------
//     |<printed line 1>
//     |<printed line 2>
//     ...
//     == fin del documento
//   Values lose their trailing blanks; each printed line is "|" followed
//   by its 300 characters without their trailing blanks; bytes are kept as
//   they are (code page 850: "º" is 0xA7), except control characters
//   (below 0x20, and 0x7F), which are written as blanks.  The end mark is
//   missing while the document is open and when it was abandoned.
//
// The stand-in keeps the open document in its working data; a CANCEL of
// Impresoras (no caller cancels it) or the end of the session closes one
// still open without the end mark.
//
// Where it knowingly differs from the suite's printer routine: no printer,
// spooler or form is driven; the form code, the codes and the font are
// only written into the header; nothing prints the file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layouts/print_request.h"

namespace vq::printer {

inline constexpr std::string_view kRoutine = "Impresoras";

// "<drive>:\VARQ\IMPRESOS\".
std::string folder_path(char drive);

// One print file as it was read back.
struct PrintFile {
    long number = 0;
    std::string document_name, form_code, codes, font_name, program, user, date;
    std::vector<std::string> lines;  // as printed, without trailing blanks
    bool ended = false;              // the end mark is there
};

// The print files of the data drive, in number order; files that are not
// print files of this routine are passed over.
std::vector<PrintFile> print_files(char drive);
std::optional<PrintFile> print_file(char drive, long number);

// Test aids, on the routine's working data (they end with the session):
// from now on every request the routine receives is kept as it came;
std::vector<print_request::Record> kept_requests();
void keep_requests();
// the `n`-th call from now (1 = the next one) fails with `message`: error
// flag "1", nothing printed, an open document abandoned.
void fail_call(int n, std::string_view message);

}  // namespace vq::printer

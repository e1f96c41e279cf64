// Impresoras: the printer routine's stand-in (printer.h).
#include "modules/printer/printer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "layouts/common_area.h"
#include "platform/host/files.h"
#include "platform/host/paths.h"
#include "platform/host/runtime.h"
#include "modules/system/system_files.h"

namespace vq::printer {
namespace {

constexpr std::string_view kFolder = "\\VARQ\\IMPRESOS";
constexpr std::string_view kEndMark = "== fin del documento";
constexpr std::string_view kSeparator =
    "--------------------------------------------------------------------------------";
// Six digits are all that the DOCnnnnnn.TXT name holds. A larger number would make a longer name,
// which number_of does not recognise.
constexpr long kLastNumber = 999999;
constexpr int kCreateTries = 1000;  // numbers tried past the highest one found

// The result of fclose is dropped here. Code that must know whether the last buffered bytes were
// written therefore releases the pointer and closes the file itself, as end_document does.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// What the routine remembers between calls. A null file means that no document is open; document
// and form then still hold the values of the last one, so they count only together with a file.
struct PrinterWorking {
    FilePtr file;                  // the open document's print file
    std::string document, form;    // its document name (200) and form code
    bool keep = false;
    std::vector<print_request::Record> kept;
    int fail_countdown = 0;        // the call that fails, counted down
    std::string fail_message;
};

// A zero drive character gives no prefix at all, so the folder path then begins with the
// backslash.
std::string drive_prefix(char drive) { return drive == '\0' ? std::string() : std::string(1, drive) + ":"; }

// The value of a field as the print file shows it.
std::string shown(std::string_view v) {
    // Control characters become blanks before the trimming, so trailing ones go too: "AB", a tab
    // and two blanks give "AB", and an all-blank field gives an empty string. The cast to unsigned
    // keeps code page bytes above 0x7F from looking like negative values below 0x20.
    std::string s(v);
    for (char& ch : s)
        if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) == 0x7f) ch = ' ';
    const auto end = s.find_last_not_of(' ');
    s.erase(end == std::string::npos ? 0 : end + 1);
    return s;
}

std::optional<long> number_of(const std::string& file_name) {
    // DOCnnnnnn.TXT, in any case.
    if (file_name.size() != 13) return std::nullopt;
    // Thirteen characters are three letters, six digits and four for the extension, so
    // "doc000042.txt" gives 42. A name with anything but digits in the middle is passed over.
    std::string upper = fld::upper(file_name);
    if (upper.compare(0, 3, "DOC") != 0 || upper.compare(9, 4, ".TXT") != 0) return std::nullopt;
    long n = 0;
    for (std::size_t i = 3; i < 9; ++i) {
        if (upper[i] < '0' || upper[i] > '9') return std::nullopt;
        n = n * 10 + (upper[i] - '0');
    }
    return n;
}

std::string file_name(long number) {
    char name[16];
    std::snprintf(name, sizeof name, "DOC%06ld.TXT", number);
    return name;
}

// Returns 0 for an empty folder or one that cannot be listed, which makes 1 the next number. A
// listing that breaks off early may give too low a number; start_document copes, because it never
// opens an existing file.
long highest_number(const std::filesystem::path& folder) {
    long highest = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (auto n = number_of(it->path().filename().string())) highest = std::max(highest, *n);
    return highest;
}

// Returns false so that a caller can report and leave in one statement. Dropping the file closes
// it without the end mark.
bool fail(ca::CommonArea c, PrinterWorking& w, const std::string& text) {
    w.file.reset();  // an open document is abandoned
    ca::fail(c, "Impresoras: " + text);
    return false;
}

// The text goes to the stream's buffer, so true does not yet mean that it reached the disk. A full
// disk may show only at the flush or the close.
bool write_line(std::FILE* f, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fputc('\n', f) != EOF;
}

bool start_document(ca::CommonArea c, PrinterWorking& w, fld::CBytes r) {
    const std::string folder = drive_prefix(sys::drive_of(c)) + std::string(kFolder);
    host::create_dir(drive_prefix(sys::drive_of(c)) + "\\VARQ");
    host::create_dir(folder, host::Access::kOwnerOnly);
    auto where = host::resolve_path(folder);
    std::error_code ec;
    // The two folder calls above are not tested one by one; whether the folder exists now is what
    // decides.
    if (!where || !std::filesystem::is_directory(*where, ec))
        return fail(c, w, "no se pudo crear la carpeta de impresion " + folder);
    // The next free number; another station may take it at the same time,
    // so the file is created new and the number after it tried then.
    long number = highest_number(*where) + 1;
    int fd = -1;
    // The step to the next number also runs after a successful open, which the decrement below the
    // loop takes back. With 41 as the highest number and 42 just taken by another station, 43 is
    // opened, the loop ends with 44 and the decrement restores 43.
    for (int tries = 0; tries < kCreateTries && number <= kLastNumber && fd < 0; ++tries, ++number) {
        const auto path = *where / file_name(number);
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        // Only an existing file is worth another number; a missing permission or a full disk would
        // fail for the next one as well.
        if (fd < 0 && errno != EEXIST) break;
        // The process umask can take bits away from the mode given to open, so the mode is set
        // again on the open file.
        if (fd >= 0 && ::fchmod(fd, 0600) != 0) {
            ::close(fd);
            fd = -1;
            break;
        }
    }
    if (fd < 0) return fail(c, w, "no se pudo crear un documento en " + folder);
    --number;
    // From here the stream owns the descriptor and closing the stream closes both. If fdopen fails
    // the descriptor is still separate and has to be closed by hand.
    w.file.reset(::fdopen(fd, "wb"));
    if (!w.file) {
        ::close(fd);
        return fail(c, w, "no se pudo crear un documento en " + folder);
    }
    // The name and form are kept untrimmed, because print_line compares them with the raw fields
    // of the next request.
    w.document = std::string(print_request::document_name.get(r));
    w.form = std::string(print_request::form_code.get(r));
    char title[96];
    std::snprintf(title, sizeof title, "VARQ IMPRESORAS DOCUMENTO %06ld (copia en texto; ninguna impresora)", number);
    const std::string codes = shown(print_request::code_1.get(r)) + " " + shown(print_request::code_2.get(r)) + " " +
                              shown(print_request::code_3.get(r)) + " " + shown(print_request::code_4.get(r)) + " " +
                              shown(print_request::code_5.get(r));
    // The labels, with their padding, must stay equal to those read_file looks for, or the values
    // are lost when the file is read back. The chain stops at the first line that cannot be
    // written.
    bool ok = write_line(w.file.get(), title) &&
              write_line(w.file.get(), "documento : " + shown(w.document)) &&
              write_line(w.file.get(), "formulario: " + shown(w.form)) &&
              write_line(w.file.get(), "codigos   : " + codes) &&
              write_line(w.file.get(), "fuente    : " + shown(print_request::font_name.get(r))) &&
              write_line(w.file.get(), "programa  : " + shown(ca::current_program_name.get(c))) &&
              write_line(w.file.get(), "usuario   : " + shown(ca::user_number.text(c)) +
                                           "  estacion: " + shown(ca::station_number.text(c))) &&
              write_line(w.file.get(), "fecha     : " + shown(ca::process_date.text(c))) &&
              write_line(w.file.get(), kSeparator);
    if (!ok) return fail(c, w, "no se pudo escribir el documento " + file_name(number));
    return true;
}

bool end_document(ca::CommonArea c, PrinterWorking& w);

bool print_line(ca::CommonArea c, PrinterWorking& w, fld::CBytes r) {
    const bool same_document = w.file && print_request::document_name.get(r) == std::string_view(w.document) &&
                               print_request::form_code.get(r) == std::string_view(w.form);
    if (!same_document) {
        // Another document: the open one is ended first, as a document
        // that gets no end call (the payment schedules send none) ends
        // when the next one starts.
        if (!end_document(c, w) || !start_document(c, w, r)) return false;
    }
    // The leading bar tells printed text from the file's own marks: a printed line "== fin del
    // documento" is stored with the bar and does not end the document for read_file.
    std::string line = "|" + shown(print_request::line_text.get(r));
    // Flushing after each line makes a write error show in the call that printed the line, and
    // lets a reader see the text while the document is still open.
    if (!write_line(w.file.get(), line) || std::fflush(w.file.get()) != 0)
        return fail(c, w, "no se pudo escribir una linea del documento");
    return true;
}

bool end_document(ca::CommonArea c, PrinterWorking& w) {
    if (!w.file) return true;
    bool ok = write_line(w.file.get(), kEndMark);
    // The pointer is released first so that the file is not closed twice. The close stands before
    // "&& ok" so that it happens even when the end mark could not be written.
    ok = std::fclose(w.file.release()) == 0 && ok;
    if (!ok) return fail(c, w, "no se pudo terminar el documento");
    return true;
}

// The end of a request: a document still open when the outermost program
// returns gets its end mark (the printer routine's own calls are no
// program's end).  There is no caller left to tell of a failure, so a
// file that cannot be ended is left without the mark.
void end_at_outermost_return(PrinterWorking& w, std::string_view returned) {
    // The printer routine's own return is passed over, or each document would end after one line
    // when the routine is itself the outermost call. Names are compared without regard to case.
    if (!w.file || fld::upper(std::string(returned)) == fld::upper(std::string(kRoutine))) return;
    write_line(w.file.get(), kEndMark);
    std::fclose(w.file.release());
}

// Returns 1 only when the arguments do not fit. A print that fails returns 0 and tells the caller
// through the error flag.
int impresoras(call_args::Args args, PrinterWorking& w) {
    if (args.size() < 2 || args[0].data == nullptr || args[0].size < ca::kSize) return 1;
    ca::CommonArea c = ca::from_args(args);
    if (args[1].data == nullptr || args[1].size < print_request::kSize) {
        fail(c, w, "llamada sin la solicitud de impresion completa");
        return 1;
    }
    const fld::CBytes r(args[1].data, print_request::kSize);
    // The request is kept before the forced failure and before its function is looked at, so
    // requests that fail or name an unknown function are kept as well.
    if (w.keep) {
        print_request::Record kept;
        std::copy(r.begin(), r.end(), kept.bytes);
        w.kept.push_back(kept);
    }
    // After fail_call(2, ...) the next call lowers the count to 1 and prints as usual; the one
    // after it reaches 0 and fails. The count then stays at 0, so later calls work again. Calls
    // refused above for their arguments are not counted.
    if (w.fail_countdown > 0 && --w.fail_countdown == 0) {
        fail(c, w, w.fail_message);
        return 0;
    }
    const std::string_view function = print_request::function.get(r);
    bool ok = false;
    if (function == print_request::kPrintLine) ok = print_line(c, w, r);
    else if (function == print_request::kEndDocument) ok = end_document(c, w);
    else ok = fail(c, w, "funcion de impresion no valida: \"" + shown(function) + "\"");
    // The flag is cleared only on success; clearing it in every case would wipe out what fail has
    // just reported.
    if (ok) ca::error_flag.set(c, "0");
    return 0;
}

}  // namespace
}  // namespace vq::printer

VQ_PROGRAM(Impresoras, vq::printer::PrinterWorking, vq::printer::impresoras)

namespace {
void vq_printer_outermost_return(std::string_view name) {
    if (vq::printer::PrinterWorking* w = vq_working_Impresoras.existing())
        vq::printer::end_at_outermost_return(*w, name);
}
// The variable exists for its initialiser, which registers the hook when the program starts.
const bool vq_printer_hook = vq::host::on_outermost_return(vq_printer_outermost_return);
}  // namespace

namespace vq::printer {

std::string folder_path(char drive) { return drive_prefix(drive) + std::string(kFolder) + "\\"; }

void keep_requests() { vq_working_Impresoras.get().keep = true; }

// The requests are returned as a copy, so a list fetched earlier does not grow with later calls.
std::vector<print_request::Record> kept_requests() { return vq_working_Impresoras.get().kept; }

// A count of 0 or less never triggers the failure, so fail_call(0, "") also cancels one still
// pending.
void fail_call(int n, std::string_view message) {
    PrinterWorking& w = vq_working_Impresoras.get();
    w.fail_countdown = n;
    w.fail_message = std::string(message);
}

namespace {

// `path` is the host path of the file.
std::optional<PrintFile> read_file(const std::string& path, long number) {
    host::LineFile in;
    if (!in.open_input(path)) return std::nullopt;
    PrintFile p;
    p.number = number;
    std::string line;
    // The title line decides whether the file is one of this routine's. A file that stops after
    // the header still gives a result, with no lines and without the ended mark.
    if (!in.read_line(line) || !line.starts_with("VARQ IMPRESORAS DOCUMENTO ")) return std::nullopt;
    auto value = [](const std::string& l, std::string_view label) -> std::optional<std::string> {
        if (!l.starts_with(label)) return std::nullopt;
        return l.substr(label.size());
    };
    bool body = false;
    // Each read takes one line on; the file ends the reading.
    while (in.read_line(line)) {
        // Once the separator has been seen the labels are no longer tried, and body lines that are
        // neither printed text nor the end mark are skipped.
        if (body) {
            if (line.starts_with("|")) p.lines.push_back(line.substr(1));
            else if (line == kEndMark) p.ended = true;
            continue;
        }
        if (line == kSeparator) body = true;
        else if (auto v = value(line, "documento : ")) p.document_name = *v;
        else if (auto v = value(line, "formulario: ")) p.form_code = *v;
        else if (auto v = value(line, "codigos   : ")) p.codes = *v;
        else if (auto v = value(line, "fuente    : ")) p.font_name = *v;
        else if (auto v = value(line, "programa  : ")) p.program = *v;
        else if (auto v = value(line, "usuario   : ")) p.user = *v;
        else if (auto v = value(line, "fecha     : ")) p.date = *v;
    }
    return p;
}

}  // namespace

std::vector<PrintFile> print_files(char drive) {
    std::vector<PrintFile> files;
    auto where = host::resolve_path(folder_path(drive));
    if (!where) return files;
    std::vector<long> found;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(*where, ec), end; !ec && it != end; it.increment(ec))
        if (auto n = number_of(it->path().filename().string())) found.push_back(*n);
    // A directory listing comes in no particular order, so the numbers are sorted before the files
    // are read.
    std::sort(found.begin(), found.end());
    for (long n : found)
        if (auto p = read_file(folder_path(drive) + file_name(n), n)) files.push_back(std::move(*p));
    return files;
}

std::optional<PrintFile> print_file(char drive, long number) {
    // Numbering starts at 1 and ends at the six-digit limit, so other numbers are turned away
    // before a file name is built.
    if (number <= 0 || number > kLastNumber) return std::nullopt;
    return read_file(folder_path(drive) + file_name(number), number);
}

}  // namespace vq::printer

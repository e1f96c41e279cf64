// The mailed statements: the page template that opens every HTML
// statement, the dated folder and file names, and the command lines of the
// batch file ESTADOS.BAT for the outside mail program MAILSEND.  Nothing
// here runs the batch file.
//
// Files, [drive] the data drive letter and [yyyymmdd] the process date:
//   [drive]:\VARQ\SISTEMAS\HTML.TXT        optional template, 200-character
//                                          records, at most 150 read
//   [drive]:\ESTADO[yyyymmdd]\[name].htm   one per mailed account; [name]
//                                          is bytes 5-21 of the account key
//   [drive]:\ESTADO[yyyymmdd]\ESTADOS.BAT  one command line per mailed
//                                          account, 480-character records
// The dated folder is made owner-only (0700) and the statements and the
// batch file owner-only (0600): they hold names, addresses and balances.
//
// What is refused, so that no record can steer a path or a command:
//   * a [name] that is not 17 ASCII letters and digits: no file, no test
//     for it, no removal and no command line (the account is printed);
//   * a process date that is not 8 digits or a drive that is not a
//     letter: no dated folder at all;
//   * a server name, sender or address holding anything but ASCII
//     letters, digits, "@", ".", "-", "_", "+", ":" and blanks, one that
//     is empty or that begins with "-" once its blanks are dropped (a
//     mail-program option): no command line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/files.h"

namespace vq::statements {

// --- Template ------------------------------------------------------------------

inline constexpr std::size_t kTemplateEntries = 150;
inline constexpr std::size_t kTemplateWidth = 200;
inline constexpr std::size_t kHeadEntries = 10;

struct HtmlTemplate {
    std::vector<std::string> entries = std::vector<std::string>(kTemplateEntries, std::string(kTemplateWidth, ' '));
};

// Fills the table from the template file when it exists (lines 1 to 150,
// ending at the first read that fails), otherwise with the built-in head
// "<html>" ... "<body>" in entries 1 to 7.
void load_template(char drive, HtmlTemplate& t);
// The entries that open a statement: 1 to 10, ending before the first
// all-blank entry.
std::vector<std::string> template_head(const HtmlTemplate& t);

// --- Folder and names -------------------------------------------------------------

// "C:\ESTADO20261231", or nothing when the drive or the date cannot make a
// safe path.
std::optional<std::string> statement_folder(std::string_view drive, std::string_view process_date);
// Bytes 5 to 21 of the account key when they are 17 ASCII letters and
// digits; nothing otherwise.
std::optional<std::string> statement_name(std::string_view account_key);

// Makes the dated folder (owner-only) when it is missing; the result is not
// needed by the caller: a folder that cannot be made shows at the open.
void make_statement_folder(std::string_view folder);

// One HTML statement being written.
class HtmlFile {
public:
    // Opens [folder]\[name].htm for output, owner-only, replacing a file of
    // that name.
    bool open(std::string_view folder, std::string_view name);
    bool is_open() const { return file_.is_open(); }
    void write(std::string_view line) { file_.write(line); }
    void close() { file_.close(); }

private:
    host::LineFile file_;
};

// --- Mail command lines ------------------------------------------------------------

// A server name, sender or address the command line may carry.
bool is_mail_safe(std::string_view field);

struct MailCommand {
    char drive;
    std::string_view server;       // 80
    std::string_view sender;       // 80
    std::string_view address;      // the first 80 characters are used
    std::string_view name;         // the statement's [name]
    std::string_view process_date; // YYYYMMDD
};
// The MAILSEND command line, at most 480 characters.
std::string mail_command_line(const MailCommand& m);

}  // namespace vq::statements

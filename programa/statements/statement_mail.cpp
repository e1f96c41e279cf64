/*
 * Builds the text and paths of mailed statements; files are touched only to read the template,
 * make the folder and open a statement. A caller gets the folder from statement_folder and the
 * name from statement_name, and both can refuse by returning nothing. It then makes the folder
 * before opening an HtmlFile in it, with template_head supplying the opening lines from a table
 * filled by load_template. mail_command_line tests nothing itself, so is_mail_safe must first have
 * accepted the server, sender and address.
 */
#include "programa/statements/statement_mail.h"

#include <algorithm>

#include "layouts/edited.h"
#include "platform/host/runtime.h"

namespace vq::statements {
namespace {

// Compares plain ranges, so the result does not depend on the locale and accented letters are
// refused.
bool is_ascii_letter(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }
bool is_ascii_digit(char ch) { return ch >= '0' && ch <= '9'; }

// EXIST, as the program calls it: "00" when the file is there.
bool exists(const std::string& path) {
    std::string item = path;
    // The area passed to EXIST is at least 42 bytes, filled with blanks on the right: the 25
    // characters of the template path get 17 blanks. A longer path is passed whole.
    if (item.size() < 42) item.resize(42, ' ');
    char status[2] = {' ', ' '};
    host::call("EXIST", {call_args::Area{reinterpret_cast<std::uint8_t*>(item.data()), item.size()}, call_args::area(status)});
    return status[0] == '0' && status[1] == '0';
}

// The blanks of a part are not copied into the command line.
std::string without_blanks(std::string_view part) {
    std::string s;
    for (char ch : part)
        if (ch != ' ') s += ch;
    return s;
}

// 0xFF, the non-breaking space of code page 850, keeps the words of the
// subject and the message apart once the blanks are dropped.
constexpr char kWordSpace = '\xFF';

std::string joined(std::initializer_list<std::string_view> words) {
    std::string s;
    for (std::string_view w : words) {
        // The separator goes in only once there is text before it. An empty last word therefore
        // leaves a trailing separator, as the subject needs before its date.
        if (!s.empty()) s += kWordSpace;
        s += w;
    }
    return s;
}

}  // namespace

// --- Template ------------------------------------------------------------------

void load_template(char drive, HtmlTemplate& t) {
    // Blanking first clears an earlier load and leaves the entries past the last line read blank,
    // which is where template_head stops.
    for (auto& e : t.entries) e.assign(kTemplateWidth, ' ');
    const std::string path = std::string(1, drive) + ":\\VARQ\\SISTEMAS\\HTML.TXT";
    if (exists(path)) {
        host::LineFile file;
        if (file.open_input(path)) {
            for (auto& e : t.entries)
                if (!file.read(std::span<char>(e.data(), e.size()))) break;
        }
        file.close();
        return;
    }
    const char* const kBuiltIn[] = {"<html>", "<head>", "<title>", "Estado de Cuentas", "</title>", "</head>", "<body>"};
    for (std::size_t i = 0; i < std::size(kBuiltIn); ++i) {
        std::string_view line = kBuiltIn[i];
        // Overwrites as many characters as the text has, so the entry keeps its width: "<html>"
        // takes 6 and 194 blanks follow.
        t.entries[i].replace(0, line.size(), line);
    }
}

std::vector<std::string> template_head(const HtmlTemplate& t) {
    std::vector<std::string> head;
    for (std::size_t i = 0; i < kHeadEntries && i < t.entries.size(); ++i) {
        if (t.entries[i].find_first_not_of(' ') == std::string::npos) break;
        head.push_back(t.entries[i]);
    }
    return head;
}

// --- Folder and names -------------------------------------------------------------

std::optional<std::string> statement_folder(std::string_view drive, std::string_view process_date) {
    // The size is tested first because drive[0] may not be read from an empty view.
    if (drive.size() != 1 || !is_ascii_letter(drive[0])) return std::nullopt;
    if (process_date.size() != 8 || !std::all_of(process_date.begin(), process_date.end(), is_ascii_digit))
        return std::nullopt;
    return std::string(drive) + ":\\ESTADO" + std::string(process_date);
}

std::optional<std::string> statement_name(std::string_view account_key) {
    // Without this length test, substr would throw on a key under 4 bytes and give a short name on
    // one under 21.
    if (account_key.size() < 21) return std::nullopt;
    std::string_view name = account_key.substr(4, 17);
    for (char ch : name)
        if (!is_ascii_letter(ch) && !is_ascii_digit(ch)) return std::nullopt;
    return std::string(name);
}

void make_statement_folder(std::string_view folder) { host::create_dir(folder, host::Access::kOwnerOnly); }

bool HtmlFile::open(std::string_view folder, std::string_view name) {
    // The parts are joined as given, so they should be results of statement_folder and
    // statement_name.
    return file_.open_output(std::string(folder) + "\\" + std::string(name) + ".htm", host::Access::kOwnerOnly);
}

// --- Mail command lines ------------------------------------------------------------

bool is_mail_safe(std::string_view field) {
    for (char ch : field) {
        const bool allowed = is_ascii_letter(ch) || is_ascii_digit(ch) || ch == '@' || ch == '.' || ch == '-' ||
                             ch == '_' || ch == '+' || ch == ':' || ch == ' ';
        if (!allowed) return false;
    }
    // The first character is judged after the blanks are dropped, because that is the form the
    // command line carries: " -x" becomes "-x" and is refused, and a field of blanks becomes empty
    // and is refused.
    const std::string shown = without_blanks(field);
    return !shown.empty() && shown.front() != '-';
}

std::string mail_command_line(const MailCommand& m) {
    const std::string date = edit::date_slashed(m.process_date, false);
    const std::string subject = joined({"ESTADO", "DE", "CUENTA", "AL", ""}) + date;
    // 0xA3 is the accented u of code page 850; the escape ends at the "n", which is not a
    // hexadecimal digit.
    const std::string message =
        joined({"Seg\xA3n", "sus", "indicaciones", "cumplimos", "con", "remitirle,", "adjunto", "al", "presente,", "el",
                "estado", "de", "su", "cuenta", "que", "mantiene", "con", "nosotros."});
    // Three full 80-character fields, a 17-character name and a 10-character date give exactly 480
    // characters, so any longer wording here would break the limit of the batch record.
    std::string line;
    line += m.drive;
    line += ":\\VARQ\\SISTEMAS\\PROGRAMA\\MAILSEND ";
    line += "-smtp " + without_blanks(m.server.substr(0, 80)) + " ";
    line += "-from " + without_blanks(m.sender.substr(0, 80)) + " ";
    line += "-to " + without_blanks(m.address.substr(0, 80)) + " ";
    line += "-s \"" + without_blanks(subject) + "\" ";
    line += "-a " + without_blanks(m.name) + ".htm ";
    line += "-msg \"" + without_blanks(message) + "\"";
    return line;
}

}  // namespace vq::statements

/*
 * Turns command-line text into a chosen action and checked session options, on top of CLI11.
 * Option values pass through validators built by one helper, each a small test that answers an
 * empty string to accept or the refusal text. Accepted values are stored through references into
 * the caller's variables, so those must outlive the parse. Parsing leaves the chosen action in the
 * Commands object for the caller to run. An action finishes its session options before using them,
 * since that step completes them from the data root and can end the process.
 */
#include "tools/command.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <filesystem>
#include <optional>

#include "layouts/dates.h"
#include "modules/system/catalogue.h"

namespace vq::tool {

// With a null parent the sub-command goes directly under the host command. The returned pointer is
// owned by CLI11's tree and must not be deleted.
CLI::App* Commands::add(std::string name, std::string description, CLI::App* parent) {
    CLI::App* into = parent != nullptr ? parent : &app_;
    return into->add_subcommand(std::move(name), std::move(description));
}

// The callback holds this object's address, so the Commands object must neither move nor be
// destroyed before parsing ends.
void Commands::on_run(CLI::App* command, Action action) {
    // CLI11 calls this once the whole command line has parsed and passed
    // its checks; the action itself runs after parsing, from main.
    command->callback([this, action = std::move(action)] { chosen_ = action; });
}

namespace {

bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }
bool is_upper(char ch) { return ch >= 'A' && ch <= 'Z'; }
bool is_letter_or_digit(char ch) { return is_digit(ch) || is_upper(ch) || (ch >= 'a' && ch <= 'z'); }
// True for an empty text as well, so callers test the length or emptiness separately.
bool all_digits(std::string_view s) { return std::all_of(s.begin(), s.end(), is_digit); }
bool all_codes(std::string_view s) { return std::all_of(s.begin(), s.end(), is_letter_or_digit); }
bool is_control(char ch) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for controls below
    // 0x20; the cast keeps UTF-8 text acceptable.
    const auto u = static_cast<unsigned char>(ch);
    return u < 0x20 || u == 0x7f;
}

// A CLI11 validator from a check that returns the refusal, or nothing.
CLI::Validator check(std::function<std::string(const std::string&)> refusal) {
    // CLI11 takes an empty answer as acceptance and any other as the error text. It hands the
    // value over for possible change, but the check sees it as const.
    return CLI::Validator([refusal = std::move(refusal)](std::string& text) { return refusal(text); }, "");
}

// "OOO-PPP-CCC-NNNNNNN-K" without its separators, or nothing when the text
// is not of that shape.
std::optional<std::string> shown_account_parts(std::string_view text) {
    if (text.size() != 21) return std::nullopt;
    std::string parts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Groups of 3, 3, 3, 7 and 1 characters put the hyphens at 3, 7, 11 and 19:
        // 001-002-003-0000123-4 gives 00100200300001234, 17 characters.
        const bool separator = i == 3 || i == 7 || i == 11 || i == 19;
        // Refuses a hyphen out of place as well as a missing one, so a 21-character key without
        // hyphens fails at index 3 and is not taken for the shown form.
        if (separator != (text[i] == '-')) return std::nullopt;
        if (!separator) parts += text[i];
    }
    return parts;
}

// Office, product and currency codes, 7 digits of number, a check digit
// or upper-case letter: 17 characters, the shown form's or the key's after
// its institution.
bool account_shape(std::string_view parts) {
    // The length is tested first because the slices and parts[16] need all 17 characters: 0 to 8
    // the codes, 9 to 15 the number, 16 the check character. The check character is tested for its
    // kind, not recomputed.
    return parts.size() == 17 && all_codes(parts.substr(0, 9)) && all_digits(parts.substr(9, 7)) &&
           (is_digit(parts[16]) || is_upper(parts[16]));
}

}  // namespace

CLI::Validator digits_in_range(long long lo, long long hi, std::string what) {
    return check([lo, hi, what](const std::string& text) -> std::string {
        // Up to 18 digits, so the value always fits a long long.
        const std::string refusal = "must be " + what;
        // These tests come before stoll, which throws on empty or non-numeric text. Leading zeros
        // count towards the 18 digits but not the value: with a range of 1 to 12, 007 passes as 7
        // and 13 is refused. A sign is not a digit, so negative values never pass.
        if (text.empty() || text.size() > 18 || !all_digits(text)) return refusal;
        const long long v = std::stoll(text);
        return v >= lo && v <= hi ? std::string() : refusal;
    });
}

CLI::Validator digits(std::size_t width, std::string what) {
    return check([width, what](const std::string& text) -> std::string {
        return text.size() == width && all_digits(text) ? std::string() : "must be " + what;
    });
}

CLI::Validator digits_up_to(std::size_t width, std::string what) {
    return check([width, what](const std::string& text) -> std::string {
        return !text.empty() && text.size() <= width && all_digits(text) ? std::string() : "must be " + what;
    });
}

CLI::Validator code(std::size_t width) {
    return check([width](const std::string& text) -> std::string {
        if (text.size() == width && all_codes(text)) return {};
        return width == 1 ? "must be one letter or digit"
                          : "must be a code of " + std::to_string(width) + " letters or digits";
    });
}

CLI::Validator code_list(std::size_t width) {
    return check([width](const std::string& text) -> std::string {
        std::size_t at = 0;
        while (true) {
            // When no comma is left, min turns npos into the end of the text, so the last code is
            // tested like the others. With width 3, 001,002 is cut at 3 and then at 7, the end. A
            // trailing comma leaves an empty last code, which fails the width test.
            const std::size_t comma = std::min(text.find(',', at), text.size());
            const std::string_view one = std::string_view(text).substr(at, comma - at);
            if (one.size() != width || !all_codes(one))
                return "must be codes of " + std::to_string(width) + " letters or digits separated by commas";
            if (comma == text.size()) return {};
            at = comma + 1;
        }
    });
}

std::vector<std::string> codes_of(const std::string& list) {
    std::vector<std::string> out;
    std::stringstream in(list);
    // Repeated codes are kept, and an empty list gives no entries. getline drops an empty field
    // after a trailing comma, which code_list has already refused.
    for (std::string code; std::getline(in, code, ',');) out.push_back(code);
    return out;
}

CLI::Validator text_up_to(std::size_t width, std::size_t at_least) {
    return check([width, at_least](const std::string& text) -> std::string {
        // Control characters are refused ahead of the length. Lengths are in bytes, so an accented
        // letter in UTF-8 uses up more than one of the width.
        if (std::any_of(text.begin(), text.end(), is_control)) return "must not hold control characters";
        if (text.size() < at_least || text.size() > width)
            return at_least > 0 ? "must be " + std::to_string(at_least) + " to " + std::to_string(width) + " characters"
                                : "must be up to " + std::to_string(width) + " characters";
        return {};
    });
}

CLI::Validator letter() {
    return check([](const std::string& text) -> std::string {
        return text.size() == 1 && is_upper(text[0]) ? std::string() : "must be one upper-case letter";
    });
}

CLI::Validator one_of(std::vector<std::string> words) {
    std::string listed;
    // Words a, b and c read "a, b or c". The first-word test comes before the last-word test, so a
    // single word gets no "or".
    for (std::size_t i = 0; i < words.size(); ++i)
        listed += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
    return check([words = std::move(words), listed](const std::string& text) -> std::string {
        return std::find(words.begin(), words.end(), text) != words.end() ? std::string() : "must be " + listed;
    });
}

CLI::Validator amount(int integer_digits, int decimals) {
    return check([integer_digits, decimals](const std::string& text) -> std::string {
        // Tested ahead of the number's shape, which would refuse a minus sign too but with a less
        // exact message.
        if (!text.empty() && text[0] == '-') return "must not be negative";
        const std::size_t point = text.find('.');
        // Without a point, find gives npos and this takes the whole text. A second point stays in
        // the fraction and fails its digit test.
        const std::string_view whole = std::string_view(text).substr(0, point);
        const std::string_view fraction =
            point == std::string::npos ? std::string_view() : std::string_view(text).substr(point + 1);
        if (whole.empty() || !all_digits(whole) || !all_digits(fraction) ||
            (point != std::string::npos && fraction.empty()))
            return "must be a number such as 1000.00";
        if (fraction.size() > static_cast<std::size_t>(decimals))
            return "must have at most " + std::to_string(decimals) + " decimals";
        // Leading zeros take no width: 0001000.00 has its first other digit at index 3 of 7, so it
        // counts as 4 digits, and 0.50 counts as 0.
        const std::size_t first = whole.find_first_not_of('0');
        const std::size_t wide = first == std::string_view::npos ? 0 : whole.size() - first;
        if (wide > static_cast<std::size_t>(integer_digits))
            return "must have at most " + std::to_string(integer_digits) + " digits before the decimal point";
        return {};
    });
}

CLI::Validator account_form(AccountForm form) {
    return check([form](const std::string& text) -> std::string {
        if (const auto parts = shown_account_parts(text); parts && account_shape(*parts)) return {};
        // The key is a 4-character institution followed by the same 17 characters that the shown
        // form yields. It has no hyphens, so no text can match both forms.
        if (form == AccountForm::ShownOrKey && text.size() == 21 && all_codes(text.substr(0, 4)) &&
            account_shape(std::string_view(text).substr(4)))
            return {};
        return form == AccountForm::ShownOnly ? "must be an account as OOO-PPP-CCC-NNNNNNN-K"
                                              : "must be an account as OOO-PPP-CCC-NNNNNNN-K or its 21-character key";
    });
}

CLI::Validator operation_definition() {
    return check([](const std::string& text) -> std::string {
        // The length is settled first, so text[4] and text[5] are read just when there are six
        // characters: 0123 and 0123/4 pass, 0123/ and 0123/A do not.
        const bool shape = (text.size() == 4 || (text.size() == 6 && text[4] == '/')) &&
                           all_digits(text.substr(0, 4)) && (text.size() == 4 || is_digit(text[5]));
        return shape ? std::string() : "must be an operation as DDDD/V (definition and variant) or DDDD";
    });
}

CLI::Validator folder() {
    return check([](const std::string& text) -> std::string {
        // With an error code, a path that cannot be examined answers false and is refused instead
        // of throwing.
        std::error_code ec;
        return std::filesystem::is_directory(text, ec) ? std::string() : text + " is not a folder";
    });
}

CLI::Validator date_yyyymmdd() {
    return check([](const std::string& text) -> std::string {
        return dates::parse_yyyymmdd(text) ? std::string() : text + " is not a date YYYYMMDD";
    });
}

CLI::Validator time_hhmmsscc() {
    return check([](const std::string& text) -> std::string {
        // all_digits comes before the stoi calls, which would throw on letters. The last two
        // digits need no range test, since they cannot exceed 99: 23595999 passes, 24000000 does
        // not.
        const bool shape = text.size() == 8 && all_digits(text) && std::stoi(text.substr(0, 2)) <= 23 &&
                           std::stoi(text.substr(2, 2)) <= 59 && std::stoi(text.substr(4, 2)) <= 59;
        return shape ? std::string() : text + " is not a time of day HHMMSSCC";
    });
}

CLI::Validator plain_file_name(std::size_t width) {
    return check([width](const std::string& text) -> std::string {
        const bool plain = !text.empty() && text.size() <= width && text[0] != '.' &&
                           std::all_of(text.begin(), text.end(), [](char ch) {
                               return is_letter_or_digit(ch) || ch == '_' || ch == '-' || ch == '.';
                           });
        return plain ? std::string()
                     : "must be a plain file name of 1 to " + std::to_string(width) +
                           " letters, digits, '_', '-' or '.', not beginning with '.'";
    });
}

// Under institution 0001, 001-002-003-0000123-4 becomes 000100100200300001234. Text of another
// shape is returned unchecked, so the value must have passed account_form first.
std::string account_key(const std::string& given, const std::string& institution) {
    if (const auto parts = shown_account_parts(given)) return institution + *parts;
    return given;
}

// A setter runs when its option is given, so an option left out keeps the value already in `so`.
// The setters hold `so` by reference, and it must live until parsing ends.
void add_session_options(CLI::App& command, host::SessionOptions& so, Root root) {
    CLI::Option* r = command
                         .add_option_function<std::string>(
                             "--root", [&so](const std::string& dir) { so.data_root = dir; },
                             "data root: the folder that stands for the data drive")
                         ->type_name("DIR")
                         ->required();
    // A root that the command makes itself may not exist yet, and the folder check would refuse
    // it.
    if (root == Root::Existing) r->check(folder());
    command
        .add_option_function<std::string>(
            "--date", [&so](const std::string& d) { so.process_date = d; }, "process date (default 20261231)")
        ->type_name("YYYYMMDD")
        ->check(date_yyyymmdd());
    command
        .add_option_function<std::string>(
            "--institution", [&so](const std::string& i) { so.institution = i; },
            "institution code (default 0001)")
        ->type_name("CODE")
        ->check(code(4));
    // Pads with zeros on the left to 8 characters: 123 becomes 00000123. CLI11 runs the check
    // before the setter, which matters because a longer text would make 8 - u.size() wrap round to
    // a huge count.
    command
        .add_option_function<std::string>(
            "--user", [&so](const std::string& u) { so.user_number = std::string(8 - u.size(), '0') + u; },
            "user number")
        ->type_name("NNNNNNNN")
        ->check(digits_up_to(8, "up to 8 digits"));
    command
        .add_option_function<std::string>(
            "--description", [&so](const std::string& d) { so.run_description = d; },
            "run description, up to 100 characters")
        ->type_name("TEXT")
        ->check(text_up_to(100));
    command.add_flag_callback("--practice", [&so] { so.run_mode = '2'; }, "run mode 2 (practice)");
    command.add_flag_callback("--automatic-close", [&so] { so.automatic_close = true; },
                              "mark the run as part of the automatic daily close");
    command.add_flag_callback("--no-text-copy", [&so] { so.text_copy = false; }, "no plain-text copy of reports");
}

// The value is written straight into `root`, which must outlive the parse. The returned option
// lets a caller relax it, for instance with required(false).
CLI::Option* add_root_option(CLI::App& command, std::string& root) {
    return command.add_option("--root", root, "data root: the folder that stands for the data drive")
        ->type_name("DIR")
        ->required()
        ->check(folder());
}

void finish_session(host::SessionOptions& so) {
    // Resolved against the current folder before the probe session uses it, so a later change of
    // folder cannot shift the root.
    so.data_root = std::filesystem::absolute(so.data_root);
    // The institution's session values, as the host reads them from the
    // system module's configuration before it starts a session.
    std::string error;
    sys::SessionValues values;
    bool read = false;
    {
        // The block ends the probe session before std::exit below, which does not destroy local
        // objects, and before the caller starts a session of its own. The error text and values
        // are declared outside so that they outlast it.
        host::Session probe(so);
        read = sys::read_session_values(probe.ca(), values, &error);
    }
    if (!read) {
        // No session is started without them: nothing has been done yet.
        std::fprintf(stderr, "varq-host: %s\n", error.c_str());
        std::exit(1);
    }
    // Copied after a good read alone, so a failed read leaves these options untouched.
    so.currency_symbol = values.currency_symbol;
    so.currency_name = values.currency_name;
    so.voucher_heading_text = values.voucher_heading_text;
}

// isatty gives 0 for a redirected stream and also on an error, so a doubtful stream counts as no
// terminal.
bool stderr_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace vq::tool

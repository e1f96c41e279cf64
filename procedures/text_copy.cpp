#include "procedures/text_copy.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/host/clock.h"

namespace vq::textcopy {
namespace {

constexpr std::size_t kFolderEnd = 24;   // positions 1-24: "<d>:\VARQ\TEXTOS\nnnnnnnn\"
constexpr std::size_t kTitleWidth = 61;  // positions 25-85
constexpr std::size_t kSpaceRuleEnd = 66;

bool is_digits(std::string_view v) {
    return !v.empty() && std::all_of(v.begin(), v.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

// A character that could take the file out of the user's folder or out of
// a plain file name: a path separator, a drive mark, a control character.
bool unsafe_in_name(unsigned char ch) { return ch == '/' || ch == '\\' || ch == ':' || ch < 0x20 || ch == 0x7f; }

}  // namespace

TextCopy::TextCopy() { std::memset(name_area, ' ', sizeof name_area); }

std::string_view TextCopy::file_name() const {
    std::string_view v(name_area, sizeof name_area);
    const auto end = v.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : v.substr(0, end + 1);
}

bool switched_off(ca::CommonArea c) { return ca::text_copy_switch.get(c)[0] == 'N'; }

void open_copy(ca::CommonArea c, TextCopy& t) {
    char* a = t.name_area;
    std::memset(a, ' ', sizeof t.name_area);
    const char drive = ca::drive_letter(c);
    const std::string_view user = ca::user_number.text(c);
    if (!((drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z')) || !is_digits(user)) return;

    std::string folder = std::string(1, drive) + ":\\VARQ\\TEXTOS\\" + std::string(user);
    std::memcpy(a, folder.data(), folder.size());
    host::create_dir(std::string_view(a, sizeof t.name_area));  // result not looked at

    a[kFolderEnd - 1] = '\\';
    std::memcpy(a + kFolderEnd, ca::run_description.get(c).data(), kTitleWidth);

    // The suite's cleaning of the name: a space followed by two non-spaces
    // joins the words with "_"; "." and "/" become "_".
    for (std::size_t p = 0; p < kSpaceRuleEnd; ++p) {
        if (a[p] == ' ' && a[p + 1] != ' ' && a[p + 2] != ' ') a[p] = '_';
        if (a[p] == '.' || a[p] == '/') a[p] = '_';
    }
    // The title over its whole length: nothing in it may name another
    // folder or drive, nor step up with "..".  A single "." past the part
    // cleaned above stays, as the suite leaves it.
    const std::size_t title_end = kFolderEnd + kTitleWidth;
    for (std::size_t p = kFolderEnd; p < title_end; ++p) {
        if (unsafe_in_name(static_cast<unsigned char>(a[p]))) a[p] = '_';
        else if (a[p] == '.' && p + 1 < title_end && a[p + 1] == '.') a[p] = '_';
    }

    const host::Stamp now = host::now();
    const std::string& d = now.date;  // YYYYMMDD
    const std::string& h = now.time;  // HHMMSSCC
    char stamp[27];
    std::snprintf(stamp, sizeof stamp, "_%.2s_%.2s_%.4s_%.2s_%.2s_%.2s_%.2s   ", d.c_str() + 6, d.c_str() + 4,
                  d.c_str(), h.c_str(), h.c_str() + 2, h.c_str() + 4, h.c_str() + 6);
    for (std::size_t p = 0; p < 100; ++p) {
        if (a[p] == ' ' && a[p + 1] == ' ' && a[p + 2] == ' ') {
            std::memcpy(a + p, stamp, 26);
            break;
        }
    }

    t.file.open_output(t.file_name());  // status not looked at
    t.open = true;
}

void append_line(ca::CommonArea, TextCopy& t, std::span<const std::uint8_t> line_text_300) {
    char line[500];
    std::memset(line, ' ', sizeof line);
    std::memcpy(line, line_text_300.data(), std::min<std::size_t>(300, line_text_300.size()));
    t.file.write(std::string_view(line, sizeof line));  // status not looked at
}

void close_copy(ca::CommonArea c, TextCopy& t) {
    if (t.open && !switched_off(c)) t.file.close();
}

}  // namespace vq::textcopy

/*
 * Decides whether an office, product and currency were selected by looking each code up in its own
 * indexed file. Opening completes and checks the caller's name area before the path is used, and
 * starts that file's remembered answer afresh. Each later look-up builds a key, tries the
 * remembered answer and reads the file only when the key has changed.
 */
#include "procedures/selection_files.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace vq::selection {

namespace {

// This must be no less than the largest record length in `definition`, since `chosen` reads into a
// buffer of this size.
constexpr std::size_t kLongestRecord = 34;

bool plain_file_name(std::string_view name) {
    // "." is the folder itself: a file written there stands in the folder's place.
    if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
    return std::none_of(name.begin(), name.end(), [](char ch) {
        // Where char is signed, a byte of 0x80 or more would be negative and count as a control
        // character; the cast lets such letters through.
        const auto u = static_cast<unsigned char>(ch);
        return ch == '\\' || ch == '/' || ch == ':' || u < 0x20 || u == 0x7f;
    });
}

std::string_view text_of(std::span<const std::uint8_t> area) {
    return {reinterpret_cast<const char*>(area.data()), area.size()};
}

}  // namespace

host::IndexedFile::Definition definition(Kind kind) {
    switch (kind) {
        case Kind::Offices:
            return {31, 0, 5, false};
        case Kind::Products:
            return {34, 0, 4, false};
        case Kind::Currencies:
            return {34, 0, 4, false};
    }
    return {};
}

std::string key_value(Kind kind, std::string_view code) {
    // Short codes are padded on the right, not with zeros: office "7" gives "007" and two blanks.
    // Longer codes are cut to three characters.
    std::string c(code.substr(0, 3));
    c.resize(3, ' ');
    return (kind == Kind::Offices ? "00" : "0") + c;
}

std::string path_of(std::span<const std::uint8_t> name_area) {
    std::string_view text = text_of(name_area);
    const std::size_t end = text.find_last_not_of(' ');
    return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

bool complete_name(std::span<std::uint8_t> name_area, std::string_view folder) {
    // The sizes are checked before the copy, so it cannot overrun the area. A name refused further
    // down already has the folder written into it.
    if (name_area.size() <= kNameStart || folder.size() != kNameStart - 1) return false;
    std::memcpy(name_area.data() + 1, folder.data(), folder.size());
    const auto drive = static_cast<unsigned char>(name_area[0]);
    // The range test keeps to ASCII, since isalpha may accept higher values in some locales.
    if (drive >= 0x80 || !std::isalpha(drive)) return false;
    std::string_view own = text_of(name_area).substr(kNameStart);
    const std::size_t end = own.find_last_not_of(' ');
    return plain_file_name(end == std::string_view::npos ? std::string_view() : own.substr(0, end + 1));
}

SelectionFile::SelectionFile(Kind kind) : kind_(kind), file_(definition(kind)) {}

bool SelectionFile::open(std::span<std::uint8_t> name_area, std::string_view folder) {
    // The old file and answer are dropped before the name is checked, so a refused name cannot
    // leave the previous selection in use.
    if (file_.is_open()) file_.close();
    has_last_ = false;
    reads_ = 0;
    if (!complete_name(name_area, folder)) return false;
    file_.open(path_of(name_area), host::IndexedFile::Mode::Input);  // a file not opened chooses nothing
    return true;
}

bool SelectionFile::chosen(std::string_view code) {
    const std::string key = key_value(kind_, code);
    if (has_last_ && key == last_key_) return last_answer_;
    std::uint8_t record[kLongestRecord];
    std::memset(record, ' ', sizeof record);
    std::memcpy(record, key.data(), key.size());
    ++reads_;
    last_answer_ = file_.read(std::span<std::uint8_t>(record, definition(kind_).record_length)) == "00";
    // Negative answers are remembered too, so a run of candidates with the same unselected code
    // costs one read.
    last_key_ = key;
    has_last_ = true;
    return last_answer_;
}

void SelectionFile::close() {
    // The last answer and the read count outlive the close; the next open resets them.
    if (file_.is_open()) file_.close();
}

int SelectionFiles::open(std::span<std::uint8_t> offices_name, std::span<std::uint8_t> products_name,
                         std::span<std::uint8_t> currencies_name, std::string_view folder) {
    const bool o = offices.open(offices_name, folder);
    const bool p = products.open(products_name, folder);
    const bool c = currencies.open(currencies_name, folder);
    return !o ? 1 : !p ? 2 : !c ? 3 : 0;
}

bool SelectionFiles::chosen(std::string_view office, std::string_view product, std::string_view currency) {
    return offices.chosen(office) && products.chosen(product) && currencies.chosen(currency);
}

void SelectionFiles::close() {
    offices.close();
    products.close();
    currencies.close();
}

}  // namespace vq::selection

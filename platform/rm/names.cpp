// A record-manager file's name: its data root and its identity there.
#include "platform/rm/names.h"

#include <cctype>
#include <system_error>

#include "layouts/fields.h"
#include "platform/host/paths.h"

namespace vq::rm::detail {
namespace {

// A name at the top of the root that is one of the record manager's own.
bool is_store_name(const std::string& upper) {
    static const std::string prefix = fld::upper_case(host::kRecordStorePrefix);
    return upper.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::string path_text(std::span<const std::uint8_t> key) {
    std::string p;
    for (std::uint8_t b : key) {
        if (b == ' ' || b == 0) break;
        p.push_back(static_cast<char>(b));
    }
    return p;
}

std::optional<FileName> file_name(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
    char letter = host::default_drive();
    std::string_view rest = text;
    if (rest.size() >= 2 && rest[1] == ':') {
        if (!std::isalpha(static_cast<unsigned char>(rest[0]))) return std::nullopt;
        letter = rest[0];
        rest.remove_prefix(2);
    }
    // The store is reached through the root's real folder: SQLite refuses
    // a store path with a link anywhere on it.
    auto root = host::drive_real_root(letter);
    if (!root) return std::nullopt;

    FileName name;
    name.root = *root;
    std::string folder = std::string(1, letter) + ":";
    std::string last;
    bool first = true;
    std::size_t at = 0;
    while (at <= rest.size()) {
        std::size_t end = rest.find_first_of("\\/", at);
        if (end == std::string_view::npos) end = rest.size();
        std::string_view part = rest.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == ".." || part.find(':') != std::string_view::npos) return std::nullopt;
        const std::string upper = fld::upper_case(part);
        if (first && is_store_name(upper)) return std::nullopt;
        first = false;
        if (!last.empty()) {
            folder += "\\" + last;
            name.identity += "\\";
        }
        name.identity += upper;
        last = std::string(part);
    }
    if (name.identity.empty()) return std::nullopt;
    name.folder = folder;
    return name;
}

bool folder_exists(const FileName& name) {
    std::error_code ec;
    if (name.folder.size() == 2) return std::filesystem::is_directory(name.root, ec);
    auto local = host::resolve_path(name.folder);
    return local && std::filesystem::is_directory(*local, ec);
}

}  // namespace vq::rm::detail

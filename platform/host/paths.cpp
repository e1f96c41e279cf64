#include "platform/host/paths.h"

#include <atomic>
#include <cctype>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace vq::host {
namespace {

// The drive mapping of this process, as the host sets it up for a session.
struct Mapping {
    std::mutex mu;
    std::map<char, std::filesystem::path> roots;
    char default_letter = 'C';
    std::atomic<std::uint64_t> version{0};
};
Mapping& mapping() {
    static Mapping m;
    return m;
}

char norm(char letter) { return static_cast<char>(std::toupper(static_cast<unsigned char>(letter))); }

bool iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

void set_drive_root(char drive_letter, const std::filesystem::path& root) {
    Mapping& m = mapping();
    std::lock_guard lock(m.mu);
    m.roots[norm(drive_letter)] = root;
    ++m.version;
}
void set_default_drive(char drive_letter) {
    Mapping& m = mapping();
    std::lock_guard lock(m.mu);
    m.default_letter = norm(drive_letter);
    ++m.version;
}
char default_drive() {
    Mapping& m = mapping();
    std::lock_guard lock(m.mu);
    return m.default_letter;
}
std::optional<std::filesystem::path> drive_root(char drive_letter) {
    Mapping& m = mapping();
    std::lock_guard lock(m.mu);
    auto it = m.roots.find(norm(drive_letter));
    if (it == m.roots.end()) return std::nullopt;
    return it->second;
}
void clear_drive_roots() {
    Mapping& m = mapping();
    std::lock_guard lock(m.mu);
    m.roots.clear();
    ++m.version;
}
std::uint64_t drive_mapping_version() { return mapping().version.load(std::memory_order_acquire); }

std::optional<std::filesystem::path> resolve_path(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;

    char letter = default_drive();
    if (text.size() >= 2 && text[1] == ':') {
        if (!std::isalpha(static_cast<unsigned char>(text[0]))) return std::nullopt;
        letter = text[0];
        text.remove_prefix(2);
    }
    std::optional<std::filesystem::path> root = drive_root(letter);
    if (!root) return std::nullopt;

    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (c == '\\' || c == '/') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);

    for (const std::string& p : parts)
        if (p == ".." || p.find(':') != std::string::npos) return std::nullopt;
    // A path that exists exactly as spelled resolves to itself: one look-up
    // in place of one per component.
    {
        std::filesystem::path exact = *root;
        for (const std::string& p : parts)
            if (p != ".") exact /= p;
        std::error_code ec;
        if (std::filesystem::exists(exact, ec)) return exact;
    }

    std::filesystem::path out = *root;
    bool exists_so_far = true;
    for (const std::string& p : parts) {
        if (p == "." ) continue;
        if (p == ".." || p.find(':') != std::string::npos) return std::nullopt;
        std::string chosen = p;
        if (exists_so_far) {
            std::error_code ec;
            if (!std::filesystem::exists(out / p, ec)) {
                bool found = false;
                for (std::filesystem::directory_iterator it(out, ec), end; !ec && it != end; it.increment(ec)) {
                    std::string name = it->path().filename().string();
                    if (iequal(name, p)) {
                        chosen = name;
                        found = true;
                        break;
                    }
                }
                if (!found) exists_so_far = false;
            }
        }
        out /= chosen;
    }
    return out;
}

}  // namespace vq::host

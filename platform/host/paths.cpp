/*
 * Keeps a process-wide table of drive letters and their root folders, and turns Windows-form path
 * text into a path below one of those roots. The setters change the table under one mutex and
 * raise a version number that can be polled without the lock. Resolving tries the exact spelling
 * first and then matches component by component regardless of case; either result is returned only
 * after its links are found to stay inside the root. A drive must be mapped before a path on it
 * resolves.
 */
#include "platform/host/paths.h"

#include <atomic>
#include <cctype>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "layouts/fields.h"

namespace vq::host {
namespace {

// A drive's root as mapped, and the same folder with its links resolved
// (what a resolved path must stay inside).
struct Root {
    std::filesystem::path mapped;
    std::filesystem::path resolved;
};

// The drive mapping of this process, as the host sets it up for a session.
struct Mapping {
    // Guards `roots` and `default_letter`. It is not recursive, so a function holding it must not
    // call another that locks it.
    std::mutex mu;
    std::map<char, Root> roots;
    char default_letter = 'C';
    // Atomic so that drive_mapping_version can read it without taking `mu`.
    std::atomic<std::uint64_t> version{0};
};
Mapping& mapping() {
    static Mapping m;
    return m;
}

char norm(char letter) { return fld::upper_case(letter); }

bool iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fld::upper_case(a[i]) != fld::upper_case(b[i]))
            return false;
    return true;
}

bool begins_with_store_prefix(std::string_view part) {
    return part.size() >= kRecordStorePrefix.size() && iequal(part.substr(0, kRecordStorePrefix.size()), kRecordStorePrefix);
}

// Returns a copy, so the caller can go on using the root after the lock is released, even if the
// drive is mapped anew meanwhile.
std::optional<Root> root_of(char letter) {
    Mapping& m = mapping();
    std::lock_guard lock(m.mu);
    auto it = m.roots.find(norm(letter));
    if (it == m.roots.end()) return std::nullopt;
    return it->second;
}

// Compares whole components, not characters: /data/root2 is not within /data/root. A path shorter
// than the root fails; the root itself passes.
bool within(const std::filesystem::path& real, const std::filesystem::path& root) {
    auto r = root.begin(), p = real.begin();
    for (; r != root.end(); ++r, ++p)
        if (p == real.end() || *p != *r) return false;
    return true;
}

// Whether `path` (under the mapped root) stays inside the root once the
// links on its way are followed.  The part of the path that exists is
// resolved whole; a last component that is a link to nothing yet is
// followed too, since writing through it would make its target.
bool stays_inside(std::filesystem::path path, const Root& root) {
    // The bound ends a chain of links that never settles; a path still unresolved after 16 rounds
    // is refused.
    for (int hops = 0; hops < 16; ++hops) {
        std::error_code ec;
        const std::filesystem::path real = std::filesystem::weakly_canonical(path, ec);
        if (ec || !within(real, root.resolved)) return false;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(real, ec))) return true;
        const std::filesystem::path target = std::filesystem::read_symlink(real, ec);
        if (ec) return false;
        // A relative target counts from the folder holding the link. The next round checks the
        // target against the root again.
        path = target.is_absolute() ? target : real.parent_path() / target;
    }
    return false;
}

}  // namespace

std::filesystem::path real_root(const std::filesystem::path& root) {
    // Without a trailing separator, so one folder has one spelling whether
    // it existed when it was resolved or not.
    auto folder_form = [](std::filesystem::path p) {
        p = p.lexically_normal();
        // A trailing separator leaves an empty last component, which `within` would then demand of
        // every path below the root. A bare "/" has no relative part and is kept.
        if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
        return p;
    };
    std::error_code ec;
    std::filesystem::path given = std::filesystem::absolute(root, ec);
    if (ec) given = root;
    given = folder_form(given);
    std::filesystem::path real = std::filesystem::weakly_canonical(given, ec);
    return ec ? given : folder_form(real);
}

void set_drive_root(char drive_letter, const std::filesystem::path& root) {
    // Resolved before locking, so disk access does not hold up other users of the mapping.
    std::filesystem::path resolved = real_root(root);
    Mapping& m = mapping();
    std::lock_guard lock(m.mu);
    m.roots[norm(drive_letter)] = Root{root, std::move(resolved)};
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
    return it->second.mapped;
}
std::optional<std::filesystem::path> drive_real_root(char drive_letter) {
    Mapping& m = mapping();
    std::lock_guard lock(m.mu);
    auto it = m.roots.find(norm(drive_letter));
    if (it == m.roots.end()) return std::nullopt;
    return it->second.resolved;
}
// The default drive letter is kept, but nothing resolves until a root is set again.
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
    std::optional<Root> mapped = root_of(letter);
    if (!mapped) return std::nullopt;
    const std::filesystem::path* root = &mapped->mapped;

    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        // Empty parts are dropped, so leading and doubled separators do not count: "\VARQ\\a.txt"
        // gives VARQ and a.txt.
        if (c == '\\' || c == '/') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);

    // The drive prefix is already removed, so a colon here is a second one, as in "C:D:\x".
    for (const std::string& p : parts)
        if (p == ".." || p.find(':') != std::string::npos) return std::nullopt;
    // Only the first component other than "." is tested, since the reserved names matter only at
    // the top of the root; ".\vq-records.x" is refused, "VARQ\vq-records.x" is not.
    for (const std::string& p : parts) {
        if (p == ".") continue;
        if (begins_with_store_prefix(p)) return std::nullopt;
        break;
    }
    // A path that exists exactly as spelled resolves to itself: one look-up
    // in place of one per component.
    {
        std::filesystem::path exact = *root;
        for (const std::string& p : parts)
            if (p != ".") exact /= p;
        std::error_code ec;
        if (std::filesystem::exists(exact, ec)) {
            if (!stays_inside(exact, *mapped)) return std::nullopt;
            return exact;
        }
    }

    std::filesystem::path out = *root;
    // Once a component is missing nothing below it can exist, so the rest is appended as spelled
    // without searching. With a folder TEXTOS on disk, "textos\New.txt" becomes TEXTOS/New.txt if
    // no such file exists.
    bool exists_so_far = true;
    for (const std::string& p : parts) {
        if (p == "." ) continue;
        if (p == ".." || p.find(':') != std::string::npos) return std::nullopt;
        std::string chosen = p;
        if (exists_so_far) {
            std::error_code ec;
            if (!std::filesystem::exists(out / p, ec)) {
                bool found = false;
                // The error-code forms end the loop instead of throwing when `out` cannot be
                // listed; the component then counts as missing. If several names differ only in
                // case, the first one listed is taken.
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
    if (!stays_inside(out, *mapped)) return std::nullopt;
    return out;
}

}  // namespace vq::host

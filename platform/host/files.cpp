/*
 * Tests for and removes files, upper-cases fields, makes directories, and reads and writes
 * line-sequential text. Host paths go through resolve_path, and one that does not resolve ends as
 * a failure or as a missing file. Existence and removal ask the record manager first and the
 * folder second. A LineFile holds one stream, open for output or for input but not both. Its line
 * reads first consult a mutex-guarded table of injected failures that all LineFile objects share.
 */
#include "platform/host/files.h"

#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "layouts/fields.h"
#include "platform/host/paths.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"

namespace vq::host {
namespace {

void set2(char out[2], const char* code) {
    out[0] = code[0];
    out[1] = code[1];
}

struct LineInjection {
    std::string substring;  // upper-cased
    int count;
};
struct LineInjections {
    std::mutex mutex;
    std::vector<LineInjection> list;
};
LineInjections& line_injections() {
    static LineInjections table;
    return table;
}

// Uses up one count of the first entry that matches and drops the entry when its count runs out.
// An empty substring matches every path.
bool read_injected(const std::string& path) {
    LineInjections& t = line_injections();
    std::lock_guard lock(t.mutex);
    if (t.list.empty()) return false;
    const std::string name = fld::upper_case(path);
    for (auto it = t.list.begin(); it != t.list.end(); ++it) {
        if (!it->substring.empty() && name.find(it->substring) == std::string::npos) continue;
        if (--it->count <= 0) t.list.erase(it);
        return true;
    }
    return false;
}

}  // namespace

void inject_line_read_failure(std::string_view file_name_substring, int count) {
    if (count <= 0) return;
    LineInjections& t = line_injections();
    std::lock_guard lock(t.mutex);
    t.list.push_back({fld::upper_case(file_name_substring), count});
}

void clear_line_injections() {
    LineInjections& t = line_injections();
    std::lock_guard lock(t.mutex);
    t.list.clear();
}

bool folder_file_exists(std::string_view path) {
    auto p = resolve_path(path);
    std::error_code ec;
    return p && std::filesystem::is_regular_file(*p, ec);
}

bool file_exists(std::string_view path) { return rm::file_exists(path) || folder_file_exists(path); }

void exist(std::string_view path, char result[2]) { set2(result, file_exists(path) ? "00" : "35"); }

void remove_file(std::string_view path, char result[2]) {
    // A record-manager file lives in its root's store; any other file is
    // the folder's (a folder itself is never removed).
    const int status = rm::remove(path);
    // Only "not found" lets the search go on to the folder. Any other record-manager failure
    // answers "35" here, and the folder is left alone.
    if (status != rm::kFileNotFound) {
        set2(result, status == rm::kOk ? "00" : "35");
        return;
    }
    auto p = resolve_path(path);
    std::error_code ec;
    // symlink_status looks at the entry itself, so a link to a folder is not taken for a folder.
    const bool removable = p && !std::filesystem::is_directory(std::filesystem::symlink_status(*p, ec));
    set2(result, (removable && std::filesystem::remove(*p, ec) && !ec) ? "00" : "35");
}

int to_upper(std::uint8_t* field, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i)
        field[i] = static_cast<std::uint8_t>(fld::upper_case(static_cast<char>(field[i])));
    return 0;
}

int create_dir(std::string_view path) { return create_dir(path, Access::kShared); }

int create_dir(std::string_view path, Access access) {
    auto p = resolve_path(path);
    if (!p) return 1;
    std::error_code ec;
    // A directory already there counts as success and keeps the permissions it has, whatever
    // access was asked for.
    if (std::filesystem::is_directory(*p, ec)) return 0;
    if (access == Access::kOwnerOnly) return ::mkdir(p->c_str(), 0700) == 0 ? 0 : 1;
    return std::filesystem::create_directory(*p, ec) ? 0 : 1;
}

namespace {

// A file opened for writing, readable and writable by its owner alone.
std::FILE* open_owner_only(const std::filesystem::path& p) {
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return nullptr;
    // The mode given to open applies only to a file it creates; an existing file keeps its old
    // permissions until this call narrows them.
    if (::fchmod(fd, 0600) != 0) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* f = ::fdopen(fd, "wb");
    // Once fdopen succeeds the stream owns the descriptor; when it fails the descriptor is still
    // ours to close.
    if (f == nullptr) ::close(fd);
    return f;
}

}  // namespace

bool LineFile::open_output(std::string_view path, Access access) {
    close();
    auto p = resolve_path(path);
    file_ = !p ? nullptr : access == Access::kOwnerOnly ? open_owner_only(*p) : std::fopen(p->c_str(), "wb");
    output_ = true;
    std::strcpy(status_, file_ ? "00" : "30");
    return file_ != nullptr;
}

bool LineFile::open_extend(std::string_view path) {
    close();
    auto p = resolve_path(path);
    file_ = p ? std::fopen(p->c_str(), "ab") : nullptr;
    output_ = true;
    std::strcpy(status_, file_ ? "00" : "30");
    return file_ != nullptr;
}

bool LineFile::open_input(std::string_view path) {
    close();
    auto p = resolve_path(path);
    file_ = p ? std::fopen(p->c_str(), "rb") : nullptr;
    output_ = false;
    // Kept as the caller gave it, because read_line matches injected failures against the host
    // path, not the resolved one.
    path_.assign(path);
    std::strcpy(status_, file_ ? "00" : "35");
    return file_ != nullptr;
}

bool LineFile::write(std::string_view record) {
    if (file_ == nullptr || !output_) {
        std::strcpy(status_, "48");
        return false;
    }
    while (!record.empty() && record.back() == ' ') record.remove_suffix(1);
    // A record of blanks only has been cut to nothing by now and is written as an empty line.
    bool ok = std::fwrite(record.data(), 1, record.size(), file_) == record.size() && std::fputc('\n', file_) != EOF;
    std::strcpy(status_, ok ? "00" : "30");
    return ok;
}

bool LineFile::read_line(std::string& line) {
    line.clear();
    if (file_ == nullptr || output_) {
        std::strcpy(status_, "47");
        return false;
    }
    if (read_injected(path_)) {
        std::strcpy(status_, "30");
        return false;
    }
    int c;
    // Tells an empty line from the end of the file: a lone line feed sets it, while an immediate
    // end leaves it false and gives "10". A last line without a line feed still counts as a line.
    bool any = false;
    while ((c = std::fgetc(file_)) != EOF) {
        any = true;
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    // Tested before the end of file, since fgetc returns EOF for both. The line may then hold the
    // characters read before the error.
    if (std::ferror(file_)) {
        std::strcpy(status_, "30");
        return false;
    }
    if (!any) {
        std::strcpy(status_, "10");
        return false;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::strcpy(status_, "00");
    return true;
}

bool LineFile::read(std::span<char> record) {
    std::string line;
    if (!read_line(line)) return false;
    // With a 5-byte record, "AB" is stored as "AB" and three blanks, and "ABCDEFG" as "ABCDE".
    std::size_t n = std::min(line.size(), record.size());
    std::memcpy(record.data(), line.data(), n);
    std::memset(record.data() + n, ' ', record.size() - n);
    return true;
}

bool LineFile::close() {
    // Closing twice is harmless, which lets the opens and the destructor call this without asking.
    if (file_ == nullptr) return true;
    bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!ok) std::strcpy(status_, "30");
    return ok;
}

namespace {

// EXIST: path X(42) or wider, result X(2).
int exist_entry(call_args::Args args) {
    // A result area under two bytes is refused before anything is written to it.
    if (args.size() < 2 || args[1].size < 2) return 1;
    exist(std::string_view(reinterpret_cast<const char*>(args[0].data), args[0].size),
          reinterpret_cast<char*>(args[1].data));
    return 0;
}

// REMOVE: path, result X(2).
int remove_entry(call_args::Args args) {
    if (args.size() < 2 || args[1].size < 2) return 1;
    remove_file(std::string_view(reinterpret_cast<const char*>(args[0].data), args[0].size),
                reinterpret_cast<char*>(args[1].data));
    return 0;
}

}  // namespace

VQ_ENTRY(EXIST, exist_entry)
VQ_ENTRY(REMOVE, remove_entry)

}  // namespace vq::host

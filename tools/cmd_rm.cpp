// varq-host rm: the record-manager utility.  Shows a file's definition and
// record count, saves its records to a text file and loads them back, so
// that people and tests can look into the data.
//
//   varq-host rm info FILE [--root DIR]
//   varq-host rm save FILE OUT.txt [--root DIR]
//   varq-host rm load FILE IN.txt [--root DIR]
//
// FILE is a Windows-form host path ("C:\VARQ\DATOS\OAHOA02.DAT") mapped
// through --root DIR, the folder that stands for its drive, or with --root
// a logical name of the data root's file catalogue ("OAHOA02"); without
// --root it is a path on this machine, whose data root is the nearest
// folder above it that holds a record-manager store.  Info and save only
// read: they open the store read-only and make nothing beside it; save
// never writes onto the store or onto the file's own path, and load reads
// only a file.  The text file holds one record per line,
// its bytes in hexadecimal (two digits a byte, upper case), in the order the
// records were inserted.  A load adds the records of the text file to the
// file's records, all or none: a bad line or a refused record loads nothing.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "layouts/catalogue_record.h"
#include "layouts/fields.h"
#include "platform/host/paths.h"
#include "platform/host/session.h"
#include "platform/rm/btrieve.h"
#include "platform/rm/utility.h"
#include "procedures/access_call.h"
#include "tools/command.h"

namespace vq::tool {
namespace {

// A logical name of the catalogue: up to 8 characters, no drive, folder or
// extension.
bool is_logical_name(const std::string& file) {
    return !file.empty() && file.size() <= catalogue::kKeySize && file.find_first_of(":\\/.") == std::string::npos;
}

// The Windows-form path the data root's catalogue gives `name`.
bool catalogue_path(const std::filesystem::path& root, const std::string& name, std::string& path) {
    host::SessionOptions so;
    so.data_root = root;
    host::Session session(so);
    catalogue::Record entry;
    const std::string key = fld::upper_case(name);
    catalogue::logical_name.set(entry, key);
    const int status = access::call(session.ca(), "SCONA02", rm::kGetEqual, entry, {}, 0, -2);
    access::call(session.ca(), "SCONA02", rm::kClose, entry, {}, 0, 0);
    if (status != rm::kOk) {
        std::fprintf(stderr, "varq-host rm: %s is not in the file catalogue of %s (status %d)\n", key.c_str(),
                     root.string().c_str(), status);
        return false;
    }
    path = catalogue::path.str(entry);
    return true;
}

// The file `file` names: without a root, a path on this machine (its data
// root is the nearest folder above it that holds a store); with one, the
// host path (or the catalogue's path for a logical name) mapped through
// it.  `local` is where the path points on this machine.
struct Target {
    rm::detail::StoredName name;
    std::filesystem::path local;
};

bool find_file(const std::string& root_option, const std::string& file, Target& out) {
    if (root_option.empty()) {
        auto name = rm::detail::stored_name_of_local(file);
        if (!name) {
            std::fprintf(stderr, "varq-host rm: %s: not in a data root (no record-manager store above it)\n",
                         file.c_str());
            return false;
        }
        out = {*name, std::filesystem::absolute(file)};
        return true;
    }
    const std::filesystem::path root = std::filesystem::absolute(root_option);
    std::string host_path = file;
    if (is_logical_name(file) && !catalogue_path(root, file, host_path)) return false;
    char drive = host_path.size() >= 2 && host_path[1] == ':' ? host_path[0] : 'C';
    drive = fld::upper_case(drive);
    host::set_drive_root(drive, root);
    host::set_default_drive(drive);
    auto name = rm::detail::stored_name(host_path);
    auto local = host::resolve_path(host_path);
    if (!name || !local) {
        std::fprintf(stderr, "varq-host rm: %s is not a path under the data root\n", host_path.c_str());
        return false;
    }
    out = {*name, *local};
    return true;
}

// Whether `a` and `b` are one file on this machine (or would be).
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec1, ec2;
    return std::filesystem::weakly_canonical(a, ec1) == std::filesystem::weakly_canonical(b, ec2) && !ec1 && !ec2;
}

int info(const Target& file, const std::string& shown) {
    rm::FileDefinition def;
    long long records = 0;
    std::string error;
    if (rm::detail::read_definition(file.name, def, records, error) != rm::kOk) {
        std::fprintf(stderr, "varq-host rm: %s: %s\n", shown.c_str(), error.c_str());
        return 1;
    }
    std::printf("file %s\n", shown.c_str());
    std::printf("record length %d\npage size %d\nfile flags %d\nkeys %zu\n", def.record_length, def.page_size,
                def.file_flags, def.keys.size());
    for (std::size_t k = 0; k < def.keys.size(); ++k) {
        const auto& key = def.keys[k];
        std::printf("key %zu: length %zu, %s, %s\n", k, key.length(), key.duplicates ? "duplicates" : "unique",
                    key.modifiable ? "modifiable" : "not modifiable");
        for (std::size_t s = 0; s < key.segments.size(); ++s)
            std::printf("  segment %zu: position %d, length %d, flags %d\n", s + 1, key.segments[s].position,
                        key.segments[s].length, key.segments[s].flags);
    }
    std::printf("records %lld\n", records);
    return 0;
}

struct SaveState {
    std::FILE* out;
    long long count = 0;
};

void save_one(void* ctx, std::span<const std::uint8_t> record) {
    auto* st = static_cast<SaveState*>(ctx);
    static const char* hex = "0123456789ABCDEF";
    std::string line;
    line.reserve(record.size() * 2 + 1);
    for (std::uint8_t b : record) {
        line.push_back(hex[b >> 4]);
        line.push_back(hex[b & 15]);
    }
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), st->out);
    ++st->count;
}

int save(const Target& file, const std::string& shown, const std::string& out_path) {
    rm::FileDefinition def;
    long long records = 0;
    std::string error;
    if (rm::detail::read_definition(file.name, def, records, error) != rm::kOk) {
        std::fprintf(stderr, "varq-host rm: %s: %s\n", shown.c_str(), error.c_str());
        return 1;
    }
    // The text goes beside the data, never over it: not onto the store nor
    // onto the path of the file being saved.
    for (const auto& own : rm::detail::store_files(file.name.root))
        if (same_file(out_path, own)) {
            std::fprintf(stderr, "varq-host rm: will not write onto %s: it is the record manager's store\n",
                         out_path.c_str());
            return 1;
        }
    if (same_file(out_path, file.local)) {
        std::fprintf(stderr, "varq-host rm: will not write onto %s: it is the file being saved\n", out_path.c_str());
        return 1;
    }
    std::string tmp = out_path + ".part";
    SaveState st{std::fopen(tmp.c_str(), "wb")};
    if (!st.out) {
        std::fprintf(stderr, "varq-host rm: cannot write %s\n", out_path.c_str());
        return 1;
    }
    int rc = rm::detail::for_each_record(file.name, save_one, &st, error);
    bool written = std::fclose(st.out) == 0;
    std::error_code ec;
    if (rc != rm::kOk || !written) {
        std::filesystem::remove(tmp, ec);
        std::fprintf(stderr, "varq-host rm: %s: %s\n", shown.c_str(), rc != rm::kOk ? error.c_str() : "write failed");
        return 1;
    }
    std::filesystem::rename(tmp, out_path, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        std::fprintf(stderr, "varq-host rm: cannot write %s\n", out_path.c_str());
        return 1;
    }
    std::printf("saved %lld records of %s to %s\n", st.count, shown.c_str(), out_path.c_str());
    return 0;
}

int hex_value(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return -1;
}

int load(const Target& file, const std::string& shown, const std::string& in_path) {
    rm::FileDefinition def;
    long long before = 0;
    std::string error;
    if (rm::detail::read_definition(file.name, def, before, error) != rm::kOk) {
        std::fprintf(stderr, "varq-host rm: %s: %s\n", shown.c_str(), error.c_str());
        return 1;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(in_path, ec)) {
        std::fprintf(stderr, "varq-host rm: cannot read %s: not a file\n", in_path.c_str());
        return 1;
    }
    std::ifstream in(in_path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "varq-host rm: cannot read %s\n", in_path.c_str());
        return 1;
    }
    std::vector<std::vector<std::uint8_t>> records;
    std::vector<long> line_of;
    std::string line;
    long number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (line.size() != static_cast<std::size_t>(def.record_length) * 2) {
            std::fprintf(stderr, "varq-host rm: %s line %ld: %zu hex digits, a record of %s takes %d; nothing loaded\n",
                         in_path.c_str(), number, line.size(), shown.c_str(), def.record_length * 2);
            return 1;
        }
        std::vector<std::uint8_t> r(static_cast<std::size_t>(def.record_length));
        for (std::size_t i = 0; i < r.size(); ++i) {
            int hi = hex_value(line[2 * i]), lo = hex_value(line[2 * i + 1]);
            if (hi < 0 || lo < 0) {
                std::fprintf(stderr, "varq-host rm: %s line %ld: not hexadecimal at column %zu; nothing loaded\n",
                             in_path.c_str(), number, 2 * i + 1);
                return 1;
            }
            r[i] = static_cast<std::uint8_t>(hi * 16 + lo);
        }
        records.push_back(std::move(r));
        line_of.push_back(number);
    }
    int rc = rm::detail::insert_records(file.name, records, error);
    if (rc != rm::kOk) {
        // The engine names the refused record by its index; show its line.
        std::string where;
        if (error.rfind("record ", 0) == 0) {
            std::size_t idx = std::stoul(error.substr(7));
            if (idx < line_of.size())
                where = " line " + std::to_string(line_of[idx]) + error.substr(error.find(':'));
        }
        std::fprintf(stderr, "varq-host rm: %s%s: status %d; nothing loaded\n", in_path.c_str(),
                     where.empty() ? (": " + error).c_str() : where.c_str(), rc);
        return 1;
    }
    std::printf("loaded %zu records into %s\n", records.size(), shown.c_str());
    return 0;
}

struct RmArgs {
    std::string root;
    std::string file;
    std::string text;  // the text file of save and load
};

void add_rm(Commands& commands) {
    auto a = std::make_shared<RmArgs>();
    CLI::App* rm = commands.add("rm", "look into a record-manager file: its definition and records");
    rm->require_subcommand(1);
    rm->footer("FILE is a host path such as C:\\VARQ\\DATOS\\OAHOA02.DAT mapped through --root DIR (the folder\n"
               "that stands for its drive), or with --root a logical name of the file catalogue (OAHOA02);\n"
               "without --root, a path on this machine.");
    auto with_file = [&](CLI::App* cmd) {
        cmd->add_option("FILE", a->file, "the record-manager file")->required();
        cmd->add_option("--root", a->root, "data root: the folder that stands for the data drive")
            ->type_name("DIR")
            ->check(folder());
    };
    // Each action finds the file first: a logical name or a host path needs
    // the root.
    auto act = [a](int (*work)(const Target&, const RmArgs&)) {
        return [a, work] {
            Target file;
            if (!find_file(a->root, a->file, file)) return 1;
            return work(file, *a);
        };
    };

    CLI::App* info_cmd = commands.add("info", "the file's definition and record count", rm);
    with_file(info_cmd);
    commands.on_run(info_cmd, act([](const Target& f, const RmArgs& r) { return info(f, r.file); }));

    CLI::App* save_cmd = commands.add("save", "the file's records to a text file, one record a line in hexadecimal", rm);
    with_file(save_cmd);
    save_cmd->add_option("OUT", a->text, "the text file written")->required();
    commands.on_run(save_cmd,
                    act([](const Target& f, const RmArgs& r) { return save(f, r.file, r.text); }));

    CLI::App* load_cmd = commands.add("load", "adds the records of a text file made by save, all or none", rm);
    with_file(load_cmd);
    load_cmd->add_option("IN", a->text, "the text file read")->required();
    commands.on_run(load_cmd,
                    act([](const Target& f, const RmArgs& r) { return load(f, r.file, r.text); }));
}

}  // namespace
}  // namespace vq::tool

VQ_COMMAND(rm, vq::tool::add_rm)

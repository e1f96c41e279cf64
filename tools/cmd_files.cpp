// varq-host files create NAME --root DIR --path HOSTPATH: makes a new,
// empty savings data file of the file-access routine NAME (OAHOA02) at a
// host path under the data root, as the suite's programs ask the file
// creation OAHOR01 for one: the routine name, the path, and the record
// length and page size of the savings file table; the keys are those the
// table defines for the routine, and a movement file (OAHOA04, OAHOA86)
// receives its initial record.  Then it shows OAHOR01's result and the new
// file's definition.
//
// A file that already exists at the path is never created over: the
// command refuses it before OAHOR01 is called, so no records are lost; so
// is a path whose open answers anything but "file not found".
//
// Exit status 1 when the path already holds a file or OAHOR01 answers
// other than "00"; 2 when NAME is not a savings file of the table.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "layouts/common_area.h"
#include "platform/host/runtime.h"
#include "platform/host/session.h"
#include "platform/rm/btrieve.h"
#include "procedures/file_definitions.h"
#include "tools/command.h"

namespace vq::tool {
namespace {

struct CreateArgs {
    host::SessionOptions session;
    std::string name;
    std::string path;
};

int create_file(CreateArgs& a) {
    const file_definitions::CatalogueEntry* entry = file_definitions::find_file(a.name);
    if (entry == nullptr || !entry->is_routine || entry->row == nullptr || !entry->row->creatable) {
        std::fprintf(stderr, "varq-host files create: %s is not a savings data file that OAHOR01 creates\n",
                     a.name.c_str());
        return 2;
    }
    if (a.path.size() > 44 || a.path.find(' ') != std::string::npos) {
        std::fprintf(stderr, "varq-host files create: --path must be a host path of up to 44 characters, "
                             "without blanks\n");
        return 2;
    }
    finish_session(a.session);
    host::Session session(a.session);
    ca::CommonArea c = session.ca();
    {
        // A create replaces a file's records: only a path that holds no file
        // at all is handed on.
        rm::File existing;
        const int opened = existing.open(a.path, c);
        if (opened == rm::kOk) existing.close(c);
        if (opened != rm::kFileNotFound) {
            std::fprintf(stderr, "varq-host files create: %s %s; nothing was created\n", a.path.c_str(),
                         opened == rm::kOk ? "already holds a file"
                                           : ("cannot be opened to see whether it holds a file (status " +
                                              std::to_string(opened) + ")").c_str());
            return 1;
        }
    }
    char caller[8], routine[8], path[44], result[2] = {' ', ' '};
    std::memset(caller, ' ', sizeof caller);
    std::memcpy(caller, "VARQHOST", 8);
    std::memset(routine, ' ', sizeof routine);
    std::memcpy(routine, entry->name.data(), std::min<std::size_t>(8, entry->name.size()));
    std::memset(path, ' ', sizeof path);
    std::memcpy(path, a.path.data(), a.path.size());
    std::uint8_t record_length[2] = {static_cast<std::uint8_t>(entry->record_length & 0xff),
                                     static_cast<std::uint8_t>(entry->record_length >> 8)};
    std::uint8_t page_size[2] = {static_cast<std::uint8_t>(entry->page_size & 0xff),
                                 static_cast<std::uint8_t>(entry->page_size >> 8)};
    host::run_outermost("OAHOR01", {c.area(), call_args::area(caller), call_args::area(routine), call_args::area(path),
                                    call_args::area(record_length), call_args::area(page_size), call_args::area(result)});
    const std::string answer(result, 2);
    std::printf("OAHOR01 %s result %s\n", entry->name.c_str(), answer.c_str());
    if (answer != "00") {
        std::fprintf(stderr, "varq-host files create: OAHOR01 could not create %s (result %s)\n", a.path.c_str(),
                     answer.c_str());
        return 1;
    }
    rm::File made;
    if (made.open(a.path, c) != rm::kOk) {
        std::fprintf(stderr, "varq-host files create: the new file %s cannot be opened\n", a.path.c_str());
        return 1;
    }
    std::printf("%s record length %u page size %u, %zu keys\n", a.path.c_str(), entry->record_length,
                entry->page_size, entry->row->keys.size());
    made.close(c);
    return 0;
}

void add_files(Commands& commands) {
    CLI::App* files = commands.add("files", "the savings data files");
    files->require_subcommand(1);
    auto a = std::make_shared<CreateArgs>();
    CLI::App* create =
        commands.add("create", "make a new, empty savings data file through the file creation OAHOR01", files);
    create->add_option("NAME", a->name, "the file-access routine whose file it is (OAHOA02)")->required();
    add_session_options(*create, a->session);
    create->add_option("--path", a->path, "where, a host path under the data root (C:\\VARQ\\DATOS\\NEW02.DAT)")
        ->required()
        ->type_name("HOSTPATH");
    commands.on_run(create, [a] { return create_file(*a); });
}

}  // namespace
}  // namespace vq::tool

VQ_COMMAND(files, vq::tool::add_files)

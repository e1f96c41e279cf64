// varq-host selection write --root DIR --file oficinas|productos|monedas --name NAME CODE...
//     writes one selection file of the suite's temporary folder
//     (<drive>:\VARQ\sistemas\temp\NAME), as the suite's selection program
//     does before it calls a listing: one record per code, "00" + office or
//     "0" + product or currency.  A name that could lead out of the
//     temporary folder is refused.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "modules/menu/selection_writer.h"
#include "platform/host/session.h"
#include "procedures/selection_files.h"
#include "tools/command.h"

namespace vq::tool {
namespace {

struct SelectionArgs {
    host::SessionOptions session;
    std::string file;
    std::string name;
    std::vector<std::string> codes;
};

int write_selection(SelectionArgs& a) {
    finish_session(a.session);
    host::Session session(a.session);
    std::vector<std::uint8_t> area(selection::kMaturityNameSize, ' ');
    area[0] = static_cast<std::uint8_t>(a.session.drive);
    std::memcpy(area.data() + selection::kNameStart, a.name.data(), a.name.size());
    if (!selection::complete_name(area)) {
        std::fprintf(stderr, "varq-host selection write: \"%s\" is not a plain file name\n", a.name.c_str());
        return 2;
    }
    const selection::Kind kind = a.file == "oficinas"    ? selection::Kind::Offices
                                 : a.file == "productos" ? selection::Kind::Products
                                                         : selection::Kind::Currencies;
    const std::string path = selection::path_of(area);
    std::string error;
    if (!menu::write_selection_file(path, kind, a.codes, error)) {
        std::fprintf(stderr, "varq-host selection write: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s: %zu codes\n", path.c_str(), a.codes.size());
    return 0;
}

void add_selection(Commands& commands) {
    auto a = std::make_shared<SelectionArgs>();
    CLI::App* group = commands.add("selection", "the selection files that the listings read");
    group->require_subcommand(1);
    CLI::App* write = commands.add("write", "write one selection file of the temporary folder", group);
    add_session_options(*write, a->session);
    write->add_option("--file", a->file, "which file: oficinas, productos or monedas")
        ->required()
        ->check(one_of({"oficinas", "productos", "monedas"}));
    write->add_option("--name", a->name, "the file's own name in the temporary folder")
        ->required()
        ->check(plain_file_name(selection::kMaturityNameSize - selection::kNameStart));
    write->add_option("CODE", a->codes, "the chosen codes, 3 characters each")
        ->check(code(3));
    commands.on_run(write, [a] { return write_selection(*a); });
}

}  // namespace
}  // namespace vq::tool

VQ_COMMAND(selection, vq::tool::add_selection)

// varq-host prints: the documents the library printed, as people read them.
// No printer is driven: the printer routine's stand-in writes each document
// to a print file under the data root (modules/printer/printer.h), and this
// command only reads those files.
//
//   varq-host prints list --root DIR
//       one line per print file: its number, the process date, the program
//       that printed it, the form code, the number of lines, whether the
//       document was ended ("98") and its document name.
//   varq-host prints show NUMBER --root DIR
//       the lines of one document as they print, trailing blanks dropped.
//       A document that was never ended is shown all the same, with a note
//       on standard error.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "modules/printer/printer.h"
#include "platform/host/session.h"
#include "tools/command.h"

namespace vq::tool {
namespace {

struct PrintsArgs {
    std::string root;
    long number = 0;
};

host::SessionOptions session_of(const PrintsArgs& a) {
    host::SessionOptions so;
    so.data_root = std::filesystem::absolute(a.root);
    return so;
}

int list_prints(const host::Session& s) {
    std::printf("%-6s  %-8s  %-9s  %-4s  %5s  %-6s  %s\n", "NUMBER", "DATE", "PROGRAM", "FORM", "LINES", "STATE",
                "DOCUMENT");
    for (const printer::PrintFile& p : printer::print_files(s.options().drive))
        std::printf("%06ld  %-8s  %-9s  %-4s  %5zu  %-6s  %s\n", p.number, p.date.c_str(), p.program.c_str(),
                    p.form_code.c_str(), p.lines.size(), p.ended ? "ended" : "open", p.document_name.c_str());
    return 0;
}

int show_print(const host::Session& s, long number) {
    auto p = printer::print_file(s.options().drive, number);
    if (!p) {
        std::fprintf(stderr, "varq-host prints: no print file %06ld under this root\n", number);
        return 1;
    }
    for (const std::string& line : p->lines) std::printf("%s\n", line.c_str());
    if (!p->ended) std::fprintf(stderr, "varq-host prints: document %06ld was never ended\n", number);
    return 0;
}

void add_prints(Commands& commands) {
    auto a = std::make_shared<PrintsArgs>();
    CLI::App* prints = commands.add("prints", "the printed documents (print files; no printer is driven)");
    prints->require_subcommand(1);

    CLI::App* list = commands.add("list", "one line per print file", prints);
    add_root_option(*list, a->root);
    commands.on_run(list, [a] {
        host::Session session(session_of(*a));
        return list_prints(session);
    });

    CLI::App* show = commands.add("show", "the lines of one printed document", prints);
    show->add_option("NUMBER", a->number, "the print file's number")
        ->required()
        ->check(digits_in_range(1, 999'999, "a print file number from 1 to 999999"));
    add_root_option(*show, a->root);
    commands.on_run(show, [a] {
        host::Session session(session_of(*a));
        return show_print(session, a->number);
    });
}

}  // namespace
}  // namespace vq::tool

VQ_COMMAND(prints, vq::tool::add_prints)

// varq-host journal-lines --root DIR: lists the journal lines that the
// originating modules' journal routines stored, one line per journal line,
// in the order stored: entry number, routine, date and time of storing,
// program, then the journal record's fields.
#include <cstdio>
#include <memory>
#include <string>

#include "modules/journals/journal_lines.h"
#include "platform/host/paths.h"
#include "tools/command.h"

namespace vq::tool {
namespace {

int list_journal_lines(const std::string& root) {
    const char drive = 'C';
    host::set_drive_root(drive, std::filesystem::absolute(root));
    int status = journal_lines::walk(drive, [](const journal_lines::Record& r) {
        std::printf("%s\n", journal_lines::listing_line(r).c_str());
    });
    if (status != 9) {
        std::fprintf(stderr, "varq-host journal-lines: the journal lines could not be read (status %d)\n", status);
        return 1;
    }
    return 0;
}

void add_journal_lines(Commands& commands) {
    auto root = std::make_shared<std::string>();
    CLI::App* cmd = commands.add("journal-lines", "list the operation journal lines of the journal routines");
    add_root_option(*cmd, *root);
    commands.on_run(cmd, [root] { return list_journal_lines(*root); });
}

}  // namespace
}  // namespace vq::tool

VQ_COMMAND(journal_lines, vq::tool::add_journal_lines)

// varq-host journal --root DIR: lists the accounting journal line by line:
// the voucher lines, the voucher closes and the voucher-routine closes, in
// the order they were posted.
#include <cstdio>
#include <memory>
#include <string>

#include "modules/accounting/journal.h"
#include "platform/host/paths.h"
#include "tools/command.h"

namespace vq::tool {
namespace {

int list_journal(const std::string& root) {
    const char drive = 'C';
    host::set_drive_root(drive, std::filesystem::absolute(root));
    int status = journal::walk(drive, [](const journal::Record& r) {
        std::printf("%s\n", journal::listing_line(r).c_str());
    });
    if (status != 9) {
        std::fprintf(stderr, "varq-host journal: the accounting journal could not be read (status %d)\n", status);
        return 1;
    }
    return 0;
}

void add_journal(Commands& commands) {
    auto root = std::make_shared<std::string>();
    CLI::App* cmd = commands.add("journal", "list the accounting journal line by line");
    add_root_option(*cmd, *root);
    commands.on_run(cmd, [root] { return list_journal(*root); });
}

}  // namespace
}  // namespace vq::tool

VQ_COMMAND(journal, vq::tool::add_journal)

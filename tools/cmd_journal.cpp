// varq-host journal --root DIR: lists the accounting journal line by line:
// the voucher lines, the voucher closes and the voucher-routine closes, in
// the order they were posted.
#include <cstdio>
#include <string>

#include "modules/accounting/journal.h"
#include "platform/host/paths.h"
#include "tools/command.h"
#include "tools/session_options.h"

namespace vq::tool {
namespace {

int journal_main(const std::vector<std::string>& args) {
    Options o = parse_options(args, session_flags());
    if (o.has("help") || !o.words.empty()) {
        std::printf("usage: varq-host journal --root DIR\n");
        return o.has("help") ? 0 : 2;
    }
    host::SessionOptions so;
    if (!session_from_options(o, so)) return 2;
    host::set_drive_root(so.drive, so.data_root);
    int status = journal::walk(so.drive, [](const journal::Record& r) {
        std::printf("%s\n", journal::listing_line(r).c_str());
    });
    if (status != 9) {
        std::fprintf(stderr, "varq-host journal: the accounting journal could not be read (status %d)\n", status);
        return 1;
    }
    return 0;
}

}  // namespace
}  // namespace vq::tool

VQ_COMMAND(journal, "journal --root DIR: list the accounting journal line by line", vq::tool::journal_main)

// varq-host clients position --root DIR --account KEY: the savings
// position of the holder of one account, as the clients module asks the
// client position OAHOR154 for it and prints what it wrote.  The command
// builds the clients module's part: the client's record from the
// account's holder (institution, client number, the holder's document as
// the first document; no second document), a request with the
// fixed-term mode "18" and line number base 0, and the user's work file
// made empty (modules/clients/position_file.h).  Then it shows the work
// file's lines as printed: the text of each line, an account heading
// ("02") after a blank line.
//
// Exit status 1 when the account is not on file, the work file cannot be
// made or the program ends with its error flag set.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/client_records.h"
#include "layouts/common_area.h"
#include "layouts/position_records.h"
#include "modules/clients/position_file.h"
#include "modules/savings/file_access.h"
#include "platform/host/runtime.h"
#include "platform/host/session.h"
#include "platform/rm/btrieve.h"
#include "tools/account_option.h"
#include "tools/command.h"
#include "tools/jobs/account_records.h"

namespace vq::tool {
namespace {

struct PositionArgs {
    host::SessionOptions session;
    std::string account;
};

int position_of(PositionArgs& a) {
    finish_session(a.session);
    host::Session session(a.session);
    ca::CommonArea c = session.ca();
    account::Record acc;
    {
        jobs::AccountRecords files(c);
        const int read = files.read(account_key(a.account, a.session.institution), acc);
        files.close();
        if (read != rm::kOk) {
            std::fprintf(stderr, "varq-host clients position: account %s: %s answers %d%s\n", a.account.c_str(),
                         files.account_routine().c_str(), read, read == rm::kKeyNotFound ? " (not on file)" : "");
            return 1;
        }
    }
    std::vector<std::uint8_t> client_bytes(client::kReadExtent, ' ');
    fld::Bytes client(client_bytes.data(), client_bytes.size());
    client::institution_code.set(client, account::institution.get(acc));
    client::client_code.set(client, account::client_number.text(acc));
    client::first_document_type.set(client, account::holder_document_kind.get(acc));
    client::first_document_number.set(client, account::holder_document_number.get(acc));
    std::uint8_t request_bytes[150];
    std::memset(request_bytes, ' ', sizeof request_bytes);
    fld::Bytes request(request_bytes, sizeof request_bytes);
    position::request::fixed_term_mode.set(request, std::int64_t{18});
    position::request::line_number_base.set(request, std::int64_t{0});

    const char drive = session.options().drive;
    const std::string user(ca::user_number.text(c));
    if (const int made = clients::create_position_file(drive, user); made != rm::kOk) {
        std::fprintf(stderr, "varq-host clients position: the work file of user %s could not be made (status %d)\n",
                     user.c_str(), made);
        return 1;
    }
    const int rc = host::run_outermost(
        "OAHOR154", {c.area(), call_args::Area{client_bytes.data(), client_bytes.size()}, call_args::area(request_bytes)});
    host::cancel("OAHOR154");
    savings::close_all_files(c);
    std::printf("client %s of account %s, document %s %s\n", std::string(account::client_number.text(acc)).c_str(),
                account::display_key(acc).c_str(), std::string(account::holder_document_kind.get(acc)).c_str(),
                fld::trimmed(account::holder_document_number.get(acc)).c_str());
    const std::vector<std::string> lines = clients::read_position_lines(drive, user);
    for (const std::string& line : lines) {
        std::string text = line.substr(11, 80);
        text.erase(text.find_last_not_of(' ') == std::string::npos ? 0 : text.find_last_not_of(' ') + 1);
        if (line.compare(9, 2, "02") == 0) std::printf("\n");
        std::printf("%s\n", text.c_str());
    }
    if (lines.empty()) std::printf("no savings account with a balance\n");
    if (rc != 0 || !ca::ok(c)) {
        std::fprintf(stderr, "varq-host clients position: OAHOR154 ends with return code %d, error flag %s: %s\n", rc,
                     std::string(ca::error_flag.get(c)).c_str(), ca::message_text.str(c).c_str());
        return 1;
    }
    return 0;
}

void add_clients(Commands& commands) {
    CLI::App* clients = commands.add("clients", "what the clients module asks of the savings accounts");
    clients->require_subcommand(1);
    auto a = std::make_shared<PositionArgs>();
    CLI::App* position =
        commands.add("position", "the savings position OAHOR154 of the holder of one account", clients);
    add_session_options(*position, a->session);
    add_account_option(*position, a->account);
    commands.on_run(position, [a] { return position_of(*a); });
}

}  // namespace
}  // namespace vq::tool

VQ_COMMAND(clients, vq::tool::add_clients)

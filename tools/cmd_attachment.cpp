// varq-host attachment apply|lift: a tax-entity attachment over all the
// savings accounts of one holder, as the suite's menu requests it
// (OAHOT169A), then the holder's accounts with their balances and held
// amounts.
//
//   varq-host attachment apply --root DIR --document-type 01 --document N
//       --amount 1000.00 [--attachment-date YYYYMMDD] [--expiry YYYYMMDD]
//       [--text TEXT]
//   varq-host attachment lift --root DIR --document-type 01 --document N
//
// The attachment date is the process date unless given; no expiry date
// means none.  Exit status 1 when the program ends with its error flag set
// (its message is shown); nothing of the request is then written.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/decimal.h"
#include "layouts/edited.h"
#include "layouts/fields.h"
#include "modules/savings/file_access.h"
#include "platform/host/runtime.h"
#include "platform/host/session.h"
#include "procedures/access_call.h"
#include "tools/command.h"

namespace vq::tool {
namespace {

struct AttachmentArgs {
    host::SessionOptions session;
    bool lift = false;
    std::string document_type;
    std::string document;
    std::string amount = "0";
    std::string attachment_date;
    std::string expiry = "00000000";
    std::string text;
};


// The holder's accounts on key 5, with their balances and held amounts.
void show_accounts(ca::CommonArea c, const AttachmentArgs& a) {
    account::Record r;
    account::KeyAreas areas;
    const std::string type = (a.document_type + "  ").substr(0, 2);
    std::string number = a.document;
    number.resize(18, ' ');
    const std::string holder = std::string(ca::institution_code.get(c)) + type + number;
    std::memcpy(areas.key5, holder.data(), holder.size());
    const std::string routine(account::file_routine(c));
    int function = rm::kGetGreaterOrEqual;
    int shown = 0;
    // One account per read along key 5; the walk ends at the holder's last.
    for (;;) {
        const int result = access::call(c, routine, function, r.span(),
                                        {areas.key2, areas.key3, areas.key4, areas.key5, areas.key6, areas.key7},
                                        5, 0);
        function = rm::kGetNext;
        if (result != rm::kOk) break;
        if (std::string(account::institution.get(r)) + std::string(account::holder_identification.get(r)) != holder)
            break;
        std::printf("%s  %-40s  balance %20s  held %20s\n", account::display_key(r).c_str(),
                    account::holder_name.str(r).c_str(),
                    edit::numeric(account::balance.get(r), "-,---,---,---,--9.99").c_str(),
                    edit::numeric(account::held_amount.get(r), "-,---,---,---,--9.99").c_str());
        ++shown;
    }
    if (shown == 0) std::printf("no account of holder %s %s\n", type.c_str(), a.document.c_str());
}

int attachment(AttachmentArgs& a) {
    finish_session(a.session);
    host::Session session(a.session);
    ca::CommonArea c = session.ca();

    std::string holder(80, ' ');
    holder.replace(0, std::min<std::size_t>(3, a.document_type.size()), a.document_type.substr(0, 3));
    holder.replace(58, std::min<std::size_t>(18, a.document.size()), a.document.substr(0, 18));
    std::uint8_t action[1] = {static_cast<std::uint8_t>(a.lift ? 'L' : 'A')};
    std::string date = a.attachment_date.empty() ? a.session.process_date : a.attachment_date;
    std::string expiry = a.expiry;
    std::string text = a.text;
    text.resize(50, ' ');
    std::uint8_t amount[8];
    fld::packed_set(fld::Bytes(amount, 8), Decimal::parse(a.amount), 2, true);
    auto area = [](std::string& s) { return call_args::Area{reinterpret_cast<std::uint8_t*>(s.data()), s.size()}; };
    const int rc = host::run_outermost("OAHOT169A", {session.area(), area(holder), call_args::Area{action, 1}, area(date),
                                                     call_args::Area{amount, 8}, area(expiry), area(text)});
    std::printf("program OAHOT169A return code %d error flag %s\n", rc, std::string(ca::error_flag.get(c)).c_str());
    const bool ok = rc == 0 && ca::ok(c);
    if (!ok) std::printf("message: %s\n", ca::message_text.str(c).c_str());
    show_accounts(c, a);
    savings::close_all_files(c);
    return ok ? 0 : 1;
}

void add_holder_options(CLI::App& cmd, AttachmentArgs& a) {
    add_session_options(cmd, a.session);
    cmd.add_option("--document-type", a.document_type, "the holder's document type, 2 characters")
        ->required()
        ->type_name("TYPE")
        ->check(code(2));
    cmd.add_option("--document", a.document, "the holder's document number, up to 18 characters")
        ->required()
        ->type_name("NUMBER")
        ->check(text_up_to(18, 1));
}

void add_attachment(Commands& commands) {
    CLI::App* group = commands.add("attachment", "apply or lift a tax-entity attachment on a holder's accounts");
    group->require_subcommand(1);

    auto apply = std::make_shared<AttachmentArgs>();
    CLI::App* cmd = commands.add("apply", "hold the attached amount over the holder's accounts", group);
    add_holder_options(*cmd, *apply);
    cmd->add_option("--amount", apply->amount, "the attached amount, such as 1000.00")->required()->type_name("AMOUNT")->check(amount(13));
    cmd->add_option("--attachment-date", apply->attachment_date, "the attachment's date (the process date if none)")
        ->check(date_yyyymmdd());
    cmd->add_option("--expiry", apply->expiry, "the holds' expiry date (none if not given)")->check(date_yyyymmdd());
    cmd->add_option("--text", apply->text, "the attachment's text, up to 50 characters")
        ->type_name("TEXT")
        ->check(text_up_to(50));
    commands.on_run(cmd, [apply] { return attachment(*apply); });

    auto lift = std::make_shared<AttachmentArgs>();
    lift->lift = true;
    CLI::App* lcmd = commands.add("lift", "release the holder's attachment holds", group);
    add_holder_options(*lcmd, *lift);
    commands.on_run(lcmd, [lift] { return attachment(*lift); });
}

}  // namespace
}  // namespace vq::tool

VQ_COMMAND(attachment, vq::tool::add_attachment)

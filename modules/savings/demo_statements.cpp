// The demo bank's statement requests: what the suite's menu leaves for the
// statement batch.  One STATEMENT-HEADER-RECORD per account (OAHOA23) for
// the month of the process date, an e-mail address for a few holders, and
// the institution's mail set-up (SCONA62).
#include <cctype>
#include <string>

#include "layouts/account_record.h"
#include "layouts/dates.h"
#include "layouts/statement_records.h"
#include "layouts/system_records.h"
#include "modules/savings/demo_bank.h"
#include "modules/system/catalogue.h"
#include "platform/rm/btrieve.h"
#include "procedures/file_definitions.h"

namespace vq::savings {
namespace {

// Every account whose number ends in 7 (7, 17, 27, ...) is mailed: the
// holder's first name and first surname, lower case, and the number.
bool is_mailed(long number) { return number % 10 == 7; }

// Takes the first word of the trimmed holder name as surname and the last word as given name, so
// the stored order must be surname first: "PEREZ SOTO JUAN" with number 17 gives the local part
// "juan.perez17". The account number keeps two holders of the same name apart.
std::string email_of(std::string_view holder, long number) {
    std::string name(fld::trimmed(holder));
    const std::size_t first_blank = name.find(' ');
    const std::size_t last_blank = name.rfind(' ');
    const std::string surname = name.substr(0, first_blank);
    // A name of one word has no blank: both parts are then the whole word, since substr(0, npos)
    // also takes everything.
    const std::string given = last_blank == std::string::npos ? name : name.substr(last_blank + 1);
    std::string address = given + "." + surname + std::to_string(number) + "@correo.pe";
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // accented letters can have as plain char.
    for (char& ch : address) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return address;
}

// Walks the accounts file on key 0 and inserts one header per account inside a single transaction,
// so the headers are kept together or not at all. Returns a record manager status, and adds to the
// report's counts as it goes.
int put_headers(ca::CommonArea c, const std::string& start, const std::string& end, SetupReport& report) {
    const char drive = ca::drive_letter(c);
    rm::File accounts, headers;
    int status = accounts.open(file_definitions::windows_path(*file_definitions::find_file("OAHOA02"), drive), c);
    if (status == rm::kOk) status = headers.open(file_definitions::windows_path(*file_definitions::find_file("OAHOA23"), drive), c);
    if (status != rm::kOk) return status;
    if ((status = rm::begin_transaction(c)) != rm::kOk) return status;
    account::Record a;
    fld::Record<account::kKeySize> key;
    for (int read = accounts.call(rm::kGetFirst, a, key, 0, c); read == rm::kOk;
         read = accounts.call(rm::kGetNext, a, key, 0, c)) {
        const long number = static_cast<long>(account::number.num(a));
        statement::header::Record h;
        // The account's key is copied whole, which ties the header to its account; the number
        // taken above only decides on mailing.
        statement::header::account_key.set(h, account::key.get(a));
        statement::header::period_start.set(h, start);
        statement::header::period_end.set(h, end);
        statement::header::email_address.set(h, is_mailed(number) ? email_of(account::holder_name.get(a), number) : "");
        // The first refused insert, a duplicate key for instance, ends the run and undoes the
        // headers already inserted.
        if ((status = headers.insert(h, c)) != rm::kOk) {
            rm::abort_transaction(c);
            return status;
        }
        ++report.statement_headers;
        if (is_mailed(number)) ++report.mailed_holders;
    }
    status = rm::end_transaction(c);
    const int closed_accounts = accounts.close(c);
    const int closed_headers = headers.close(c);
    // The first failure in order of events is reported: the commit, then closing the accounts,
    // then closing the headers. Both files are closed before this choice, even when the commit
    // fails.
    return status != rm::kOk ? status : closed_accounts != rm::kOk ? closed_accounts : closed_headers;
}

}  // namespace

bool load_statement_requests(ca::CommonArea c, SetupReport& report, std::string& error) {
    const std::string process(ca::process_date.text(c));
    // Keeps year and month and sets day 01. The period ends on the process date itself, not at the
    // month end: 20261215 gives 20261201 to 20261215.
    const std::string start = process.substr(0, 6) + "01";
    // The mail set-up is written only after the headers are committed; a failure here leaves it
    // untouched.
    if (const int status = put_headers(c, start, process, report); status != rm::kOk) {
        error = "demo bank: OAHOA23: record manager status " + std::to_string(status);
        return false;
    }
    mail_setup::Record m;
    mail_setup::institution_code.set(m, ca::institution_code.get(c));
    mail_setup::key_suffix.set(m, "00000000");
    mail_setup::smtp_server.set(m, "smtp.bancodemo.pe");
    mail_setup::sender.set(m, "estados@bancodemo.pe");
    return sys::put_configuration_record(ca::drive_letter(c), "SCONA62", m.span(), &error);
}

}  // namespace vq::savings

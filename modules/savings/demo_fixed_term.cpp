#include "modules/savings/demo_fixed_term.h"

#include <cstring>
#include <map>
#include <string_view>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/fixed_term_entry_record.h"
#include "layouts/schedule_record.h"
#include "modules/savings/file_access.h"
#include "platform/rm/btrieve.h"
#include "procedures/file_definitions.h"

namespace vq::savings {
namespace {

constexpr std::string_view kFixedTermProduct = "002";
constexpr std::string_view kSavingsProduct = "001";
constexpr int kEntryEvery = 3;

class FixedTermLoader {
public:
    FixedTermLoader(ca::CommonArea c, std::string& error)
        : c_(c), drive_(ca::drive_letter(c)), error_(error), process_(ca::process_date.text(c)) {}

    bool run() {
        int status = rm::begin_transaction(c_);
        if (status != rm::kOk) return failed("begin transaction", status);
        if (!load()) {
            rm::abort_transaction(c_);
            return false;
        }
        status = rm::end_transaction(c_);
        return status == rm::kOk || failed("end transaction", status);
    }

private:
    bool failed(const std::string& what, int status) {
        error_ = "demo bank: " + what + ": record manager status " + std::to_string(status);
        return false;
    }
    std::string path(const char* name) const { return windows_path(*find_file(name), drive_); }

    bool load() {
        rm::File accounts, entries, schedule;
        int status = accounts.open(path("OAHOA02"), c_);
        if (status != rm::kOk) return failed("OAHOA02", status);
        if ((status = entries.open(path("OAHOA80"), c_)) != rm::kOk) return failed("OAHOA80", status);
        if ((status = schedule.open(path("OAHOA87"), c_)) != rm::kOk) return failed("OAHOA87", status);
        // Key order: office, product, currency; a savings account of product
        // "001" comes before the deposits of its office.
        std::map<std::string, std::string> credit_of;  // office + currency -> account key
        account::Record a;
        std::uint8_t key[255];
        std::memset(key, ' ', sizeof key);
        for (int op = rm::kGetFirst;; op = rm::kGetNext) {
            status = accounts.call(op, a.span(), key, 0, c_);
            if (status == rm::kEndOfFile) return true;
            if (status != rm::kOk) return failed("OAHOA02", status);
            const std::string place = std::string(account::office.get(a)) + std::string(account::currency.get(a));
            if (account::product.get(a) == kSavingsProduct) {
                credit_of.emplace(place, std::string(account::key.get(a)));
                continue;
            }
            if (account::product.get(a) != kFixedTermProduct || account::interest_period.text(a) == "9999" ||
                account::number.num(a) % kEntryEvery != 0 ||
                !(account::maturity_date.text(a) > process_))
                continue;
            const auto credit = credit_of.find(place);
            if (credit == credit_of.end()) continue;
            if (!reopen_due_row(schedule, a)) return false;
            fixed_term_entry::Record e;
            e.fill(' ');
            fixed_term_entry::account_key.set(e, account::key.get(a));
            fixed_term_entry::credit_account_part.set(e, std::string_view(credit->second).substr(4));
            if ((status = entries.insert(e.span(), c_)) != rm::kOk) return failed("OAHOA80", status);
        }
    }

    // The deposit's latest row due by the process date, open again.
    bool reopen_due_row(rm::File& schedule, const account::Record& a) {
        schedule::Record r, latest;
        bool found = false;
        const std::string_view key = account::key.get(a);
        schedule::account_key.set(r, key);
        schedule::due_date.set(r, std::int64_t{0});
        for (int op = rm::kGetGreaterOrEqual;; op = rm::kGetNext) {
            const int status = schedule.call(op, r.span(), r.span(), 0, c_);
            if (status != rm::kOk || !schedule::account_key.equals(r, key) ||
                schedule::due_date.text(r) > process_)
                break;
            latest = r;
            found = true;
        }
        if (!found) return true;
        int status = schedule.call(rm::kGetEqual, latest.span(), latest.span(), 0, c_);
        if (status != rm::kOk) return failed("OAHOA87", status);
        schedule::row_state.set(latest, "1");
        schedule::interest_paid.set(latest, Decimal(0, 2));
        schedule::payment_date.set(latest, std::int64_t{0});
        status = schedule.call(rm::kUpdate, latest.span(), latest.span(), 0, c_);
        return status == rm::kOk || failed("OAHOA87", status);
    }

    ca::CommonArea c_;
    char drive_;
    std::string& error_;
    std::string process_;
};

}  // namespace

bool load_demo_fixed_term(ca::CommonArea c, std::string& error) { return FixedTermLoader(c, error).run(); }

}  // namespace vq::savings

// varq-host accrual: the interest every account of the institution has
// accrued as of the process date, computed through the interest call one
// account at a time, as the capitalisation runs do: the engine's rate and
// movement files stay open from one account to the next ("CAPITALIZACION")
// and are closed once at the end ("CIERRA-ARCHIVOS").
//
// It shows the first accounts, the totals per currency and product, the
// totals per currency, and for fixed-term accounts per currency their
// capital, the interest of their schedule rows and the interest already
// paid on the rows; on long runs a progress line goes to standard error.
// Nothing is posted and no account is rewritten (a fixed-term product's
// engine writes the interest of its schedule rows, as it does in every
// accrual).  Exit status 0 when every account was computed, 1 when the
// engine reported a failure for some account, 2 on bad options or data.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "procedures/access_call.h"
#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "procedures/interest_call.h"
#include "layouts/product_records.h"
#include "platform/host/runtime.h"
#include "platform/host/session.h"
#include "platform/rm/btrieve.h"
#include "tools/command.h"
#include "tools/session_options.h"

namespace vq::tool {
namespace {

constexpr long kBatchAccounts = 500;
constexpr std::size_t kAccountKeyAreas[6] = {29, 12, 44, 24, 22, 21};

// The account file's routine and its six key areas.
struct AccountFile {
    ca::CommonArea c;
    std::string routine;
    std::uint8_t areas[6][44];

    int read(int function, account::Record& rec) {
        return access::call(c, routine, function, rec,
                            {{areas[0], kAccountKeyAreas[0]},
                             {areas[1], kAccountKeyAreas[1]},
                             {areas[2], kAccountKeyAreas[2]},
                             {areas[3], kAccountKeyAreas[3]},
                             {areas[4], kAccountKeyAreas[4]},
                             {areas[5], kAccountKeyAreas[5]}},
                            0, -2);
    }
};

struct Totals {
    long accounts = 0;
    Decimal balance{0, 2};
    Decimal interest{0, 2};
    void add(const Decimal& b, const Decimal& i) {
        ++accounts;
        balance += b;
        interest += i;
    }
};

std::string money(const Decimal& d) {
    // 1234567.89 -> "1,234,567.89"
    std::string s = d.rescale(2).str();
    bool negative = !s.empty() && s[0] == '-';
    if (negative) s.erase(0, 1);
    std::size_t point = s.find('.');
    std::string whole = s.substr(0, point);
    std::string out;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) out += ',';
        out += whole[i];
    }
    return (negative ? "-" : "") + out + s.substr(point);
}

int accrual_main(const std::vector<std::string>& args) {
    std::vector<std::string> flags = session_flags();
    flags.push_back("quiet");
    Options o = parse_options(args, flags);
    if (o.has("help") || !o.words.empty()) {
        std::printf(
            "usage: varq-host accrual --root DIR [--date YYYYMMDD] [--list N] [--quiet] [session options]\n"
            "  computes, through the interest call, the interest every account has accrued\n"
            "  as of the process date and shows the first N accounts (default 20) and totals\n%s",
            session_help().c_str());
        return o.has("help") ? 0 : 2;
    }
    host::SessionOptions so;
    if (!session_from_options(o, so)) return 2;
    long list_limit = 20;
    if (o.has("list")) {
        try {
            list_limit = std::stol(o.get("list"));
        } catch (...) {
            list_limit = -1;
        }
        if (list_limit < 0) {
            std::fprintf(stderr, "varq-host accrual: --list takes a number of accounts\n");
            return 2;
        }
    }
    const bool quiet = o.has("quiet");
    host::Session session(so);
    ca::CommonArea c = session.ca();
    const std::string institution = so.institution;

    AccountFile accounts{c, ca::uses_account_file_110(c) ? "OAHOA110" : "OAHOA02", {}};
    std::memset(accounts.areas, ' ', sizeof accounts.areas);
    account::Record acc;
    product::Record product_held, product_copy;
    product_class::Record class_held;
    std::uint8_t product_key_area[product::kKeySize];
    std::uint8_t class_key_area[product_class::kKeyAreaSize];
    std::memset(product_key_area, ' ', sizeof product_key_area);
    std::memset(class_key_area, ' ', sizeof class_key_area);
    std::string held_product_key, held_class_key;
    bool product_found = false, class_found = false;

    std::map<std::string, Totals> by_currency;
    std::map<std::tuple<std::string, std::string, std::string>, Totals> by_product;
    std::map<std::string, long> by_routine;
    // Fixed-term accounts: the interest the engine wrote into their schedule
    // rows, and the interest already paid on the rows of matured accounts.
    std::map<std::string, Totals> fixed_term_by_currency;
    std::map<std::string, Decimal> fixed_term_paid_by_currency;
    long failures = 0, skipped = 0, listed = 0, walked = 0;
    const auto started = std::chrono::steady_clock::now();
    auto last_progress = started;

    account::institution.set(acc, institution);
    std::memset(acc.bytes + 4, ' ', account::kKeySize - 4);
    int result = accounts.read(rm::kGetGreaterOrEqual, acc);
    if (result != rm::kOk && result != rm::kEndOfFile && result != rm::kKeyNotFound) {
        std::fprintf(stderr,
                     "varq-host accrual: the account file %s answers %d (is the data root set up? "
                     "varq-host setup --root DIR)\n",
                     accounts.routine.c_str(), result);
        return 2;
    }
    std::printf("Interest accrued as of %s, institution %s\n\n", so.process_date.c_str(), institution.c_str());
    if (list_limit > 0)
        std::printf("%-22s %-8s %20s %11s %16s\n", "account", "routine", "opening balance", "rate %", "interest");

    // The writes of the run (one run-log record per engine call, the
    // fixed-term rows) are committed in batches of accounts: one disk flush
    // per batch instead of one per call.  A run stopped half way keeps every
    // batch it committed.
    bool in_batch = rm::begin_transaction(c) == 0;
    bool commit_failed = false;
    // One account per pass; the walk ends on the first status other than 0
    // or on the next institution.
    while (result == rm::kOk && account::institution.equals(acc, institution)) {
        const std::string product_key = std::string(account::institution.get(acc)) +
                                        std::string(account::product.get(acc)) +
                                        std::string(account::currency.get(acc));
        if (product_key != held_product_key) {
            product::key.set(product_held, product_key);
            product_found = access::call(c, "OAHOA01", rm::kGetEqual, product_held, {product_key_area}, 0, -2) ==
                            rm::kOk;
            held_product_key = product_key;
        }
        const std::string class_key = product_key.substr(0, 7);
        if (class_key != held_class_key) {
            product_class::key.set(class_held, class_key);
            class_found = access::call(c, "OAHOA50", rm::kGetEqual, class_held, {class_key_area}, 0, -2) ==
                          rm::kOk;
            held_class_key = class_key;
        }
        if (!product_found || !class_found) {
            ++skipped;
            std::fprintf(stderr, "varq-host accrual: account %s has no %s record; not computed\n",
                         account::display_key(acc).c_str(), product_found ? "product-class" : "product");
        } else {
            // The engine may use the product record as scratch; each call
            // gets the record as read.
            std::memcpy(product_copy.bytes, product_held.bytes, product::kSize);
            std::string_view routine = interest::choose_routine(product_copy, class_held);
            ca::set_context(c, ca::kCapitalisation);
            interest::accrue(c, product_copy, acc, class_held);
            ca::clear_context(c);
            ++by_routine[std::string(routine)];
            if (!ca::ok(c)) {
                ++failures;
                std::fprintf(stderr, "varq-host accrual: account %s: %s failed: %s\n",
                             account::display_key(acc).c_str(), std::string(routine).c_str(),
                             ca::message_text.str(c).c_str());
                // The failure is reported; the next account starts clean.
                ca::error_flag.set(c, "0");
                ca::message_text.set(c, "");
            } else {
                const Decimal opening = product_class::product_class.equals(class_held, product_class::kFixedTerm)
                                            ? account::balance.get(acc)
                                            : account::period_opening_balance.get(acc);
                const Decimal accrued = interest::accrued_interest(acc);
                by_currency[std::string(account::currency.get(acc))].add(opening, accrued);
                if (routine == interest::kFixedTerm) {
                    const std::string currency(account::currency.get(acc));
                    fixed_term_by_currency[currency].add(opening, accrued);
                    auto paid = fixed_term_paid_by_currency.try_emplace(currency, Decimal(0, 2)).first;
                    paid->second += account::settled_amount.get(acc);
                }
                by_product[{std::string(account::office.get(acc)), std::string(account::product.get(acc)),
                            std::string(account::currency.get(acc))}]
                    .add(opening, accrued);
                if (listed < list_limit) {
                    ++listed;
                    std::printf("%-22s %-8s %20s %11s %16s\n", account::display_key(acc).c_str(),
                                std::string(routine).c_str(), money(opening).c_str(),
                                account::account_rate.get(acc).str().c_str(), money(accrued).c_str());
                }
            }
        }
        ++walked;
        auto now = std::chrono::steady_clock::now();
        if (!quiet && now - last_progress >= std::chrono::seconds(1)) {
            double secs = std::chrono::duration<double>(now - started).count();
            std::fprintf(stderr, "accrual: %ld accounts, %.0f per second\n", walked, walked / secs);
            last_progress = now;
        }
        if (in_batch && walked % kBatchAccounts == 0) {
            if (rm::end_transaction(c) != 0) {
                commit_failed = true;
                std::fprintf(stderr, "varq-host accrual: a batch of writes could not be committed\n");
            }
            in_batch = rm::begin_transaction(c) == 0;
        }
        result = accounts.read(rm::kGetNext, acc);
    }
    if (in_batch && rm::end_transaction(c) != 0) {
        commit_failed = true;
        std::fprintf(stderr, "varq-host accrual: the last batch of writes could not be committed\n");
    }
    const bool walk_failed = result != rm::kOk && result != rm::kEndOfFile;

    // The engine's files were kept open: one closing call to each routine.
    {
        // Records that name no account: OAHOR141 sets up its trace on this
        // call too, and must not empty a real account's trace file.
        account::Record blank_account;
        account::key.set(blank_account, institution + std::string(17, '0'));
        product::Record blank_product;
        product_class::Record blank_class;
        interest::WorkAmount amount;
        for (std::string_view routine : {interest::kDailyCompounding, interest::kNominalEffective}) {
            if (by_routine.count(std::string(routine)) == 0) continue;
            ca::set_context(c, ca::kCloseFiles);
            interest::call_routine(routine, {c, blank_product, blank_account, blank_class,
                                             fld::Bytes(amount.bytes, interest::kWorkAmountSize)});
            ca::clear_context(c);
        }
    }
    accounts.read(rm::kClose, acc);
    access::call(c, "OAHOA01", rm::kClose, product_held, {product_key_area}, 0, 0);
    access::call(c, "OAHOA50", rm::kClose, class_held, {class_key_area}, 0, 0);

    long computed = 0;
    for (const auto& [k, n] : by_routine) computed += n;
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (listed < computed - failures) std::printf("... %ld more accounts\n", computed - failures - listed);

    std::printf("\nTotals by office, product and currency\n");
    std::printf("%-6s %-7s %-8s %9s %22s %18s\n", "office", "product", "currency", "accounts", "opening balance",
                "interest");
    for (const auto& [k, t] : by_product)
        std::printf("%-6s %-7s %-8s %9ld %22s %18s\n", std::get<0>(k).c_str(), std::get<1>(k).c_str(),
                    std::get<2>(k).c_str(), t.accounts, money(t.balance).c_str(), money(t.interest).c_str());
    std::printf("\nTotals by currency\n");
    for (const auto& [cur, t] : by_currency)
        std::printf("currency %-3s %9ld accounts %22s opening balance %18s interest\n", cur.c_str(), t.accounts,
                    money(t.balance).c_str(), money(t.interest).c_str());
    if (!fixed_term_by_currency.empty()) {
        std::printf("\nFixed-term accounts (interest of the schedule rows)\n");
        for (const auto& [cur, t] : fixed_term_by_currency)
            std::printf("currency %-3s %9ld accounts %22s capital %18s interest %18s paid on rows\n", cur.c_str(),
                        t.accounts, money(t.balance).c_str(), money(t.interest).c_str(),
                        money(fixed_term_paid_by_currency[cur]).c_str());
    }
    std::printf("\n%ld accounts computed", computed);
    for (const auto& [r, n] : by_routine) std::printf(", %ld by %s", n, r.c_str());
    std::printf(" in %.2f s", secs);
    if (skipped > 0) std::printf("; %ld without product records", skipped);
    if (failures > 0) std::printf("; %ld failed", failures);
    std::printf("\n");
    if (walk_failed) {
        std::fprintf(stderr, "varq-host accrual: the account walk stopped on status %d\n", result);
        return 1;
    }
    return failures > 0 || skipped > 0 || commit_failed ? 1 : 0;
}

}  // namespace
}  // namespace vq::tool

VQ_COMMAND(accrual, "accrual --root DIR [--date YYYYMMDD]: interest every account has accrued as of the process date",
           vq::tool::accrual_main)

/*
 * Builds product, class, account, movement and rate records in memory and runs interest routines
 * on them against a temporary data root. A Bank starts the host session for one process date and
 * fills its root; its insert methods then store copies of the records through the file-access
 * routines. accrue passes the caller's own records to a routine and reads the interest back from
 * the account record. Records must therefore be complete before they are inserted, and a later
 * change to one in memory does not reach the files.
 */
#include "bank_fixture.h"

#include <cstring>
#include <fstream>

#include "procedures/access_call.h"
#include "procedures/interest_call.h"
#include "platform/host/paths.h"
#include "platform/host/runtime.h"
#include "modules/savings/file_access.h"
#include "modules/savings/setup.h"

#include <stdexcept>

namespace vq::testbank {
namespace {

Decimal d(const char* text) { return Decimal::parse(text); }

}  // namespace

product::Record make_product(const char* code, char kind, const char* base_rate, const char* day_base,
                        const char* day_base_date, const char* currency) {
    product::Record p;
    product::institution_code.set(p, kInstitution);
    product::product_code.set(p, code);
    product::currency_code.set(p, currency);
    product::base_rate.set(p, d(base_rate));
    // `kind` is a single character with no terminator, so the view is given its length of 1.
    product::calculation_kind.set(p, std::string_view(&kind, 1));
    product::capitalisation_frequency.set(p, "01");
    // All tiers start with zero bounds and rates, so a test calls tier afterwards just for those
    // it needs.
    for (int n = 1; n <= product::kTierCount; ++n) tier(p, n, "0", "0", "0");
    product::minimum_term_days.set(p, 0);
    product::day_base.set(p, 0);
    // The four characters go in as they are, over the zero set above, so the field can also hold
    // text that is no number. `day_base` must have at least four characters: "0365", not "365".
    std::memcpy(p.bytes + product::day_base.offset, day_base, 4);
    product::day_base_date.set(p, std::stoll(day_base_date));
    product::first_tier_limit.set(p, 0);
    product::second_tier_limit.set(p, 0);
    return p;
}

// Writes through a view into `p`, with n counted from 1 to kTierCount. The whole tier is replaced:
// the maximum term and the account rate go back to 0 on each call.
void tier(product::Record& p, int n, const char* lower, const char* upper, const char* rate) {
    auto t = product::tier(p.span(), n);
    product::tier_field::lower_bound.set(t, d(lower));
    product::tier_field::upper_bound.set(t, d(upper));
    product::tier_field::maximum_term_days.set(t, 0);
    product::tier_field::rate.set(t, d(rate));
    product::tier_field::account_rate.set(t, 0);
}

product_class::Record make_class(const char* code, const char* cls, const char* rate_product) {
    product_class::Record k;
    product_class::institution_code.set(k, kInstitution);
    product_class::product_code.set(k, code);
    product_class::description.set(k, std::string("PRODUCTO ") + code);
    product_class::product_class.set(k, cls);
    product_class::rate_product.set(k, rate_product);
    return k;
}

// `opening` becomes both the current balance and the period opening balance, so the account starts
// with no movement between them. Both dates are copied as eight raw characters, so they must be
// that long, but they need not be real dates.
account::Record make_account(const char* product_code, const char* number, const char* start_date, const char* opening,
                        const char* last_operation, const char* currency) {
    account::Record a;
    account::set_creation_values(a, 1, 1);
    account::institution.set(a, kInstitution);
    account::office.set(a, "001");
    account::product.set(a, product_code);
    account::currency.set(a, currency);
    account::number.set(a, std::stoll(number));
    account::check_character.set(a, "5");
    std::memcpy(a.bytes + account::accrual_start_date.offset, start_date, 8);
    account::period_opening_balance.set(a, d(opening));
    account::balance.set(a, d(opening));
    std::memcpy(a.bytes + account::last_operation_date.offset, last_operation, 8);
    return a;
}

movement::Record make_movement(const account::Record& a, const char* value_date, const char* code, const char* amount) {
    static int sequence = 0;
    movement::Record m;
    movement::account_key.set(m, account::key.get(a));
    std::memcpy(m.bytes + movement::movement_date.offset, value_date, 8);
    // The counter gives movements of the same account and day different times: 10000001, 10000002
    // and so on, always eight digits. It is shared by all banks of the process and repeats after a
    // million movements.
    movement::movement_time.set(m, 10000000 + (++sequence % 1000000));
    movement::office.set(m, "001");
    movement::movement_code.set(m, code);
    movement::movement_kind.set(m, 0);
    movement::reference_kind.set(m, 0);
    movement::amount.set(m, d(amount));
    movement::operation_date.set(m, 0);
    std::memcpy(m.bytes + movement::value_date.offset, value_date, 8);
    // The class follows from the code alone, so the amount is passed without regard to debit or
    // credit.
    movement::debit_credit_class.set(m, is_credit(code) ? movement::kCredit : movement::kDebit);
    return m;
}

// Matches the whole two-character code; anything not listed, an unknown code included, counts as a
// debit in make_movement.
bool is_credit(std::string_view code) {
    return code == "01" || code == "05" || code == "21" || code == "22" || code == "25" || code == "27";
}

rate::Record product_rate(const product::Record& p, const char* date) {
    rate::Record r;
    rate::product_key.set(r, product::key.get(p));
    // Office "000", the product-level account number and check character "0" take the place of a
    // real account, which makes this the rate of the whole product. account_rate fills the same
    // fields from an account.
    rate::office_code.set(r, "000");
    rate::account_number.set(r, rate::kProductLevelAccount);
    rate::check_character.set(r, "0");
    rate::date_from_text.set(r, date);
    for (int n = 1; n <= rate::kTierCount; ++n) rate_tier(r, n, "0", "0", "0");
    return r;
}

// Copies the identifying fields one by one from the account, so the rate belongs to that account
// alone. It must be built after the account has its final number and product.
rate::Record account_rate(const account::Record& a, const char* date) {
    rate::Record r;
    rate::institution_code.set(r, account::institution.get(a));
    rate::product_code.set(r, account::product.get(a));
    rate::currency_code.set(r, account::currency.get(a));
    rate::office_code.set(r, account::office.get(a));
    rate::account_number.set(r, account::number.text(a));
    rate::check_character.set(r, account::check_character.get(a));
    rate::date_from_text.set(r, date);
    for (int n = 1; n <= rate::kTierCount; ++n) rate_tier(r, n, "0", "0", "0");
    return r;
}

void rate_tier(rate::Record& r, int n, const char* lower, const char* upper, const char* rate) {
    auto t = rate::tier(r.span(), n);
    rate::tier_field::lower_bound.set(t, d(lower));
    rate::tier_field::upper_bound.set(t, d(upper));
    rate::tier_field::rate.set(t, d(rate));
}

void Bank::trace_on() {
    auto p = host::resolve_path("C:\\VARQ\\externos\\trace.dat");
    // An output stream does not create folders and would fail without a word, so the folder is
    // made first. The unnamed stream closes at the end of its statement, so the file is complete
    // when the method returns.
    std::filesystem::create_directories(p->parent_path());
    std::ofstream(*p) << "S\n";
}

// The file name leaves out the first four characters of the account key and splits the next 17
// into groups of 3, 3, 3, 7 and 1. A key 0001ABCDEFGHI12345675 with "140" gives
// ABC_DEF_GHI_1234567_5_140.txt.
std::filesystem::path trace_file(const std::filesystem::path&, const account::Record& a, const char* which) {
    std::string k(account::key.get(a));
    std::string name = k.substr(4, 3) + "_" + k.substr(7, 3) + "_" + k.substr(10, 3) + "_" + k.substr(13, 7) + "_" +
                       k.substr(20, 1) + "_" + which + ".txt";
    return *host::resolve_path("C:\\VARQ\\exportar\\" + name);
}

bool Bank::trace_exists(const account::Record& a, const char* which) const {
    return std::filesystem::exists(trace_file(root(), a, which));
}

// A missing file and an empty one both give an empty list; trace_exists tells them apart.
std::vector<std::string> Bank::trace_lines(const account::Record& a, const char* which) const {
    std::vector<std::string> lines;
    std::ifstream in(trace_file(root(), a, which));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The result is read from `a`, which the routine receives directly and not as a copy. A second
// call on the same record starts from what the first one left there, while the work amount is new
// each time.
Decimal accrue(Bank& bank, std::string_view routine, product::Record& p, account::Record& a,
               product_class::Record& k) {
    interest_call::WorkAmount amount;
    interest_call::call_routine(routine, {bank.ca(), p, a, k, fld::Bytes(amount.bytes, interest_call::kWorkAmountSize)});
    return interest_call::accrued_interest(a);
}

}  // namespace vq::testbank

namespace vq::testbank {
namespace {

host::SessionOptions options_for(const char* process_date) {
    host::SessionOptions so;
    so.process_date = process_date;
    return so;
}

}  // namespace

// The host member is built first, since root() asks it for the folder that the set-up is copied
// into.
Bank::Bank(const char* process_date) : host(options_for(process_date)) {
    testkit::copy_set_up_root(root());
}

// The body runs before the host member is destroyed, so the common area still exists while the
// files are closed.
Bank::~Bank() { savings::close_all_files(ca()); }

// Here and in the overloads below, the insert gets a copy as its buffer, so the caller's record
// stays as it was.
void Bank::insert(const product::Record& p) {
    product::Record r = p;
    testkit::insert_record(ca(), "OAHOA01", r, {product::kKeySize});
}
void Bank::insert(const product_class::Record& k) {
    product_class::Record r = k;
    testkit::insert_record(ca(), "OAHOA50", r, {product_class::kKeyAreaSize});
}
void Bank::insert(const account::Record& a) {
    account::Record r = a;
    // One size for each of the account file's six key areas, the same list in the same order as in
    // the fixed-term kit; a change to the file's keys has to be made in both.
    testkit::insert_record(ca(), "OAHOA02", r, {29, 12, 44, 24, 22, 21});
}
void Bank::insert(const movement::Record& m) {
    movement::Record r = m;
    testkit::insert_record(ca(), "OAHOA04", r, {movement::kKey1AreaSize, movement::kKey3AreaSize, movement::kKey4AreaSize});
}
void Bank::insert(const rate::Record& rr) {
    rate::Record r = rr;
    testkit::insert_record(ca(), "OAHOA03", r, {rate::kKeyAreaSize});
}

}  // namespace vq::testbank

/*
 * Prepares one fixed-term deposit with its two products and its class, and calls OAHOR209 on it
 * under a fixed process date and clock. The constructor fills the records in memory only, so a
 * test can alter them before the store methods write copies to the files. Schedule rows, snapshots
 * and term rates are added and read back through the file-access routines. The call methods hand
 * the fixture's own records to the routine, so its changes show up in the members, and the log
 * readers show what was recorded.
 */
#include "fixed_term_kit.h"

#include <fstream>

#include "procedures/access_call.h"
#include "procedures/run_frame.h"
#include "platform/host/clock.h"
#include "platform/host/paths.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "modules/savings/file_access.h"
#include "modules/savings/setup.h"
#include "modules/system/run_log.h"

namespace vq::fixedterm_kit {

namespace {

host::SessionOptions session_options() {
    host::SessionOptions o;
    o.institution = "0001";
    o.process_date = "20240715";
    o.user_number = "00000042";
    o.station_number = "00000007";
    return o;
}

}  // namespace

// The host fixture comes first, because the set-up files are copied into its root. The clock is
// fixed at 20240716, one day after the process date 20240715, so a test can tell which of the two
// dates a stamp was taken from.
FixedTermTest::FixedTermTest() {
    fx_ = std::make_unique<testkit::HostFixture>(session_options());
    testkit::copy_set_up_root(fx_->root.path());
    host::fix_clock("20240716", "09150000");

    // Product 300 in soles: day base 365, no first-day flag, minimum term
    // of 360 days for interest on cancellation.
    for (int n = 1; n <= product::kTierCount; ++n) {
        // The member `product` does not hide the namespace here: a name before `::` is looked up
        // among namespaces and types only.
        auto t = product::tier(product.span(), n);
        product::tier_field::lower_bound.set(t, std::int64_t{0});
        product::tier_field::upper_bound.set(t, std::int64_t{0});
        product::tier_field::maximum_term_days.set(t, std::int64_t{0});
        product::tier_field::rate.set(t, std::int64_t{0});
        product::tier_field::account_rate.set(t, std::int64_t{0});
    }
    product::key.set(product, "0001300000");
    product::base_rate.set(product, Decimal::parse("5.0000"));
    product::calculation_kind.set(product, "9");
    product::capitalisation_frequency.set(product, "99");
    product::minimum_term_days.set(product, std::int64_t{360});
    product::day_base.set(product, std::int64_t{365});
    product::day_base_date.set(product, std::int64_t{20991231});
    product::first_day_flag.set(product, "N");
    product::positional_rate_flag.set(product, "N");
    product::first_tier_limit.set(product, std::int64_t{0});
    product::second_tier_limit.set(product, std::int64_t{0});

    // Rate product 301: nominal interest at 1.0000 % on a 360-day base with
    // no tiers of its own, so 10,000.00 earns 3.3333 a day and 100.00 in 30
    // days.
    rate_product = product;
    // The copy just taken brings along the zero tiers, institution, currency and flags, so only
    // the differing fields are set. A test that later changes `product` does not change this
    // record.
    product::product_code.set(rate_product, "301");
    product::base_rate.set(rate_product, Decimal::parse("1.0000"));
    product::calculation_kind.set(rate_product, "1");
    product::day_base.set(rate_product, std::int64_t{360});
    product::day_base_date.set(rate_product, std::int64_t{20000101});

    product_class::key.set(product_class, "0001300");
    product_class::description.set(product_class, "DEPOSITO A PLAZO");
    product_class::product_class.set(product_class, "02");
    // Ties the class of product 300 to the rate product; it must equal the code given to
    // `rate_product` above, and store_products has to store both.
    product_class::rate_product.set(product_class, "301");

    account::key.set(account, kAccountKey);
    // 42 and 7 are the user and station numbers that the session options also carry.
    account::set_creation_values(account, 42, 7);
    account::accrual_start_date.set(account, std::int64_t{20240102});
    // 20240102 plus 360 days is 20241227, so start, maturity and term_days agree. Change them
    // together.
    account::maturity_date.set(account, std::int64_t{20241227});
    account::term_amount_1.set(account, Decimal::parse("1000.00"));
    account::term_amount_2.set(account, Decimal::parse("20000.00"));
    account::term_days.set(account, std::int64_t{360});
    account::account_rate.set(account, Decimal::parse("5.00000"));
    account::balance.set(account, Decimal::parse("10000.00"));
    account::period_opening_balance.set(account, Decimal::parse("10000.00"));
    account::last_operation_date.set(account, std::int64_t{20240102});
    // A period of 90 in a term of 360 days makes room for four schedule rows. None is created
    // here; tests add those they need.
    account::interest_period.set(account, std::int64_t{90});
    account::interest_stop_flag.set(account, " ");
    std::memset(work_amount, 0, sizeof work_amount);
    // The work amount is all zero bytes except the eighth, which is set after the memset because
    // that would wipe it.
    work_amount[7] = 0x0C;
}

// Injections go first, so that closing the files runs without them. The session still exists at
// this point, as members are destroyed after the body, and releasing the clock keeps the fixed
// time out of later tests.
FixedTermTest::~FixedTermTest() {
    rm::clear_injections();
    savings::close_all_files(c());
    host::release_clock();
}

void FixedTermTest::set_process_date(std::int64_t d) { ca::process_date.set(c(), d); }

// The inserts work on copies, which leaves the members as the test set them. A failed ASSERT
// leaves only this helper: the second product is then not stored, but the calling test runs on
// unless it checks for the failure. The same holds for the other void helpers.
void FixedTermTest::store_products() {
    std::uint8_t key_area[product::kKeySize];
    product::Record p = product, r = rate_product;
    ASSERT_EQ(access::call(c(), "OAHOA01", rm::kInsert, p, {fld::Bytes(key_area)}), 0);
    ASSERT_EQ(access::call(c(), "OAHOA01", rm::kInsert, r, {fld::Bytes(key_area)}), 0);
}

void FixedTermTest::store_class_and_account() {
    std::uint8_t class_key[product_class::kKeyAreaSize];
    product_class::Record k = product_class;
    ASSERT_EQ(access::call(c(), "OAHOA50", rm::kInsert, k, {fld::Bytes(class_key)}), 0);
    // The account file's six key areas.
    std::uint8_t a[6][44];
    // Each of the six areas has room for the longest key, 44 bytes, and the call names the length
    // used of each. They start as spaces, so no stray bytes are passed on.
    std::memset(a, ' ', sizeof a);
    account::Record acc = account;
    ASSERT_EQ(access::call(c(), "OAHOA02", rm::kInsert, acc,
                           {{a[0], 29}, {a[1], 12}, {a[2], 44}, {a[3], 24}, {a[4], 22}, {a[5], 21}}),
              0);
}

// row and delete_row find a row by account key and due date alone, so each row of an account needs
// an end date of its own. State and rule are single characters written straight into their bytes.
void FixedTermTest::add_row(const Row& r, const char* account_key) {
    schedule::Record s;
    schedule::account_key.set(s, account_key);
    schedule::due_date.set(s, r.end);
    schedule::period_start_date.set(s, r.start);
    s.bytes[schedule::row_state.offset] = static_cast<std::uint8_t>(r.state);
    s.bytes[schedule::accrual_rule.offset] = static_cast<std::uint8_t>(r.rule);
    schedule::period_interest.set(s, Decimal::parse(r.interest));
    schedule::interest_paid.set(s, Decimal::parse(r.paid));
    schedule::payment_date.set(s, std::int64_t{0});
    schedule::second_date.set(s, std::int64_t{0});
    schedule::spare_amount.set(s, std::int64_t{0});
    schedule::stamp_user.set(s, std::int64_t{1});
    schedule::stamp_station.set(s, std::int64_t{1});
    schedule::stamp_marker.set(s, "1");
    schedule::stamp_time.set(s, std::int64_t{0});
    schedule::stamp_date.set(s, std::int64_t{20240102});
    ASSERT_EQ(access::call(c(), "OAHOA87", rm::kInsert, s, {}), 0);
}

void FixedTermTest::add_rows(std::initializer_list<Row> rows) {
    // A row that fails to insert does not stop the loop; the rows after it are still added.
    for (const Row& r : rows) add_row(r);
}

// Any status other than 0 gives an empty result, not just a missing row. On success the record
// holding the search key has been filled in place.
std::optional<schedule::Record> FixedTermTest::row(std::int64_t end, const char* account_key) {
    schedule::Record s;
    schedule::account_key.set(s, account_key);
    schedule::due_date.set(s, end);
    if (access::call(c(), "OAHOA87", rm::kGetEqual, s, {}) != 0) return std::nullopt;
    return s;
}

void FixedTermTest::delete_row(std::int64_t end, const char* account_key) {
    auto r = row(end, account_key);
    ASSERT_TRUE(r);
    // A Btrieve delete removes the record the file is positioned on, so the read in row has to
    // come before it.
    ASSERT_EQ(access::call(c(), "OAHOA87", rm::kDelete, *r, {}), 0);
}

void FixedTermTest::add_snapshot(const char* account_key, std::int64_t term_start, const char* rate,
                                 bool fill_row7) {
    term::Record t;
    t.fill(0);
    term::set_key_from_account(t, account_key);
    term::date.set(t, term_start);
    term::rate.set(t, Decimal::parse(rate));
    // Overwrites row 7 with letters, so its number fields hold no digits. It must follow the fill
    // with zeros, which would undo it.
    if (fill_row7) std::memset(term::row(t, 7).data(), 'X', term::kRowSize);
    ASSERT_EQ(access::call(c(), "OAHOA90A", rm::kInsert, t, {}), 0);
}

std::optional<term::Record> FixedTermTest::snapshot(const char* account_key, std::int64_t term_start) {
    term::Record t;
    term::set_key_from_account(t, account_key);
    term::date.set(t, term_start);
    if (access::call(c(), "OAHOA90A", rm::kGetEqual, t, {}) != 0) return std::nullopt;
    return t;
}

// Uses the same record layout as the snapshots but goes through OAHOA90, while add_snapshot and
// snapshot use OAHOA90A.
void FixedTermTest::add_term_rate(const term::Record& r) {
    term::Record t = r;
    ASSERT_EQ(access::call(c(), "OAHOA90", rm::kInsert, t, {}), 0);
}

void FixedTermTest::create_switch_file() {
    auto p = host::resolve_path("C:\\VARQ\\Externos\\Oahor209.txt");
    ASSERT_TRUE(p);
    // The folder must exist already, since the stream creates only the file. The stream closes at
    // the end of the statement, before the routine is called.
    std::ofstream(*p) << "\n";
}

// `mode` needs at least two characters, such as "18"; they are copied without a terminator.
// Product, account, class and work amount are passed as the members themselves, so a second call
// in a test continues from the results of the first. The return code is kept while the routine is
// released.
int FixedTermTest::call(const char* mode) {
    char m[2] = {mode[0], mode[1]};
    char item[2] = {' ', ' '};
    const int rc = host::call("OAHOR209", {c().area(), call_args::area(product.bytes), call_args::area(account.bytes),
                                           call_args::area(product_class.bytes), call_args::area(work_amount), call_args::area(m),
                                           call_args::area(item)});
    host::cancel("OAHOR209");
    return rc;
}

int FixedTermTest::call_provision(const char* mode) {
    // The guard needs a name: an unnamed one would end with its own statement, before the call it
    // has to cover.
    ca::ContextGuard provision(c(), ca::kProvisions);
    return call(mode);
}

std::vector<std::string> FixedTermTest::run_log_names() {
    std::vector<std::string> names;
    sys::walk_run_log('C', [&](const run_log::Record& e) {
        // The program name's offset counts from the start of the run record inside the log entry,
        // so both offsets are added.
        names.push_back(fld::trimmed(e.view().substr(run_log::run_record.offset + run_record::program_name.offset,
                                                     run_record::program_name.width)));
    });
    return names;
}

std::string FixedTermTest::system_log() {
    auto p = host::resolve_path("C:\\VARQ\\SISTEMAS\\SISTEMA.LOG");
    // A path that cannot be resolved gives an empty text, so a test that looks for a message fails
    // on its comparison and does not crash.
    return p ? testkit::read_file(*p) : std::string();
}

}  // namespace vq::fixedterm_kit

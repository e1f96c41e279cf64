/*
 * Sets up a throwaway bank for the capitalisation tests, runs a close program on it and reads back
 * what the run left. Data goes from maps in memory to the files: base_fixture fills the maps, a
 * case edits them, and load writes them out, so an edit made after load does not reach the files.
 * run then calls the program by name on the common area held by the host fixture, which the
 * readers use too. The readers return raw records or short text summaries for the tests to
 * compare. Interest for the expectations is worked out on copies before the run.
 */
#include "capitalisation_kit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <cstring>
#include <tuple>

#include "layouts/accounting_records.h"
#include "layouts/foreign_exchange_record.h"
#include "layouts/system_records.h"
#include "modules/accounting/journal.h"
#include "modules/savings/file_access.h"
#include "modules/system/catalogue.h"
#include "modules/system/rm_file.h"
#include "modules/system/run_log.h"
#include "platform/host/clock.h"
#include "platform/host/paths.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "procedures/file_definitions.h"
#include "procedures/integra_log.h"
#include "procedures/access_call.h"
#include "procedures/interest_call.h"
#include "procedures/spool.h"

namespace vq::closeruns_test {

namespace {

Decimal d(const char* text) { return Decimal::parse(text); }

// The run mode and the automatic close come from the case, the rest is fixed. User 42 and station
// 7 come back as stamps in the rewritten accounts, movements and vouchers, so a change here
// changes the expected bytes in the tests.
host::SessionOptions session_options(const BankOptions& b) {
    host::SessionOptions o;
    o.process_date = kProcessDate;
    o.run_mode = b.run_mode;
    o.automatic_close = b.automatic_close;
    o.log_selector = '1';
    o.user_number = "00000042";
    o.station_number = "00000007";
    o.run_description = "CAPITALIZACION DE INTERESES DEL DIA";
    o.institution_name =
        "CAJA MUNICIPAL DE AHORRO Y CREDITO DE DEMOSTRACION S.A. - OFICINA CENTRAL DE OPERACIONES";
    return o;
}

// Tries the savings file definitions first and the system catalogue second, so one reader serves
// both kinds of file; a name in neither gives an empty path.
std::string savings_path(std::string_view logical_name) {
    const file_definitions::CatalogueEntry* e = file_definitions::find_file(logical_name);
    if (e != nullptr) return file_definitions::windows_path(*e, 'C');
    const sys::SystemFile* s = sys::find_system_file(logical_name);
    return s != nullptr ? sys::file_path('C', *s) : std::string();
}

}  // namespace

account::Record make_account(const char* office, const char* category, const char* product, const char* currency,
                             const char* number, const char* balance) {
    account::Record a;
    // Goes before the setters below, so that the values they put in are the ones that stay.
    account::set_creation_values(a, 1, 1);
    account::institution.set(a, kInstitution);
    account::office.set(a, office);
    account::product.set(a, product);
    account::currency.set(a, currency);
    account::number_text.set(a, number);
    // The seventh character of the number doubles as the check character: "0000503" gets '3',
    // which messages show as 001-005-000-0000503-3. A number shorter than six characters makes
    // substr throw.
    account::check_character.set(a, std::string_view(number).substr(6, 1));
    account::holder_type.set(a, "1");
    account::holder_name.set(a, std::string("TITULAR DE LA CUENTA ") + number);
    account::category.set(a, category);
    account::accrual_start_date.set(a, std::int64_t{20230115});
    account::next_period_end_date.set(a, std::int64_t{20240131});
    account::last_operation_date.set(a, std::int64_t{20240110});
    account::balance.set(a, d(balance));
    account::period_opening_balance.set(a, d(balance));
    account::account_rate.set(a, d("1.23456"));
    account::ledger_copy_switch.set(a, "N");
    return a;
}

product::Record make_product(const char* product, const char* currency, char kind, const char* rate,
                             const char* text, const char* accounting_code, char selector) {
    product::Record p;
    product::institution_code.set(p, kInstitution);
    product::product_code.set(p, product);
    product::currency_code.set(p, currency);
    product::base_rate.set(p, d(rate));
    product::calculation_kind.set(p, std::string_view(&kind, 1));
    product::capitalisation_frequency.set(p, "01");
    // Tiers count from 1. The first runs from 0.00 to 9,999,999,999.99 at the base rate; the
    // others get zero limits and zero rates.
    for (int n = 1; n <= product::kTierCount; ++n) {
        auto t = product::tier(p.span(), n);
        product::tier_field::lower_bound.set(t, Decimal(0, 2));
        product::tier_field::upper_bound.set(t, n == 1 ? d("9999999999.99") : Decimal(0, 2));
        product::tier_field::maximum_term_days.set(t, std::int64_t{0});
        product::tier_field::rate.set(t, n == 1 ? d(rate) : Decimal(0, 5));
        product::tier_field::account_rate.set(t, Decimal(0, 5));
    }
    product::minimum_term_days.set(p, std::int64_t{0});
    // Product and currency go into the ledger account, so a voucher line tells which product and
    // category it came from: product 001 in dollars, category 2, gives "2101001002-2 INACTIVAS SIN
    // FINES".
    const std::string ledger = std::string("2101") + product + currency;
    product::ledger_account_category0.set(p, ledger + "-0 ACTIVAS SIN FINES");
    product::ledger_account_category1.set(p, ledger + "-1 ACTIVAS CON FINES");
    product::ledger_account_category2.set(p, ledger + "-2 INACTIVAS SIN FINES");
    product::ledger_account_category3.set(p, ledger + "-3 INACTIVAS CON FINES");
    product::currency_name.set(p, text);
    // Taken as text and stored as a number: "0010" becomes 10, and the journal shows it as 0010
    // again. Text that does not begin with a number makes stoll throw.
    product::interest_credit_scheme.set(p, std::stoll(accounting_code));
    product::posting_flag.set(p, "A");
    product::ledger_copy_selector.set(p, std::string_view(&selector, 1));
    product::day_base.set(p, std::int64_t{360});
    product::day_base_date.set(p, std::int64_t{19000101});
    product::first_tier_limit.set(p, std::int64_t{0});
    product::second_tier_limit.set(p, std::int64_t{0});
    return p;
}

// The host fixture must exist first, since root() and ca() read through it. Inside the members the
// name host means that fixture, yet host:: still finds the namespace, as C++ skips variables when
// it looks up a name before ::.
Bank::Bank(BankOptions options) {
    host = std::make_unique<testkit::HostFixture>(session_options(options));
    testkit::copy_set_up_root(root());
    // The clock stands a day after the process date (2024-02-01 against 2024-01-31), so a test can
    // tell a stamp taken from the clock from a date taken from the run.
    host::fix_clock(kClockDate, kClockTime);
    if (!options.calling_process.empty()) ca::calling_process_code.set(ca(), options.calling_process);
}

// Runs before the host member is destroyed, so the common area can still be passed to the closing
// calls. Injected faults and the fixed clock are set outside the Bank object and are undone here,
// so that a case that stopped early on an ASSERT does not hand them to the next test.
Bank::~Bank() {
    for (const char* routine : {"SCONA05", "FCONA16", "OMEXA01", "OPERA05"})
        if (host::is_registered(routine)) {
            std::vector<std::uint8_t> scratch(600, ' ');
            access::call(ca(), routine, rm::kClose, scratch, {}, 0, 0);
        }
    savings::close_all_files(ca());
    rm::clear_injections();
    host::release_clock();
}

// Fills the maps and writes no file. The map keys must match the records, as engine_interest looks
// a product up by product plus currency, for example "005000".
void Bank::base_fixture() {
    products["001000"] = make_product("001", "000", '1', "3.60000", "AHORRO SOLES", "0010", ' ');
    products["001002"] = make_product("001", "002", '1', "1.20000", "AHORRO DOLARES", "0011", ' ');
    products["005000"] = make_product("005", "000", '9', "4.00000", "AHORRO CTS SOLES", "0020", 'S');
    classes["001"] = product_class::Record();
    classes["005"] = product_class::Record();
    for (auto [code, cls, text] : {std::tuple{"001", "01", "AHORRO CORRIENTE"}, {"005", "05", "DEPOSITOS CTS"}}) {
        product_class::Record& k = classes[code];
        product_class::institution_code.set(k, kInstitution);
        product_class::product_code.set(k, code);
        product_class::description.set(k, text);
        product_class::product_class.set(k, cls);
        product_class::rate_product.set(k, code);
    }
    // Keys the account by its own number, so adding a number twice replaces the first record.
    auto add = [&](account::Record a) { accounts[std::string(account::number_text.get(a))] = a; };
    add(make_account("001", "0", "001", "000", "0000101", "1000.00"));
    account::Record no_interest = make_account("001", "0", "001", "000", "0000102", "2500.50");
    account::interest_stop_flag.set(no_interest, "S");
    add(no_interest);
    add(make_account("001", "0", "001", "000", "0000103", "0.00"));
    account::Record later = make_account("001", "0", "001", "000", "0000104", "900.00");
    account::next_period_end_date.set(later, std::int64_t{20240229});
    add(later);
    // Tells the two entries apart: OAHOR245 capitalises this account, while OAHOR88 passes it
    // over.
    account::Record opened_later = make_account("001", "0", "001", "000", "0000105", "700.00");
    account::accrual_start_date.set(opened_later, std::int64_t{20240201});
    add(opened_later);
    add(make_account("001", "0", "005", "000", "0000501", "800.00"));
    add(make_account("001", "0", "005", "000", "0000502", "1200.00"));
    // The blank marker, together with the selector 'S' of product 005, makes this the account that
    // gets a ledger copy; the run then settles the marker to "L".
    account::Record copied = make_account("001", "0", "005", "000", "0000503", "3000.00");
    account::ledger_copy_switch.set(copied, " ");
    add(copied);
    add(make_account("002", "2", "001", "002", "0000201", "500.00"));
    add(make_account("002", "2", "001", "002", "0000202", "-10.00"));
}

// Accounts go into OAHOA02 and OAHOA110 alike, so a run for the accounting close has its copy to
// work on and a test can see which of the two was changed. A failed ASSERT in insert or
// put_system_record leaves just that helper, so load goes on with the next record and the test is
// marked as failed.
void Bank::load() {
    for (auto [code, name, accounting] : {std::tuple{"001", "AGENCIA CENTRAL", "000"}, {"002", "AGENCIA NORTE", "001"}}) {
        office::Record o;
        office::institution_code.set(o, kInstitution);
        office::office_code.set(o, code);
        office::name.set(o, std::string(code) + " " + name);
        office::accounting_office.set(o, accounting);
        put_system_record("SCONA05", o);
    }
    if (load_rates) {
        exchange_rate::Record x;
        exchange_rate::institution_code.set(x, kInstitution);
        exchange_rate::currency_code.set(x, "002");
        exchange_rate::date.set(x, std::int64_t{20240131});
        exchange_rate::rate.set(x, d("3.745000"));
        put_system_record("FCONA16", x);
        foreign_exchange::Record f;
        // Copies the key from the rate record, so that both files answer for the same institution,
        // currency and date.
        foreign_exchange::key.set(f, exchange_rate::key.get(x));
        put_system_record("OMEXA01", f);
    }
    for (auto& [key, p] : products) insert("OAHOA01", p);
    for (auto& [key, k] : classes) insert("OAHOA50", k);
    for (auto& [number, a] : accounts) {
        insert("OAHOA02", a);
        insert("OAHOA110", a);
    }
}

void Bank::insert(std::string_view routine, fld::Bytes record) {
    ASSERT_EQ(testkit::call_routine(ca(), routine, rm::kInsert, record), 0) << "insert into " << routine;
}

void Bank::put_system_record(std::string_view routine, fld::Bytes record) {
    std::string error;
    ASSERT_TRUE(sys::put_configuration_record('C', routine, record, &error)) << error;
}

// Binary mode with a written CR LF keeps the line ends the same on any platform. An empty vector
// still creates the file, with no lines in it, which is a different case from having no file.
void Bank::write_account_list(const std::vector<std::string>& lines) {
    std::FILE* f = std::fopen((root() / "CAPITALIZACION.DAT").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    for (const std::string& l : lines) std::fprintf(f, "%s\r\n", l.c_str());
    std::fclose(f);
}

// Releases the program and closes the savings files after the call, so that the readers and a
// second run in the same bank do not start on files left open. The error flag and message stay in
// the common area as the run set them.
int Bank::run(std::string_view program) {
    const int rc = host::call(program, {ca().area()});
    host::cancel(program);
    savings::close_all_files(ca());
    return rc;
}

std::vector<std::string> Bank::records(std::string_view logical_name, std::size_t size) {
    return testkit::records(savings_path(logical_name), size, ca());
}

// Compares the seven characters after institution, office, product and currency (4+3+3+3 = 13), so
// numbers must be unique in the fixture. An account that is not found comes back filled with '?'
// and cannot pass for an expected record.
account::Record Bank::account(const std::string& number, std::string_view file) {
    account::Record out;
    out.fill('?');
    for (const std::string& r : records(file, account::kSize))
        if (r.compare(13, 7, number) == 0) std::memcpy(out.bytes, r.data(), account::kSize);
    return out;
}

std::vector<std::string> Bank::movements_of(const std::string& number) {
    std::vector<std::string> out;
    for (const std::string& r : records("OAHOA04", movement::kSize))
        if (r.compare(0, 4, kInstitution) == 0 && r.compare(13, 7, number) == 0) out.push_back(r);
    return out;
}

std::vector<std::string> Bank::images() {
    return testkit::records(std::string(ca::log_file_path.str(ca())), integra::kSize, ca());
}

// The routine keeps its blank padding, hence the two blanks in "L FCONR04  OPERCBTE 0010 XXXX
// OAHO". Codes are added for kinds L and C; an F entry gets none, and trimming drops the blanks
// left at its end, which gives "F OPERCBTE".
std::vector<std::string> Bank::journal() {
    std::vector<std::string> out;
    journal::walk('C', [&](const journal::Record& e) {
        std::string line(journal::kind.get(e));
        line += " " + std::string(journal::routine.get(e));
        line += " " + std::string(journal::voucher_routine.get(e));
        if (journal::kind.equals(e, "L") || journal::kind.equals(e, "C")) {
            line += " " + std::string(journal::code.get(e)) + " " + std::string(journal::module_code.get(e)) + " " +
                    std::string(journal::second_module_code.get(e));
        }
        out.push_back(fld::trimmed(line));
    });
    return out;
}

std::vector<std::string> Bank::journal_lines() {
    std::vector<std::string> out;
    journal::walk('C', [&](const journal::Record& e) {
        if (journal::kind.equals(e, "L")) out.emplace_back(journal::voucher_line.get(e));
    });
    return out;
}

std::string Bank::listing(int report) {
    return testkit::run_host("reports show " + std::to_string(report) + " --root " + root().string()).out;
}

// The first header in run mode '1' with this report number decides. Its line count must equal both
// the lines stored and the lines of the text copy, and there must be at least one; the texts
// themselves are not compared. A copy that cannot be found leaves copied at 0, so the answer is
// false.
bool Bank::spool_closed(int report) {
    auto bytes_of = [](const std::string& r) { return fld::CBytes(reinterpret_cast<const std::uint8_t*>(r.data()), r.size()); };
    for (const std::string& h : testkit::records("C:\\VARQ\\SPOOL\\SPOLA01.DAT", spool::header::kSize, ca())) {
        const fld::CBytes header = bytes_of(h);
        if (!spool::header::run_mode.equals(header, "1") || spool::header::report_number.num(header) != report) continue;
        const std::vector<std::string> lines =
            testkit::records(spool::header::lines_path.str(header), spool::line::kSize, ca());
        std::string copy_name;
        // A copy belongs to the header that shares its first 11 characters.
        for (const std::string& c : testkit::records("C:\\VARQ\\SPOOL\\SPOLA03.DAT", spool::copy::kSize, ca()))
            if (c.compare(0, 11, h.substr(0, 11)) == 0) copy_name = spool::copy::text_copy_name.str(bytes_of(c));
        std::size_t copied = 0;
        if (auto path = host::resolve_path(copy_name)) {
            std::ifstream in(*path);
            for (std::string l; std::getline(in, l);) ++copied;
        }
        return !lines.empty() && spool::header::lines.num(header) == static_cast<std::int64_t>(lines.size()) &&
               copied == lines.size();
    }
    return false;
}

std::vector<std::string> Bank::run_records() {
    std::vector<std::string> out;
    sys::walk_run_log('C', [&](const run_log::Record& r) { out.emplace_back(run_log::run_record.get(r)); });
    return out;
}

// Works on copies, so the maps keep the records as they were loaded. Kind '9' goes to daily
// compounding and other kinds to the nominal-effective routine; the result comes back in the
// copy's accrued interest. The savings files are closed afterwards so the run does not find them
// open. A number or product missing from the maps makes at throw.
Decimal Bank::engine_interest(const std::string& number) {
    account::Record a = accounts.at(number);
    const std::string product_key = std::string(account::product.get(a)) + std::string(account::currency.get(a));
    product::Record p = products.at(product_key);
    product_class::Record k = classes.at(std::string(account::product.get(a)));
    interest_call::WorkAmount work;
    interest_call::call_routine(product::calculation_kind.equals(p, "9") ? interest_call::kDailyCompounding
                                                                    : interest_call::kNominalEffective,
                           interest_call::Items{ca(), p, a, k, fld::Bytes(work.bytes, interest_call::kWorkAmountSize)});
    EXPECT_TRUE(ca::ok(ca())) << ca::message_text.str(ca());
    savings::close_all_files(ca());
    return account::accrued_interest.get(a);
}

std::string key_of(const account::Record& a) { return std::string(account::key.get(a)); }

std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because a plain char of 0x80 or more may be negative and would index before the
    // digits. Byte 0x2F gives "2F".
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

}  // namespace vq::closeruns_test

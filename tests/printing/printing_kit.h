// A teller's desk for the printing tests: a fresh data root with the
// savings and system files, the clock fixed, every request the printer
// routine receives kept, and the print files and voucher copies read back.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/fields.h"
#include "layouts/operation_records.h"
#include "layouts/print_request.h"
#include "modules/printer/printer.h"
#include "testkit/testkit.h"

namespace vq::print_test {

inline constexpr const char* kInstitution = "0001";
inline constexpr const char* kProcessDate = "20261215";
inline constexpr const char* kClockTime = "09051234";

host::SessionOptions desk_options();

struct Desk {
    testkit::HostFixture host;

    explicit Desk(host::SessionOptions options = desk_options());
    ~Desk();
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;
    ca::CommonArea ca() { return host.ca(); }
    const std::filesystem::path& root() const { return host.root.path(); }

    // A record of a system, accounting, operations, tax or clients file,
    // stored (or replaced) as the set-up stores one.
    void put(std::string_view routine, fld::CBytes record);
    // A savings record inserted through its file-access routine, with the
    // key areas its callers pass.
    void insert(std::string_view routine, fld::Bytes record);

    // Every request the printer routine received since the desk opened.
    std::vector<print_request::Record> requests();
    // The print files of the data root, and the lines of file `n` as
    // "varq-host prints show" prints them, one "\n" after each.
    std::vector<printer::PrintFile> print_files();
    std::string printed(long n);
    // Every voucher copy (OPERA87) in key order, 562 bytes each.
    std::vector<std::string> copies();
    // The program names of the run log's entries, in order.
    std::vector<std::string> run_log();
    // The printer set-up of the desk's user "00000042": font "Lucida
    // Console", printer codes "12", "00", "15".
    void user_printer_setup();
    // The office record of `office` and the institution's place names.
    void office(const char* code, const char* name, const char* short_name = "");
};

// Account 0001-001-002-000-0012345-7 of "PEREZ GARCIA JUAN", holder type
// `type`, opened on 20261201, client code "00000000", next period end
// 20261231.
account::Record make_account(const char* type = "1");

// The seven items of a teller operation (OPERATION-PARAMETER-SET) on the
// account of make_account: a cash deposit, operation "0005" code "05"
// "DEPOSITO EN EFECTIVO" of transaction 000123 at office "001", product
// class "01", currency "000"; balance 1,500.00, no next period end
// (99999999) unless a test gives one.
struct Teller {
    account::Record account = make_account();
    std::vector<std::uint8_t> block, operation, product, product_class, currency;
    Teller();
    void amounts(const char* cash, const char* note, const char* cheques, const char* tax = "0");
    void code(const char* code);
    int call(Desk& desk, std::string_view program);
};

// The teller's account made a fixed-term deposit: product class "02",
// calculation kind `kind`, day base 360; maturity 20271201, 365 days at
// 5 %, interest every 30 days, next period end 20261231, its term tier
// from 1,000.00 to 4,999.99; the product's tiers 1 (up to 999.99, 360
// days, 4 %), 2 (180 days, 5.10 %: too short a term) and 3 (720 days,
// 5.25 %, the one that matches).
void make_term_deposit(Teller& t, const char* kind = "1");
// Rate tier `n` of a product record.
void set_rate_tier(std::vector<std::uint8_t>& product, int n, const char* from, const char* to, int days,
                   const char* rate, const char* account_rate);

// The line texts of the "01" requests (trailing blanks dropped), and the
// number of "98" requests.
std::vector<std::string> printed_lines(const std::vector<print_request::Record>& requests);
int end_calls(const std::vector<print_request::Record>& requests);

// A request's field as text.
std::string field(const print_request::Record& r, std::size_t offset, std::size_t width);
// The expected-output file tests/fixtures/printing/<name>.
std::string fixture(const std::string& name);

}  // namespace vq::print_test

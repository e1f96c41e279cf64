// A small bank for the dormancy runs' tests: a set-up data root, process
// date 2024-03-29 and a fixed clock, institutions "0001" and "0002", offices
// "001" and "002", the national currency "000" and the dollar "014",
// products with their classes and ledger accounts, records written through
// the file-access routines, and what the runs leave behind read back (files,
// record images, the accounting journal, the spooled listing, the run log).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/decimal.h"
#include "layouts/fields.h"
#include "layouts/movement_record.h"
#include "layouts/product_records.h"
#include "testkit/testkit.h"

namespace vq::dormancy_test {

inline constexpr const char* kProcessDate = "20240329";
inline constexpr const char* kClockTime = "10203040";
inline constexpr const char* kInstitutionName =
    "CAJA MUNICIPAL DE AHORRO Y CREDITO DE DEMOSTRACION S.A. - OFICINA CENTRAL DE OPERACIONES";
inline constexpr const char* kNationalName = "SOLES";  // the national currency name
inline constexpr const char* kDollar = "014";

Decimal d(const char* text);

// The date `days` days before the process date, YYYYMMDD.
std::string days_before(int days);

// An account: the key's parts, its balance and category, the last movement
// `idle_days` before the process date, next capitalisation date "20240331".
struct AccountShape {
    const char* office = "001";
    const char* product = "001";
    const char* currency = "000";
    long number = 1;
    const char* balance = "100.00";
    char category = '0';
    int idle_days = 0;
    const char* institution = "0001";
};
account::Record make_account(const AccountShape& s);

// A product of institution "0001" with its four ledger accounts, "LLLLLL"
// followed by the category, office "X" and blanks unless given.
// A capitalisation movement of an account: its date, amount and the six
// characters at 0x2d.
movement::Record capitalisation(const account::Record& a, const std::string& date, const char* amount,
                                const char* operation = "000000", const char* code = "01");
product::Record make_product(const char* product, const char* currency, const char* institution = "0001");
// Its class record: class, T1, T2 and description.
product_class::Record make_class(const char* product, const char* product_class, int t1, int t2,
                                 const char* description, const char* institution = "0001");

struct Options {
    bool practice = false;
    bool automatic_close = false;
    int lines_per_page = 0;  // 0: the session's
};

struct Bank {
    testkit::HostFixture host;

    explicit Bank(const Options& o = {});
    ~Bank();
    Bank(const Bank&) = delete;
    Bank& operator=(const Bank&) = delete;
    ca::CommonArea ca() { return host.ca(); }
    const std::filesystem::path& root() const { return host.root.path(); }

    // Inserts through the routine with the key areas its callers pass; a
    // result other than 0 fails the test.
    void insert(std::string_view routine, fld::CBytes record);
    // Every record of a routine's file in key-0 order.
    std::vector<std::string> records(std::string_view routine, std::size_t size);
    account::Record account(const account::Record& a);

    // The standard reference data: offices, the dollar, products "001"
    // (class "01", T1 90), "002" (class "02"), "003" (class "04"), "005"
    // (class "05") in both currencies, "004" without a class record.
    void reference_data();
    void office(const char* institution, const char* code, const char* name, const char* accounting_office = "000");
    // The dollar's exchange rate for the process date in the accounting
    // module and its day in the foreign-currency module.
    void dollar_rates(const char* institution = "0001");

    // Calls the program with the common area and releases it; its return code.
    int run(std::string_view program);
    std::string flag() { return std::string(ca::error_flag.get(ca())); }
    std::string message() { return ca::message_text.str(ca()); }

    // The record images written, in the log's key order (by routine name
    // first): routine, kind, program and image.
    struct Image {
        std::string routine, kind, program, record;
    };
    std::vector<Image> images();
    // The accounting journal, in order.
    struct Entry {
        char kind;              // 'L' line, 'C' voucher closed, 'F' voucher routine closed
        std::string routine;    // FCONR04, FCONR96, the voucher routine
        std::string arguments;  // arguments 6, 7, 8, 10 to 16 as the journal keeps them
        std::string line;       // the 404-byte voucher line
    };
    std::vector<Entry> journal();
    // The spooled report `n` of run mode 1 (or 2): every line whole, pages
    // separated by a form feed, a blank line before each "02" line,
    // trailing blanks dropped; empty when the report has no line.
    std::string listing(int n, char run_mode = '1');
    // The run log's program names, oldest first.
    std::vector<std::string> run_programs();
};

// Short forms.
std::string field(std::string_view record, std::size_t offset, std::size_t width);
std::string amount_at(std::string_view record, std::size_t offset, std::size_t width = 8);
std::string text(fld::CBytes bytes);

}  // namespace vq::dormancy_test

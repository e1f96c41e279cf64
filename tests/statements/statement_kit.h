// A small bank for the statement tests: a fresh data root with the savings,
// system and spool files, records written through the file-access routines,
// the statement lines read back, and the spooled statement read as a
// person reads it ("varq-host reports show").
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/hold_record.h"
#include "layouts/movement_record.h"
#include "layouts/product_records.h"
#include "layouts/statement_records.h"
#include "testkit/testkit.h"

namespace vq::stmt_test {

inline constexpr const char* kInstitution = "0001";

Decimal d(const char* text);

// An account of office "001" in the national currency "000", check
// character "5", holding type "1", next period end "20270131".
account::Record make_account(const char* product, long number, const char* holder, const char* balance);

struct Move {
    const char* date;
    const char* time;
    const char* code;
    const char* cls;  // "1" credit, "2" charge
    const char* amount;
    const char* description = "";
    const char* operation_date = "00000000";  // offset 113, shown as the value date
    const char* kind = "0";                   // offset 42
    const char* operation = "009872";         // offset 45
    const char* cheque = "";                  // operation reference 4
    long operation_number = 123;
};
movement::Record make_movement(const account::Record& a, const Move& m);

hold::Record make_hold(const account::Record& a, const char* reason, const char* expiry, const char* amount,
                       const char* state = "00");
statement::header::Record make_header(std::string_view account_key, const char* start, const char* end,
                                      const char* email = "");
product::Record make_product(const char* code, const char* currency = "000");
product_class::Record make_class(const char* code, const char* description, const char* cls = "01",
                                 bool shows_cheques = false, bool leaves_out_expired_cheque_holds = false);

struct Bank {
    testkit::HostFixture host;

    explicit Bank(const char* process_date = "20261231");
    ~Bank();
    Bank(const Bank&) = delete;
    Bank& operator=(const Bank&) = delete;
    ca::CommonArea ca() { return host.ca(); }
    const std::filesystem::path& root() const { return host.root.path(); }

    void insert(const account::Record& a);
    void insert(const movement::Record& m);
    void insert(const hold::Record& h);
    void insert(const statement::header::Record& h);
    void insert(const statement::concepts::Record& k);
    void insert(const statement::line::Record& l);
    void insert(const product::Record& p);
    void insert(const product_class::Record& k);
    void co_holders(const account::Record& a, const char* first, const char* second = "", const char* third = "");
    void currency(const char* code, const char* name);
    void mail_setup(const char* server, const char* sender);

    // The program names of the run log's entries, in order.
    std::vector<std::string> run_log();
    // Every statement line of OAHOA24 in key order, 132 bytes each.
    std::vector<std::string> lines();
    // The text of spooled report `n` as "varq-host reports show" prints it.
    std::string report(int n = 1);
    // The dated folder of the process date, and one file in it.
    std::filesystem::path folder() const;
    std::string read(const std::string& name_in_folder) const;
};

}  // namespace vq::stmt_test

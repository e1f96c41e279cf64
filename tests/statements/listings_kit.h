// A small bank for the listing and selection tests: a fresh data root with
// the savings, system and spool files, records written through the
// file-access routines, and the spooled reports read back as a person reads
// them ("varq-host reports show").
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/decimal.h"
#include "layouts/fields.h"
#include "layouts/operation_records.h"
#include "layouts/product_records.h"
#include "layouts/schedule_record.h"
#include "testkit/testkit.h"

namespace vq::listings_test {

inline constexpr const char* kInstitution = "0001";

Decimal d(const char* text);

struct Bank {
    testkit::HostFixture host;

    explicit Bank(const char* process_date = "20240315", host::SessionOptions options = {});
    ~Bank();
    Bank(const Bank&) = delete;
    Bank& operator=(const Bank&) = delete;
    ca::CommonArea ca() { return host.ca(); }
    const std::filesystem::path& root() const { return host.root.path(); }

    // Inserts through the routine, with the key areas its callers pass; a
    // result other than 0 fails the test.
    void insert(std::string_view routine, fld::Bytes record);
    template <class R>
    void insert(std::string_view routine, R record) {
        insert(routine, record.span());
    }
    // Every record of the routine's file in key-0 order.
    std::vector<std::string> records(std::string_view routine, std::size_t size);

    void institution(const char* name);
    void office(const char* code, const char* name);

    // The text of spooled report `n` (run mode 1) as "varq-host reports
    // show" prints it, and the report list.
    std::string report(int n);
    // The same text with every line whole, whatever the report's width
    // code: pages separated by a form feed, a blank line before each "02"
    // line, trailing blanks dropped.  Practice runs spool under run mode 2.
    std::string spooled(int n, char run_mode = '1');
    std::string report_list();
    // The run log's entries, one line each; with a program name, only the
    // entries of that program.
    std::vector<std::string> run_log(std::string_view program = {});
};

// An account of the institution, with its balance; the next period end is
// "20240331", holder type "1", category "0".
account::Record make_account(const char* office, const char* product, const char* currency, long number,
                             const char* balance);

// A product of the institution: calculation kind, base rate (percent),
// frequency in months and the 20-character text at 1943; no rate tiers.
product::Record make_product(const char* product, const char* currency, char kind, const char* base_rate,
                             const char* frequency, const char* text);
product_class::Record make_class(const char* product, const char* product_class, const char* description);
// An operation definition of the institution (OPERA01) for the fixed-term
// runs' postings: group "001", kind digit "2", no voucher; "0998" pays out
// (debit), any other definition credits.
operation::Record definition(const char* code4, const char* variant, const char* description, const char* code);
// A record of an operations-module stand-in's configuration file.
void put_configuration(const char* routine, fld::CBytes record);
// The transaction tax parameters of the institution at a rate of zero.
void put_zero_tax();
// A schedule row of an account: period start and due date, state, period
// interest and interest paid.
schedule::Record make_row(const account::Record& a, const char* start_date, const char* due_date, char state,
                          const char* interest, const char* paid);

}  // namespace vq::listings_test

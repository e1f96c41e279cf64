// A small bank for the fee-run tests: institution "0001", process date
// 2024-03-05, a data root made by the set-up, records put in place through
// the record manager, and what the runs leave behind read back (files,
// record images, journal of the accounting calls, spooled reports, run
// log).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/decimal.h"
#include "layouts/fee_records.h"
#include "layouts/product_records.h"
#include "testkit/testkit.h"

namespace vq::charges_kit {

inline constexpr const char* kInstitution = "0001";
inline constexpr const char* kProcessDate = "20240305";
inline constexpr const char* kClockDate = "20240306";  // the system date of the close, after midnight
inline constexpr const char* kClockTime = "01020304";

Decimal d(const char* text);

// An account of the institution: check character the number's last digit,
// holder "TITULAR <number>", category "0", next period-end "20240331",
// last movement "20240301".
account::Record make_account(const char* office, const char* product, const char* currency, long number,
                             const char* balance);
// A product with a maintenance fee (zero: none) and its first to fourth
// ledger accounts; currency name "SOLES" or "DOLARES" by currency.
product::Record make_product(const char* product, const char* currency, const char* fee, const char* ledger1,
                             const char* ledger2, const char* ledger3 = "", const char* ledger4 = "");
product_class::Record make_class(const char* product, const char* product_class, const char* description,
                                 int first_threshold = 180, int second_threshold = 90);
struct Range {
    const char* lower;
    const char* upper;
    const char* rate;  // percent
    const char* fixed;
};
fee_table::Record make_table(const char* product, const char* currency, std::initializer_list<Range> ranges);
special_fee::Record make_special(const account::Record& a, const char* fee);

// One FCONR04 or FCONR96 call as the accounting journal kept it.
struct Posting {
    char kind;               // 'L' line, 'C' voucher closed, 'F' voucher routine closed
    std::string line;        // the 404-byte voucher line
    std::string ledger() const;
    std::string amount() const;
};

struct Bank {
    testkit::HostFixture host;

    Bank();
    ~Bank();
    Bank(const Bank&) = delete;
    Bank& operator=(const Bank&) = delete;
    ca::CommonArea ca() { return host.ca(); }
    const std::filesystem::path& root() const { return host.root.path(); }

    // Inserts a record into a savings file (logical name) or a system
    // module file.
    void insert(const std::string& logical_name, std::span<const std::uint8_t> record);
    template <class R>
    void insert(const std::string& logical_name, const R& record) {
        insert(logical_name, record.span());
    }
    void insert(const account::Record& a) { insert("OAHOA02", a.span()); }
    void put_system(const std::string& routine, std::span<const std::uint8_t> record);

    void office(const char* code, const char* name);
    void currency(const char* code, const char* name);
    void counter(std::int64_t last_number);

    // Every record of a savings or system file, in key-0 order.
    std::vector<std::string> records(const std::string& logical_name);
    account::Record account(const account::Record& a);
    // The movements of OAHOA04 (without the file's closing record).
    std::vector<std::string> movements();
    // How many images of each "<routine> <kind>" the record-image log holds.
    std::map<std::string, int> images();
    std::vector<Posting> journal();
    // Report n of `run_mode` ('2': practice) as text: pages separated by a
    // form feed, a blank line before each "02" line, trailing blanks dropped.
    std::string spooled(int n, char run_mode = '1');
    int report_count();
    std::vector<std::string> run_log(std::string_view program_name);

    // Calls the program with the common area and cancels it; the return code.
    int run(const char* program);
};

std::string field(const std::string& record, std::size_t offset, std::size_t width);
std::string amount_at(const std::string& record, std::size_t offset);  // packed 8, 2 decimals

}  // namespace vq::charges_kit

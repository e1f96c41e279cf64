// The small bank of the capitalisation tests: institution "0001", offices
// "001" and "002", categories '0' and '2', products "001" (in soles "000"
// and dollars "002") and "005" (soles), process date 2024-01-31, a fixed
// clock, the record-image log on; and what the run leaves behind read back
// (records, images, journal, listing, run log).
//
// The base fixture, in the order of the account file's key 6:
//   group 1  office 001, category 0, product 001, soles:
//              0000101  1,000.00
//              0000102  2,500.50, no-interest flag "S"
//              0000103      0.00
//              0000104    900.00, not due (next date 2024-02-29)
//              0000105    700.00, opened 2024-02-01 (after the process date)
//   group 2  office 001, category 0, product 005, soles (hold rows; the
//            product asks for ledger copies):
//              0000501    800.00, ledger-copy marker "N"
//              0000502  1,200.00, marker "N"
//              0000503  3,000.00, marker blank (so the only ledger copy)
//   group 3  office 002, category 2, product 001, dollars:
//              0000201    500.00
//              0000202    -10.00
// Every account due is due on the process date, opened 2023-01-15 unless
// said, last moved 2024-01-10, with its balance as period opening balance.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/movement_record.h"
#include "layouts/product_records.h"
#include "testkit/testkit.h"

namespace vq::closeruns_test {

inline constexpr const char* kInstitution = "0001";
inline constexpr const char* kProcessDate = "20240131";
inline constexpr const char* kClockDate = "20240201";
inline constexpr const char* kClockTime = "07080910";

struct BankOptions {
    char run_mode = '1';
    bool automatic_close = false;
    std::string calling_process;  // "FCoNT131" for the accounting close's copy
};

account::Record make_account(const char* office, const char* category, const char* product, const char* currency,
                             const char* number, const char* balance);
product::Record make_product(const char* product, const char* currency, char kind, const char* rate,
                             const char* text, const char* accounting_code, char selector);

struct Bank {
    explicit Bank(BankOptions options = {});
    ~Bank();
    Bank(const Bank&) = delete;
    Bank& operator=(const Bank&) = delete;

    ca::CommonArea ca() { return host->ca(); }
    const std::filesystem::path& root() const { return host->root.path(); }

    // The base fixture (above).  The records are kept here by account
    // number and product key so a case can change them before `load`.
    void base_fixture();
    void load();
    bool load_rates = true;  // the dollar's rates of the process date in FCONA16 and OMEXA01
    std::map<std::string, account::Record> accounts;    // by account number
    std::map<std::string, product::Record> products;    // by product + currency
    std::map<std::string, product_class::Record> classes;  // by product

    // Inserts a record through a savings file-access routine.
    void insert(std::string_view routine, fld::Bytes record);
    template <class R>
    void insert(std::string_view routine, R record) {
        insert(routine, record.span());
    }
    void put_system_record(std::string_view routine, fld::Bytes record);

    // The account list "\CAPITALIZACION.DAT" at the root of the data drive.
    void write_account_list(const std::vector<std::string>& lines);

    // The run, called by name as the daily close calls it, and released.
    int run(std::string_view program);

    // Read back.
    std::vector<std::string> records(std::string_view logical_name, std::size_t size);
    account::Record account(const std::string& number, std::string_view file = "OAHOA02");
    std::vector<std::string> movements_of(const std::string& number);
    std::vector<std::string> images();
    std::vector<std::string> journal();        // "kind routine ..." per entry, oldest first
    std::vector<std::string> journal_lines();  // the voucher lines (404) of the 'L' entries
    std::string listing(int report = 1);       // "varq-host reports show"
    // The report was closed: its header records the lines it holds, and
    // its text copy holds each of them.
    bool spool_closed(int report);
    std::vector<std::string> run_records();

    // The account's interest as the engine computes it on the process date
    // (before any run), for the expectations.
    Decimal engine_interest(const std::string& number);

    std::unique_ptr<testkit::HostFixture> host;
};

// The full number of an account of the fixture from its last digits.
std::string key_of(const account::Record& a);
std::string hex(const std::string& bytes);

}  // namespace vq::closeruns_test

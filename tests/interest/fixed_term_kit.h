// Test kit of the fixed-term interest routines: a fresh data root with the
// savings files, one fixed-term account of 10,000.00 at 5 % with its product
// and class, rows and term records inserted through the file-access
// routines, and the interest call as the callers make it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/product_records.h"
#include "layouts/schedule_record.h"
#include "layouts/term_record.h"
#include "testkit/testkit.h"

namespace vq::fixedterm_kit {

inline constexpr const char* kAccountKey = "0001001300000" "0000123" "5";  // office 001, product 300, currency 000
inline constexpr const char* kOtherAccountKey = "0001001300000" "0000456" "7";

struct Row {
    std::int64_t start;
    std::int64_t end;
    char state = '1';
    char rule = '1';
    const char* paid = "0.00";
    const char* interest = "0.00";
};

inline std::string interest_of(const std::optional<schedule::Record>& r) {
    return r ? schedule::period_interest.get(*r).str() : "missing";
}

class FixedTermTest : public ::testing::Test {
protected:
    FixedTermTest();
    ~FixedTermTest() override;

    ca::CommonArea c() { return fx_->ca(); }
    const std::filesystem::path& root() const { return fx_->root.path(); }
    void set_process_date(std::int64_t d);

    // Writes the product and the rate product; the account stays in the
    // test's hands (it is passed to the call, not read from a file).
    void store_products();
    // Writes the product class and the account, for programs that read them.
    void store_class_and_account();
    void add_row(const Row& r, const char* account_key = kAccountKey);
    void add_rows(std::initializer_list<Row> rows);
    std::optional<schedule::Record> row(std::int64_t end, const char* account_key = kAccountKey);
    void delete_row(std::int64_t end, const char* account_key = kAccountKey);
    void add_snapshot(const char* account_key, std::int64_t term_start, const char* rate, bool fill_row7 = false);
    std::optional<term::Record> snapshot(const char* account_key, std::int64_t term_start);
    void add_term_rate(const term::Record& r);
    void create_switch_file();

    // The interest call as the callers make it: OAHOR209 with the seven
    // items, released afterwards.  Returns its return code.
    int call(const char* mode = "00");
    // The same under the context word "PROVISIONES", put back afterwards.
    int call_provision(const char* mode = "00");

    Decimal interest() const { return account::accrued_interest.get(account); }
    Decimal paid_total() const { return account::settled_amount.get(account); }
    std::string message() { return std::string(ca::message_text.str(c())); }
    bool flag_ok() { return ca::ok(c()); }
    // The program names of the run-log entries, in order.
    std::vector<std::string> run_log_names();
    std::string system_log();

    product::Record product;
    product::Record rate_product;
    product_class::Record product_class;
    account::Record account;
    std::uint8_t work_amount[8];

private:
    std::unique_ptr<testkit::HostFixture> fx_;
};

}  // namespace vq::fixedterm_kit

// A small bank for the engine tests: a fresh data root with the savings
// files, and records inserted through the file-access routines.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/decimal.h"
#include "layouts/movement_record.h"
#include "layouts/product_records.h"
#include "testkit/testkit.h"

namespace vq::testbank {

inline constexpr const char* kInstitution = "0001";

// Products: calculation kind, base rate, day base and its date.
product::Record make_product(const char* code, char kind, const char* base_rate, const char* day_base = "0365",
                        const char* day_base_date = "99999999", const char* currency = "001");
// Tier n of a product (bounds with 2 decimals, rate with 5).
void tier(product::Record& p, int n, const char* lower, const char* upper, const char* rate);
product_class::Record make_class(const char* code, const char* cls, const char* rate_product = "000");

// An account of office 001 and currency 001 (the key's check character 5),
// started on `start_date`, with its period opening balance (and balance).
account::Record make_account(const char* product_code, const char* number, const char* start_date, const char* opening,
                        const char* last_operation = "20240101", const char* currency = "001");

movement::Record make_movement(const account::Record& a, const char* value_date, const char* code, const char* amount);
bool is_credit(std::string_view code);

// A rate record dated `date` for a product (account "0000000") or for an
// account; tiers set with `rate_tier`.
rate::Record product_rate(const product::Record& p, const char* date);
rate::Record account_rate(const account::Record& a, const char* date);
void rate_tier(rate::Record& r, int n, const char* lower, const char* upper, const char* rate);

struct Bank {
    testkit::HostFixture host;

    explicit Bank(const char* process_date);
    ~Bank();
    Bank(const Bank&) = delete;
    Bank& operator=(const Bank&) = delete;
    ca::CommonArea ca() { return host.ca(); }
    const std::filesystem::path& root() const { return host.root.path(); }

    void insert(const product::Record& p);
    void insert(const product_class::Record& k);
    void insert(const account::Record& a);
    void insert(const movement::Record& m);
    void insert(const rate::Record& r);

    // Switches the interest trace on (the switch file on the data drive).
    void trace_on();
    // The lines of an account's trace file; empty when there is none.
    std::vector<std::string> trace_lines(const account::Record& a, const char* which /*"140" or "141"*/) const;
    bool trace_exists(const account::Record& a, const char* which) const;
};

// One interest call of `routine` ("OAHOR140" or "OAHOR141"), released
// afterwards as callers do.  Returns the accrued interest.
Decimal accrue(Bank& bank, std::string_view routine, product::Record& p, account::Record& a,
               product_class::Record& k);

}  // namespace vq::testbank

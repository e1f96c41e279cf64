// A small bank for the holds and utilities tests: a fresh data root with
// the savings files, records put in place through the record manager, and
// what the programs leave behind read back (files, record images, run log,
// system log).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/hold_record.h"
#include "testkit/testkit.h"

namespace vq::holds_kit {

inline constexpr const char* kProcessDate = "20261231";
inline constexpr const char* kClockTime = "10203040";

// An account of institution "0001": office, product, currency "000",
// number, check character "5"; the holder's document kind and number; a
// balance; next period-end "20270131" unless given.
account::Record make_account(const char* office, const char* product, const char* number, const char* kind,
                             const char* document, const char* balance, const char* next_period_end = "20270131");

// An active hold of an account: reason, amount, hold date, expiry.
hold::Record make_hold(const account::Record& a, const char* reason, const char* amount,
                       const char* hold_date = "20261101", const char* expiry = "99999999");

// The savings files every test of the folder touches.
inline const std::vector<std::string> kHoldFiles = {"OAHOA02", "OAHOA110", "OAHOA05", "OAHOA85", "OAHOA104"};

struct Bank {
    // A data root with the catalogue, the message table, the run log (and
    // with `configuration` the system module's other files), and the
    // savings files `files` catalogued and created; the record-image log
    // always.  A small root keeps each test quick.
    explicit Bank(const std::vector<std::string>& files = kHoldFiles, bool configuration = false);
    ~Bank();
    Bank(const Bank&) = delete;
    Bank& operator=(const Bank&) = delete;

    ca::CommonArea ca() { return host->ca(); }
    const std::filesystem::path& root() const { return host->root.path(); }

    // Inserts a record into a savings file (logical name) directly.
    void insert(const std::string& logical_name, std::span<const std::uint8_t> record);
    void insert(const account::Record& a) { insert("OAHOA02", a.span()); }
    void insert(const hold::Record& h) { insert("OAHOA05", h.span()); }

    // Every record of a savings file, in key-0 order.
    std::vector<std::string> records(const std::string& logical_name);
    // The record of OAHOA02 with the account's key.
    account::Record account(const account::Record& a);
    // The images of the record-image log, in the order they were written.
    std::vector<std::string> images();
    // The run records of the run log, oldest first.
    std::vector<std::string> run_records();
    // The lines of the system log (SCONR31, SCONR53 ...).
    std::vector<std::string> system_log();

    std::unique_ptr<testkit::HostFixture> host;
};

// Every record of a record-manager file at a Windows-form path.
std::vector<std::string> file_records(const std::string& host_path, std::size_t record_size);

// Short forms.
std::string text(std::span<const std::uint8_t> b);
std::string field(const std::string& record, std::size_t offset, std::size_t width);
std::string amount_of(const std::string& record, std::size_t offset);  // packed 8, 2 decimals

}  // namespace vq::holds_kit

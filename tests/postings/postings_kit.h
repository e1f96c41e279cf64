// A small bank for the fixed-term posting steps: a fresh data root (copied
// from one set up once), institution "0001", a fixed-term product "001" of
// class "02" (currency "001") and a savings product "002" of class "01"
// (currency "000"), process date 2024-01-31 and a fixed clock a day later
// (2024-02-01 10:20:30.40), so that the process date and the clock's date
// can be told apart.  The items the fixed-term runs pass to OAHOR05 and
// OAHOR104 are built here, and what the steps leave behind is read back
// from the files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/currency_record.h"
#include "layouts/journal_record.h"
#include "layouts/ledger_copy_record.h"
#include "layouts/operation_records.h"
#include "layouts/pending_operation_record.h"
#include "layouts/product_records.h"
#include "layouts/unit_records.h"
#include "testkit/testkit.h"

namespace vq::postings_kit {

inline constexpr const char* kProcessDate = "20240131";
inline constexpr const char* kClockDate = "20240201";
inline constexpr const char* kClockTime = "10203040";
// The fixed-term account 001-001-001-0000123-5 and the savings account
// 001-002-000-0000456-7.
inline constexpr const char* kFixedTermKey = "0001001001001" "0000123" "5";
inline constexpr const char* kSavingsKey = "0001001002000" "0000456" "7";
// Keys of other accounts, before and after the fixed-term account's.
inline constexpr const char* kEarlierKey = "0001001001001" "0000100" "1";
inline constexpr const char* kLaterKey = "0001001001001" "0000200" "2";

// The eight items of a call, as a fixed-term run holds them.
struct Items {
    block::Record block;
    operation::Record operation;
    product::Record product;
    account::Record account;
    product_class::Record product_class;
    currency::Record currency;
    hold_parameter::Record hold_parameters;
};

// The fixed-term account (capital 1,000.00, maturity 2024-06-30, term 180
// days, interest period "0030") with the operation `code`: definition "05"
// + code, variant "0", group "001", kind digit "2", description
// "OPERACION " + code.  The block as a run builds it: office "001",
// operation number "000042", origin letter "V", batch marker "B", the
// balance before the operation (slot 16) 1,000.00.  The product's unit
// table: slot 1 500.00 without a limit date.
Items fixed_term_items(const std::string& code);
// The savings account (balance 500.00), the same operation and block but
// without the batch marker.
Items savings_items(const std::string& code);
// An operation definition of the institution (group "001", kind "2").
operation::Record definition(const std::string& code4, const std::string& variant, const std::string& description,
                             const std::string& operation_code);

// A pending row of `account_key`: row type, sub-type, amount; the process
// date as entry date, references "R2 ", "REFERENCIA 3", "REF4" and detail
// code 7, operation date 2024-01-30.
pending::Record row(const std::string& account_key, const std::string& type, const std::string& sub_type,
                    const std::string& amount);
inline pending::Record row(const Items& it, const std::string& type, const std::string& sub_type,
                           const std::string& amount) {
    return row(std::string(account::key.get(it.account)), type, sub_type, amount);
}

// One stored journal line: the routine that stored it and the record.
struct JournalLine {
    std::string routine;
    journal_record::Record record;
};

class Bank {
public:
    Bank();
    ~Bank();
    Bank(const Bank&) = delete;
    Bank& operator=(const Bank&) = delete;

    ca::CommonArea ca() { return host_->ca(); }

    void put(const std::string& logical_name, fld::CBytes record);  // any savings file
    void put_row(const pending::Record& r) { put("OAHOA99", r.span()); }
    void put_definition(const operation::Record& op);  // OPERA01
    void put_unit(const unit::Record& u);
    void put_suspension(const std::string& account_key, const std::string& date8);

    // The step called with the items and cancelled, as the fixed-term runs
    // call it; its return code.  OAHOR05 takes the seven items, OAHOR104
    // the eight.
    int journal_step(Items& it) { return call("OAHOR05", it, false); }
    int unit_rows(Items& it) { return call("OAHOR104", it, true); }
    // Called before each host call during a step, with the name called.
    std::function<void(const std::string&)> before_call;

    // What the steps left behind.
    std::vector<JournalLine> journal_lines();
    std::vector<ledger_copy::Record> ledger_copies();
    std::vector<std::string> totals(const char* routine = "OPERA02");  // the 94-byte records
    // The record images of one routine (label), in the log's key order.
    std::vector<std::string> images_of(const std::string& routine);
    std::vector<std::string> images();  // INTEGRA-RECORDs, in the log's key order
    std::vector<unit::Record> units();  // key 0 order
    std::vector<unit_counter::Record> counters();
    std::vector<std::string> records(const std::string& logical_name);
    std::string message() { return fld::trimmed(ca::message_text.get(ca())); }
    std::string message_code() { return std::string(ca::message_code.text(ca())); }
    std::string flag() { return std::string(ca::error_flag.get(ca())); }

private:
    int call(const char* program, Items& it, bool eighth);
    std::unique_ptr<testkit::HostFixture> host_;
};

// A unit row of `account_key` as the step issues it: office "001", year
// 2024, `sequence`, issue date, operation number, state.
unit::Record unit_row(const std::string& account_key, std::int64_t sequence, const std::string& issue_date,
                      const std::string& operation_number, const std::string& state);

// Short forms.
std::string text(fld::CBytes b);
std::string amount_text(fld::CBytes field8);  // a packed 8-byte amount, e.g. "100.00"
std::string hex(fld::CBytes b);
// The bytes of a hexadecimal text ("00000000000150 0C", blanks ignored).
std::string unhex(const std::string& h);

}  // namespace vq::postings_kit

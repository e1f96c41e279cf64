// A small bank for the operation driver's tests: a fresh data root (copied
// from one set up once), institution "0001", office "001", process date
// 2024-05-15 with the system clock a day later (so stamps of the clock and
// of the process date can be told apart), the record-image log on.
//
//   product  class  currency  what for
//   010      01     000, 001  savings; item switch "N", cheque release "S"
//   020      02     000       fixed term
//   030      01     000       savings with the item switch "S"
// Each product has its hold parameters; office "001" its record; currency
// "001" its record ("DOLARES", "US$"); the operations of the table in
// driver_kit.cpp are defined in OPERA01; the tax rate is zero unless a
// test puts one.  Operations are posted through jobs::post, as the host
// command posts them; what the driver leaves behind is read from the files.
#pragma once

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/currency_record.h"
#include "layouts/operation_records.h"
#include "layouts/product_records.h"
#include "layouts/hold_record.h"
#include "layouts/schedule_record.h"
#include "layouts/ledger_copy_record.h"
#include "layouts/movement_record.h"
#include "layouts/pending_operation_record.h"
#include "modules/accounting/journal.h"
#include "modules/journals/journal_lines.h"
#include "testkit/testkit.h"
#include "tools/jobs/operation_post.h"

namespace vq::driver_kit {

inline constexpr const char* kProcessDate = "20240515";
inline constexpr const char* kClockDate = "20240516";
inline constexpr const char* kClockTime = "10203040";
inline constexpr const char* kSavingsKey = "0001001010000" "0000123" "5";
inline constexpr const char* kDollarKey = "0001001010001" "0000124" "3";
inline constexpr const char* kFixedTermKey = "0001001020000" "0000456" "7";
inline constexpr const char* kItemsKey = "0001001030000" "0000789" "1";

// An account of `key` with the values of a new account, its holder, the
// accrual start 2024-01-01, balance `balance` and next period-end
// 2024-04-15 (due on the process date by the monthly frequency); a
// fixed-term key gets the maturity 2024-11-15 and period end 2024-06-15.
account::Record account_of(const std::string& key, const std::string& balance);

// A hold of the account: release date, reason, amount; active ("00"),
// hold date of the process date, no operation references.
hold::Record hold_of(const std::string& key, const std::string& release_date, const std::string& reason,
                     const std::string& amount);

// A pending row of the account: row type, sub-type, amount; the process
// date as entry date, no operation date, no references.
pending::Record row_of(const std::string& key, const std::string& type, const std::string& sub_type,
                       const std::string& amount);

// A period of the fixed-term account `key`: due date, period start,
// interest due and paid, state (stamped by user 1 on 2024-01-01).
schedule::Record period_of(const std::string& key, const std::string& due_date, const std::string& start_date,
                           const std::string& interest, const std::string& paid, char state = '1');

// The seven items of a step program, as the driver holds them, for a step
// called on its own.
struct StepItems {
    block::Record block;
    operation::Record operation;
    product::Record product;
    account::Record account;
    product_class::Record product_class;
    currency::Record currency;
};

class Bank {
public:
    Bank();
    ~Bank();
    Bank(const Bank&) = delete;
    Bank& operator=(const Bank&) = delete;

    ca::CommonArea ca() { return host_->ca(); }
    const std::filesystem::path& root() const { return host_->root.path(); }

    // Records put in place before the call.
    void put(const std::string& logical_name, fld::CBytes record);      // any savings file
    void replace(const std::string& logical_name, fld::CBytes record);  // the record of its key 0
    void put_account(const account::Record& a) { put("OAHOA02", a.span()); }
    void put_system(const std::string& routine, fld::CBytes record);  // OPERA01, SCONA05, FCONA15, OITFA03, ...
    void put_tax_rate(const std::string& rate);  // "0.0050" percent of the amount
    // An operation definition of the institution (indicator "1", voucher
    // flag "N").
    void put_definition(const std::string& definition5, const std::string& description, const std::string& group,
                        const std::string& code, const std::string& kind);

    // The items of a step for `account` and the operation `definition5`
    // (read from the bank's files; the block as the driver builds it, with
    // operation number 321 and the national currency "S/.").  A step
    // program called with them and released; its return code.
    StepItems step_items(const account::Record& account, const std::string& definition5);
    int call_step(const std::string& name, StepItems& items, fld::Bytes eighth = {});

    // An operation as the teller screen asks for it.
    jobs::PostRequest request(const std::string& key, const std::string& definition, const std::string& amount);
    // OAHOR191 called with the prepared operation and released; its return
    // code.  Every host call made meanwhile is kept by name, in order.
    int post(jobs::Posting& p);
    int post(const jobs::PostRequest& r);
    jobs::Posting prepared(const jobs::PostRequest& r);
    int calls_of(const std::string& name) const;
    const std::vector<std::string>& calls() const { return calls_; }
    // Called before each host call during `post`, with the name and the
    // arguments.
    std::function<void(const std::string&, call_args::Args)> before_call;

    // What the call left behind.
    std::optional<account::Record> stored_account(const std::string& key);
    std::vector<movement::Record> movements();
    std::vector<pending::Record> pending_rows();
    std::vector<hold::Record> holds();
    std::vector<ledger_copy::Record> ledger_copies();
    std::vector<std::string> records(const std::string& logical_name);
    std::vector<std::string> images(const std::string& routine = "");  // INTEGRA-RECORDs
    std::vector<journal_lines::Record> journal_lines();
    std::vector<journal::Record> voucher_lines();  // the 'L' entries
    std::vector<journal::Record> accounting_journal();
    std::vector<std::string> run_log_programs();
    std::string message() { return fld::trimmed(ca::message_text.get(ca())); }
    std::string flag() { return std::string(ca::error_flag.get(ca())); }

private:
    std::unique_ptr<testkit::HostFixture> host_;
    std::vector<std::string> calls_;
};

// Raw records of a file as typed records.
template <class R>
std::vector<R> as_records(const std::vector<std::string>& raw) {
    std::vector<R> out;
    for (const std::string& s : raw) {
        R r;
        std::memcpy(r.bytes, s.data(), std::min(s.size(), sizeof r.bytes));
        out.push_back(r);
    }
    return out;
}

// Short forms.
std::string text(fld::CBytes b);
std::string amount_text(fld::CBytes field8);  // a packed 8-byte amount, e.g. "100.00"

}  // namespace vq::driver_kit

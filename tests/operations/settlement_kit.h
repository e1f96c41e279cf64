// A small bank for the settlement's tests: a fresh data root (copied from
// one set up once), institution "0001", office "001", a savings product
// "010" of class "01" and a fixed-term product "020" of class "02",
// process date 2024-05-15 (the system clock a day later, so that stamps
// of the clock and of the process date can be told apart), and the items
// OAHOR04 is called with.  What the settlement leaves behind is read back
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
#include "layouts/hold_record.h"
#include "layouts/movement_record.h"
#include "layouts/operation_records.h"
#include "layouts/operations_module_records.h"
#include "layouts/pending_operation_record.h"
#include "layouts/product_records.h"
#include "layouts/schedule_record.h"
#include "layouts/side_records.h"
#include "modules/accounting/journal.h"
#include "procedures/integra_log.h"
#include "procedures/voucher_posting.h"
#include "testkit/testkit.h"

namespace vq::settlement_kit {

inline constexpr const char* kProcessDate = "20240515";
inline constexpr const char* kClockDate = "20240516";
inline constexpr const char* kClockTime = "10203040";
inline constexpr const char* kSavingsKey = "00010010100000000123" "5";
inline constexpr const char* kFixedTermKey = "00010010200000000456" "7";

// The eight items of a call, as the driver holds them.
struct Items {
    block::Record block;
    operation::Record operation;
    product::Record product;
    account::Record account;
    product_class::Record product_class;
    currency::Record currency;
    hold_parameter::Record hold_parameters;
};

// A savings account (product "010", class "01", balance 500.00) with the
// operation `code` (definition "05" + code, variant "0", kind digit "2",
// indicator "2", voucher flag "S", scheme "0100", group "001").
Items savings_items(const std::string& code);
// A fixed-term account (product "020", class "02", capital 1,000.00,
// accrual start 2024-01-15, maturity 2024-11-15, term 360 days, interest
// period "0030") with the operation `code`.
Items fixed_term_items(const std::string& code);
// An operation definition of the institution.
operation::Record definition(const std::string& code4, const std::string& variant, const std::string& description,
                             const std::string& operation_code);

// A pending row of the items' account: row type, sub-type, amount; the
// process date as entry date, no operation date, no references.
pending::Record row(const Items& items, const std::string& type, const std::string& sub_type,
                    const std::string& amount);

class Bank {
public:
    explicit Bank(bool automatic_close = false);
    ~Bank();
    Bank(const Bank&) = delete;
    Bank& operator=(const Bank&) = delete;

    ca::CommonArea ca() { return host_->ca(); }
    const std::filesystem::path& root() const { return host_->root.path(); }

    // Records put in place before the call.
    void put_definition(const operation::Record& op);               // OPERA01
    void put_counter(const std::string& key11, std::int64_t last);   // OPERA05
    void put_tax_rate(const std::string& rate4);                     // OITFA03, no exemptions
    void put_calendar(const std::string& date8, char next_day_flag);  // OAHOA45
    void put_row(const pending::Record& r);                          // OAHOA99
    void put(const std::string& logical_name, fld::CBytes record);   // any savings file
    // The fixed-term account's period: due date, interest due and paid,
    // state, payment date (stamped by user 1 on 2024-01-01).
    void put_period(const std::string& due_date, const std::string& due, const std::string& paid, char state,
                    const std::string& payment_date);
    // A hold of the items' account: hold date, movement code, operation
    // number, amount; released on 2024-12-31.
    void put_hold(const Items& items, const std::string& hold_date, const std::string& code,
                  const std::string& operation_number, const std::string& amount);
    void put_reversal(const Items& items, const std::string& amount);            // OAHOA82
    void put_product_hold_days(const Items& items, int days);                     // OAHOA83
    void put_hold_days(const std::string& reference2, const std::string& text, int days);  // OPERA13
    void put_operation_hold(const operation::Record& op, const std::string& reason,
                            const std::string& percentage);                       // OPERA53
    // The account put in place and read through its routine, as the
    // driver does before the settlement: the routine stays on the record.
    void put_and_read_account(const std::string& routine, const account::Record& a);

    // OAHOR04 called with the items and released, as its callers do; its
    // return code.  Every host call made meanwhile is counted by name.
    int settle(Items& items);
    int calls_of(const std::string& name) const;
    // Called before each host call during `settle`, with the name and the
    // number of calls of that name so far (1 for the first).
    std::function<void(const std::string&, int)> before_call;

    // What the call left behind.
    std::vector<movement::Record> movements();
    std::vector<pending::Record> pending_rows();
    std::vector<std::string> records(const std::string& logical_name);
    std::vector<operation_counter::Record> counters();
    std::vector<schedule::Record> schedule();
    std::vector<hold::Record> holds();
    std::vector<interest_reversal::Record> reversals();
    std::vector<std::string> images();  // INTEGRA-RECORDs, in the log's key order
    std::vector<journal::Record> journal();
    std::vector<journal::Record> voucher_lines();  // the 'L' entries only
    std::string message() { return fld::trimmed(ca::message_text.get(ca())); }
    std::string flag() { return std::string(ca::error_flag.get(ca())); }

private:
    std::unique_ptr<testkit::HostFixture> host_;
    std::vector<std::pair<std::string, int>> calls_;
};

// The record images of one routine, in the log's key order (under the
// fixed clock: by change kind, then in the order written).
std::vector<std::string> images_of(Bank& bank, const std::string& routine);

// Short forms.
std::string text(fld::CBytes b);
std::string amount_text(fld::CBytes field8);  // a packed 8-byte amount, e.g. "100.00"
// The voucher line of a journal entry, as text and as the line itself.
std::string line_of(const journal::Record& entry);
voucher::Line line_record(const journal::Record& entry);

}  // namespace vq::settlement_kit

// The daily close's interest capitalisation, the one run behind its two
// entries OAHOR88 and OAHOR245 (OAHOR245 has no opening-date rule and its
// own program id texts; each entry keeps its own working data).
//
// The run walks the institution's accounts on key 6 of the account file
// (office, category, product, currency, number) and capitalises every
// account whose next capitalisation date is the process date: the
// interest accrued to the process date (interest engine) is credited by a
// movement "CAPITALIZACION INTERESES ", copied to the ledger-copy file and
// held by a reason-"09" hold where the product asks, and the account is
// rewritten with its new balance and its next capitalisation date.  The
// accounts are handled in groups of office, category, currency and
// product; each group posts one voucher (two lines per category that
// earned interest, then FCONR96) and prints its lines and totals on the
// listing "CAPITALIZACION DE INTERESES" (152 columns).
//
// The steps, in the order the run takes them:
//   capitalisation_run.cpp     start-up (account list, exchange-rate
//                              check), the walk and its filters, the
//                              product context, the work on one account
//                              and its records, the next-date rule
//   capitalisation_groups.cpp  group breaks and totals, vouchers, the
//                              listing's lines and the close-down
//
// All or nothing per group: the movements, ledger copies, hold rows,
// account updates and record images of a group's accounts, with the
// group's voucher, are one record-manager transaction, committed when the
// group closes.  A failure rolls the running group back (earlier groups
// stay posted) and a run started again takes up its accounts, still due on
// the process date.  A group's lines are printed once it has committed.
//
// Where it goes beyond the run it replaces
//   * A failure is never reported as success: an unexpected file status, a
//     failed write, an unreadable account list or an interest call that
//     comes back with the error flag set ends the run with the flag '1' and
//     a message (the engine's own for the last) naming the routine, the
//     function, the status and the account; the SCONR53 messages
//     "000001174" and "000001951" stay as they are.
//   * The interest call's flag is tested: the account is not capitalised
//     and the run closes down, its running group rolled back.
//   * The spool and its text copy are always closed once opened, so the
//     listing of the groups already posted is kept; only the end line
//     depends on the error flag.  A spool never opened (a failure before
//     the listing is opened) is neither written nor closed.
//   * A negative balance is not set to zero: balance and capital stay as
//     they are; the accrued interest becomes zero, the next date advances
//     and the account is rewritten, with no interest, movement, line or
//     total.
//   * The new balance is a work item: the accrued-interest field is stored
//     as zero once the interest is in the balance.
//   * The account's rate is kept and restored as the 5 bytes it is, so no
//     digit of it is lost across the interest call.
//   * The operation counter never wraps: a counter at 999999 ends the run
//     with a message instead of handing out "000000" again
//     (procedures/operation_numbering.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "layouts/account_record.h"
#include "layouts/accounting_records.h"
#include "layouts/fixed.h"
#include "layouts/foreign_exchange_record.h"
#include "layouts/ledger_copy_record.h"
#include "layouts/movement_record.h"
#include "layouts/operation_records.h"
#include "layouts/operations_module_records.h"
#include "layouts/product_records.h"
#include "layouts/system_records.h"
#include "platform/host/runtime.h"
#include "procedures/account_file.h"
#include "procedures/holds.h"
#include "procedures/integra_log.h"
#include "procedures/interest_call.h"
#include "procedures/movement_file.h"
#include "procedures/run_frame.h"
#include "procedures/run_listing.h"
#include "procedures/spool.h"
#include "procedures/transaction.h"
#include "procedures/voucher_posting.h"

namespace vq::close_runs {

// What sets the two entries apart: the opening-date rule and the texts of
// the program id, each blank-padded to the field that receives it.
struct Entry {
    std::string_view current_name;   // the common area's current program name
    std::string_view run_name;       // the RUN-RECORD's program name
    std::string_view report_label;   // the spool header's program id
    std::string_view heading_id;     // heading 1, from column 87
    std::string_view image_program;  // the record images (upper-cased by the log)
    bool opening_date_rule;          // accounts opened after the process date are passed over
};
inline constexpr Entry kOahor88{"OAHOR88", "Oahor88", "OAHOR88 ", "OAHOR88", "OAHOR88", true};
inline constexpr Entry kOahor245{"Oahor245", "Oahor245", "Oahor245", "Oahor245", "Oahor245", false};

// The next capitalisation date after `process_date` (YYYYMMDD) for the
// product's frequency in months: the last day of the block of F months
// after the block that holds the process month, the year cut into blocks
// from January ("02", "03", "04", "06", "12"); "01" and any other value
// the last day of the next month.
std::string next_capitalisation_date(std::string_view process_date, std::string_view frequency);

// One entry of the account list: office 3, product 3, currency 3,
// account number 7, check character 1.
using ListEntry = std::array<char, 17>;
inline constexpr std::size_t kListCapacity = 100;

// A 9-byte packed total of the run: 17 digits, 2 decimals.
using Total = Fixed<17, 2>;

// The group in progress and its totals.
struct Group {
    // Current group key: office, "0" + category, "0" + currency, "0" + product.
    std::string office = "   ";
    std::string category = "99";
    std::string currency = "9999";
    std::string product = "0000";
    // Posting totals besides the two the run's OPERATION-BLOCK holds
    // (balance at 0x54, interest at 0x5c): the new balance and the
    // interest of each category '0' to '3'.
    Total new_balance;
    std::array<Total, 4> category_interest;
    // Listing totals.
    std::int64_t accounts = 0;  // 9(9)
    Total listed_balance, listed_interest, listed_new_balance;
    // Heading texts: the office as the office record gives it (25), the
    // product's text taken at the last currency change (20), the accounting
    // office of the voucher lines.
    std::string heading_office = std::string(25, ' ');
    std::string product_text = std::string(20, ' ');
    std::string accounting_office = "   ";
};

struct Working {
    run::Frame frame;
    integra::Log log;
    spool::Report report;
    tx::Unit group_unit;          // the running group's transaction
    bool group_open = false;      // begun at the group's first write
    listing::Pages pages;
    listing::HeldLines held;      // the running group's lines

    // Records and key areas, one of each file.
    account::Record account;
    account_file::KeyAreas account_keys;
    product::Record product;
    std::uint8_t product_key[product::kKeySize];
    hold_parameter::Record parameters;
    product_class::Record product_class;
    std::uint8_t class_key[product_class::kKeyAreaSize];
    office::Record office;
    std::uint8_t office_key[office::kKeyAreaSize];
    exchange_rate::Record rate;
    foreign_exchange::Record foreign_rate;
    operation_counter::Record counter;
    movements::MovementArea movement;
    ledger_copy::Record copy;
    holds::HoldArea hold;
    interest_call::WorkAmount work_amount;

    // Posting context: the current office at 0x17, the group's balance and
    // interest totals at 0x54 and 0x5c, the origin letter at 0x1e4; its
    // other fields blank.
    block::Record block;
    voucher::Posting posting;

    // The account list.
    std::array<ListEntry, kListCapacity> list{};
    std::size_t list_count = 0;

    // Run items.
    std::string operation_number = "000000";
    std::uint8_t kept_rate[account::account_rate.width] = {};
    std::uint8_t byte_4 = ' ';
    std::string start_time;  // hh:mm:ss for the end line
    bool report_opened = false;
    Group group;

    Working();
};

int capitalise(call_args::Args args, Working& w, const Entry& entry);

}  // namespace vq::close_runs

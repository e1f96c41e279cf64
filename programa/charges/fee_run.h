// The walk that the two maintenance-fee runs share (OAHOT32A over the
// active accounts, OAHOT35A over the dormant ones): their files, the groups
// of office, currency and product with their breaks and headings, the
// reads of the product, its class, its fee table and the special fee, the
// writes of a charge, the group's transaction, and the close-down.  Each
// run states what differs in its `FeeRunRules` and writes its own steps
// per account and at a group's end.
//
// Breaks, tested in this order for an account that the run did not pass
// over first: office (the group ends, the office record is read for the
// heading, the currency and the product are forced to break too), currency
// (the group ends; the heading's currency name is the common area's
// national-currency name for "000", else the currency record's, else the
// code), product (the group ends, the product class record is read: its
// description for the heading; the product record is read again at the
// next account).  A group that ends posts and prints only what it holds.
//
// All or nothing per group: the group's transaction is begun at its first
// write and committed at its end after its voucher and its report lines; a
// failure rolls it back and names it in the message.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/currency_record.h"
#include "layouts/decimal.h"
#include "layouts/fee_records.h"
#include "layouts/fixed.h"
#include "layouts/ledger_copy_record.h"
#include "layouts/operations_module_records.h"
#include "layouts/product_records.h"
#include "layouts/system_records.h"
#include "procedures/account_file.h"
#include "procedures/group_voucher.h"
#include "procedures/integra_log.h"
#include "procedures/ledger_copy.h"
#include "procedures/maintenance_fee.h"
#include "procedures/movement_file.h"
#include "procedures/run_frame.h"
#include "procedures/spool.h"
#include "procedures/transaction.h"
#include "programa/charges/fee_report.h"

namespace vq::charges {

using Total = Fixed<17, 2>;

struct FeeRunRules {
    std::string_view program;        // current program name, messages, report
    std::string_view program_name;   // run record
    std::string_view image_program;  // record images
    std::string_view run_time;       // the fee movement's time
    // The product class, product and fee table reads: true when only 0, 3
    // and 4 may answer (any other result ends the run); false when their
    // results are not tested.
    bool checked_reference_reads;
    std::int64_t class_threshold_preset;  // first inactivity threshold before the class read; 0: none
    ReportForm report;
    ledger_copies::Writer ledger_copy;
};

// The files and records both runs hold.
struct FeeRunFiles {
    run::Frame frame;
    integra::Log log;
    spool::Report spool;
    tx::Unit unit;
    account::Record account;
    account_file::KeyAreas account_areas;
    product::Record product;
    std::uint8_t product_area[product::kKeySize];
    product_class::Record product_class;
    std::uint8_t class_area[product_class::kKeyAreaSize];
    currency::Record currency;
    std::uint8_t currency_area[currency::kKeyAreaSize];
    office::Record office;
    std::uint8_t office_area[office::kKeyAreaSize];
    fee_table::Record fee_table;
    special_fee::Record special_fee;
    movements::MovementArea movement;
    ledger_copy::Record copy;
    debit_note::Record note;
    operation_counter::Record counter;
    group_voucher::Voucher voucher;
    FeeRunFiles();
};

class FeeRun {
public:
    FeeRun(ca::CommonArea c, FeeRunFiles& files, const FeeRunRules& rules);
    virtual ~FeeRun() = default;

    // The whole run: start-up, the walk, the end or the close-down.
    int run();

protected:
    // --- What each run states -------------------------------------------
    // The run's own start-up, before the report is opened.
    virtual void start_run() {}
    // One account of the walk; false ends the run (`end_of_run_` tells a
    // normal end from a failure).
    virtual bool take_account() = 0;
    // The group's voucher, before its total line is printed, its lines are
    // flushed and its writes committed.
    virtual void post_group_voucher() = 0;
    // The run's own files, closed with the shared ones.
    virtual void close_own_files() = 0;
    // The context word for OAHOR57 at the normal end.
    virtual std::string_view note_context() const = 0;

    // --- Shared steps ----------------------------------------------------
    bool breaks();
    // The group ends: its voucher, its total line (when its amount is not
    // zero), its lines to the spool and its writes committed.
    bool end_group();
    // One charged account more in the group's count and amount.
    void count_in_group(const Decimal& charged);
    // The product record and its fee table, when the account's product
    // record is not the one held.
    bool read_product_if_needed();
    bool read_special_fee();
    // The fee of the account: the special fee's absolute value, or the
    // table's fee of `balance`.
    Decimal fee_of(bool special, const Decimal& balance) const;
    // Whether a run of the day already charged the account (a committed
    // group); false with the run stopped when the look-up failed.
    bool already_charged(bool& charged);

    bool open_group();
    bool operation_number();
    bool write_movement(const Decimal& amount, std::string_view description, std::int64_t stamp_date);
    // The account's ledger-copy marker settled (the writer's rule), and the
    // copy of the movement just written when the marker asks for one.
    bool write_ledger_copy(const Decimal& balance_after, bool movement_written);
    bool update_account(std::int64_t stamp_date, bool read_again);
    bool queue_note(const Decimal& amount, std::int64_t stamp_date);
    void image(std::string_view kind, std::string_view routine, fld::CBytes record);
    // The voucher line of the group for one ledger account and amount.
    void fill_line(voucher::Line& line, std::string_view ledger, const Decimal& amount,
                   std::string_view description, std::string_view second_description);

    // The run stopped by a result no step expects: the error flag and a
    // message naming the routine, function, result, account and the group
    // rolled back.  Returns false.
    bool stop(std::string_view routine, int function, int status, bool with_account);
    bool stop_with(std::string text);

    std::int64_t system_date() const;
    std::string_view institution() const;
    bool is_other_institution() const;
    static bool blank4(std::string_view ledger) { return ledger.substr(0, 4) == "    "; }

    ca::CommonArea c_;
    FeeRunFiles& w_;
    run::Frame& f_;
    const FeeRunRules& rules_;
    FeeReport report_;

    // The group in progress.
    std::string office_;              // 3
    std::string currency_ = "9999";   // "0" and the code; "9999" forces a break
    std::string product_ = "000";
    std::string product_key_;         // institution, product and currency of the product record held
    bool group_open_ = false;         // its transaction begun
    Total group_amount_;              // what its accounts were charged
    std::int64_t group_count_ = 0;    // its accounts charged

    std::int64_t number_ = 0;  // the run's operation number, 0 until drawn
    bool end_of_run_ = false;  // the walk ended normally: OAHOR57 is called

private:
    bool walk();
    bool commit_group();
    std::string rolled_back_group() const;
    void read_office();
    void read_currency();
    bool read_class();
    int close_down();
};

}  // namespace vq::charges

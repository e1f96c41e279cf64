// OAHOR216: the per-operation fee, charged once an account has had more
// counted movements in the month than its operation leaves free, and the
// collection of the account's pending fees.
//
// The pending-charge collection OAHOR156 calls it at its end while the
// error flag is '0', with the same OPERATION-PARAMETER-SET:
//   1 COMMON-AREA   2 OPERATION-BLOCK (origin letter and operation number
//   may change)   3 OPERATION-RECORD (the operation posted)   4 PRODUCT-RECORD
//   5 ACCOUNT-RECORD (re-read, changed, rewritten)   6 PRODUCT-CLASS-RECORD
//   7 CURRENCY-RECORD (not used)
//
// The procedure, in order:
//   start-up     run record ("oahor216"), program name
//   fee          the operation's FEE-PARAMETER-RECORD (OPERA47, keyed by
//                institution, currency, operation, origin letter as the
//                caller left it): none, no fee and no collection
//   month count  the account's movements from the first of the month to
//                the process date, leaving out the fee movements
//                ("009980") and those without an operation ("000000"); a
//                fee only for a count above the free operations
//   fee record   the fee operation "0998" "0" (OPERA01; missing, message
//                "000004755"); the fee queued as a PENDING-CHARGE-RECORD
//                (OAHOA93) dated the process date: one already queued for
//                the date (result 5) ends the call
//   account      read again (OAHOA02, or OAHOA110 for "FCoNT131")
//   walk         each queued fee of the account, oldest first
//                (charge_collection.h): a number only while the current
//                one is zeros, movement "16" with operation "009980" and
//                the fee text, voucher line of the movement text, ledger
//                copy, lower balance, item deleted, FEE-CHARGE-RECORD
//                (OAHOA94), the account written; one transaction per item
//   close-down   FCONR96 while the flag is '0' (one voucher per call), the
//                account's stamp rewritten when an item was charged, the
//                files, the record-image log, the run log
//
// Mended where the procedure as first written went wrong (besides those of
// charge_collection.h): a failed read of the fee parameters (other than
// "not there"), of the month's movements, of the fee operation, the fee's
// queue insert (other than the one already queued) and the close-down's
// rewrite ended with no message and the flag '0'; a missing account set
// the flag with no text.  Each sets the flag '1' with a message.
#include <cstring>
#include <string>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/fee_records.h"
#include "layouts/movement_record.h"
#include "layouts/operation_records.h"
#include "layouts/operations_module_records.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "procedures/account_file.h"
#include "procedures/failure.h"
#include "procedures/integra_log.h"
#include "procedures/journal_call.h"
#include "procedures/messages.h"
#include "procedures/operation_numbering.h"
#include "procedures/run_frame.h"
#include "programa/charges/charge_collection.h"

namespace vq::charges {
namespace {

constexpr std::string_view kProgram = "OAHOR216";
constexpr std::string_view kRunName = "oahor216";
constexpr std::string_view kImageProgram = "OAHOR04";
constexpr std::string_view kFeeParameters = "OPERA47";
constexpr std::string_view kDefinitions = "OPERA01";
constexpr std::string_view kQueue = "OAHOA93";
constexpr std::string_view kFeeCharges = "OAHOA94";
constexpr std::string_view kFeeOperation = "09980";  // "0998", "0"
constexpr std::string_view kFeeOperationCode = "009980";
constexpr std::string_view kFeeCode = "16";
constexpr std::string_view kFeeOperationMissing = "000004755";

struct Working {
    run::Frame frame;
    integra::Log log;
    account::Record account;
    account::KeyAreas account_areas;
    fee_parameter::Record fee;
    operation::Record fee_operation;
    std::uint8_t operation_area_1[operation::kWorkAreaSize];
    std::uint8_t operation_area_2[operation::kWorkAreaSize];
    pending_charge::Record new_item;
    WorkAreas areas;
    Rules rules;
    bool account_read = false;

    Working() {
        std::memset(operation_area_1, ' ', sizeof operation_area_1);
        std::memset(operation_area_2, ' ', sizeof operation_area_2);
        rules.program = kProgram;
        rules.image_program = kImageProgram;
        rules.queue = kQueue;
        rules.movement_code = kFeeCode;
        rules.operation_code = kFeeOperationCode;
        rules.voucher_text = {};  // the movement's text
        rules.copy_writer = ledger_copies::kOperationFee;
        rules.record_file = kFeeCharges;
        rules.number_every_item = false;
        rules.close_voucher_per_item = false;
        rules.entry_class_from_posting_flag = false;
        rules.process_date_on_voucher = true;
        start_line(areas.posting.line);
    }
};

class OperationFee {
public:
    OperationFee(const parameter_set::ParameterSet& p, Working& w)
        : p_(p),
          c_(p.c),
          w_(w),
          collection_(w.rules, {p.c, p.block, p.operation, p.product, p.product_class, p.account, w.account, w.account_areas, w.frame, w.log},
                      w.areas, account::balance.get(p.account) - account::held_amount.get(p.account)) {}

    int run() {
        return failure::with_close_down([&] { work(); }, [&] { return close_down(); });
    }

private:
    void work() {
        run::start_up(c_, w_.frame, kRunName);
        if (!read_fee_parameters()) return;
        std::int64_t count = 0;
        if (!count_month(count)) return;
        if (count <= fee_parameter::free_operations.num(w_.fee)) return;  // within the free operations
        if (!read_fee_operation() || !queue_fee() || !read_account()) return;
        collection_.collect();
    }

    // --- The fee decision ----------------------------------------------------

    bool read_fee_parameters() {
        fee_parameter::Record& f = w_.fee;
        fee_parameter::institution_code.set(f, account::institution.get(p_.account));
        fee_parameter::currency.set(f, account::currency.get(p_.account));
        fee_parameter::operation_identifier.set(f, operation::definition_code.get(p_.operation));
        fee_parameter::operation_type.set(f, operation::variant.get(p_.operation));
        fld::copy_bytes(fee_parameter::origin_letter, f, block::origin_letter, p_.block);
        fee_parameter::filler.set(f, " ");
        const int read = w_.frame.access(c_, kFeeParameters, rm::kGetEqual, f.span(), {}, 0, 0);
        if (read == rm::kOk) return true;
        if (read == rm::kNotOpen || read == rm::kKeyNotFound) return false;  // the operation bears no fee
        return collection_.fail(kFeeParameters, rm::kGetEqual, read);
    }

    // The counted movements of the account from YYYYMM00 to the process
    // date, in key-0 order (account, date, time).
    bool count_month(std::int64_t& count) {
        movement::Record& m = w_.areas.movement.record;
        const std::string_view date = ca::process_date.text(c_);
        const std::string month_start = std::string(date.substr(0, 6)) + "00";
        std::memset(m.bytes, '0', 42);
        movement::account_key.set(m, account::key.get(p_.account));
        fld::text_set(fld::bytes_of(movement::movement_date, m.span()), month_start);
        int read = w_.areas.movement.call(c_, w_.frame, rm::kGetGreaterOrEqual);
        if (read == rm::kNotOpen || read == rm::kEndOfFile) return true;
        for (;;) {
            if (read != rm::kOk) return collection_.fail(movements::kRoutine, w_.frame.function(), read);
            if (!movement::account_key.equals(m, account::key.get(p_.account))) return true;
            const std::string_view on = movement::movement_date.text(m);
            if (on > date) return true;
            const std::string_view code = movement::operation.get(m);
            if (on >= month_start && code != kFeeOperationCode && code != kNoNumber) ++count;
            read = w_.areas.movement.call(c_, w_.frame, rm::kGetNext);
            if (read == rm::kEndOfFile) return true;
        }
    }

    bool read_fee_operation() {
        operation::Record& op = w_.fee_operation;
        operation::key.set(op, std::string(operation::institution_code.get(p_.operation)) + std::string(kFeeOperation));
        const int read = w_.frame.access(c_, kDefinitions, rm::kGetEqual, op.span(),
                                         {w_.operation_area_1, w_.operation_area_2}, 0, 0);
        if (read == rm::kOk) {
            w_.rules.movement_prefix = std::string(fee_parameter::fee_text.get(w_.fee));
            w_.rules.record_description = std::string(operation::description.get(op).substr(0, 20));
            return true;
        }
        if (read == rm::kNotOpen || read == rm::kKeyNotFound) {
            messages::raise_message(c_, kFeeOperationMissing);
            return false;
        }
        return collection_.fail(kDefinitions, rm::kGetEqual, read);
    }

    // The fee of this operation, queued under the process date.  One
    // already queued for the account and date ends the call.
    bool queue_fee() {
        pending_charge::Record& r = w_.new_item;
        pending_charge::account_key.set(r, account::key.get(p_.account));
        fld::copy_bytes(pending_charge::date, r, ca::process_date, c_);
        pending_charge::fee.set(r, fee_parameter::fee_amount.get(w_.fee));
        pending_charge::stamp_user.set(r, ca::user_number.get(c_));
        pending_charge::stamp_station.set(r, ca::station_number.get(c_));
        pending_charge::stamp_marker.set(r, "1");
        pending_charge::stamp_time.set(r, Decimal::parse(host::now().time));
        pending_charge::stamp_date.set(r, ca::process_date.get(c_));
        const int inserted = w_.frame.access(c_, kQueue, rm::kInsert, r.span(), {}, 0, 0);
        if (inserted == rm::kOk) return true;
        if (inserted == rm::kDuplicateKey) return false;
        return collection_.fail(kQueue, rm::kInsert, inserted);
    }

    bool read_account() {
        const int read = collection_.read_account();
        if (read != rm::kOk) return collection_.fail(account_file::routine(c_), rm::kGetEqual, read);
        w_.account_read = true;
        return true;
    }

    // --- Close-down ----------------------------------------------------------

    int close_down() {
        if (ca::ok(c_)) collection_.close_voucher();
        rewrite_account();
        close_files();
        integra::close_step(c_, w_.frame.rm, w_.log);
        return run::finish(c_, w_.frame);
    }

    // Written when an item passed the available-amount test.
    void rewrite_account() {
        if (w_.account_read) collection_.rewrite_account(p_.account, w_.areas.charged);
    }

    void close_files() {
        collection_.close_files({{kFeeParameters, w_.fee.span()},
                                 {kDefinitions, w_.fee_operation.span(), {w_.operation_area_1, w_.operation_area_2}}});
    }

    const parameter_set::ParameterSet& p_;
    ca::CommonArea c_;
    Working& w_;
    Collection collection_;
};

int oahor216(call_args::Args args, Working& w) {
    const auto set = parameter_set::receive(args);
    if (!set) {
        if (!args.empty() && args[0].data != nullptr && args[0].size >= ca::kSize)
            ca::fail(ca::from_args(args), std::string(kProgram) + ": lista de argumentos no valida");
        return 1;
    }
    return OperationFee(*set, w).run();
}

}  // namespace
}  // namespace vq::charges

VQ_PROGRAM(OAHOR216, vq::charges::Working, vq::charges::oahor216)

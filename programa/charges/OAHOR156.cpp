// OAHOR156: the collection of an account's pending maintenance charges,
// after an operation has been posted on it.
//
// The operation driver calls it once per operation on an account whose
// product class is not "02", after its own transaction is committed, with
// the OPERATION-PARAMETER-SET:
//   1 COMMON-AREA   2 OPERATION-BLOCK (origin letter and operation number
//   may change)   3 OPERATION-RECORD (the operation posted)   4 PRODUCT-RECORD
//   5 ACCOUNT-RECORD (re-read, changed, rewritten)   6 PRODUCT-CLASS-RECORD
//   7 CURRENCY-RECORD (only handed on)
// The maintenance-fee run queues the fees it could not take as
// PENDING-FEE-RECORDs in OAHOA62; this program collects them oldest first
// while the account's available amount (balance less held amount, taken
// once from the account as the caller passed it) is above the item, and
// then hands the same seven items to the per-operation fee, OAHOR216.
//
// The procedure, in order:
//   start-up     run record, program name
//   charge       the maintenance-charge operation "0001" "0998" "7"
//                (OPERA01): without it the items get no journal record
//   account      read again (OAHOA02, or OAHOA110 for the calling process
//                "FCoNT131"): missing, message "000110837"
//   walk         each item of the account (charge_collection.h): number,
//                movement "26" "MANTENIMIENTO DD/MM/YYYY", journal record,
//                voucher line "MANTENIMIENTO DE CUENTA", ledger copy,
//                voucher close, lower balance, item deleted, debit note
//                (OAHOA35), the account written; one transaction per item,
//                the account and the item read inside it
//   close-down   the account's stamp rewritten (read again and written in
//                one transaction), the files closed, the
//                record-image log closed, OAHOR216 while the flag is '0',
//                the run log
//
// The journal record of an item goes through the journal routine of the
// block's origin letter (a blank becomes 'V'); when a line of the same key
// exists (result 5) it is read back and the item's amount added to it.
//
// Mended where the procedure as first written went wrong (besides those of
// charge_collection.h): a failure of the charge operation's read, the
// account's read or the close-down's rewrite ended the call with no
// message and the flag '0', and OAHOR216 was then called as if all had
// gone well: each sets the flag '1' with a message, and OAHOR216 is not
// called.  The close-down's rewrite is examined.
#include <cstring>
#include <string>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/journal_record.h"
#include "layouts/operation_records.h"
#include "layouts/product_records.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "procedures/account_file.h"
#include "procedures/debit_notes.h"
#include "procedures/failure.h"
#include "procedures/integra_log.h"
#include "procedures/journal_call.h"
#include "procedures/messages.h"
#include "procedures/operation_numbering.h"
#include "procedures/run_frame.h"
#include "programa/charges/charge_collection.h"

namespace vq::charges {
namespace {

namespace jr = journal_record;

constexpr std::string_view kProgram = "OAHOR156";
constexpr std::string_view kQueue = "OAHOA62";
constexpr std::string_view kDefinitions = "OPERA01";
constexpr std::string_view kFeeCollection = "OAHOR216";
constexpr std::string_view kChargeOperationKey = "000109987";  // "0001", "0998", "7"
constexpr std::string_view kChargeCode = "26";
constexpr std::string_view kAccountMissing = "000110837";

struct Working {
    run::Frame frame;
    integra::Log log;
    account::Record account;
    account::KeyAreas account_areas;
    operation::Record charge_operation;
    std::uint8_t operation_area_1[operation::kWorkAreaSize];
    std::uint8_t operation_area_2[operation::kWorkAreaSize];
    jr::Record line;
    journal_call::Areas journal_areas;
    WorkAreas areas;
    Rules rules;
    bool journals = false;      // the charge operation was found
    bool account_read = false;  // the account is rewritten at close-down

    Working() {
        std::memset(operation_area_1, ' ', sizeof operation_area_1);
        std::memset(operation_area_2, ' ', sizeof operation_area_2);
        rules.program = kProgram;
        rules.image_program = kProgram;
        rules.queue = kQueue;
        rules.movement_code = kChargeCode;
        rules.operation_code = kNoNumber;
        rules.movement_prefix = "MANTENIMIENTO ";
        rules.voucher_text = "MANTENIMIENTO DE CUENTA";
        rules.copy_writer = ledger_copies::kPendingCharge;
        rules.record_file = debit_notes::kQueue;
        rules.record_description_from_product = true;  // the note's currency name, for its amount in words
        rules.number_every_item = true;
        rules.close_voucher_per_item = true;
        rules.entry_class_from_posting_flag = true;
        rules.process_date_on_voucher = false;
        start_line(areas.posting.line);
    }
};

class PendingCharges {
public:
    PendingCharges(const parameter_set::ParameterSet& p, Working& w)
        : p_(p),
          c_(p.c),
          w_(w),
          collection_(w.rules, {p.c, p.block, p.operation, p.product, p.product_class, p.account, w.account, w.account_areas, w.frame, w.log},
                      w.areas, account::balance.get(p.account) - account::held_amount.get(p.account)) {
        collection_.set_journal_step([this](const Item& item) { return journal(item); });
    }

    int run() {
        return failure::with_close_down([&] { work(); }, [&] { return close_down(); });
    }

private:
    void work() {
        run::start_up(c_, w_.frame, kProgram);
        if (!read_charge_operation() || !read_account()) return;
        collection_.collect();
    }

    // --- Start-up ------------------------------------------------------------

    bool read_charge_operation() {
        operation::Record& op = w_.charge_operation;
        operation::key.set(op, kChargeOperationKey);
        const int read = w_.frame.access(c_, kDefinitions, rm::kGetEqual, op.span(),
                                         {w_.operation_area_1, w_.operation_area_2}, 0, -2);
        if (read == rm::kOk) {
            w_.journals = true;
            operation::code.set(op, kChargeCode);
            return true;
        }
        if (read == rm::kNotOpen || read == rm::kKeyNotFound) return true;  // no journal records
        return collection_.fail(kDefinitions, rm::kGetEqual, read);
    }

    // The account as on file replaces the caller's copy.
    bool read_account() {
        const int read = collection_.read_account();
        if (read == rm::kNotOpen || read == rm::kKeyNotFound) {
            messages::raise_message(c_, kAccountMissing);
            return false;
        }
        if (read != rm::kOk) return collection_.fail(account_file::routine(c_), rm::kGetEqual, read);
        w_.account_read = true;
        return true;
    }

    // --- The journal record of an item ---------------------------------------

    void fill_line(const Item& item) {
        jr::Record& l = w_.line;
        const account::Record& a = w_.account;
        const operation::Record& op = w_.charge_operation;
        l = jr::Record();
        jr::institution_code.set(l, account::institution.get(a));
        jr::office.set(l, block::operating_office.get(p_.block));
        fld::copy_bytes(jr::process_date, l, ca::process_date, c_);
        fld::copy_bytes(jr::user_number, l, ca::user_number, c_);
        jr::currency.set(l, account::currency.get(a));
        jr::group.set(l, operation::group.get(op));
        jr::operation_code.set(l, kChargeCode);
        jr::line_class.set(l, "2");
        jr::product.set(l, account::product.get(a));
        jr::zeros_1.set(l, std::int64_t{0});
        jr::zeros_2.set(l, std::int64_t{0});
        jr::definition_code.set(l, operation::definition_suffix.get(op));
        jr::second_definition_code.set(l, "0000");
        jr::line_kind.set(l, "4");
        jr::zeros_3.set(l, std::int64_t{0});
        jr::zeros_4.set(l, std::int64_t{0});
        jr::account_office.set(l, account::office.get(a));
        fld::text_set(fld::bytes_of(jr::account_number, l.span()), "0" + std::string(account::number.text(a)));
        jr::check_character.set(l, account::check_character.get(a));
        fld::text_set(fld::bytes_of(jr::operation_number, l.span()), collection_.current_number());
        fld::copy_bytes(jr::station_number, l, ca::station_number, c_);
        jr::time.set(l, Decimal::parse(host::now().time));
        jr::description.set(l, operation::description.get(op));
        jr::operation_reference_2.set(l, "000");
        for (int k = 1; k <= jr::kAmountCount; ++k)
            fld::packed_set(l.span().subspan(jr::kAmountsOffset + 8 * (k - 1), 8), Decimal(0, 2), 2, true);
        jr::line_amount.set(l, pending_fee::fee.get(item));
        jr::mark.set(l, "1");
        jr::system_date.set(l, ca::process_date.get(c_));
    }

    bool journal(const Item& item) {
        if (!w_.journals) return true;
        fill_line(item);
        const journal_call::Routine routine = journal_call::routine_of_block(p_.block);
        if (!routine.known())
            return collection_.fail(Failure{"DIARIO", 0, 0, std::string("letra de origen '") + routine.letter +
                                                               "' sin rutina de diario"});
        const int stored = call_journal(routine.name, rm::kInsert);
        if (stored == rm::kOk) return true;
        if (stored != rm::kDuplicateKey) return collection_.fail(routine.name, rm::kInsert, stored);
        // A line of the same key: the item's amount is added to it.
        const Decimal amount = pending_fee::fee.get(item);
        const int read = call_journal(routine.name, rm::kGetEqual);
        if (read == rm::kKeyNotFound) return true;  // the item stays without a journal record
        if (read != rm::kOk) return collection_.fail(routine.name, rm::kGetEqual, read);
        jr::line_amount.set(w_.line, jr::line_amount.get(w_.line) + amount);
        const int updated = call_journal(routine.name, rm::kUpdate);
        return updated == rm::kOk || collection_.fail(routine.name, rm::kUpdate, updated);
    }

    int call_journal(std::string_view routine, int function) {
        return journal_call::call(c_, routine, function, w_.line, w_.journal_areas);
    }

    // --- Close-down ----------------------------------------------------------

    int close_down() {
        rewrite_account();
        close_files();
        integra::close_step(c_, w_.frame.rm, w_.log);
        if (ca::ok(c_)) call_fee_collection();
        return run::finish(c_, w_.frame);
    }

    // The stamp, with the balance and marker of the items collected; the
    // caller's copy receives the account so.
    void rewrite_account() {
        if (w_.account_read) collection_.rewrite_account(p_.account, true);
    }

    void close_files() {
        collection_.close_files({{kDefinitions, w_.charge_operation.span(), {w_.operation_area_1, w_.operation_area_2}}});
    }

    void call_fee_collection() {
        if (!host::is_registered(kFeeCollection)) {
            ca::fail(c_, std::string(kProgram) + ": programa " + std::string(kFeeCollection) + " no disponible");
            return;
        }
        host::call(kFeeCollection, p_.areas().args());
        host::cancel(kFeeCollection);
        ca::enter_program(c_, kProgram);
    }

    const parameter_set::ParameterSet& p_;
    ca::CommonArea c_;
    Working& w_;
    Collection collection_;
};

int oahor156(call_args::Args args, Working& w) {
    const auto set = parameter_set::receive(args);
    if (!set) {
        if (!args.empty() && args[0].data != nullptr && args[0].size >= ca::kSize)
            ca::fail(ca::from_args(args), std::string(kProgram) + ": lista de argumentos no valida");
        return 1;
    }
    return PendingCharges(*set, w).run();
}

}  // namespace
}  // namespace vq::charges

VQ_PROGRAM(OAHOR156, vq::charges::Working, vq::charges::oahor156)

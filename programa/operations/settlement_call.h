// The settlement OAHOR04 as its sections share it: the program's
// constants, its working state (Working, the program's working data) and
// the items of the call with the failure helpers every section uses.
//
// The settlement's sections are each a class of its own on this base,
// built on demand over the same call: the schedule rows
// (programa/operations/schedule_rows.h), the holds
// (programa/operations/settlement_holds.h), the vouchers
// (programa/operations/settlement_vouchers.h) and the fixed-term
// cancellation vouchers (programa/operations/cancellation_vouchers.h).  A
// section keeps nothing of its own: what the stages hand on to one another
// lives in Working, which the call holds by reference, and in the caller's
// records.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/decimal.h"
#include "layouts/fields.h"
#include "layouts/movement_record.h"
#include "layouts/operation_records.h"
#include "layouts/operations_module_records.h"
#include "layouts/pending_operation_record.h"
#include "layouts/product_records.h"
#include "layouts/schedule_record.h"
#include "layouts/side_records.h"
#include "procedures/failure.h"
#include "procedures/holds.h"
#include "procedures/integra_log.h"
#include "procedures/movement_file.h"
#include "procedures/operation_numbering.h"
#include "procedures/operation_voucher.h"
#include "procedures/run_frame.h"
#include "procedures/transaction.h"
#include "procedures/transaction_tax.h"
#include "procedures/voucher_posting.h"

namespace vq::operations::settlement {

inline constexpr std::string_view kProgram = "OAHOR04";
inline constexpr std::string_view kRunName = "Oahor04";
inline constexpr std::string_view kAccountImageProgram = "OPERT01";

inline constexpr std::string_view kDefinitions = "OPERA01";
inline constexpr std::string_view kOperationHolds = "OPERA53";
inline constexpr std::string_view kHoldDays = "OPERA13";
inline constexpr std::string_view kCalendar = "OAHOA45";
inline constexpr std::string_view kSecondMovements = "OAHOA46";
inline constexpr std::string_view kHoldParameters = "OAHOA47";
inline constexpr std::string_view kInterestReversal = "OAHOA82";
inline constexpr std::string_view kProductHoldDays = "OAHOA83";
inline constexpr std::string_view kSchedule = "OAHOA87";
inline constexpr std::string_view kDayCount = "OAHOR11";
inline constexpr std::string_view kAddDays = "SCONR38";
inline constexpr std::string_view kOfficeDays = "OCRER75";

inline constexpr std::string_view kEarlyCancellationCode = "0987";
inline constexpr std::string_view kEarlyCancellationVariant = "2";
inline constexpr std::string_view kEarlyCancellationOperation = "009872";

inline constexpr std::string_view kMissingEarlyCancellation = "000114743";
inline constexpr std::string_view kNoPendingRows = "000110838";
inline constexpr std::string_view kScheduleNotRefunded = "000114762";
inline constexpr std::string_view kRefundBelowPeriod = "000114763";

inline constexpr std::string_view kInterestPaymentText = "PAGO INTERES";
inline constexpr std::string_view kInterestCreditText = "ABONO DE INTERES";
inline constexpr std::string_view kExtraInterestText = "EXT. PAGO INTESES DEMAS";
inline constexpr std::string_view kEarlyInterestText = "PAGO INTERESES";
inline constexpr std::string_view kTaxText = "IMP.TRANSAC.FINANCIERA   ";
inline constexpr std::string_view kInterestCreditsText = "ABONO INTERESES";
inline constexpr std::string_view kDormancyText = "REVERSION INMOVILIZADA ";
inline constexpr std::string_view kReversedWord = "AL REVES";
inline constexpr std::string_view kInterestRefundText = "DEVOLUCION PAGO INTERES";
inline constexpr std::string_view kTermCancellationText = "CANCELACION PLAZO FIJO ";
inline constexpr std::string_view kCapitalisationText = "CAPITALIZACION INTERES";
inline constexpr std::string_view kExcessInterestText = "EXT.INTERES DEMAS      ";
inline constexpr std::string_view kInterestDiscountText = "DESCUENTO INTERESES";
inline constexpr std::string_view kProvisionText = "PROVISION INTERESES";

inline constexpr std::string_view kOaho = "OAHO";
inline constexpr std::string_view kXxxx = "XXXX";
inline constexpr std::string_view kOcop = "OCOP";

inline constexpr std::size_t kCreditsAreaSize = 2451;
inline constexpr std::size_t kLedgerSize = 30;
inline constexpr std::size_t kScheduleKeySize = 29;

// Days of January to December; February is set per year.
struct Working {
    run::Frame frame;
    integra::Log log;
    tx::Unit unit;

    // Start-up values the later stages read.
    operation::Record early_cancellation;
    Decimal start_operation_amount{0, 2};
    Decimal start_tax_amount{0, 2};
    Decimal start_balance{0, 2};
    bool has_operation_hold = false;
    char next_day_flag = 'N';
    bool deposit_withdrawal = false;
    std::string edited_account;

    // The rows: the walk's area and the copy of the row being settled.
    pending::Record row;
    pending::Record last_row;
    Decimal non_principal_total{0, 2};
    Decimal settlement_row_amount{0, 2};
    Decimal extra_interest_amount{0, 2};

    // The movement step.
    movements::MovementArea movement;
    movement::Record row_movement;  // the row's own, as written
    tax::Areas tax_areas;
    bool extra_interest_taken = false;
    Decimal extra_interest_copy{0, 2};
    Decimal interest_row_total{0, 2};
    Decimal settlement_tax_total{0, 2};
    bool tax_movement_written = false;
    Decimal open_schedule_paid{0, 2};
    Decimal reversal_amount{0, 2};
    bool reversal_read = false;

    // The vouchers.
    voucher::Posting posting;
    std::uint8_t category_ledger[kLedgerSize];
    bool category_ledger_chosen = false;

    // Records of the other files.
    operation::Record definition_read;
    std::uint8_t definition_area_1[operation::kWorkAreaSize];
    std::uint8_t definition_area_2[operation::kWorkAreaSize];
    operation_counter::Record counter;
    operation_hold::Record operation_hold;
    product_hold_days::Record product_hold_days;
    calendar::Record calendar;
    hold_days::Record hold_days;
    holds::HoldArea hold;
    schedule::Record schedule_row;
    interest_reversal::Record reversal;
    movements::MovementArea second_movement;  // OAHOA46, only closed
    std::uint8_t credits_area[kCreditsAreaSize];

    // A failure met on the way: the close-down is taken and the voucher is
    // left open.
    bool failed = false;

    Working() {
        std::memset(category_ledger, 0, sizeof category_ledger);
        std::memset(definition_area_1, ' ', sizeof definition_area_1);
        std::memset(definition_area_2, ' ', sizeof definition_area_2);
        std::memset(credits_area, '0', sizeof credits_area);
        // The voucher scheme starts as "0000" (Posting's own start value)
        // and the voucher kind byte as "2".
        posting.line.bytes[voucher::operation_line::kind_byte.offset] = '2';
    }
};

inline bool is_one_of(std::string_view v, std::initializer_list<std::string_view> set) {
    for (std::string_view s : set)
        if (v == s) return true;
    return false;
}

// Printable characters as they are, anything else a blank.
inline std::string printable_text(std::string_view v) {
    std::string out(v);
    for (char& ch : out)
        if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) > 0x7e) ch = ' ';
    return out;
}

// Digits as they are, anything else "0".
inline std::string digit_text(std::string_view v) {
    std::string out(v);
    for (char& ch : out)
        if (ch < '0' || ch > '9') ch = '0';
    return out;
}

// The call: the OPERATION-PARAMETER-SET's records and the working state.
class Call {
public:
    Call(const parameter_set::ParameterSet& p, Working& w)
        : c_(p.c), block_(p.block), op_(p.operation), product_(p.product), account_(p.account),
          class_(p.product_class), hold_parameters_(p.eighth), w_(w) {}

protected:
    // --- Items of the call -------------------------------------------------

    std::string_view operation_code() const { return operation::code.get(op_); }
    std::string_view operation_group() const { return operation::group.get(op_); }
    std::string_view product_class() const { return product_class::product_class.get(class_); }
    bool fixed_term() const { return product_class() == product_class::kFixedTerm; }
    std::string_view process_date() const { return ca::process_date.text(c_); }
    std::string_view maturity_date() const { return account::maturity_date.text(account_); }
    bool caller_group() const { return is_one_of(operation_group(), {"004", "010"}); }
    bool voucher_switch_on() const { return ca::settlement_marker.equals(c_, "S"); }
    // A fixed-term account cancelled before maturity that pays its interest
    // at maturity.
    bool early_cancellation() const {
        return operation_code() == "03" && account::interest_period.text(account_) == "9999" &&
               maturity_date() > process_date();
    }

    bool is_early_cancellation_definition(fld::CBytes op) const {
        return operation::definition_code.equals(op, kEarlyCancellationCode) &&
               operation::variant.equals(op, kEarlyCancellationVariant);
    }

    // --- Failures ------------------------------------------------------------

    // A call that answered what no step expects: flag '1' with the message.
    bool failed(std::string_view routine, int function, int status) {
        failure::fail_status(c_, kProgram, routine, function, status, w_.edited_account);
        w_.failed = true;
        return false;
    }
    // A failure whose message is already in the common area.
    bool stopped() {
        w_.failed = true;
        return false;
    }
    bool refused(const std::string& text) {
        ca::fail(c_, std::string(kProgram) + ": " + text);
        w_.failed = true;
        return false;
    }

    void image(std::string_view kind, std::string_view routine, std::string_view program, fld::CBytes record) {
        integra::log_write(c_, w_.frame.rm, w_.log, kind, routine, program, record);
    }

    // --- The row being settled -----------------------------------------------

    fld::Bytes row() { return w_.last_row.span(); }
    Decimal row_amount() { return pending::amount.get(row()); }
    std::string_view row_type() { return pending::row_type.get(row()); }
    std::string_view row_sub_type() { return pending::sub_type.get(row()); }
    bool interest_text_row() { return pending::description.equals(row(), pending::kInterestDescription); }

    // --- The movement being built --------------------------------------------

    movement::Record& mv() { return w_.movement.record; }

    ca::CommonArea c_;
    fld::Bytes block_, op_, product_, account_, class_, hold_parameters_;
    Working& w_;
};

}  // namespace vq::operations::settlement

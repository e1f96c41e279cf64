// The vouchers of the settlement OAHOR04: the accounting lines it posts
// through FCONR04 on the operation's voucher (closed by FCONR96 in the
// main line's closing steps).
//
// Each line is built from the operation line of the block, the operation
// and the account, then takes its shape: the ledger account (the
// product's account of the account's category, blank, or one given), the
// debit/credit indicator, the text, the amount, the module code and the
// scheme; the module-code step then puts the caller's reference in for
// groups "004" and "010".  The cases here:
//   * the dormancy reversal at start-up (a category "2" or "3" account
//     back to the active ledger accounts "0" or "1");
//   * the end-phase lines of every code but "03" and "18";
//   * the cancellation of a savings account;
//   * the settlement "18" of a fixed-term deposit before maturity.
// The fixed-term cancellation's paths are in
// programa/operations/cancellation_vouchers.h, on these lines.  Posting
// stops at the first line FCONR04 refuses: the flag '1' with its message,
// and false.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "layouts/decimal.h"
#include "layouts/operation_records.h"
#include "programa/operations/settlement_call.h"

namespace vq::operations::settlement {

class Vouchers : public Call {
public:
    explicit Vouchers(const Call& call) : Call(call) {}

    // The product's ledger account of the account's category, chosen
    // before any line of the end phase; refused for a category outside
    // "0" to "3" when the operation posts vouchers.
    bool choose_category_ledger();

    bool post_dormancy_reversal();
    bool post_operation_vouchers();
    bool post_savings_cancellation();
    bool post_early_settlement();

protected:
    enum class Ledger { kCategory, kBlank, kGiven };

    struct LineShape {
        Ledger ledger = Ledger::kCategory;
        std::string_view given_ledger = {};  // kGiven: the product's 30 characters
        std::string_view indicator;
        std::string text;
        Decimal amount{0, 2};
        std::string_view module;
        std::optional<std::string> scheme = {};  // 4 digits; unset leaves the scheme as it is
        char kind = 0;                            // 0 leaves the kind byte as it is
        bool reversed = false;
        const operation::Record* operation_part = nullptr;
        bool process_date_stamp = false;
    };

    std::string_view category_ledger_of(char category) const;
    char category() const { return static_cast<char>(account_[account::category.offset]); }
    bool posts_vouchers() const;
    void module_code_step();
    bool post(const LineShape& s);

    std::string scheme_of_operation() const { return std::string(operation::voucher_scheme.text(op_)); }
    std::string interest_scheme() const { return std::string(product::interest_credit_scheme.text(product_)); }
    std::string_view indicator_of_operation() const { return operation::debit_credit_indicator.get(op_); }
    std::string account_line_text() const { return w_.edited_account; }
};

}  // namespace vq::operations::settlement

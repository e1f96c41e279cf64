#include "programa/operations/settlement_vouchers.h"

#include <cstring>
#include <string>

#include "procedures/failure.h"
#include "procedures/operation_voucher.h"
#include "procedures/voucher_posting.h"

namespace vq::operations::settlement {

std::string_view Vouchers::category_ledger_of(char category) const {
    switch (category) {
        case '0': return product::ledger_account_category0.get(product_);
        case '1': return product::ledger_account_category1.get(product_);
        case '2': return product::ledger_account_category2.get(product_);
        case '3': return product::ledger_account_category3.get(product_);
        default: return {};
    }
}

// The product's ledger account of the account's category.  A category
// outside "0" to "3" has none: the account is refused before a line
// would be posted with it.
bool Vouchers::choose_category_ledger() {
    const std::string_view ledger = category_ledger_of(category());
    if (ledger.empty()) {
        if (!posts_vouchers()) return true;
        return refused("categoria de la cuenta " + printable_text(std::string(1, category())) +
                       " sin cuenta contable en la cuenta " + w_.edited_account);
    }
    std::memcpy(w_.category_ledger, ledger.data(), kLedgerSize);
    w_.category_ledger_chosen = true;
    return true;
}

// Whether the operation's voucher cases can post a line at all.
bool Vouchers::posts_vouchers() const {
    const std::string_view code = operation_code();
    if (!voucher_switch_on()) return false;
    if (code == "03" || code == "18") return !operation::voucher_flag.equals(op_, "N");
    return operation::voucher_flag.equals(op_, "S");
}

void Vouchers::module_code_step() {
    voucher::Posting& p = w_.posting;
    namespace line = voucher::operation_line;
    line::reference.fill(p.line, '0');
    const std::string_view group = operation_group();
    const std::string_view code = operation_code();
    const std::string caller = digit_text(ca::calling_program_name.get(c_).substr(0, 35));
    if (group == "004") {
        std::memcpy(p.module_7, kOcop.data(), 4);
        line::reference.set(p.line, caller.substr(0, 8) + caller.substr(9, 2) + caller.substr(12, 4) +
                                        caller.substr(17, 4) + caller.substr(22, 2) + caller.substr(24, 4));
    }
    if (group == "010") {
        std::memcpy(p.module_7, kOcop.data(), 4);
        line::reference.set(p.line, caller.substr(0, 8) + std::string(16, '0'));
    }
    if (group == "004" && code == "04") std::memcpy(p.module_7, kXxxx.data(), 4);
    if (group == "010" && (code == "01" || code == "02")) {
        std::memcpy(p.module_7, kXxxx.data(), 4);
        std::memcpy(p.module_15, kXxxx.data(), 4);
    }
}

// Builds one line, performs the module-code step and posts it; false
// once the posting failed (flag '1' with a message).
bool Vouchers::post(const LineShape& s) {
    namespace line = voucher::operation_line;
    voucher::Posting& p = w_.posting;
    line::fill(p.line, c_, block_, op_, account_);
    switch (s.ledger) {
        case Ledger::kCategory:
            if (!w_.category_ledger_chosen)
                return refused("cuenta contable de la categoria no elegida en la cuenta " + w_.edited_account);
            std::memcpy(p.line.bytes + line::ledger_account.offset, w_.category_ledger, kLedgerSize);
            break;
        case Ledger::kBlank: line::ledger_account.set(p.line, ""); break;
        case Ledger::kGiven: line::ledger_account.set(p.line, s.given_ledger); break;
    }
    line::indicator.set(p.line, s.indicator);
    line::text.set(p.line, s.text);
    line::amount.set(p.line, s.amount);
    if (s.kind != 0) p.line.bytes[line::kind_byte.offset] = static_cast<std::uint8_t>(s.kind);
    if (s.operation_part != nullptr) line::set_operation_part(p.line, *s.operation_part);
    if (s.process_date_stamp) line::posting_date.set(p.line, ca::process_date.get(c_));
    std::memcpy(p.module_7, s.module.data(), 4);
    if (s.scheme) std::memcpy(p.code_6, s.scheme->data(), 4);
    module_code_step();

    if (s.reversed) ca::set_context(c_, kReversedWord);
    const bool flag_was_clear = ca::ok(c_);
    const int rc = voucher::post_line(c_, w_.frame, p, voucher::operation_form(block_));
    if (s.reversed) ca::clear_context(c_);
    if (rc == 0 && (!flag_was_clear || ca::ok(c_))) return true;
    if (ca::ok(c_)) return failed("FCONR04", rm::kInsert, rc);
    return stopped();  // the accounting routine's message stands
}

// The dormant account goes back to the active ledger accounts of its
// category before any row; the category changes whether or not the
// lines were posted.
bool Vouchers::post_dormancy_reversal() {
    const char cat = category();
    if (cat != '2' && cat != '3')
        return refused("categoria de la cuenta " + printable_text(std::string(1, cat)) +
                       " sin cuenta contable en la cuenta " + w_.edited_account);
    if (voucher_switch_on()) {
        const Decimal amount = account::balance.get(account_);
        LineShape out{.ledger = Ledger::kGiven,
                     .given_ledger = category_ledger_of(cat),
                     .indicator = "1",
                     .text = std::string(kDormancyText),
                     .amount = amount,
                     .module = kXxxx,
                     .kind = '2',
                     .process_date_stamp = true};
        if (!post(out)) return false;
        LineShape back = out;
        back.given_ledger = category_ledger_of(cat == '2' ? '0' : '1');
        back.indicator = "2";
        if (!post(back)) return false;
    }
    account::category.set(account_, cat == '2' ? "0" : "1");
    return true;
}

// The end-phase cases of every code but "03" and "18": the first that
// applies posts its lines.
bool Vouchers::post_operation_vouchers() {
    if (block::slot<1>.get(block_).signum() <= 0 || !operation::voucher_flag.equals(op_, "S") ||
        !voucher_switch_on())
        return true;
    const std::string_view code = operation_code();
    const std::string_view group = operation_group();
    const bool number_0994_9 = operation::definition_code.equals(op_, "0994") && operation::variant.equals(op_, "9");
    LineShape l{.ledger = Ledger::kCategory,
               .indicator = indicator_of_operation(),
               .text = account_line_text(),
               .amount = block::slot<1>.get(block_),
               .module = kOaho,
               .scheme = scheme_of_operation()};
    if (code != "20" && group == "004") return post(l);
    if (code == "01" && group == "010") {
        l.indicator = "2";
        return post(l);
    }
    if (code != "20" && !number_0994_9) return post(l);
    if (code != "20") {
        l.module = kXxxx;
        return post(l);
    }
    l.module = kXxxx;
    if (!post(l)) return false;
    l.ledger = Ledger::kBlank;
    l.module = kOaho;
    return post(l);
}

// The cancellation of a savings account: the account's total and the
// interest credit.  A fixed-term account's principal and interest are
// posted by path A instead.
bool Vouchers::post_savings_cancellation() {
    if (fixed_term() || operation::voucher_flag.equals(op_, "N") || !voucher_switch_on()) return true;
    const Decimal interest = block::slot<2>.get(block_);
    if (!w_.non_principal_total.is_zero()) {
        LineShape l{.ledger = Ledger::kCategory,
                   .indicator = indicator_of_operation(),
                   .text = account_line_text(),
                   .amount = w_.non_principal_total - interest,
                   .module = kOaho,
                   .scheme = scheme_of_operation()};
        if (!post(l)) return false;
    }
    if (!interest.is_zero() && interest_scheme() != "0000") {
        LineShape l{.ledger = Ledger::kCategory,
                   .indicator = "2",
                   .text = std::string(kInterestCreditsText),
                   .amount = interest,
                   .module = kXxxx,
                   .scheme = interest_scheme(),
                   .kind = '2'};
        if (!post(l)) return false;
        l.ledger = Ledger::kBlank;
        l.module = kOaho;
        if (!post(l)) return false;
    }
    return true;
}

// The settlement of a fixed-term deposit before maturity: four lines of
// the settlement row amount, the last one on the interest scheme.
bool Vouchers::post_early_settlement() {
    if (operation::voucher_flag.equals(op_, "N")) return true;
    block::slot<1>.set(block_, w_.settlement_row_amount);
    if (w_.settlement_row_amount.is_zero() || !voucher_switch_on()) return true;
    LineShape l{.ledger = Ledger::kCategory,
               .indicator = indicator_of_operation(),
               .text = account_line_text(),
               .amount = w_.settlement_row_amount,
               .module = kXxxx,
               .scheme = scheme_of_operation()};
    if (!post(l)) return false;
    l.ledger = Ledger::kBlank;
    l.module = kOaho;
    if (!post(l)) return false;
    l.ledger = Ledger::kCategory;
    l.indicator = "2";
    l.module = kXxxx;
    if (!post(l)) return false;
    // The last line takes the interest scheme through the operation's
    // scheme field, which gets its value back after the posting.
    auto kept_scheme = fld::keep(operation::voucher_scheme, op_);
    fld::copy_bytes(operation::voucher_scheme, op_, product::interest_credit_scheme, product_);
    l.ledger = Ledger::kBlank;
    l.indicator = "1";
    l.module = kOaho;
    l.scheme = scheme_of_operation();
    const bool posted = post(l);
    kept_scheme.put_back(op_);
    return posted;
}

}  // namespace vq::operations::settlement

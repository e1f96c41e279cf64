// The vouchers of a fixed-term cancellation: path A (interest paid by
// period) with its principal, interest and early-cancellation lines, path
// B (interest at maturity) with its cancellation, capitalisation and
// excess-interest lines, and the provision reversal of both with the
// interest-reversal record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layouts/decimal.h"
#include "layouts/side_records.h"
#include "platform/rm/btrieve.h"
#include "procedures/integra_log.h"
#include "procedures/operation_voucher.h"
#include "settlement_kit.h"

namespace vq::settlement_kit {
namespace {

namespace line = voucher::operation_line;

Decimal dec(const char* s) { return Decimal::parse(s); }

const std::string kEdited = "001-020-000-0000456-7";

// One voucher line as the test reads it back: ledger ("C" the category's,
// "" blank), indicator, text, amount, module code, scheme, kind byte and
// whether the context word read "AL REVES" while it was posted.
struct Seen {
    std::string ledger, indicator, text, amount, module, scheme, kind;
    bool reversed;
    friend bool operator==(const Seen&, const Seen&) = default;
    friend std::ostream& operator<<(std::ostream& o, const Seen& s) {
        return o << "{" << s.ledger << "|" << s.indicator << "|" << s.text << "|" << s.amount << "|" << s.module
                 << "|" << s.scheme << "|" << s.kind << "|" << (s.reversed ? "AL REVES" : "-") << "}";
    }
};

// Settles and reads the lines back; the context word is looked at as
// each FCONR04 call begins, and again after the call.
std::vector<Seen> settle_and_read(Bank& bank, Items& it) {
    std::vector<bool> reversed;
    bank.before_call = [&](const std::string& name, int) {
        if (name == "FCONR04") reversed.push_back(ca::context_word.str(bank.ca()) == "AL REVES");
    };
    bank.settle(it);
    EXPECT_EQ(ca::context_word.str(bank.ca()), "") << "blank after a reversed line";
    std::vector<Seen> out;
    const auto lines = bank.voucher_lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const voucher::Line l = line_record(lines[i]);
        const std::string ledger = line::ledger_account.str(l);
        out.push_back({ledger == "2111010100" ? "C" : ledger, std::string(line::indicator.get(l)),
                       line::text.str(l), line::amount.get(l).str(), std::string(journal::module_code.get(lines[i])),
                       std::string(journal::code.get(lines[i])), std::string(line::kind_byte.get(l)),
                       i < reversed.size() && reversed[i]});
    }
    return out;
}

// A fixed-term cancellation paid by period: capital 1,000.00 in slot 1,
// the interest of the cancellation step in slot 18.
Items path_a_items(const char* maturity, const char* interest) {
    Items it = fixed_term_items("03");
    account::maturity_date.set(it.account, dec(maturity));
    block::slot<1>.set(it.block, dec("1000.00"));
    block::slot<17>.set(it.block, dec("1000.00"));
    block::slot<18>.set(it.block, dec(interest));
    return it;
}

operation::Record early_cancellation() {
    operation::Record early = definition("0987", "2", "CANCELACION ANTICIPADA", "17");
    operation::voucher_scheme.set(early, std::int64_t{930});
    return early;
}

TEST(SettlementCancellation, PathAInterestPairByMaturity) {
    const Seen principal_1{"C", "2", kEdited, "1000.00", "XXXX", "0100", "2", false};
    const Seen principal_2{"", "2", kEdited, "1000.00", "OAHO", "0100", "2", false};
    struct Case {
        const char* what;
        const char* maturity;
        std::vector<Seen> interest;
    };
    const Case cases[] = {
        {"on the maturity date", "20240515",
         {{"", "2", "ABONO INTERESES", "20.00", "OAHO", "0410", "2", false},
          {"C", "2", "ABONO INTERESES", "20.00", "XXXX", "0410", "2", true}}},
        {"after the maturity date", "20240510",
         {{"C", "2", "ABONO INTERESES", "20.00", "XXXX", "0410", "1", false},
          {"", "2", "ABONO INTERESES", "20.00", "OAHO", "0410", "2", false}}},
        {"before the maturity date", "20241115",
         {{"C", "2", "ABONO INTERESES", "20.00", "XXXX", "0410", "1", false},
          {"", "1", "ABONO INTERESES", "20.00", "OAHO", "0410", "2", false}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Bank bank;
        bank.put_definition(early_cancellation());
        Items it = path_a_items(k.maturity, "20.00");
        bank.put_row(row(it, "03", "2", "1000.00"));
        const std::vector<Seen> seen = settle_and_read(bank, it);
        ASSERT_EQ(bank.flag(), "0") << bank.message();
        std::vector<Seen> expected = {principal_1, principal_2};
        expected.insert(expected.end(), k.interest.begin(), k.interest.end());
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(block::slot<2>.get(it.block), dec("20.00")) << "slot 2 takes slot 18";
        EXPECT_EQ(operation::voucher_scheme.text(it.operation), "0410") << "kept after the interest lines";
        EXPECT_EQ(block::slot<3>.get(it.block), block::slot<1>.get(it.block));
    }
}

TEST(SettlementCancellation, PathAPrincipalByTheSignOfTheInterest) {
    struct Case {
        const char* interest;
        std::vector<Seen> lines;
    };
    const Case cases[] = {
        {"-3.00",
         {{"C", "2", kEdited, "1003.00", "XXXX", "0100", "2", false},
          {"", "2", "DESCUENTO INTERESES", "3.00", "OAHO", "0410", "2", true}}},
        {"0.00",
         {{"C", "2", "OPERACION 03", "1000.00", "XXXX", "0100", "2", false},
          {"", "2", "ABONO INTERESES", "1000.00", "OAHO", "0100", "2", false}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string("interest ") + k.interest);
        Bank bank;
        Items it = path_a_items("20240510", k.interest);
        bank.put_row(row(it, "03", "2", "1000.00"));
        EXPECT_EQ(settle_and_read(bank, it), k.lines);
        ASSERT_EQ(bank.flag(), "0") << bank.message();
        EXPECT_EQ(operation::voucher_scheme.text(it.operation), "0100");
    }

    // Before any row, the kind byte of a line that takes it as it stands is
    // "2": an empty pending file leaves the cancellation step's capital to
    // post.  (The notice of the empty file rolls the settlement back; the
    // test's transaction keeps the lines in view until then.)
    Bank bank;
    Items it = path_a_items("20240510", "0.00");
    operation::kind_digit.set(it.operation, "3");
    ASSERT_EQ(rm::begin_transaction(bank.ca()), rm::kOk);
    const std::vector<Seen> seen = settle_and_read(bank, it);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].kind, "2");
    ASSERT_EQ(rm::abort_transaction(bank.ca()), rm::kOk);
}

TEST(SettlementCancellation, PathAEarlyCancellationPair) {
    Bank bank;
    bank.put_definition(early_cancellation());
    Items it = path_a_items("20241115", "20.00");
    block::slot<24>.set(it.block, dec("5.00"));
    bank.put_row(row(it, "03", "2", "1000.00"));
    const std::vector<Seen> seen = settle_and_read(bank, it);
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[4], (Seen{"C", "1", "CANCELACION ANTICIPADA", "5.00", "XXXX", "0410", "1", false}));
    EXPECT_EQ(seen[5], (Seen{"", "2", "CANCELACION ANTICIPADA", "5.00", "OAHO", "0410", "2", true}));
    // The second line names the early-cancellation operation.
    const voucher::Line second = line_record(bank.voucher_lines()[5]);
    EXPECT_EQ(line::operation_part.get(second), "001017009872CANCELACION ANTICIPADA   ");
    EXPECT_EQ(operation::voucher_scheme.text(it.operation), "0930");
}

// The rows of a fixed-term deposit cancelled before it matures, when it
// pays its interest at maturity: the accrued interest paid as "PAGO
// INTERESES" without tax of its own, and the interest paid beyond it
// taken back as a debit under "0987"/"2", of the amount without its sign.
TEST(SettlementCancellation, RowsOfAnEarlyCancellation) {
    for (const char* accrued : {"40.00", "0.00"}) {
        SCOPED_TRACE(std::string("accrued ") + accrued);
        Bank bank;
        bank.put_definition(early_cancellation());
        Items it = fixed_term_items("03");
        account::interest_period.set(it.account, std::int64_t{9999});
        block::slot<17>.set(it.block, dec("1000.00"));
        bank.put_row(row(it, "18", "0", accrued));
        bank.put_row(row(it, "07", "0", "-30.00"));
        bank.settle(it);
        ASSERT_EQ(bank.flag(), "0") << bank.message();
        std::vector<std::string> seen;
        for (const movement::Record& m : bank.movements())
            seen.push_back(std::string(movement::movement_code.get(m)) + " " +
                           std::string(movement::operation.get(m)) + " " + movement::debit_credit_class.str(m) + " " +
                           movement::amount.get(m).str() + " " + movement::description.str(m));
        std::vector<std::string> expected = {"17 009872 2 30.00 CANCELACION ANTICIPADA"};
        if (std::string(accrued) != "0.00") expected.push_back("18 005030 2 40.00 PAGO INTERESES");
        EXPECT_EQ(seen, expected) << "a zero accrued row writes no movement";
    }
}

// The provision reversal: a reversed line of the provisioned interest and
// the record rewritten at zero; nothing for a record at zero; the record
// kept when the line cannot be posted.
TEST(SettlementCancellation, ProvisionReversal) {
    struct Case {
        const char* what;
        const char* provisioned;
        bool posting_fails;
        bool line;
        const char* after;
    };
    for (const Case& k : {Case{"0.01 provisioned", "0.01", false, true, "0.00"},
                          Case{"nothing provisioned", "0.00", false, false, "0.00"},
                          Case{"its line refused", "5.00", true, true, "5.00"}}) {
        SCOPED_TRACE(k.what);
        Bank bank;
        Items it = path_a_items("20240510", "0.00");
        block::slot<1>.set(it.block, dec("0.00"));  // no principal lines
        bank.put_reversal(it, k.provisioned);
        bank.put_row(row(it, "03", "2", "1000.00"));
        if (k.posting_fails) rm::inject_status("FCONR04", rm::kInsert, rm::kIoError, 1);
        const std::vector<Seen> seen = settle_and_read(bank, it);
        rm::clear_injections();
        const auto records = bank.reversals();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(interest_reversal::provisioned_interest.get(records[0]), dec(k.after));
        if (k.posting_fails) {
            EXPECT_EQ(bank.flag(), "1");
            EXPECT_EQ(bank.calls_of("FCONR04"), 1);
            EXPECT_EQ(bank.calls_of("FCONR96"), 0);
            continue;
        }
        ASSERT_EQ(bank.flag(), "0") << bank.message();
        if (!k.line) {
            EXPECT_TRUE(seen.empty());
            EXPECT_EQ(interest_reversal::stamp_user.num(records[0]), 1) << "not rewritten";
            continue;
        }
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0], (Seen{"", "2", "PROVISION INTERESES", "0.01", "OAHO", "0420", "2", true}));
        EXPECT_EQ(interest_reversal::stamp_user.num(records[0]), 42);
        const auto images = images_of(bank, "OAHOA82");
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].substr(integra::change_kind.offset, 2), "01");
        EXPECT_EQ(images[0].substr(integra::program_id.offset, 10), "OAHOR04   ");
        EXPECT_EQ(operation::voucher_scheme.text(it.operation), "0100") << "the caller's again";
    }
}

// Path B: a fixed-term deposit that pays its interest at maturity, two
// periods due 100.00 each, capital 1,000.00, the interest of the
// cancellation step 30.00.  None of its lines names a scheme, so they
// carry the scheme's start value; the end phase leaves the account as the
// cancellation row left it (its held amount kept).
TEST(SettlementCancellation, PathBCancellationAndInterestLines) {
    struct Case {
        const char* what;
        const char* maturity;
        const char* paid_each;
        const char* voucher_flag;
        std::vector<Seen> lines;
        const char* reversal_after;
    };
    const Case cases[] = {
        {"paid equal to due, on the maturity date", "20240515", "100.00", "S",
         {{"C", "2", "CANCELACION PLAZO FIJO", "1000.00", "XXXX", "0000", "2", false},
          {"", "1", "CANCELACION PLAZO FIJO", "1000.00", "OAHO", "0000", "2", false},
          {"C", "1", "CAPITALIZACION INTERES", "30.00", "XXXX", "0000", "2", false},
          {"C", "2", "CAPITALIZACION INTERES", "30.00", "XXXX", "0000", "2", false},
          {"", "1", "ABONO INTERESES", "30.00", "OAHO", "0000", "2", false},
          {"", "1", "ABONO INTERESES", "30.00", "OAHO", "0000", "2", false},
          {"", "2", "PROVISION INTERESES", "2.50", "OAHO", "0000", "2", true}},
         "0.00"},
        {"paid above due, before the maturity date", "20241115", "125.00", "S",
         {{"C", "2", "CANCELACION PLAZO FIJO", "1000.00", "XXXX", "0000", "2", false},
          {"", "1", "CANCELACION PLAZO FIJO", "950.00", "OAHO", "0000", "2", false},
          {"", "2", "EXT.INTERES DEMAS", "50.00", "OAHO", "0000", "2", true},
          {"", "2", "PROVISION INTERESES", "2.50", "OAHO", "0000", "2", true}},
         "0.00"},
        {"no vouchers for the operation", "20240515", "100.00", "N", {}, "2.50"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Bank bank;
        bank.put_definition(early_cancellation());
        Items it = fixed_term_items("03");
        account::interest_period.set(it.account, std::int64_t{9999});
        account::maturity_date.set(it.account, dec(k.maturity));
        account::held_amount.set(it.account, dec("25.00"));
        operation::voucher_flag.set(it.operation, k.voucher_flag);
        block::slot<17>.set(it.block, dec("1000.00"));
        block::slot<18>.set(it.block, dec("30.00"));
        bank.put_period("20240215", "100.00", k.paid_each, '2', "20240215");
        bank.put_period("20240315", "100.00", k.paid_each, '2', "20240315");
        bank.put_reversal(it, "2.50");
        bank.put_row(row(it, "03", "2", "1000.00"));
        EXPECT_EQ(settle_and_read(bank, it), k.lines);
        ASSERT_EQ(bank.flag(), "0") << bank.message();
        EXPECT_EQ(account::held_amount.get(it.account), dec("25.00"));
        EXPECT_EQ(account::balance.get(it.account), dec("0.00")) << "closed for interest by the row";
        if (std::string(k.voucher_flag) == "S") {
            EXPECT_EQ(block::slot<5>.get(it.block), dec("200.00")) << "the open schedule due";
        }
        EXPECT_EQ(interest_reversal::provisioned_interest.get(bank.reversals().at(0)), dec(k.reversal_after));
    }
}

}  // namespace
}  // namespace vq::settlement_kit

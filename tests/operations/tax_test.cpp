// The transaction tax: the areas the callers fill, the tax routine's
// computation and exemptions, and "SOLO CALCULO" around a step program's
// call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/movement_record.h"
#include "layouts/operation_records.h"
#include "layouts/product_records.h"
#include "layouts/tax_records.h"
#include "platform/rm/btrieve.h"
#include "procedures/transaction_tax.h"
#include "modules/system/catalogue.h"
#include "modules/system/rm_file.h"
#include "modules/tax/tax_module.h"
#include "savings/savings_kit.h"

namespace vq {
namespace {

// These tests drive the tax routine through one path: a set of sample records is copied into the
// routine's input and result areas, the routine is asked for the tax, and the result area, the
// common area's flag and context, and the tax register are then checked. The sample records start
// filled with a different letter each, so a record copied to the wrong offset shows up as the
// wrong letter. The common area and the register outlive a single call, so tests restore the flag
// and context and count register entries relative to a starting figure.
struct Records {
    operation::Record operation;
    movement::Record movement;
    product::Record product;
    product_class::Record product_class;
    account::Record account;
    block::Record block;
    Records() {
        operation.fill('O');
        operation::institution_code.set(operation, "0001");
        operation.bytes[96] = 'L';  // the last byte handed to the routine
        movement.fill('M');
        movement::account_key.set(movement, "0001001001000" "0000012" "7");
        movement::movement_code.set(movement, "06");
        movement::operation_number.set(movement, 123);
        movement::debit_credit_class.set(movement, movement::kDebit);
        product.fill('P');
        // Marks byte 2000, the last one of the product that the input area takes, so a copy one
        // byte short is caught.
        product.bytes[1999] = 'E';
        product_class.fill('K');
        product_class::product_class.set(product_class, "01");
        account.fill('A');
        account::holder_document_kind.set(account, "01");
        account::holder_document_number.set(account, "40123456");
    }
};

// The parameters are written once for the suite, and only for institution 0001; asking for another
// institution is how a test gets the missing-parameters failure. The exempt movement codes are
// packed in pairs, so "0126" means codes 01 and 26.
class TransactionTax : public savings::kit::SavingsRoot {
protected:
    static void SetUpTestSuite() {
        savings::kit::SavingsRoot::SetUpTestSuite();
        tax_parameter::Record p;
        tax_parameter::institution_code.set(p, "0001");
        tax_parameter::rate.set(p, Decimal::parse("0.0050"));
        tax_parameter::exempt_classes.set(p, "05");
        tax_parameter::exempt_movement_codes.set(p, "0126");
        std::string error;
        ASSERT_TRUE(sys::put_configuration_record('C', "OITFA03", p.span(), &error)) << error;
    }
    // An injected status, a raised flag or a leftover context would change the outcome of the next
    // test, so all three are reset before the base class tears down.
    void TearDown() override {
        rm::clear_injections();
        ca::error_flag.set(ca(), "0");
        ca::clear_context(ca());
        savings::kit::SavingsRoot::TearDown();
    }
    static std::vector<tax::register_entry::Record> register_entries() {
        std::vector<tax::register_entry::Record> out;
        sys::RmFile::walk<tax::register_entry::Record>('C', tax::kRegister,
                                                       [&](const auto& e) { out.push_back(e); });
        return out;
    }
    // The amount must be set before fill_areas, which copies the movement into the input area. The
    // default caller computes without adding to the register; the result area stays with the test
    // for further checks.
    static Decimal tax_of(Records& r, const char* amount, tax::Areas& areas,
                          tax::Caller caller = tax::Caller::kStepProgram) {
        movement::amount.set(r.movement, Decimal::parse(amount));
        tax::fill_areas(areas, r.operation, r.movement, r.product, r.product_class, r.account);
        return tax::ask(ca(), areas, r.block, caller);
    }
};

TEST_F(TransactionTax, TheCallersAreasAtTheirOffsets) {
    Records r;
    tax::Areas a;
    // Filling with 'x' first proves that the gaps expected to be blank are really written by
    // fill_areas.
    a.input.fill('x');
    a.result.fill('x');
    tax::fill_areas(a, r.operation, r.movement, r.product, r.product_class, r.account);
    const std::string in(a.input.view());
    EXPECT_EQ(in.substr(0, 4), "0001");
    EXPECT_EQ(in[96], 'L');
    EXPECT_EQ(in.substr(97, 171), std::string(r.movement.view()));
    // The input is laid end to end: operation 0 to 96, movement 97 to 267, blanks to 1596, product
    // to 3596, product class to 3692, then 404 blanks.
    EXPECT_EQ(in.substr(268, 1329), std::string(1329, ' '));
    EXPECT_EQ(in.substr(1597, 2000), std::string(r.product.view().substr(0, 2000)));
    EXPECT_EQ(in.substr(3597, 96), std::string(r.product_class.view()));
    EXPECT_EQ(in.substr(3693), std::string(404, ' '));
    const std::string res(a.result.view());
    EXPECT_EQ(res.substr(0, 24), "    01" "40123456          ");
    EXPECT_EQ(res.substr(24), std::string(238 - 24, ' '));
}

TEST_F(TransactionTax, TheTaxIsTheRateOfTheAmountCutToTheCentUnlessExempt) {
    struct Case {
        const char* amount;
        const char* code;
        const char* product_class;
        const char* tax;
        const char* exemption;
    };
    // The rate is a percentage: 1000.00 x 0.0050 / 100 = 0.05. Cutting shows in 19999.99, which
    // gives 0.9999995 and so 0.99, and in 199.99, which gives 0.0099995 and so 0.00. A negative
    // amount still yields a positive tax. Exemption "01" comes from the product class, "02" from
    // the movement code.
    for (Case k : {Case{"1000.00", "06", "01", "0.05", "00"}, Case{"1234.56", "06", "01", "0.06", "00"},
                   Case{"-19999.99", "05", "01", "0.99", "00"}, Case{"199.99", "06", "01", "0.00", "00"},
                   Case{"1000.00", "01", "01", "0.00", "02"}, Case{"1000.00", "26", "03", "0.00", "02"},
                   Case{"1000.00", "06", "05", "0.00", "01"}, Case{"9999999999999.99", "06", "02", "499999999.99", "00"}}) {
        Records r;
        movement::movement_code.set(r.movement, k.code);
        product_class::product_class.set(r.product_class, k.product_class);
        tax::Areas a;
        EXPECT_EQ(tax_of(r, k.amount, a), Decimal::parse(k.tax)) << k.amount << " " << k.code << " " << k.product_class;
        EXPECT_EQ(tax_result::exemption.get(a.result), k.exemption) << k.amount;
        // The rate is reported for exempt cases too, as its four decimals without the point.
        EXPECT_EQ(tax_result::rate_applied.text(a.result), "0050");
        // The low half of a packed number's last byte is its sign, and 0x0C is plus, even for the
        // negative amount.
        EXPECT_EQ(a.result.bytes[151 + 7] & 0x0F, 0x0C) << "signed, plus";
        EXPECT_EQ(tax_result::holder_document_number.get(a.result), "40123456          ") << "left as it came";
        EXPECT_EQ(ca::error_flag.get(ca()), "0");
    }
}

TEST_F(TransactionTax, ComputeOnlyAroundAStepProgramsCallAndTheSettlementsCallIsRegistered) {
    // Entries are counted from here, so the test doesn't depend on the register being empty.
    const std::size_t before = register_entries().size();
    ca::set_context(ca(), ca::kCancellation);
    Records r;
    tax::Areas a;
    // 500.00 gives 0.025, cut to 0.02.
    EXPECT_EQ(tax_of(r, "500.00", a, tax::Caller::kStepProgram), Decimal::parse("0.02"));
    EXPECT_TRUE(ca::context_is(ca(), ca::kCancellation)) << "the word the step kept is back";
    EXPECT_EQ(register_entries().size(), before) << "\"SOLO CALCULO\": computed only";

    EXPECT_EQ(tax_of(r, "500.00", a, tax::Caller::kSettlement), Decimal::parse("0.02"));
    EXPECT_TRUE(ca::context_is(ca(), ca::kCancellation));
    auto entries = register_entries();
    ASSERT_EQ(entries.size(), before + 1);
    const auto& e = entries.back();
    EXPECT_EQ(tax::register_entry::account_key.get(e), "0001001001000" "0000012" "7");
    EXPECT_EQ(tax::register_entry::movement_code.get(e), "06");
    EXPECT_EQ(tax::register_entry::debit_credit_class.get(e), "2");
    EXPECT_EQ(tax::register_entry::operation_number.num(e), 123);
    EXPECT_EQ(tax::register_entry::amount_taxed.get(e), Decimal::parse("500.00"));
    EXPECT_EQ(tax::register_entry::tax.get(e), Decimal::parse("0.02"));

    // A step program's own word "SOLO CALCULO" before the call stays too.
    ca::set_context(ca(), ca::kComputeOnly);
    // The settlement call registers under the cancellation context but not under this one, so the
    // count stays at the single earlier entry.
    tax_of(r, "500.00", a, tax::Caller::kSettlement);
    EXPECT_EQ(register_entries().size(), before + 1);
}

TEST_F(TransactionTax, FailuresSetTheFlagAndLeaveNoTax) {
    struct Case {
        const char* what;
        const char* institution;
        bool bad_amount;
        bool register_fails;
        const char* message_start;
    };
    for (Case k : {Case{"no parameters", "0002", false, false, "Oitfr02: OITFA03 funcion 00005 resultado 4"},
                   Case{"amount", "0001", true, false, "Oitfr02: el importe"},
                   Case{"register", "0001", false, true, "Oitfr02: OITFA02 funcion 00002 resultado 2"}}) {
        Records r;
        operation::institution_code.set(r.operation, k.institution);
        movement::amount.set(r.movement, Decimal::parse("1000.00"));
        // This has to follow the setting of the amount, which would overwrite it. The low half
        // becomes 5, a digit where the packed number needs a sign.
        if (k.bad_amount) r.movement.bytes[movement::amount.offset + 7] = 0x55;
        if (k.register_fails) rm::inject_status("OITFA02.DAT", rm::kInsert, rm::kIoError, 1);
        tax::Areas a;
        tax::fill_areas(a, r.operation, r.movement, r.product, r.product_class, r.account);
        // The settlement caller is needed for the register case, since a step program's call never
        // reaches the insert. A failed insert gives zero although 1000.00 would be taxed 0.05.
        EXPECT_EQ(tax::ask(ca(), a, r.block, tax::Caller::kSettlement), Decimal()) << k.what;
        EXPECT_EQ(tax_result::amount_taxed.get(a.result), Decimal()) << k.what;
        EXPECT_EQ(ca::error_flag.get(ca()), "1") << k.what;
        const std::string text(ca::message_text.get(ca()));
        EXPECT_EQ(text.substr(0, std::string(k.message_start).size()), k.message_start) << text;
        // Cleared so that the next case has to raise the flag itself.
        ca::error_flag.set(ca(), "0");
    }
}

TEST_F(TransactionTax, NoCallMeansNoTax) {
    tax::Areas a;
    a.result.fill('x');
    tax::set_no_tax(a);
    EXPECT_EQ(tax_result::tax.get(a.result), Decimal());
    EXPECT_EQ(tax_result::amount_taxed.get(a.result), Decimal());
    // Bytes 150 and 167 border the two eight-byte figures; their 'x' surviving shows that
    // set_no_tax zeroes the figures without spilling into their neighbours.
    EXPECT_EQ(a.result.bytes[150], 'x');
    EXPECT_EQ(a.result.bytes[167], 'x');
}

}  // namespace
}  // namespace vq

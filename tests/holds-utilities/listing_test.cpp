// The holds listing: the whole report of a small bank compared with its
// expected text, the selection string, the loan states and the ends.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "testkit/expected_output.h"
#include "holds_kit.h"
#include "layouts/loan_record.h"
#include "layouts/product_records.h"
#include "layouts/system_records.h"
#include "modules/credits/loans.h"
#include "modules/system/catalogue.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"

using namespace vq;
using namespace vq::holds_kit;

namespace {

// Keeps the output only; tests that need the status or the error text call testkit::run_host
// directly.
std::string run_host(const std::string& args) { return testkit::run_host(args).out; }

// The lines of a report's text that show holds ("OOO-PPP-...") and, with
// `totals`, the group totals: no headings, rules or blank lines.
std::vector<std::string> body(const std::string& text, bool totals) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        // The last line may lack its newline; it then ends with the text, and the next start falls
        // past the end and stops the loop.
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        // The size test comes first so that the indexes are valid. A line beginning "001-002-"
        // passes, while a rule made of dashes fails on its first character.
        const bool detail = line.size() > 20 && line[0] != '-' && line[3] == '-' && line[7] == '-';
        if (detail || (totals && line.find("T O T A L") != std::string::npos)) out.push_back(line);
    }
    return out;
}

std::string selection_of(std::initializer_list<int> reasons, bool all = false) {
    std::string s(100, ' ');
    // Reason r is marked at index r - 1, so 7 goes to index 6. Reasons must lie from 1 to 100,
    // since 0 would wrap to a huge index.
    for (int r : reasons) s[static_cast<std::size_t>(r - 1)] = 'X';
    // The hundredth position stands for all reasons.
    if (all) s[99] = 'X';
    return s;
}

hold::Record cheque(const account::Record& a, const char* state, const char* amount) {
    // Starts from an ordinary hold and replaces the state and bank that make_hold filled in.
    hold::Record h = make_hold(a, "01", amount, "20261228", "20270104");
    hold::state.set(h, state);
    hold::cheque_bank.set(h, std::int64_t{11});
    hold::cheque_account.set(h, "0011-0123-456789");
    hold::cheque_number.set(h, "0000012345");
    hold::location.set(h, "CAJA PRINCIPAL");
    return h;
}

hold::Record guarantee(const account::Record& a, const char* loan_number, const char* amount) {
    hold::Record h = make_hold(a, "05", amount, "20260315");
    // The parts after the eight-digit loan number join to 0100020003000004, the same text that
    // loan() stores as the rest of its reference. The two must stay equal for a hold to find its
    // loan.
    hold::loan_reference.set(h, std::string(loan_number) + "01" + "0002" + "0003" + "000004");
    return h;
}

class ListingTest : public ::testing::Test {
protected:
    // The system module's other files are asked for as well, because office() writes to SCONA05.
    ListingTest() : bank({"OAHOA01", "OAHOA02", "OAHOA05", "OAHOA50", "SPOLA01", "SPOLA02", "SPOLA03"}, true) {}

    void SetUp() override {
        ca::run_description.set(bank.ca(), "RETENCIONES DE AHORROS");
        // The page length is part of the expected report text; changing it moves the page breaks
        // and headings.
        ca::wide_lines_per_page.set(bank.ca(), std::int64_t{14});
        office("001", "001 OFICINA PRINCIPAL");
        office("003", "003 SUCURSAL NORTE");
        product("001", "SOLES");
        product("002", "SOLES");
        product("004", "DOLARES AMERICANOS");
        product_class("001", "AHORRO CORRIENTE");
        product_class("002", "DEPOSITO A PLAZO FIJO");
        product_class("004", "AHORRO EN DOLARES");

        account::Record a = make_account("001", "001", "0000301", "01", "10000001", "5000.00");
        account::holder_name.set(a, "QUISPE MAMANI ANA MARIA DEL CARMEN DE LOS ANGELES");
        account::Record b = make_account("001", "001", "0000302", "01", "10000002", "9000.00");
        account::holder_name.set(b, "HUAMAN TORRES JOSE");
        account::Record term = make_account("001", "002", "0000303", "01", "10000003", "8000.00");
        account::holder_name.set(term, "FLORES CCAMA ROSA");
        account::accrual_start_date.set(term, Decimal::parse("20260105"));
        // Office 002 and product 003 get no records of their own in this setup, so this account's
        // group has no descriptions to look up.
        account::Record far = make_account("002", "003", "0000304", "01", "10000004", "100.00");
        account::holder_name.set(far, "CONDORI APAZA LUIS");
        for (const auto* r : {&a, &b, &term, &far}) bank.insert(*r);
        // Never inserted: the hold made from it below names an account that OAHOA02 does not have.
        const account::Record missing = make_account("001", "001", "0000399", "01", "10000009", "0");

        bank.insert(cheque(a, "01", "1234.56"));
        bank.insert(cheque(a, "02", "100.00"));
        bank.insert(make_hold(b, "03", "800.00", "20261215"));
        bank.insert(guarantee(b, "00012345", "2500.00"));  // cancelled loan
        bank.insert(guarantee(b, "00067890", "1500.00"));  // current loan
        bank.insert(guarantee(b, "00055555", "700.00"));   // no loan
        bank.insert(make_hold(b, "00", "50.00"));
        hold::Record blank_reason = make_hold(b, "  ", "25.00");
        bank.insert(blank_reason);
        bank.insert(make_hold(missing, "09", "10.00", "20261231", "20261231"));
        // State 99 marks a hold that must not be listed: its reason 03 is among those selected
        // below, yet it is absent from the expected lines.
        hold::Record released = make_hold(a, "03", "999.00");
        hold::state.set(released, "99");
        bank.insert(released);
        bank.insert(make_hold(term, "07", "8000.00", "20260601"));
        bank.insert(make_hold(far, "02", "0.00"));
        hold::Record other_institution = make_hold(a, "03", "77.00");
        // Overwrites the institution at the start of the key, so the hold belongs to "0002" and
        // stays outside the listing of "0001".
        std::memcpy(other_institution.bytes, "0002", 4);
        bank.insert(other_institution);

        loan("00012345", "99");
        // This reference is put twice, with status 00 and then 99, unlike 00012345, which is put
        // once with 99.
        loan("00067890", "00");
        loan("00067890", "99");
    }

    void office(const char* code, const char* name) {
        // Here office:: still means the namespace, because lookup of a name before :: passes over
        // functions such as this method. The same holds for product, product_class and loan below.
        office::Record o;
        office::institution_code.set(o, "0001");
        office::office_code.set(o, code);
        office::name.set(o, name);
        std::string error;
        ASSERT_TRUE(sys::put_configuration_record('C', "SCONA05", o.span(), &error)) << error;
    }
    void product(const char* code, const char* currency_name) {
        product::Record p;
        product::key.set(p, std::string("0001") + code + "000");
        product::currency_name.set(p, currency_name);
        bank.insert("OAHOA01", p.span());
    }
    void product_class(const char* code, const char* description) {
        product_class::Record k;
        product_class::key.set(k, std::string("0001") + code);
        product_class::description.set(k, description);
        bank.insert("OAHOA50", k.span());
    }
    void loan(const char* number, const char* status) {
        loan::Record l;
        // Fills the whole record with the digit zero first, so the fields not set below hold
        // digits and not blanks.
        l.fill('0');
        loan::institution.set(l, "0001");
        loan::reference_first.set(l, number);
        loan::status.set(l, status);
        loan::reference_rest.set(l, "0100020003000004");
        std::string error;
        ASSERT_TRUE(credits::put_loan('C', l, &error)) << error;
    }

    int list(const std::string& selection) {
        // The program is handed writable bytes, so it gets a copy. The area is always 100 bytes
        // long, and the string must have at least that many.
        std::string s = selection;
        int rc = host::call("OAHOT19A", {bank.ca().area(), call_args::Area{reinterpret_cast<std::uint8_t*>(s.data()), 100}});
        host::cancel("OAHOT19A");
        return rc;
    }
    std::string report(int number) {
        return run_host("reports show " + std::to_string(number) + " --root " + bank.root().string());
    }
    std::vector<std::string> details(int number) { return body(report(number), false); }
    std::string flag() { return std::string(ca::error_flag.get(bank.ca())); }

    Bank bank;
};

TEST_F(ListingTest, EveryReasonReadsAsExpected) {
    ASSERT_EQ(list(selection_of({}, /*all=*/true)), 0);
    EXPECT_EQ(flag(), "0") << ca::message_text.str(bank.ca());
    EXPECT_EXPECTED_OUTPUT(report(1), "holds-utilities/holds_listing.txt");
    const auto runs = bank.run_records();
    ASSERT_EQ(runs.size(), 1u);
    // The program's name sits at offset 262 of the run record, 20 characters wide.
    EXPECT_EQ(fld::trimmed(runs[0].substr(262, 20)), "OAHOT19");
}

TEST_F(ListingTest, TheSelectionStringChoosesTheReasons) {
    // Reasons 01, 03, 04 and 05: "00" and blank count as "04" and print
    // as OTRAS; 02, 07 and 09 are left out, and with them the groups of
    // offices 001/002 and 002/003 whose only holds they are.
    ASSERT_EQ(list(selection_of({1, 3, 4, 5})), 0);
    std::vector<std::string> reasons;
    for (const std::string& d : details(1)) reasons.push_back(fld::trimmed(d.substr(58, 17)));
    // Within the second account the lines follow the hold dates: guarantees of 20260315, others of
    // 20261101, then the SUNAT hold of 20261215, although that one was inserted first.
    EXPECT_EQ(reasons, (std::vector<std::string>{"DEP.CHEQUE", "DEP.CHEQUE", "GARANTIA", "GARANTIA", "GARANTIA",
                                                 "OTRAS", "OTRAS", "SUNAT"}));
    const std::string text = report(1);
    EXPECT_EQ(text.find("DEPOSITO A PLAZO FIJO"), std::string::npos) << "no group heading without a line";

    // No reason selected: the report is opened and closed without a line.
    ASSERT_EQ(list(selection_of({})), 0);
    EXPECT_EQ(report(2), "");
    // The empty report still exists under its number, which an empty text from report(2) alone
    // would not show.
    EXPECT_NE(run_host("reports list --root " + bank.root().string()).find("00000002.1"), std::string::npos);
}

TEST_F(ListingTest, TheHostCommandRunsTheListingAndShowsIt) {
    // The host's own page length and clock: the lines of holds and totals
    // are those of the expected text.
    const testkit::HostRun r = testkit::run_host("reports holds --date 20261231 --root '" + bank.root().string() + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("report 00000001.1"), std::string::npos) << r.err;
    const auto expected = body(testkit::read_file(std::string(VARQ_FIXTURES) + "/holds-utilities/holds_listing.txt"), true);
    // The count is checked first, so that a body() recognising nothing could not pass by comparing
    // two empty lists.
    ASSERT_EQ(expected.size(), 13u);
    EXPECT_EQ(body(r.out, true), expected);

    const testkit::HostRun some = testkit::run_host("reports holds --reasons 7,9 --root '" + bank.root().string() + "'");
    ASSERT_EQ(some.status, 0) << some.err;
    EXPECT_EQ(body(some.out, true).size(), 4u) << some.out;  // two holds, two totals
    // Position 100 of the selection string means all reasons, so the command refuses 100 as a
    // reason and ends with status 2.
    EXPECT_EQ(testkit::run_host("reports holds --reasons 100 --root '" + bank.root().string() + "'").status, 2);
}

TEST_F(ListingTest, AnUnexpectedReadEndsTheListingWithTheFlag) {
    // The loan file is read for guarantees. Status 84 is the record manager's code for a locked
    // record, and it must show in the message beside the file name.
    rm::inject_status("OCREA38.DAT", rm::kGetEqual, rm::kLocked, 1);
    list(selection_of({}, true));
    EXPECT_EQ(flag(), "1");
    const std::string message = ca::message_text.str(bank.ca());
    EXPECT_NE(message.find("OCREA38"), std::string::npos) << message;
    EXPECT_NE(message.find("84"), std::string::npos) << message;
    // The report holds the lines before the failure and is closed.
    const auto lines = details(1);
    // These are the two cheques of the first account. The next account's earliest hold is a
    // guarantee, whose loan read meets the injected status.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(bank.run_records().size(), 1u);
}

}  // namespace

// The balance listing OAHOR58 "LISTADO DE SALDOS DEPOSITOS".
#include <gtest/gtest.h>

#include <cstring>

#include "testkit/expected_output.h"
#include "layouts/common_area.h"
#include "layouts/edited.h"
#include "layouts/schedule_record.h"
#include "modules/menu/selection_writer.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "listings_kit.h"

using namespace vq;
using namespace vq::listings_test;

namespace {

// These tests fill a small bank, write the files of chosen offices, products and currencies, run
// OAHOR58, and check the spooled text, the error flag and the run log. The order is load_fixture
// or single inserts, then choose, then run_listing. Names and choose must agree on the three file
// names, since one passes them to the program and the other writes the files. Tests that fix the
// clock or inject a read error undo it right after the run, so that later tests do not inherit it.
struct Names {
    char offices[45], products[45], currencies[45];
    // Each area is 45 characters, blank but for a C at the start and the file name from offset 22,
    // so LSOFI fills offsets 22 to 26. No closing zero is written.
    Names() {
        for (auto [area, own] : {std::pair{offices, "LSOFI"}, {products, "LSPRO"}, {currencies, "LSMON"}}) {
            // The size is written out because area is a plain pointer here, and sizeof would give
            // the size of the pointer.
            std::memset(area, ' ', 45);
            area[0] = 'C';
            std::memcpy(area + 22, own, std::strlen(own));
        }
    }
};

// Writes all three files anew, so a test's choice replaces the one before. It returns nothing
// because ASSERT needs a void function, and a failed one leaves only this function, not the test.
void choose(std::vector<std::string> offices, std::vector<std::string> products, std::vector<std::string> currencies) {
    std::string error;
    const std::string folder = "C:\\VARQ\\sistemas\\temp\\";
    ASSERT_TRUE(menu::write_selection_file(folder + "LSOFI", selection::Kind::Offices, offices, error)) << error;
    ASSERT_TRUE(menu::write_selection_file(folder + "LSPRO", selection::Kind::Products, products, error)) << error;
    ASSERT_TRUE(menu::write_selection_file(folder + "LSMON", selection::Kind::Currencies, currencies, error)) << error;
}

// Passes the common area, the one-character option and the three name areas by address. They are
// locals of this function and last for the whole call.
int run_listing(Bank& bank, char option = ' ') {
    Names names;
    const int rc =
        host::call("OAHOR58", {bank.ca().area(), call_args::Area{reinterpret_cast<std::uint8_t*>(&option), 1},
                               call_args::area(names.offices), call_args::area(names.products), call_args::area(names.currencies)});
    // The program is released after each run, since the messages test calls it six times in one
    // process.
    host::cancel("OAHOR58");
    return rc;
}

// Works on a copy, so the caller's record is unchanged. The default date lies before 15 March
// 2024, so an account counts as moved on that day only if its test data says so.
account::Record with(account::Record a, const char* category, const char* last_movement = "20240301") {
    account::category.set(a, category);
    account::last_operation_date.set(a, std::stoll(last_movement));
    return a;
}

// Offices "001" (with its record) and "002" (without); savings products
// "001" in soles and dollars, "005" at no interest, "003" without a class
// record, and the fixed-term product "002".
void load_fixture(Bank& bank) {
    bank.office("001", "AGENCIA MIRAFLORES");
    bank.insert("OAHOA01", make_product("001", "000", '1', "5.0000", "01", "AHORRO SOLES"));
    bank.insert("OAHOA01", make_product("001", "002", '1', "2.0000", "01", "AHORRO DOLARES"));
    bank.insert("OAHOA01", make_product("002", "000", '1', "0.0000", "01", "PLAZO FIJO SOLES"));
    bank.insert("OAHOA01", make_product("003", "000", '1', "0.0000", "03", "AHORRO PROGRAMADO"));
    bank.insert("OAHOA01", make_product("005", "000", '1', "0.0000", "01", "AHORRO SIN INTERES"));
    bank.insert("OAHOA50", make_class("001", "01", "AHORRO CORRIENTE"));
    bank.insert("OAHOA50", make_class("002", "02", "DEPOSITOS A PLAZO FIJO"));
    bank.insert("OAHOA50", make_class("005", "05", "AHORRO SIN INTERES"));

    // The one account whose last movement is on 15 March 2024, which the option S test relies on.
    // Its held amount leaves 8,500.00 of the 10,000.00 available.
    account::Record a1 = with(make_account("001", "001", "000", 1, "10000.00"), "0", "20240315");
    account::holder_name.set(a1, "QUISPE MAMANI ANA MARIA DEL ROSARIO");
    account::held_amount.set(a1, d("1500.00"));
    account::accrual_start_date.set(a1, std::int64_t{20230105});
    bank.insert("OAHOA02", a1);
    bank.insert("OAHOA02", with(make_account("001", "001", "000", 2, "2500.50"), "0", "20240310"));
    bank.insert("OAHOA02", with(make_account("001", "001", "000", 3, "0.00"), "0"));  // zero balance
    account::Record cancelled = with(make_account("001", "001", "000", 4, "700.00"), "0");
    // This date keeps the account's 700.00 out of the group total: the option S test expects 2
    // accounts and 12,500.50, which are accounts 1 and 2 alone.
    account::next_period_end_date.set(cancelled, std::int64_t{19999999});
    bank.insert("OAHOA02", cancelled);
    bank.insert("OAHOA02", with(make_account("001", "001", "002", 5, "3000.00"), "0"));  // another currency

    account::Record term = with(make_account("001", "002", "000", 6, "50000.00"), "0");
    account::maturity_date.set(term, std::int64_t{20240615});
    // The term runs three years, from 15 June 2021 to 15 June 2024, and 1080 is 36 months of 30
    // days, not the calendar count.
    account::term_days.set(term, std::int64_t{1080});
    account::accrual_start_date.set(term, std::int64_t{20210615});
    account::account_rate.set(term, d("6.00000"));
    account::interest_period.set(term, std::int64_t{30});
    bank.insert("OAHOA02", term);
    bank.insert("OAHOA87", make_row(term, "20231215", "20240115", '2', "100.00", "100.00"));  // paid
    // As loaded, this row has 200.00 still to pay and the next one 150.25 less 50.25, or 100.00,
    // so 300.00 is open by 15 March.
    bank.insert("OAHOA87", make_row(term, "20240115", "20240215", '1', "200.00", "0.00"));
    bank.insert("OAHOA87", make_row(term, "20240215", "20240315", '0', "150.25", "50.25"));
    bank.insert("OAHOA87", make_row(term, "20240315", "20240415", '1', "175.00", "0.00"));  // not yet due

    bank.insert("OAHOA02", with(make_account("001", "001", "000", 7, "800.00"), "1"));
    bank.insert("OAHOA02", with(make_account("001", "003", "000", 8, "1200.00"), "2"));
    // The overdrawn account and the next one share office, product and currency, and their
    // balances cancel out to 0.00.
    account::Record overdrawn = with(make_account("002", "005", "000", 9, "-150.00"), "0");
    bank.insert("OAHOA02", overdrawn);
    bank.insert("OAHOA02", with(make_account("002", "005", "000", 10, "150.00"), "0"));
    bank.insert("OAHOA02", with(make_account("003", "001", "000", 11, "999.00"), "0"));  // office not chosen
}

TEST(BalanceListing, ReportReadsAsExpected) {
    // Fixed before the bank is made, so that no date or time of the real day can reach a text
    // compared character by character.
    host::fix_clock("20240315", "08051200");
    Bank bank;
    // These settings go in before the run because the program receives the common area as its
    // first argument.
    ca::wide_lines_per_page.set(bank.ca(), std::int64_t{11});
    ca::run_description.set(bank.ca(), "LISTADO DE SALDOS AL 15/03/2024");
    ca::listing_heading_code.set(bank.ca(), "A");
    ca::institution_name.set(
        bank.ca(), "CAJA MUNICIPAL DE AHORRO Y CREDITO DE DEMOSTRACION S.A. - OFICINA CENTRAL DE OPERACIONES");
    load_fixture(bank);
    choose({"001", "002"}, {"001", "002", "003", "005"}, {"000", "002"});
    run_listing(bank);
    host::release_clock();
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "0") << ca::message_text.get(bank.ca());
    const std::string expected = testkit::expected_output("statements/balance_listing.txt");
    // The spooled text and the report are both held to the same stored text, so the two must be
    // identical.
    EXPECT_EXPECTED_OUTPUT(bank.spooled(1), "statements/balance_listing.txt");
    EXPECT_EQ(bank.report(1), expected) << "the listing's width code shows every column";
    EXPECT_EQ(bank.run_log("OAHOR58").size(), 1u);
    EXPECT_NE(bank.report_list().find("OAHOR58   LISTADO DE SALDOS AL 15/03/2024"), std::string::npos)
        << bank.report_list();

    // The fixed-term account's interest is the sum of its pending rows due
    // by the process date, as the engine left them: the row in state "2"
    // and the row due in April do not count.
    Decimal sum(0, 2);
    for (const std::string& r : bank.records("OAHOA87", schedule::kSize)) {
        auto row = fld::CBytes(reinterpret_cast<const std::uint8_t*>(r.data()), r.size());
        // Dates are compared as text, which gives date order because they are eight digits with
        // the year first.
        if (schedule::due_date.text(row) <= "20240315" && schedule::is_pending(row))
            sum += schedule::period_interest.get(row) - schedule::interest_paid.get(row);
    }
    // The 20 blanks stand where a held amount would be printed; this account has none, so the
    // balance and the available amount are both 50,000.00.
    EXPECT_NE(bank.spooled(1).find("50,000.00" + std::string(20, ' ') + "50,000.00 " +
                                   edit::numeric(sum, "----,---.--") + " 15/06/2021  80"),
              std::string::npos)
        << sum.str();
}

TEST(BalanceListing, OptionSPrintsOnlyTheAccountsThatMovedToday) {
    host::fix_clock("20240315", "08051200");
    Bank bank;
    load_fixture(bank);
    // One office and one product in two currencies give two groups, and only the first has an
    // account that moved on the day.
    choose({"001"}, {"001"}, {"000", "002"});
    run_listing(bank, 'S');
    host::release_clock();
    const std::string text = bank.spooled(1);
    EXPECT_NE(text.find("001-001-000-00001-1"), std::string::npos);
    // Account 2 last moved on 10 March and account 5 on 1 March, so neither has a line.
    EXPECT_EQ(text.find("001-001-000-00002-2"), std::string::npos);
    EXPECT_EQ(text.find("00005-5"), std::string::npos);
    // Each group still has its page and its total over every account.
    EXPECT_NE(text.find("No. DE LIBRETAS      2                         12,500.50      1,500.00      11,000.50"),
              std::string::npos)
        << text;
    // The dollar group has no account line at all, yet its heading and its total of 3,000.00 are
    // printed.
    EXPECT_NE(text.find("AHORRO DOLARES"), std::string::npos);
    EXPECT_NE(text.find("No. DE LIBRETAS      1                          3,000.00"), std::string::npos);
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "0");
}

TEST(BalanceListing, AnEmptyOfficesFileListsNothing) {
    Bank bank;
    load_fixture(bank);
    choose({}, {"001"}, {"000"});
    run_listing(bank);
    // No choice is not an error: nothing is printed, the flag stays "0", and the run is still
    // logged once.
    EXPECT_EQ(bank.spooled(1), "");
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "0");
    EXPECT_EQ(bank.run_log("OAHOR58").size(), 1u);
}

// Each message ends the listing with what was printed before it.
TEST(BalanceListing, MessagesStopTheListingKeepingItsLines) {
    struct Case {
        const char* name;
        const char* next_period_end;
        const char* product;
        const char* frequency;
        const char* message;  // "" when the account is listed
    };
    // The process date is 15 February 2024. 20240300 and 20241315 are greater than it as numbers,
    // so they are not caught as earlier dates and get the message for an impossible date instead.
    // The case of product 009 has a good period end, so only the absent product can stop it.
    const Case cases[] = {
        {"period end before the process date", "20240210", "001", "01", "000001835"},
        {"product not found", "20240331", "009", "01", "000000783"},
        {"a period across the year end", "20240229", "001", "06", ""},
        {"a frequency that places no period", "20240229", "001", "99", ""},
        {"a period end of day 00", "20240300", "001", "01", "000001836"},
        {"a period end of month 13", "20241315", "001", "01", "000001836"},
    };
    for (const Case& c : cases) {
        // A new bank for each case, so that the first spool, the flag and the run log hold this
        // run alone.
        Bank bank("20240215");
        bank.insert("OAHOA01", make_product("001", "000", '1', "0.0000", c.frequency, "AHORRO SOLES"));
        bank.insert("OAHOA50", make_class("001", "01", "AHORRO CORRIENTE"));
        bank.insert("OAHOA02", make_account("001", "001", "000", 1, "100.00"));  // listed first
        account::Record a = make_account("001", c.product, "000", 2, "200.00");
        account::next_period_end_date.set(a, std::stoll(c.next_period_end));
        bank.insert("OAHOA02", a);
        // Product 009 is chosen although it has no record; left out of the choice, its account
        // would not be expected to raise the message.
        choose({"001"}, {"001", "009"}, {"000"});
        run_listing(bank);
        const std::string text = bank.spooled(1);
        // Account 1 comes before the account under test, so its line shows that what was already
        // printed is kept.
        EXPECT_NE(text.find("001-001-000-00001-1"), std::string::npos) << c.name;
        if (*c.message == 0) {
            EXPECT_EQ(ca::error_flag.get(bank.ca()), "0") << c.name << ": " << ca::message_text.get(bank.ca());
            EXPECT_NE(text.find("-00002-2"), std::string::npos) << c.name;
        } else {
            EXPECT_EQ(ca::error_flag.get(bank.ca()), "1") << c.name;
            // The code is compared as text to include its leading zeros.
            EXPECT_EQ(ca::message_code.text(bank.ca()), c.message) << c.name;
            EXPECT_EQ(text.find("-00002-2"), std::string::npos) << c.name;
        }
        EXPECT_EQ(bank.run_log("OAHOR58").size(), 1u) << c.name;
    }
}

TEST(BalanceListing, AFailedReadEndsWithTheFlag) {
    Bank bank;
    load_fixture(bank);
    choose({"001"}, {"001"}, {"000"});
    // Set only after the bank is loaded and the choice written, so that the error falls in the
    // listing's own reads. In the message, function 00006 is the get-next and result 2 the I/O
    // error.
    rm::inject_status("OAHOA02", rm::kGetNext, rm::kIoError, 1);
    run_listing(bank);
    rm::clear_injections();
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "1");
    EXPECT_NE(ca::message_text.get(bank.ca()).find("OAHOR58: OAHOA02 funcion 00006 resultado 2"),
              std::string_view::npos)
        << ca::message_text.get(bank.ca());
    EXPECT_EQ(bank.run_log("OAHOR58").size(), 1u);
}

}  // namespace

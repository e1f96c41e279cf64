// The maturity report of the month OAHOT05 / OAHOT05A.
#include <gtest/gtest.h>

#include <cstring>

#include "testkit/expected_output.h"
#include "layouts/common_area.h"
#include "layouts/currency_record.h"
#include "layouts/edited.h"
#include "modules/menu/selection_writer.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "procedures/selection_files.h"
#include "statements/listings_kit.h"

using namespace vq;
using namespace vq::listings_test;

namespace {

// Runs the month's maturity report over a fixture of deposits and checks which accounts it lists,
// what interest it prints and how it ends when a read fails. Offices, products and currencies are
// chosen through selection files: choose writes them to the temporary folder, and Names builds the
// areas that tell the report which files to open. A test calls prepare first, which loads the bank
// and writes the selections, and then run_report with an option letter and an entry name. Results
// are read from the spooled text, the stored records and the common area, where the process date
// must be back at its starting value.
constexpr const char* kProcessDate = "20241115";

// Each area is 250 blanks with 'C' at the front and the file name from offset 22, which leaves 228
// characters for a name. Just the offices name can be changed, so a test can spoil one selection
// while the other two stay valid.
struct Names {
    char offices[250], products[250], currencies[250];
    explicit Names(const char* offices_name = "VTOFI") {
        // The first element is written as a std::pair to give the list its type. The arrays decay
        // to pointers there, so the size is repeated as 250 below; sizeof would give the size of a
        // pointer.
        for (auto [area, own] : {std::pair{offices, offices_name}, {products, "VTPRO"}, {currencies, "VTMON"}}) {
            std::memset(area, ' ', 250);
            area[0] = 'C';
            // The terminating null is left out, because the name is ended by the blanks already in
            // the area.
            std::memcpy(area + 22, own, std::strlen(own));
        }
    }
};

// The file names must match the defaults in Names, or the report would look for selections that
// were not written.
void choose(std::vector<std::string> offices, std::vector<std::string> products, std::vector<std::string> currencies) {
    std::string error;
    const std::string folder = "C:\\VARQ\\sistemas\\temp\\";
    ASSERT_TRUE(menu::write_selection_file(folder + "VTOFI", selection::Kind::Offices, offices, error)) << error;
    ASSERT_TRUE(menu::write_selection_file(folder + "VTPRO", selection::Kind::Products, products, error)) << error;
    ASSERT_TRUE(menu::write_selection_file(folder + "VTMON", selection::Kind::Currencies, currencies, error)) << error;
}

// The names and the option are taken by value, so the report gets writable areas that belong to
// this call and cannot alter the caller's. The option is passed as an area of one byte. The tests
// look at the error flag and not at the return code.
int run_report(Bank& bank, char option = ' ', const char* entry = "OAHOT05", Names names = Names()) {
    const int rc = host::call(entry, {bank.ca().area(), call_args::area(names.offices), call_args::area(names.products),
                                      call_args::area(names.currencies),
                                      call_args::Area{reinterpret_cast<std::uint8_t*>(&option), 1}});
    host::cancel(entry);
    return rc;
}

// The next period end equals the maturity, so moving the maturity moves both. The start date and
// term stay fixed whatever maturity is given.
account::Record deposit(const char* office, const char* currency, long number, const char* balance,
                        const char* maturity) {
    account::Record a = make_account(office, "002", currency, number, balance);
    account::maturity_date.set(a, std::stoll(maturity));
    account::accrual_start_date.set(a, std::int64_t{20240501});
    account::term_days.set(a, std::int64_t{180});
    account::account_rate.set(a, d("6.25000"));
    account::interest_period.set(a, std::int64_t{9999});
    account::next_period_end_date.set(a, std::stoll(maturity));
    return a;
}

// Fixed-term product "002" in soles and dollars, fixed-term product "004"
// not chosen, savings product "001".  Offices "001" (with its record) and
// "002" (without); "003" not chosen.
void load_fixture(Bank& bank) {
    bank.office("001", "AGENCIA MIRAFLORES");
    // Only the dollars get a currency record. The name of the national currency is put in the
    // common area by prepare.
    currency::Record dollars;
    currency::institution_code.set(dollars, kInstitution);
    currency::currency_code.set(dollars, "002");
    currency::name.set(dollars, "DOLARES AMERICANOS");
    bank.insert("FCONA15", dollars);
    bank.insert("OAHOA01", make_product("001", "000", '1', "2.0000", "01", "AHORRO SOLES"));
    bank.insert("OAHOA01", make_product("002", "000", '1', "0.0000", "01", "PLAZO FIJO SOLES"));
    bank.insert("OAHOA01", make_product("002", "002", '1', "0.0000", "01", "PLAZO FIJO DOLARES"));
    bank.insert("OAHOA01", make_product("004", "000", '1', "0.0000", "01", "PLAZO FIJO ESPECIAL"));
    bank.insert("OAHOA50", make_class("001", "01", "AHORRO CORRIENTE"));
    bank.insert("OAHOA50", make_class("002", "02", "DEPOSITOS A PLAZO FIJO"));
    bank.insert("OAHOA50", make_class("004", "02", "PLAZO FIJO ESPECIAL"));

    bank.insert("OAHOA02", make_account("001", "001", "000", 20, "900.00"));  // savings

    // Two maturing on the 5th: a level-1 subtotal.
    account::Record a1 = deposit("001", "000", 1, "10000.00", "20241105");
    account::holder_name.set(a1, "QUISPE MAMANI ANA MARIA DEL ROSARIO DE LOS ANGELES");
    bank.insert("OAHOA02", a1);
    // Falls due on the maturity date itself, which still counts. The row after it is pending too
    // but is due a month later, so its 999.00 must stay out of the printed interest.
    bank.insert("OAHOA87", make_row(a1, "20240501", "20241105", '1', "312.50", "0.00"));
    bank.insert("OAHOA87", make_row(a1, "20241105", "20241205", '1', "999.00", "0.00"));  // after maturity
    account::Record a2 = deposit("001", "000", 2, "5000.00", "20241105");
    bank.insert("OAHOA02", a2);
    // Paid equals accrued, 156.25 each, so this account adds a line with nothing outstanding to
    // the same maturity date.
    bank.insert("OAHOA87", make_row(a2, "20240501", "20241105", '2', "156.25", "156.25"));  // all closed
    // One on the 10th: no level-1 subtotal of its own.
    account::Record a3 = deposit("001", "000", 3, "2000.00", "20241110");
    account::account_rate.set(a3, d("12.50000"));
    bank.insert("OAHOA02", a3);
    // A partly paid row: as loaded, 130.10 less 30.10 leaves 100.00 outstanding.
    bank.insert("OAHOA87", make_row(a3, "20240501", "20241110", '0', "130.10", "30.10"));
    // This account and the next two lie on either side of the process date and of the month's
    // start; they are what tells the options apart.
    bank.insert("OAHOA02", deposit("001", "000", 4, "4000.00", "20241115"));   // on the process date
    bank.insert("OAHOA02", deposit("001", "000", 5, "6000.00", "20241120"));   // later in the month
    bank.insert("OAHOA02", deposit("001", "000", 6, "7000.00", "20241015"));   // an earlier month
    bank.insert("OAHOA02", deposit("001", "000", 7, "0.00", "20241105"));      // no capital
    account::Record stopped = deposit("001", "000", 8, "800.00", "20241105");
    // The maturity and the capital would qualify this account; the next period end of 99999999 is
    // what keeps it out under each option.
    account::next_period_end_date.set(stopped, std::int64_t{99999999});
    bank.insert("OAHOA02", stopped);
    bank.insert("OAHOA02", deposit("002", "000", 9, "1500.00", "20241101"));   // office without record
    bank.insert("OAHOA02", deposit("003", "000", 10, "2500.00", "20241101"));  // office not chosen
    bank.insert("OAHOA02", deposit("001", "002", 11, "3000.00", "20241108"));  // dollars
    bank.insert("OAHOA02", deposit("001", "002", 12, "1000.00", "20241108"));
    // Matures on a listed date and has capital, so the product selection alone must exclude it.
    account::Record special = make_account("001", "004", "000", 13, "9000.00");
    account::maturity_date.set(special, std::int64_t{20241105});
    bank.insert("OAHOA02", special);  // product not chosen
}

void prepare(Bank& bank) {
    // With 13 lines to a page a few accounts are enough to fill one, which brings page changes
    // into the expected text.
    ca::wide_lines_per_page.set(bank.ca(), std::int64_t{13});
    ca::narrow_lines_per_page.set(bank.ca(), std::int64_t{13});
    ca::institution_name.set(bank.ca(),
                             "CAJA MUNICIPAL DE AHORRO Y CREDITO DE DEMOSTRACION S.A. - OFICINA CENTRAL DE OPERACIONES");
    ca::run_description.set(bank.ca(), "VENCIMIENTOS DEL MES");
    ca::national_currency_name.set(bank.ca(), "NUEVOS SOLES");
    load_fixture(bank);
    // Office "003" and product "004" have accounts in the fixture but are left out here, so a
    // selection that is ignored shows up as extra lines.
    choose({"001", "002"}, {"002"}, {"000", "002"});
}

TEST(MaturityReport, ReportReadsAsExpected) {
    host::fix_clock(kProcessDate, "08051200");
    Bank bank(kProcessDate);
    prepare(bank);
    run_report(bank);
    host::release_clock();
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "0") << ca::message_text.get(bank.ca());
    EXPECT_EXPECTED_OUTPUT(bank.spooled(1), "fixed-term/maturity_report.txt");
    // The run log name is that of the second program, even though this run enters through OAHOT05.
    EXPECT_EQ(bank.run_log("Oahot05a").size(), 1u);
    EXPECT_NE(bank.report_list().find("OAHOT05   VENCIMIENTOS DEL MES"), std::string::npos) << bank.report_list();
    EXPECT_EQ(ca::process_date.text(bank.ca()), kProcessDate) << "the process date is put back";
    EXPECT_EQ(ca::current_program_name.get(bank.ca()).substr(0, 8), "OAHOT05 ");

    // The interest printed is the sum of the account's pending rows due by
    // its maturity, as the engine left them; it is never written to the
    // account file.
    Decimal first(0, 2);
    // The sum is taken from the rows after the run and not from the fixture's amounts, because the
    // engine may have changed them. The text comparison of dates includes a row due on 20241105.
    for (const std::string& r : bank.records("OAHOA87", schedule::kSize)) {
        auto row = fld::CBytes(reinterpret_cast<const std::uint8_t*>(r.data()), r.size());
        if (schedule::account_key.get(row).ends_with("00000011") && schedule::due_date.text(row) <= "20241105" &&
            schedule::is_pending(row))
            first += schedule::period_interest.get(row) - schedule::interest_paid.get(row);
    }
    // Capital, interest and their sum must stand side by side. The mask gives 15 characters with
    // leading zeros blanked; interest of 312.50, for example, would need a total of 10,312.50.
    EXPECT_NE(bank.spooled(1).find("10,000.00      " + edit::numeric(first, "ZZZZ,ZZZ,ZZ9.99") + "       " +
                                   edit::numeric(first + d("10000.00"), "ZZZZ,ZZZ,ZZ9.99")),
              std::string::npos)
        << first.str();
    for (const std::string& r : bank.records("OAHOA02", account::kSize)) {
        auto a = fld::CBytes(reinterpret_cast<const std::uint8_t*>(r.data()), r.size());
        EXPECT_TRUE(account::accrued_interest.get(a).is_zero()) << account::display_key(a);
    }
}

// Which accounts each option lists, of those with capital in the chosen
// offices, products and currencies.
TEST(MaturityReport, OptionTable) {
    struct Case {
        char option;
        const char* entry;
        std::vector<const char*> listed;
        std::vector<const char*> not_listed;
    };
    // A blank option lists maturities in the month before the process date, from the 1st to the
    // 10th here but not the 15th. 'V' also takes the earlier month, so account 6 appears. 'T' adds
    // the process date and later, accounts 4 and 5. Accounts without capital or with the stopped
    // period stay out in each case.
    const Case cases[] = {
        {' ', "OAHOT05", {"-00001-1", "-00002-2", "-00003-3", "-00009-9", "-00011-1"},
         {"-00004-4", "-00005-5", "-00006-6", "-00007-7", "-00008-8", "-00010-0", "-00013-3", "-00020-0"}},
        {'V', "OAHOT05A", {"-00001-1", "-00006-6"}, {"-00004-4", "-00005-5", "-00007-7", "-00008-8"}},
        {'T', "OAHOT05", {"-00001-1", "-00004-4", "-00005-5", "-00006-6"}, {"-00007-7", "-00008-8", "-00010-0"}},
    };
    for (const Case& c : cases) {
        // A fresh Bank for each case keeps one option's printed lines out of the next one's
        // search.
        Bank bank(kProcessDate);
        prepare(bank);
        run_report(bank, c.option, c.entry);
        const std::string text = bank.spooled(1);
        EXPECT_EQ(ca::error_flag.get(bank.ca()), "0") << c.option;
        for (const char* a : c.listed) EXPECT_NE(text.find(a), std::string::npos) << c.option << " " << a;
        for (const char* a : c.not_listed) EXPECT_EQ(text.find(a), std::string::npos) << c.option << " " << a;
    }
}

// The month in the heading follows from the process date 20241115. The output is fetched with mode
// '2', matching the session.
TEST(MaturityReport, PracticeModeShowsInTheHeading) {
    host::SessionOptions o;
    o.run_mode = '2';
    Bank bank(kProcessDate, o);
    prepare(bank);
    run_report(bank);
    const std::string text = bank.spooled(1, '2');
    EXPECT_NE(text.find("PRACTICAS"), std::string::npos);
    EXPECT_NE(text.find("VENCIMIENTOS CUENTAS TIPO PLAZO FIJO EN NOVIEMBRE DE 2024"), std::string::npos);
}

// A missing selection file, or a name that could lead out of the temporary
// folder, selects nothing: the report is empty and the run ends normally.
TEST(MaturityReport, SelectionFilesThatSelectNothing) {
    // A valid VTOFI has been written by prepare, and three of these names end in it. If the report
    // cut a name down to its last part, it would find that file and print accounts.
    for (const char* name : {"NOEXISTE", "..\\DATOS\\VTOFI", "SUB\\VTOFI", "C:VTOFI"}) {
        Bank bank(kProcessDate);
        prepare(bank);
        // Option 'T' has the widest date range of those tested, so an empty report cannot be
        // explained by the maturities.
        run_report(bank, 'T', "OAHOT05", Names(name));
        EXPECT_EQ(bank.spooled(1), "") << name;
        EXPECT_EQ(ca::error_flag.get(bank.ca()), "0") << name;
        EXPECT_EQ(bank.run_log("Oahot05a").size(), 1u) << name;
    }
}

// A read that fails otherwise than the walk expects ends the report with
// the flag; what was printed stays and the process date is put back.
TEST(MaturityReport, AFailedReadEndsWithTheFlag) {
    struct Case {
        const char* file;
        int op;
        int skip;
        const char* message;
        bool printed;
    };
    // `printed` shows how far the run gets first. The class walk and the office record are read
    // before the first account line. The currency record is read after the soles accounts, and the
    // account walk fails on its second get-next, so account 1 is already on paper in both.
    const Case cases[] = {
        {"OAHOA50", rm::kGetNext, 0, "OAHOT05: OAHOA50 funcion 00006 resultado 2", false},
        {"OAHOA02", rm::kGetNext, 1, "OAHOT05: OAHOA02 funcion 00006 resultado 2", true},
        {"FCONA15", rm::kGetEqual, 0, "OAHOT05: FCONA15 funcion 00005 resultado 2", true},
        {"SCONA05", rm::kGetEqual, 0, "OAHOT05: SCONA05 funcion 00005 resultado 2", false},
    };
    for (const Case& c : cases) {
        Bank bank(kProcessDate);
        prepare(bank);
        // Set after prepare so that the failure is met by the report's own reads; it is cleared
        // before the output is examined.
        rm::inject_status(c.file, c.op, rm::kIoError, 1, c.skip);
        run_report(bank);
        rm::clear_injections();
        EXPECT_EQ(ca::error_flag.get(bank.ca()), "1") << c.file;
        EXPECT_NE(ca::message_text.get(bank.ca()).find(c.message), std::string_view::npos)
            << ca::message_text.get(bank.ca());
        EXPECT_EQ(bank.spooled(1).find("-00001-1") != std::string::npos, c.printed) << c.file;
        // The process date must be restored on the failure path too, since the caller goes on
        // using the same common area.
        EXPECT_EQ(ca::process_date.text(bank.ca()), kProcessDate) << c.file;
        EXPECT_EQ(bank.run_log("Oahot05a").size(), 1u) << c.file;
    }
}

}  // namespace

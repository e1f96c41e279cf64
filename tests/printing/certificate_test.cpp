// OAHOR180, the deposit certificate: the fixed layout for pre-printed
// stationery, the certificate printed from the installation's template,
// the choice between them and the certificates it refuses to print.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testkit/expected_output.h"
#include "layouts/product_records.h"
#include "layouts/schedule_record.h"
#include "layouts/statement_records.h"
#include "layouts/system_records.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "printing_kit.h"
#include "programa/printing/certificate_template.h"

namespace vq::print_test {
namespace {

namespace fs = std::filesystem;

// The schedule rows and the co-holder record are stored under this key, so it has to be the key of
// the account that make_account builds, or the program would not find them.
const std::string kAccountKey = std::string(kInstitution) + "0010020000012345" + "7";

// A fixed-term deposit of 1,234.50 opened on 20261201 for 365 days at 5 %,
// interest paid every 30 days, whose product's third tier matches its term
// at 5.25 %.
struct Deposit {
    Desk desk;
    Teller t;

    // As built, the deposit prints in the fixed layout: there is no template until install()
    // writes one, no schedule row until rows() and no co-holder until co_holders().
    explicit Deposit(const char* holder_type = "1") {
        t.account = make_account(holder_type);
        desk.user_printer_setup();
        ca::national_currency_symbol.set(desk.ca(), "S/. ");  // the local currency's symbol and name
        ca::national_currency_name.set(desk.ca(), "NUEVOS SOLES");
        block::office_name.set(t.block, "OFICINA PRINCIPAL");
        operation::description.set(t.operation, "APERTURA PLAZO FIJO");
        make_term_deposit(t);
        t.amounts("1234.50", "0", "0");
        // The balance is set apart from the operation's amount. A test that changes one has to
        // decide about the other, as the refusal cases do with their deposit and capital.
        account::balance.set(t.account, Decimal::parse("1234.50"));
        place_names::Record p;
        place_names::institution_code.set(p, kInstitution);
        place_names::place_1.set(p, "MIRAFLORES");
        place_names::place_4.set(p, "LIMA");
        desk.put("SCONA17", p);
    }
    // Rows due on the first of each month from January, `interest` accrued
    // and `paid` settled on each; the last one due after maturity.
    void rows(int count, const char* interest = "5.00", const char* paid = "0", const char* state = "1") {
        // Each row's period begins where the one before ended, and the first begins on the opening
        // date.
        std::int64_t start = 20261201;
        for (int n = 1; n <= count; ++n) {
            schedule::Record r;
            schedule::account_key.set(r, kAccountKey);
            // The months count on from December 2026: n = 1 gives 20270101, n = 12 gives 20271201,
            // the maturity date, and n = 13 gives 20280101. Only with 13 rows is one due after
            // maturity.
            const int month = (11 + n) % 12 + 1, year = 2026 + (11 + n) / 12;
            const std::int64_t due = year * 10000 + month * 100 + 1;
            schedule::due_date.set(r, due);
            schedule::period_start_date.set(r, start);
            start = due;
            schedule::row_state.set(r, state);
            schedule::accrual_rule.set(r, "1");
            schedule::period_interest.set(r, Decimal::parse(interest));
            schedule::interest_paid.set(r, Decimal::parse(paid));
            desk.insert("OAHOA87", r.span());
        }
    }
    void co_holders(std::initializer_list<const char*> names) {
        co_holder::Record r;
        co_holder::account_key.set(r, kAccountKey);
        int n = 1;
        // All names go into one record, in entries numbered from 1. An empty name still uses up
        // its entry, which leaves a gap between the holders.
        for (const char* name : names) co_holder::entry::name.set(co_holder::entry_of(fld::Bytes(r), n++), name);
        desk.insert("OAHOA27", r.span());
    }
    fs::path templates() {
        const fs::path folder = desk.root() / "VARQ" / "modelos";
        // Does nothing when the folder is already there, so templates() can be called any number
        // of times in a test.
        fs::create_directories(folder);
        return folder;
    }
    // The stream is a temporary, closed at the end of the statement, so the text is in the file
    // before the program runs.
    void install(const char* name, const std::string& text) { std::ofstream(templates() / name) << text; }
    // The return value is 0 for a refused certificate too. Whether it was printed shows in
    // error_flag, message() and the desk's requests.
    int call() { return t.call(desk, "OAHOR180"); }
    std::string message() { return ca::message_text.str(desk.ca()); }
};

// --- The fixed layout -------------------------------------------------------

TEST(Certificate, TheFixedLayoutOfACopyInPracticeMode) {
    Deposit d("5");
    d.co_holders({"RAMOS DIAZ MARIA", "PEREZ RAMOS ANA", "PEREZ RAMOS LUIS"});
    // This caller's name is what makes the certificate a copy; the same deposit called without it
    // prints an original.
    ca::current_program_name.set(d.desk.ca(), "OAHOT176");
    ca::run_mode.set(d.desk.ca(), "2");
    ASSERT_EQ(d.call(), 0);
    EXPECT_EQ(ca::error_flag.str(d.desk.ca()), "0") << d.message();
    EXPECT_EXPECTED_OUTPUT(d.desk.printed(1), "printing/certificate_fixed_copy.txt");
    const auto requests = d.desk.requests();
    ASSERT_EQ(requests.size(), 29u);  // 28 lines (the words fit in 60) and the end
    for (std::size_t n = 0; n < 28; ++n) {
        // A request holds the title at byte 0, the 300-byte line at 200, the control digits from
        // 500, the font at 512 and the format at 662. The text is followed by its line end, and
        // the rest of the 300 bytes is blank.
        const auto& r = requests[n];
        EXPECT_EQ(field(r, 0, 21), "Boleta de Depositos  ");
        EXPECT_EQ(field(r, 500, 12), "010125000015");
        EXPECT_EQ(fld::trimmed(field(r, 512, 150)), "Lucida Console");
        EXPECT_EQ(field(r, 662, 6), "00 N12");
        // n counts from 0, so the amount line is the twentieth. Its text is 85 wide, which puts
        // the line end at byte 285 where the other lines have it at 290.
        const std::size_t width = n == 19 ? 85 : 90;  // the amount line
        EXPECT_EQ(field(r, 200 + width, 2), "\n\r") << "line " << n + 1;
        EXPECT_EQ(fld::trimmed(field(r, 202 + width, 298 - width)), "") << "line " << n + 1;
    }
    // A request with 98 at byte 500 ends the print job and is no line of the certificate.
    EXPECT_EQ(field(requests[28], 500, 2), "98");
    // The tier match stays in the caller's product record.
    EXPECT_EQ(product::tier_field::rate.get(product::tier(fld::CBytes(d.t.product), 1)), Decimal::parse("5.25000"));
    EXPECT_EQ(product::second_tier_limit.num(d.t.product), 999999);
    // The program leaves its own name in place of the caller's, so a further copy in the same
    // common area needs OAHOT176 set again.
    EXPECT_EQ(ca::current_program_name.str(d.desk.ca()), "OAHOR180");
}

TEST(Certificate, WordsThatFitInSixtyGiveTwentyEightLines) {
    Deposit d;
    d.t.amounts("100.00", "0", "0");
    account::account_rate.set(d.t.account, Decimal::parse("5.50000"));  // no tier matches
    ASSERT_EQ(d.call(), 0);
    EXPECT_EQ(ca::error_flag.str(d.desk.ca()), "0") << d.message();
    EXPECT_EXPECTED_OUTPUT(d.desk.printed(1), "printing/certificate_fixed.txt");
    EXPECT_EQ(d.desk.requests().size(), 29u);
}

// Words longer than 60 characters go on two lines, the currency's name in
// place of the asterisks: 29 lines.
TEST(Certificate, WordsLongerThanSixtyGoOnTwoLinesWithTheCurrencysName) {
    Deposit d;
    d.t.amounts("777777.77", "0", "0");
    account::balance.set(d.t.account, Decimal::parse("777777.77"));
    ASSERT_EQ(d.call(), 0);
    EXPECT_EQ(ca::error_flag.str(d.desk.ca()), "0") << d.message();
    const std::vector<std::string> lines = printed_lines(d.desk.requests());
    // The end request is not among the printed lines, so these 29 are one more than the 28 of the
    // shorter certificates.
    ASSERT_EQ(lines.size(), 29u);
    // Columns 21 to 80 take the first 60 characters of the words, which here end with the blank
    // after SIETE. The rest stands two lines further down, at index 19, in the same columns.
    EXPECT_EQ(lines[17].substr(0, 80), std::string(20, ' ') + "SETECIENTOS SETENTA Y SIETE MIL SETECIENTOS SETENTA Y SIETE ");
    EXPECT_EQ(lines[19].substr(0, 60), std::string(20, ' ') + "CON 77/100 NUEVOS SOLES                 ");
}

// --- The template -----------------------------------------------------------

// The joint deposit printed from the sample template: every keyword, the
// chain rule, the co-holder line, format lines and blank lines.
TEST(Certificate, ACertificateFromTheTemplate) {
    Deposit d("2");
    // The empty second name leaves a gap in the record, so the print also shows how a blank entry
    // between holders is treated.
    d.co_holders({"RAMOS DIAZ MARIA", "", "PEREZ RAMOS ANA", "PEREZ RAMOS LUIS"});
    d.rows(13, "5.00", "1.00");  // the thirteenth is due after maturity
    d.install("Certificado.Txt", fixture("certificate_template.txt"));
    // Differs from the process date, so that the checks at the end can tell the two dates apart
    // and see each one put back.
    ca::second_process_date.set(d.desk.ca(), std::int64_t{20261214});
    std::string dates_seen;
    // The dates are changed only for the time of the engine's call, so they have to be caught at
    // the moment OAHOR209 is called; after the program returns they are back to their old values.
    host::set_observer([&](host::Event e, std::string_view name) {
        if (e == host::Event::Call && name == "OAHOR209")
            dates_seen = std::string(ca::process_date.text(d.desk.ca())) + " " +
                         std::string(ca::second_process_date.text(d.desk.ca()));
    });
    ASSERT_EQ(d.call(), 0);
    // The observer refers to d and dates_seen, which end with this test, so it must be removed
    // before they do.
    host::set_observer({});
    EXPECT_EQ(ca::error_flag.str(d.desk.ca()), "0") << d.message();
    EXPECT_EXPECTED_OUTPUT(d.desk.printed(1), "printing/certificate_template_print.txt");
    const auto requests = d.desk.requests();
    std::string codes;
    for (const auto& r : requests) {
        EXPECT_EQ(field(r, 502, 4), "0250");
        // One character for each request: E for the end, otherwise the last digit of the line's
        // format code, so 05 gives 5 and 07 gives 7. The string shows the order of the lines and
        // that the end comes once and last.
        codes += field(r, 500, 2) == "98" ? "E" : field(r, 666, 2).substr(1);
    }
    EXPECT_EQ(codes, "55555555555577777E");
    // Both dates stand at the maturity date while the engine works.
    EXPECT_EQ(dates_seen, "20271201 20271201");
    EXPECT_EQ(ca::process_date.text(d.desk.ca()), kProcessDate);
    EXPECT_EQ(ca::second_process_date.text(d.desk.ca()), "20261214");
    EXPECT_EQ(operation::code.get(d.t.operation), "05");
}

TEST(Certificate, TheTemplateChoice) {
    struct Case {
        const char* what;
        bool copy, original, copy_template;
        const char* printed;  // the first line, or "fixed"
    };
    // The copy template serves copies alone. A copy without one takes the original's template, and
    // the fixed layout is used when that is absent as well.
    for (const Case& k : {Case{"no template", false, false, false, "fixed"},
                          Case{"the template", false, true, true, "ORIGINAL"},
                          Case{"only the copy template", false, false, true, "fixed"},
                          Case{"copy with both", true, true, true, "COPIA"},
                          Case{"copy with the template only", true, true, false, "ORIGINAL"},
                          Case{"copy without templates", true, false, false, "fixed"}}) {
        SCOPED_TRACE(k.what);
        Deposit d;
        if (k.original) d.install("Certificado.Txt", "ORIGINAL {TITULAR}\n");
        if (k.copy_template) d.install("Certificado-Copia.Txt", "COPIA {TITULAR}\n");
        if (k.copy) ca::current_program_name.set(d.desk.ca(), "OAHOT176");
        ASSERT_EQ(d.call(), 0);
        EXPECT_EQ(ca::error_flag.str(d.desk.ca()), "0") << d.message();
        const auto lines = printed_lines(d.desk.requests());
        ASSERT_FALSE(lines.empty());
        // The view compares the characters; comparing the two pointers would not tell whether the
        // texts are equal.
        if (std::string_view(k.printed) == "fixed") {
            // The four digits at byte 502 tell the two ways of printing apart: 0125 in the fixed
            // layout, 0250 from a template.
            EXPECT_EQ(field(d.desk.requests()[0], 502, 4), "0125");
            EXPECT_EQ(lines[8].find("COPIA") != std::string::npos, k.copy) << lines[8];
        } else {
            EXPECT_EQ(lines, std::vector<std::string>{std::string(k.printed) + " PEREZ GARCIA JUAN"});
        }
    }
}

TEST(Certificate, ATemplateThatDoesNotOpenPrintsNothing) {
    Deposit d;
    d.install("Certificado.Txt", "ORIGINAL\n");
    // The file goes between the look-up and the open.
    host::set_observer([&](host::Event e, std::string_view name) {
        if (e == host::Event::Call && name == "OAHOR209") fs::remove(d.templates() / "Certificado.Txt");
    });
    ASSERT_EQ(d.call(), 0);
    host::set_observer({});
    // Once the template has been found, a failed open is an error and does not lead back to the
    // fixed layout.
    EXPECT_EQ(ca::error_flag.str(d.desk.ca()), "1");
    EXPECT_EQ(d.message(), "Error al abrir modelo del certificado");
    EXPECT_TRUE(d.desk.requests().empty());
}

TEST(Certificate, AnEmptyTemplatePrintsOnlyTheEnd) {
    Deposit d;
    d.install("Certificado.Txt", "");
    ASSERT_EQ(d.call(), 0);
    EXPECT_EQ(ca::error_flag.str(d.desk.ca()), "0") << d.message();
    const auto requests = d.desk.requests();
    // An empty file still counts as a template, so the fixed layout is not used and the end
    // request carries the template's 0250.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(field(requests[0], 500, 6), "980250");
}

TEST(Certificate, TheTemplatePathStaysInsideTheDataRoot) {
    testkit::TempDir outside;
    std::ofstream(outside.path() / "Certificado.Txt") << "FUERA DE LA RAIZ\n";
    {
        SCOPED_TRACE("a template linked out of the root");
        Deposit d;
        // The link has the right name in the right folder, but its target lies outside the root.
        // It is treated as no template, and the fixed layout is printed without an error.
        fs::create_symlink(outside.path() / "Certificado.Txt", d.templates() / "Certificado.Txt");
        ASSERT_EQ(d.call(), 0);
        EXPECT_EQ(field(d.desk.requests().at(0), 502, 4), "0125");
    }
    {
        SCOPED_TRACE("a templates folder linked out of the root");
        Deposit d;
        // The folder is still empty, so remove() can delete it; it has to go before the link can
        // take its name.
        fs::remove(d.templates());
        fs::create_directory_symlink(outside.path(), d.desk.root() / "VARQ" / "modelos");
        ASSERT_EQ(d.call(), 0);
        EXPECT_EQ(field(d.desk.requests().at(0), 502, 4), "0125");
    }
    // Unlike a link out of the root, a drive that is not a letter is refused with a message, even
    // though a template is installed.
    for (const char* drive : {"1", " ", "\\", "."}) {
        SCOPED_TRACE(std::string("drive letter '") + drive + "'");
        Deposit d;
        d.install("Certificado.Txt", "ORIGINAL\n");
        ca::data_drive_letter.set(d.desk.ca(), drive);
        ASSERT_EQ(d.call(), 0);
        ca::data_drive_letter.set(d.desk.ca(), "C");
        EXPECT_EQ(ca::error_flag.str(d.desk.ca()), "1");
        EXPECT_NE(d.message().find("no es una letra"), std::string::npos) << d.message();
        EXPECT_TRUE(d.desk.requests().empty());
    }
}

// Amounts the certificate would print with integer digits lost.
TEST(Certificate, AnAmountThatWouldPrintWrongIsRefused) {
    struct Case {
        const char *what, *deposit, *capital;
        bool with_template;
        // What the message must name: the amount itself in the fixed layout, the keyword being
        // filled when there is a template.
        const char* named;
    };
    // 200000000000.00 at about 5 % for a year earns some 10,000,000,000, eleven digits where nine
    // fit. 9999999999999.00 fits in thirteen digits by itself, but the interest added to it
    // carries it to fourteen.
    for (const Case& k : {Case{"ten digits in the fixed layout", "1000000000.00", "1234.50", false, "1000000000.00"},
                          Case{"interest beyond nine digits", "200000000000.00", "200000000000.00", true,
                               "{MONTOINTERES}"},
                          Case{"final amount beyond thirteen digits", "9999999999999.00", "1234.50", true,
                               "{MONTOFINAL}"}}) {
        SCOPED_TRACE(k.what);
        Deposit d;
        d.t.amounts(k.deposit, "0", "0");
        account::balance.set(d.t.account, Decimal::parse(k.capital));
        d.rows(12);
        if (k.with_template) d.install("Certificado.Txt", fixture("certificate_template.txt"));
        ASSERT_EQ(d.call(), 0);
        EXPECT_EQ(ca::error_flag.str(d.desk.ca()), "1");
        EXPECT_NE(d.message().find(k.named), std::string::npos) << d.message();
        EXPECT_NE(d.message().find("no cabe en el certificado"), std::string::npos) << d.message();
        // The amounts are checked before the first line is sent, so a refused certificate leaves
        // no part of itself on the stationery.
        EXPECT_TRUE(d.desk.requests().empty()) << d.desk.printed(1);
    }
}

TEST(Certificate, APrinterFailureAtTheThirdLineSendsOneEndAndNothingAfter) {
    for (bool with_template : {false, true}) {
        SCOPED_TRACE(with_template ? "template" : "fixed layout");
        Deposit d;
        if (with_template) d.install("Certificado.Txt", fixture("certificate_template.txt"));
        printer::fail_call(3, "impresora sin papel");
        ASSERT_EQ(d.call(), 0);
        EXPECT_EQ(ca::error_flag.str(d.desk.ca()), "1");
        EXPECT_NE(d.message().find("impresora sin papel"), std::string::npos) << d.message();
        const auto requests = d.desk.requests();
        // Two lines that went through, the third that failed, and one end request to close the
        // job.
        ASSERT_EQ(requests.size(), 4u);
        EXPECT_EQ(field(requests[3], 500, 2), "98");
        // The end request still has the failed line in its text bytes, 200 to 499.
        EXPECT_EQ(field(requests[3], 200, 300), field(requests[2], 200, 300));
    }
}

TEST(Certificate, AnEngineFailurePrintsNothingAndKeepsItsMessage) {
    Deposit d;
    // Rows are needed for the engine's walk of the schedule, where the injected failure strikes.
    d.rows(2);
    d.install("Certificado.Txt", fixture("certificate_template.txt"));
    rm::inject_status("OAHOA87", rm::kGetGreaterOrEqual, 2, 1);  // an I/O error in the engine's walk
    ASSERT_EQ(d.call(), 0);
    rm::clear_injections();
    EXPECT_EQ(ca::error_flag.str(d.desk.ca()), "1");
    EXPECT_NE(d.message().find("OAHOR209"), std::string::npos) << d.message();
    EXPECT_TRUE(d.desk.requests().empty());
    // The date moved to maturity for the engine is put back on the failing path too, so the caller
    // goes on with its own date.
    EXPECT_EQ(ca::process_date.text(d.desk.ca()), kProcessDate);
}

// --- The interpreter, line by line ---------------------------------------------

struct Interpreted {
    account::Record account = make_account("2");
    std::vector<std::uint8_t> block = Teller().block;
    // The Values hold a view of this object's account, so the Interpreted must outlive them. The
    // fields are set on each call, before the view is handed over.
    certificate_template::Values values() {
        account::maturity_date.set(account, std::int64_t{20271201});
        account::term_days.set(account, std::int64_t{45});
        // With 9999 as the period, {PI} prints 0 and {PAGOINTERES} prints Adelantado.
        account::interest_period.set(account, std::int64_t{9999});
        account::account_rate.set(account, Decimal::parse("12.34567"));
        // The sign is there to show that {DEPOSITO} prints 1,234.50 without it. The interest of 0
        // below comes out as blanks under {MONTOINTERES}.
        block::set_slot_amount(block, 1, Decimal::parse("-1234.50"));
        certificate_template::Values v{account.span(), block, Decimal::parse("0"), Decimal::parse("98765.43"),
                                       words, true, {}, [] { return std::string("NUEVOS SOLES"); }};
        // Entries 1 and 4 are filled and those between are blank, yet the names print on
        // consecutive lines.
        v.co_holders[1] = "RAMOS DIAZ MARIA";
        v.co_holders[4] = "PEREZ RAMOS ANA";
        return v;
    }
    // 22 characters and 78 asterisks make the 100 columns that {MONTOLETR} prints.
    std::string words = "DOSCIENTOS CON 00/100 " + std::string(78, '*');
};

std::vector<std::string> lines_of(const certificate_template::Document& d) {
    std::vector<std::string> out;
    for (const auto& l : d.lines) {
        EXPECT_EQ(l.text.size(), 300u);
        // The blanks at the end are lost here, which is why so many cases put a b after the span:
        // it shows how wide the value was.
        out.push_back(fld::trimmed(l.text));
    }
    return out;
}

TEST(CertificateTemplate, EachKeywordReplacesItsSpan) {
    struct Case {
        std::string line;
        std::vector<std::string> printed;
    };
    const std::string name40 = "PEREZ GARCIA JUAN" + std::string(23, ' ');
    const std::string address40 = "AV. LOS ALAMOS 123 - LIMA" + std::string(15, ' ');
    const std::string words = Interpreted().words;
    // The keyword followed by blanks up to the end of its span.
    auto spanned = [](const std::string& keyword, std::size_t span) {
        // The span must be at least as long as the keyword, since the subtraction is unsigned. The
        // value is mostly one column narrower than the span: {C} takes 4 columns and prints 001,
        // and the b moves up behind it. {TASAIN} fills all 9 of its columns.
        return keyword + std::string(span - keyword.size(), ' ');
    };
    // In the chain case {C} has a span of 4, whose last column is the brace of {OFICINA}, so that
    // keyword is still read. {TITULAR} has 41 columns, and {IDENTI} begins at its tenth and is
    // lost. In the last case the address starts at column 200 and takes 40 columns, which leaves
    // 61 of the 300 for the words chained to it.
    const std::vector<Case> cases = {
        {"a" + spanned("{IDENTI}", 9) + "b", {"a12345678b"}},
        {"a{TITULAR}" + std::string(32, ' ') + "X", {"a" + name40 + "X"}},
        {spanned("{C}", 4) + "b", {"001b"}},
        {spanned("{OFICINA}", 26) + "b", {"OFICINA PRINCIPAL        b"}},
        {spanned("{CUENTA}", 21) + "b", {"001-002-000-012345-7b"}},
        {spanned("{APERTURA}", 11) + "b", {" 1/12/2026b"}},
        {spanned("{PL}", 5) + "b", {"  45b"}},
        {spanned("{TIPOCUENTA}", 12) + "b", {"MANCOMUNADAb"}},
        {spanned("{PI}", 5) + "b", {"   0b"}},
        {spanned("{PAGOINTERES}", 15) + "b", {"Adelantado    b"}},
        {spanned("{DEPOSITO}", 21) + "b", {"            1,234.50b"}},
        {spanned("{MONEDA}", 21) + "b", {"NUEVOS SOLES        b"}},
        {spanned("{TASAIN}", 9) + "b", {" 12.34567b"}},
        {spanned("{VENCIMIE}", 11) + "b", {" 1/12/2027b"}},
        {spanned("{MONTOINTERES}", 15) + "b", {std::string(14, ' ') + "b"}},
        {spanned("{MONTOFINAL}", 21) + "b", {"           98,765.43b"}},
        {spanned("{DOMICILIO}", 41) + "b", {address40 + "b"}},
        {spanned("{MONTOLETR}", 101) + "b", {words + "b"}},
        // the chain rule: a later keyword in the last column of the span
        {"{C}" + spanned("{OFICINA}", 26) + "b", {"001OFICINA PRINCIPAL        b"}},
        {"{IDENTI}{TITULAR}", {"12345678PEREZ GARCIA JUAN"}},
        // an earlier keyword there is swallowed with the span
        {"{TITULAR}{IDENTI}", {"PEREZ GARCIA JUAN"}},
        // small letters are text, their brace dropped
        {"x {titular} {TITULAR y", {"x titular} TITULAR y"}},
        // co-holders from the brace's column plus one; the rest dropped
        {"Cotitular: {MANCOMUNADOS} resto",
         {"Cotitular:  RAMOS DIAZ MARIA", std::string(12, ' ') + "PEREZ RAMOS ANA"}},
        // only columns 1-200 are read
        {std::string(200, ' ') + "TEXTO", {""}},
        {std::string(195, ' ') + "ABCDEFGH", {std::string(195, ' ') + "ABCDE"}},
        // values past column 300 are cut there
        {std::string(199, ' ') + spanned("{DOMICILIO}", 40) + "{MONTOLETR}",
         {std::string(199, ' ') + address40 + words.substr(0, 61)}},
    };
    Interpreted i;
    // The values look into i, so i is declared before them and stays for the whole loop.
    const certificate_template::Values v = i.values();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.line);
        EXPECT_EQ(lines_of(certificate_template::interpret({k.line}, v, "12")), k.printed);
    }
}

TEST(CertificateTemplate, FormatLinesBlankLinesAndCoHolders) {
    Interpreted i;
    certificate_template::Values v = i.values();
    const auto d = certificate_template::interpret(
        {"[ 5]", "uno", "", "[x9]", "dos", "[07]", std::string(260, 'x'), "{MANCOMUNADOS}"}, v, "12");
    std::vector<std::string> codes;
    for (const auto& l : d.lines) codes.push_back(l.format_code);
    // The codes belong to the six printed lines, as format lines print nothing themselves. The
    // blank in [ 5] reads as 0, and [x9] is dropped and leaves 05 in force for the line after it.
    EXPECT_EQ(codes, (std::vector<std::string>{"05", "05", "05", "07", "07", "07"}));
    // The line of 260 is cut at column 200, and the keyword line becomes two, one for each holder
    // with a name.
    EXPECT_EQ(lines_of(d), (std::vector<std::string>{"uno", "", "dos", std::string(200, 'x'), " RAMOS DIAZ MARIA",
                                                      " PEREZ RAMOS ANA"}));
    EXPECT_TRUE(certificate_template::interpret({}, v, "12").lines.empty());

    v.co_holders = {};
    // With a co-holder record whose names are all blank, the line stays: the keyword goes with the
    // column after it, and the b closes up to the a.
    EXPECT_EQ(lines_of(certificate_template::interpret({"a{MANCOMUNADOS} b"}, v, "12")),
              std::vector<std::string>{"ab"});
    v.co_holders_found = false;
    // Without a co-holder record the whole line is left out, the text around the keyword included.
    EXPECT_TRUE(certificate_template::interpret({"a{MANCOMUNADOS}b"}, v, "12").lines.empty());
}

}  // namespace
}  // namespace vq::print_test

// The mailed statements: the HTML statement and the batch file compared with
// their expected files, the template, and every way a record could steer a
// path, a command line or the page.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <string>

#include "testkit/expected_output.h"
#include "platform/host/runtime.h"
#include "programa/statements/statement_mail.h"
#include "programa/statements/statement_report.h"
#include "statement_kit.h"

namespace vq::stmt_test {
namespace {

namespace fs = std::filesystem;

// Yields the permission bits alone, since the mask drops the file type that stat stores in the
// same field. A path that stat cannot read gives -1, which equals no mode, so a missing file fails
// the comparison with 0600 or 0700 instead of matching by chance.
int mode_of(const fs::path& p) {
    struct stat st{};
    if (::stat(p.c_str(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 0777);
}

// A line counts once its newline is there: "a\nb" gives {"a"}, and an unfinished tail is dropped.
// The tests use the size of the result as the number of complete command lines, so empty text
// counts as zero.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
        out.push_back(text.substr(from, at - from));
    return out;
}

// --- Names, checks and the command line -------------------------------------------

TEST(MailNames, FolderAndStatementNamesRefuseWhatCouldLeaveTheFolder) {
    // The drive letter keeps the case it came in, and the date is appended unchanged.
    EXPECT_EQ(statements::statement_folder("C", "20261205"), "C:\\ESTADO20261205");
    EXPECT_EQ(statements::statement_folder("c", "20261205"), "c:\\ESTADO20261205");
    // "2026120/" and "2026..05" have the right length of eight, so a length check would let them
    // through; each character has to be a digit. "\xC7" does the same for the drive: one byte, but
    // not an ASCII letter.
    for (auto [drive, date] : {std::pair{"1", "20261205"}, {"", "20261205"}, {"CD", "20261205"}, {"\xC7", "20261205"},
                               {"C", "2026120"}, {"C", "2026120/"}, {"C", "2026..05"}, {"C", "20261205 "}})
        EXPECT_EQ(statements::statement_folder(drive, date), std::nullopt) << drive << " " << date;

    // The name is the key without its first four characters, the institution: 21 characters go in
    // and 17 come out.
    EXPECT_EQ(statements::statement_name("000100110100000050005"), "00110100000050005");
    EXPECT_EQ(statements::statement_name("0001OfIcAbc00000050Z"), std::nullopt) << "a key shorter than 21";
    for (const char* bad : {"&", "|", ">", "<", "%", "^", "\"", "-", "\xFF", "\\", "/", ".", " ", ":", "*"}) {
        // Twenty good characters, so that the one appended below makes the full 21 and the refusal
        // can come from the character and not from the length.
        std::string key = "00010011010000005000";
        key += bad;
        EXPECT_EQ(statements::statement_name(key), std::nullopt) << "check character " << bad;
        // Seven characters, the bad one and thirteen more make 21 again, with the bad one at
        // offset 7, the first position of the product. Both loops together show that the check
        // covers the middle of the key as well as its end.
        std::string inside = "0001001" + std::string(bad) + "0100000050005";
        EXPECT_EQ(statements::statement_name(inside.substr(0, 21)), std::nullopt) << "product " << bad;
    }
}

TEST(MailCommand, FieldsTheCommandLineMayCarry) {
    // Blanks are allowed inside a field, as a sender may carry a display name before its address,
    // and also in front of it.
    for (const char* good : {"smtp.caja.pe", "estados@caja.pe", "ana.maria+ec_01@correo-1.pe", "mail.caja.pe:25",
                             "ESTADOS DE CUENTA estados@caja.pe", "  x@y.pe"})
        EXPECT_TRUE(statements::is_mail_safe(good)) << good;
    for (const char* bad : {"a&b@c.pe", "a|b@c.pe", "a>b@c.pe", "a<b@c.pe", "a%b@c.pe", "a^b@c.pe", "a\"b@c.pe",
                            "a(b)@c.pe", "a!b@c.pe", "a/b@c.pe", "a\\b@c.pe", "a\xFF" "b@c.pe", "jos\xA4@c.pe",
                            "-x@c.pe", "  -x@c.pe", "- x@c.pe", "", "   ", "a\tb@c.pe"})
        EXPECT_FALSE(statements::is_mail_safe(bad)) << bad;
}

TEST(MailCommand, TheLongestLineIs480Characters) {
    const std::string eighty(80, 'a');
    // The three fields fill 240 of the 480 characters; the fixed text, the statement name and the
    // date make up the other 240. The third field is given 90 characters, and its last ten are the
    // letter b, which the rest of the line does not contain, so finding no b proves the cut.
    const std::string line = statements::mail_command_line({'C', eighty, eighty, eighty + "bbbbbbbbbb",
                                                            "00110100000050005", "20261205"});
    EXPECT_EQ(line.size(), 480u);
    EXPECT_EQ(line.find('b'), std::string::npos) << "the address is cut to 80 characters";
}

// --- Template --------------------------------------------------------------------------

TEST(HtmlTemplate, TableWithAndWithoutTheTemplateFile) {
    Bank bank("20261205");
    const fs::path file = bank.root() / "VARQ" / "SISTEMAS" / "HTML.TXT";
    // Writes numbered lines over whatever the file held. Line `blank_line` is left empty; 0 leaves
    // none empty, because the count starts at 1.
    auto write_template = [&](int lines, int blank_line) {
        std::ofstream out(file, std::ios::trunc);
        for (int n = 1; n <= lines; ++n) out << (n == blank_line ? "" : "<!-- linea " + std::to_string(n) + " -->") << "\n";
    };
    // Returns the loaded table next to its trimmed head, because the head may be shorter than the
    // table and the cases below check both.
    auto head = [] {
        statements::HtmlTemplate t;
        statements::load_template('C', t);
        std::vector<std::string> h;
        for (const auto& e : statements::template_head(t)) h.push_back(fld::trimmed(e));
        return std::pair{t, h};
    };

    // With no file to read, the head falls back to a built-in seven-line opening of the page.
    // Removing the file first makes this case independent of what the fixture put there.
    fs::remove(file);
    EXPECT_EQ(head().second, (std::vector<std::string>{"<html>", "<head>", "<title>", "Estado de Cuentas", "</title>",
                                                        "</head>", "<body>"}));
    write_template(12, 0);
    auto [twelve, first_ten] = head();
    ASSERT_EQ(first_ten.size(), 10u);
    EXPECT_EQ(first_ten.back(), "<!-- linea 10 -->");
    EXPECT_EQ(fld::trimmed(twelve.entries[11]), "<!-- linea 12 -->");
    // An empty line ends the head early, so a blank third line leaves two lines, although nine
    // more follow it in the file.
    write_template(12, 3);
    EXPECT_EQ(head().second, (std::vector<std::string>{"<!-- linea 1 -->", "<!-- linea 2 -->"}));
    write_template(160, 0);
    auto [long_one, _] = head();
    EXPECT_EQ(long_one.entries.size(), 150u);
    EXPECT_EQ(fld::trimmed(long_one.entries[149]), "<!-- linea 150 -->");
}

// --- The mailed statement ---------------------------------------------------------------

// E: a joint account with an e-mail address: a movement with a value date,
// a cheque line with a rejected value date, a line without a transaction
// number, and an address that holds "&".
account::Record load_mailed_account(Bank& bank, const char* email = "maria.rojas@correo.pe") {
    // The movements add up to the balance: 200.00 + 100.00 + 80.00 - 5.00 = 375.00. Whoever
    // changes an amount here has to change the balance with it, and the expected files as well.
    bank.insert(make_product("101"));
    bank.insert(make_class("101", "AHORRO CORRIENTE", "01", /*shows_cheques=*/true));
    account::Record e = make_account("101", 5000, "MARIA ROJAS SALAS", "375.00");
    account::holder_type.set(e, "2");
    account::holder_address.set(e, "AV. ARICA & JR. LAMPA 120");
    bank.insert(e);
    bank.co_holders(e, "PEDRO ROJAS VEGA");
    // Dated before the period that the header below opens on 20261201, so this deposit belongs to
    // what the account held earlier and the other three to the period itself.
    bank.insert(make_movement(e, {"20261120", "09000000", "05", "1", "200.00", "DEPOSITO"}));
    bank.insert(make_movement(e, {"20261201", "09000000", "05", "1", "100.00", "DEPOSITO", "20261203", "0", "009872",
                                  "", 4711}));
    // "20261131" has eight digits but is no calendar date, as November ends on the 30th; this is
    // the value date to be rejected.
    bank.insert(make_movement(e, {"20261202", "09000000", "05", "1", "80.00", "DEPOSITO CHEQUE", "20261131", "0",
                                  "009872", "0000123456", 4712}));
    bank.insert(make_movement(e, {"20261203", "09000000", "26", "2", "5.00", "", "00000000", "4", "000000", "", 0}));
    bank.insert(make_hold(e, "02", "99999999", "20.00"));
    // The header ties the account key to the period and to the e-mail address; an account with
    // such an address is the one that gets a file instead of a printed page.
    bank.insert(make_header(account::key.get(e), "20261201", "20261231", email));
    // Handed back so that a test can add movements under the same key.
    return e;
}

TEST(MailedStatement, HtmlAndBatchFileReadAsExpected) {
    Bank bank("20261205");
    load_mailed_account(bank);
    bank.mail_setup("smtp.caja.pe", "ESTADOS DE CUENTA estados@caja.pe");
    host::run_outermost("OAHOR29A", {bank.ca().area()});
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "0") << ca::message_text.str(bank.ca());

    EXPECT_EXPECTED_OUTPUT(bank.read("00110100000050005.htm"), "statements/mailed_statement.htm");
    EXPECT_EXPECTED_OUTPUT(bank.read("ESTADOS.BAT"), "statements/ESTADOS.BAT");
    // The modes are octal: the folder is open to its owner alone, and the files can be read and
    // written by the owner alone, since they hold customers' balances.
    EXPECT_EQ(mode_of(bank.folder()), 0700);
    EXPECT_EQ(mode_of(bank.folder() / "00110100000050005.htm"), 0600);
    EXPECT_EQ(mode_of(bank.folder() / "ESTADOS.BAT"), 0600);
    EXPECT_EQ(bank.report(1).find("TITULAR"), std::string::npos) << "the mailed account is not printed";
}

// Without an SMTP server the statement stays in its folder, unmailed and
// named in the message; with one that cannot be opened it is printed.
TEST(MailedStatement, UnmailedStatementsAreKeptAndNamed) {
    // No mail_setup call here, which is what leaves the run without a server. The error flag is
    // raised although the statement itself was written, and the message shows the file name
    // 00110100000050005 split into its parts as 001-101-000-0005000-5.
    Bank bank("20261205");
    load_mailed_account(bank);
    host::run_outermost("OAHOR29A", {bank.ca().area()});
    EXPECT_TRUE(fs::exists(bank.folder() / "00110100000050005.htm"));
    EXPECT_EQ(bank.read("ESTADOS.BAT"), "");
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "1");
    EXPECT_NE(ca::message_text.str(bank.ca()).find("C:\\ESTADO20261205: cuenta 001-101-000-0005000-5"),
              std::string::npos)
        << ca::message_text.str(bank.ca());
}

TEST(MailedStatement, AStatementThatCannotBeOpenedIsPrinted) {
    Bank bank("20261205");
    load_mailed_account(bank);
    bank.mail_setup("smtp.caja.pe", "estados@caja.pe");
    // The mail settings are complete, so the failed open is the one reason left for printing. No
    // command line may be written either, as it would refer to a statement that does not exist.
    fs::create_directories(bank.folder() / "00110100000050005.htm");  // a folder where the file would go
    host::run_outermost("OAHOR29A", {bank.ca().area()});
    EXPECT_NE(bank.report(1).find("TITULAR      : MARIA ROJAS SALAS"), std::string::npos);
    EXPECT_EQ(bank.read("ESTADOS.BAT"), "");
}

// Account keys that could steer the file's path or the command line: the
// account is printed, no file is made, nothing is tested or removed, and no
// command line is written.  The good account beside them is mailed.
TEST(MailedStatement, AnAccountKeyOutsideLettersAndDigitsIsPrinted) {
    Bank bank("20261205");
    load_mailed_account(bank);
    bank.mail_setup("smtp.caja.pe", "estados@caja.pe");
    const char* checks[] = {"&", "|", ">", "%", "^", "\"", "-", "\xFF", "\\", "."};
    for (const char* check : checks) {
        // The ten accounts share number 6000 and differ in the check character set on the next
        // line, which keeps their keys distinct. The holder's name repeats that character so that
        // each account can be found in the report.
        account::Record a = make_account("101", 6000, (std::string("TITULAR CON CLAVE ") + check).c_str(), "10.00");
        account::check_character.set(a, check);
        bank.insert(a);
        bank.insert(make_movement(a, {"20261202", "09000000", "05", "1", "10.00", "DEPOSITO"}));
        bank.insert(make_header(account::key.get(a), "20261201", "20261231", "otro@correo.pe"));
    }
    int removes = 0, exist_tests = 0;
    // The observer holds references to the two counters, so it has to be taken off again before
    // they go out of scope.
    host::set_observer([&](host::Event e, std::string_view name) {
        if (e == host::Event::Call && name == "REMOVE") ++removes;
        if (e == host::Event::Call && name == "EXIST") ++exist_tests;
    });
    host::run_outermost("OAHOR29A", {bank.ca().area()});
    host::set_observer({});

    const std::string report = bank.report(1);
    for (const char* check : checks)
        EXPECT_NE(report.find(std::string("TITULAR      : TITULAR CON CLAVE ") + check), std::string::npos) << check;
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(bank.folder())) files.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before the comparison;
    // digits come before letters.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"00110100000050005.htm", "ESTADOS.BAT"}));
    EXPECT_EQ(lines_of(bank.read("ESTADOS.BAT")).size(), 1u);
    EXPECT_EQ(removes, 0);
    EXPECT_EQ(exist_tests, 2) << "the template and the good account's statement only";
}

// Mail fields with a character outside the list, or that begin with "-":
// no command line, the statement stays, the account is named.
TEST(MailedStatement, MailFieldsOutsideTheListGetNoCommandLine) {
    Bank bank("20261205");
    load_mailed_account(bank);
    // This first run has no mail settings and leaves one unmailed statement in the folder. The
    // loops below then run OAHOR30 by itself on that same statement, 18 times: nine values, each
    // as server and as sender.
    host::run_outermost("OAHOR29A", {bank.ca().area()});
    // The last literal is written in two pieces because b is a hexadecimal digit and would
    // otherwise be read as part of the \xFF escape.
    const char* bad[] = {"a&b.pe", "a|b.pe", "a>b.pe", "a%b.pe", "a^b.pe", "a\"b.pe", "-a.pe", " -a.pe", "a\xFF" "b.pe"};
    for (const char* value : bad) {
        for (int field = 0; field < 2; ++field) {
            // One field is bad and the other good in each round, so a refusal can be put down to
            // the field under test.
            bank.mail_setup(field == 0 ? value : "smtp.caja.pe", field == 1 ? value : "estados@caja.pe");
            // Without this reset the "1" left by the round before would satisfy the check below
            // even if the run raised nothing.
            ca::error_flag.set(bank.ca(), "0");
            host::run_outermost("OAHOR30", {bank.ca().area()});
            host::cancel("OAHOR30");
            EXPECT_EQ(bank.read("ESTADOS.BAT"), "") << (field == 0 ? "server " : "sender ") << value;
            EXPECT_TRUE(fs::exists(bank.folder() / "00110100000050005.htm")) << value;
            EXPECT_EQ(ca::error_flag.get(bank.ca()), "1") << value;
            EXPECT_NE(ca::message_text.str(bank.ca()).find("001-101-000-0005000-5"), std::string::npos) << value;
        }
    }
}

TEST(MailedStatement, AddressesOutsideTheListGetNoCommandLine) {
    Bank bank("20261205");
    load_mailed_account(bank);
    bank.mail_setup("smtp.caja.pe", "estados@caja.pe");
    const char* bad[] = {"a&b@c.pe", "a|b@c.pe", "a>b@c.pe", "a%b@c.pe", "a^b@c.pe", "a\"b@c.pe", "-a@c.pe",
                         "a\xFF" "b@c.pe"};
    // Eight addresses take the numbers 7000 to 7007; the file looked for below,
    // 00110100000070005.htm, belongs to the first of them.
    long number = 7000;
    for (const char* address : bad) {
        account::Record a = make_account("101", number++, "TITULAR", "10.00");
        bank.insert(a);
        bank.insert(make_movement(a, {"20261202", "09000000", "05", "1", "10.00", "DEPOSITO"}));
        bank.insert(make_header(account::key.get(a), "20261201", "20261231", address));
    }
    host::run_outermost("OAHOR29A", {bank.ca().area()});
    const auto commands = lines_of(bank.read("ESTADOS.BAT"));
    ASSERT_EQ(commands.size(), 1u);
    // The blank after the address is part of the search, so an address with something attached to
    // its end would not match.
    EXPECT_NE(commands[0].find("-to maria.rojas@correo.pe "), std::string::npos);
    EXPECT_TRUE(fs::exists(bank.folder() / "00110100000070005.htm")) << "the statement stays";
    // Eight statements stay unmailed; the message spells out one account and counts the others, 8
    // - 1 = 7.
    EXPECT_NE(ca::message_text.str(bank.ca()).find("y 7 mas"), std::string::npos) << ca::message_text.str(bank.ca());
}

// Markup in a record reaches the page as text: the fields are escaped, the
// fixed fragments are not.
TEST(MailedStatement, MarkupInRecordsIsEscaped) {
    // The heading is built directly, without a run, so that all five escaped characters can be
    // checked in one name.
    statements::Heading h;
    h.holder_name = "<b>ROSA</b> & \"HIJOS\" 'SAC'";
    h.address = "JR. <i>LAMPA</i>";
    const std::string page_head = [&] {
        std::string all;
        for (const auto& l : statements::html_heading(h)) all += l + "\n";
        return all;
    }();
    EXPECT_NE(page_head.find("&lt;b&gt;ROSA&lt;/b&gt; &amp; &quot;HIJOS&quot; &#39;SAC&#39;"), std::string::npos);
    EXPECT_NE(page_head.find("JR. &lt;i&gt;LAMPA&lt;/i&gt;"), std::string::npos);
    EXPECT_EQ(page_head.find("<b>ROSA"), std::string::npos);
    // The fixed markup has to come through untouched; escaping whole lines instead of single
    // fields would break this check.
    EXPECT_NE(page_head.find("<tr><b><th align=left>TITULAR</th>"), std::string::npos);

    Bank bank("20261205");
    account::Record e = load_mailed_account(bank);
    bank.insert(make_movement(e, {"20261204", "09000000", "05", "1", "1.00", "<script>alert(1)</script>"}));
    bank.mail_setup("smtp.caja.pe", "estados@caja.pe");
    host::run_outermost("OAHOR29A", {bank.ca().area()});
    const std::string page = bank.read("00110100000050005.htm");
    // The description is cut to 22 characters and escaped afterwards: "<script>alert(1)</scri" is
    // 8 + 8 + 6. In the other order the cut would count the longer entities and could split one of
    // them.
    EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/scri"), std::string::npos);
    EXPECT_EQ(page.find("<script>"), std::string::npos);
}

}  // namespace
}  // namespace vq::stmt_test

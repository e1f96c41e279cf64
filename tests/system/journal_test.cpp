/*
 * Follows voucher lines from a posting program into the accounting journal and back out as listing
 * text. FCONR04 records one line, FCONR96 closes the voucher, and the voucher routines found
 * through SCONR999 record their own close, all as entries of one journal with running numbers. The
 * tests send the items held in PostingItems and read the journal with journal::walk, so they check
 * what was stored and not only what was returned. The order of calls matters: lines belong to the
 * open voucher until FCONR96 closes it, and the next line then starts a new one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "procedures/access_call.h"
#include "layouts/common_area.h"
#include "procedures/voucher_posting.h"
#include "helpers.h"
#include "modules/accounting/journal.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "modules/system/catalogue.h"
#include "modules/system/rm_file.h"
#include "testkit/testkit.h"

using namespace vq;

namespace {

// The 16 argument items of FCONR04 and FCONR96 as a posting program holds
// them.
struct PostingItems {
    // Starts out blank, so a call made before set_line carries no amount that can be read.
    voucher::Line line;
    Field<44> area_3;
    std::uint8_t item_4[2] = {0, 0};
    // The high byte comes first: these two bytes are read back from the journal as form 8.
    std::uint8_t item_5[2] = {0, 8};
    // Passed twice, as the sixth and the fourteenth argument, and the journal stores both.
    Field<4> code{"0120"};
    Field<4> module{"OAHO"};
    Field<25> arg_8{"OFICINA PRINCIPAL"};
    Field<3> arg_10{"000"};
    Field<20> arg_11;
    Field<1> arg_12{"0"};
    Field<10> arg_13;
    Field<4> module_15{"OAHO"};
    Field<8> routine{"OPERCBTE"};

    // The two routines take the same list, so the name alone decides between a line and a close.
    // The order of the arguments is fixed. The ninth, the institution name, is taken straight from
    // the common area and not from a member here. A result of 0 means that the entry was written.
    int call(ca::CommonArea c, std::string_view name) {
        return host::call(name, {c.area(), call_args::area(line.bytes), call_args::area(area_3.b), call_args::area(item_4),
                                 call_args::area(item_5), call_args::area(code.b), call_args::area(module.b), call_args::area(arg_8.b),
                                 call_args::area(ca::institution_name.span(c.bytes())), call_args::area(arg_10.b),
                                 call_args::area(arg_11.b), call_args::area(arg_12.b), call_args::area(arg_13.b), call_args::area(code.b),
                                 call_args::area(module_15.b), call_args::area(routine.b)});
    }
    // Sets the parts that the tests vary and gives the rest fixed values, which the expected
    // listings repeat. Bytes of the line that are not set here keep what they held, so a test can
    // spoil one afterwards.
    void set_line(std::string_view ledger, char kind, std::string_view amount, std::string_view description) {
        voucher::institution_code.set(line, "0001");
        voucher::currency_code.set(line, "001");
        voucher::office_codes.set(line, "001001");
        voucher::accounting_date.set(line, Decimal::parse("20261231"));
        voucher::ledger_account.set(line, ledger);
        voucher::entry_kind.set(line, std::string(1, kind));
        voucher::amount.set(line, Decimal::parse(amount));
        voucher::second_amount.set(line, std::int64_t{0});
        voucher::description.set(line, description);
    }
};

std::vector<std::string> listing() {
    std::vector<std::string> lines;
    // The walk must end with 9, the end of the file. A journal that is missing or cannot be read
    // therefore fails the test instead of passing for an empty one.
    int status = journal::walk('C', [&](const journal::Record& r) { lines.push_back(journal::listing_line(r)); });
    EXPECT_EQ(status, 9);
    return lines;
}

class JournalTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Date, time and program name appear in every listing line. Fixing the clock and entering
        // the program makes the expected text exact.
        host::fix_clock("20261231", "10203040");
        std::string error;
        ASSERT_TRUE(sys::create_system_files('C', &error)) << error;
        ca::enter_program(fx.ca(), "OAHOR88");
    }
    void TearDown() override {
        // The fixed clock and the injected statuses belong to the process, not to the fixture, and
        // would carry over into later tests.
        host::release_clock();
        rm::clear_injections();
    }
    testkit::HostFixture fx;
    PostingItems p;
};

TEST_F(JournalTest, AVoucherPostedLineByLineIsListedBackLineByLine) {
    auto c = fx.ca();
    p.set_line("2111010101", '1', "1234.56", "CAPITALIZACION DE INTERESES");
    EXPECT_EQ(p.call(c, "FCONR04"), 0);
    p.set_line("4111010101", '2', "1234.56", "CAPITALIZACION DE INTERESES");
    EXPECT_EQ(p.call(c, "FCONR04"), 0);
    EXPECT_EQ(p.call(c, "FCONR96"), 0);
    // Begins the second voucher, since the close before it ended the first. A negative amount of
    // less than one must keep its sign and its leading zero, as "-0.05".
    p.set_line("2111010102", '1', "-0.05", "AJUSTE");
    EXPECT_EQ(p.call(c, "FCONR04"), 0);
    EXPECT_EQ(p.call(c, "FCONR96"), 0);
    EXPECT_TRUE(ca::ok(c));

    // The part that all entries share. In the expected list the entry number runs on from 1 to 5,
    // while the line number starts again at 1 in voucher 2. Each close shows how many lines its
    // voucher had, 2 and then 1.
    const std::string head = " 20261231 10203040 OAHOR88    ";
    std::vector<std::string> expected = {
        "000000001 CBTE 000000001 FCONR04 " + head +
            "LINEA 00001 INST 0001 MON 001 OFI 001001 FECHA 20261231 CTA 2111010101                     TIPO 1 "
            "IMPORTE 1234.56 CAPITALIZACION DE INTERESES",
        "000000002 CBTE 000000001 FCONR04 " + head +
            "LINEA 00002 INST 0001 MON 001 OFI 001001 FECHA 20261231 CTA 4111010101                     TIPO 2 "
            "IMPORTE 1234.56 CAPITALIZACION DE INTERESES",
        "000000003 CBTE 000000001 FCONR96 " + head + "CIERRE DEL COMPROBANTE, LINEAS 00002",
        "000000004 CBTE 000000002 FCONR04 " + head +
            "LINEA 00001 INST 0001 MON 001 OFI 001001 FECHA 20261231 CTA 2111010102                     TIPO 1 "
            "IMPORTE -0.05 AJUSTE",
        "000000005 CBTE 000000002 FCONR96 " + head + "CIERRE DEL COMPROBANTE, LINEAS 00001",
    };
    EXPECT_EQ(listing(), expected);
}

TEST_F(JournalTest, TheJournalKeepsEveryArgumentOfTheLine) {
    auto c = fx.ca();
    p.set_line("2111010101", '1', "10.00", "MANTENIMIENTO DE CUENTA");
    p.arg_11 = Field<20>("REFERENCIA 77");
    ASSERT_EQ(p.call(c, "FCONR04"), 0);
    std::vector<journal::Record> entries;
    journal::walk('C', [&](const journal::Record& r) { entries.push_back(r); });
    ASSERT_EQ(entries.size(), 1u);
    const auto& e = entries[0];
    EXPECT_EQ(journal::form.num(e), 8);
    EXPECT_EQ(journal::code.str(e), "0120");
    EXPECT_EQ(journal::code_again.str(e), "0120");
    EXPECT_EQ(journal::module_code.str(e), "OAHO");
    EXPECT_EQ(journal::argument_8.str(e), "OFICINA PRINCIPAL");
    EXPECT_EQ(journal::argument_11.str(e), "REFERENCIA 77");
    EXPECT_EQ(journal::voucher_routine.str(e), "OPERCBTE");
    // Compares the raw bytes of the whole line area, so parts of the line that no listing shows
    // must be stored unchanged too.
    EXPECT_EQ(std::memcmp(e.bytes + journal::voucher_line.offset, p.line.bytes, voucher::kLineSize), 0);
}

TEST_F(JournalTest, ACloseWithoutLinesClosesAnEmptyVoucher) {
    auto c = fx.ca();
    // With no voucher open, the close takes number 1 itself and records a count of zero lines.
    EXPECT_EQ(p.call(c, "FCONR96"), 0);  // the line area holds blanks: no amount to read
    EXPECT_TRUE(ca::ok(c));
    auto lines = listing();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("CBTE 000000001 FCONR96"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("LINEAS 00000"), std::string::npos) << lines[0];
}

TEST_F(JournalTest, ALineWhoseAmountIsNotANumberIsRefused) {
    auto c = fx.ca();
    p.set_line("2111010101", '1', "1.00", "X");
    // Blanks out the 8 bytes of the amount that set_line has just filled. FCONR04 must refuse the
    // line before it writes, so the journal stays empty.
    std::memset(p.line.bytes + 104, ' ', 8);
    EXPECT_NE(p.call(c, "FCONR04"), 0);
    EXPECT_FALSE(ca::ok(c));
    EXPECT_EQ(ca::message_text.str(c), "FCONR04: importe no valido en la linea del comprobante");
    EXPECT_TRUE(listing().empty());
}

TEST_F(JournalTest, AJournalWriteFailureSetsTheErrorFlag) {
    auto c = fx.ca();
    p.set_line("2111010101", '1', "1.00", "X");
    // The routine fails on its only insert, and the status, 2, appears in the message. An error of
    // this kind is not tried again: the injection covers one call, so a second try would have
    // succeeded.
    rm::inject_status("FCONR04.DAT", rm::kInsert, rm::kIoError, 1);
    EXPECT_NE(p.call(c, "FCONR04"), 0);
    EXPECT_FALSE(ca::ok(c));
    EXPECT_EQ(ca::message_text.str(c), "FCONR04: no se pudo grabar el diario contable (estado 2)");
    EXPECT_TRUE(listing().empty());
}

TEST_F(JournalTest, AnEntryNumberTakenMeanwhileIsRetriedAndTheLineKeepsItsVoucher) {
    auto c = fx.ca();
    p.set_line("2111010101", '1', "1.00", "X");
    ASSERT_EQ(p.call(c, "FCONR04"), 0);
    rm::inject_status("FCONR04.DAT", rm::kInsert, rm::kDuplicateKey, sys::RmFile::kAppendTries - 1);
    ASSERT_EQ(p.call(c, "FCONR04"), 0);
    EXPECT_TRUE(ca::ok(c));
    auto lines = listing();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find("000000002 CBTE 000000001 FCONR04"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("LINEA 00002"), std::string::npos) << lines[1];

    // Far more duplicates than there are tries. The routine gives up and reports status 5 instead
    // of trying forever.
    rm::inject_status("FCONR04.DAT", rm::kInsert, rm::kDuplicateKey, 1000);
    EXPECT_NE(p.call(c, "FCONR96"), 0);
    EXPECT_EQ(ca::message_text.str(c), "FCONR96: no se pudo grabar el diario contable (estado 5)");
}

TEST_F(JournalTest, NoJournalUnderTheRootSetsTheErrorFlag) {
    // This root gets no system files. The journal that SetUp made belongs to the other root and
    // must not be used in its place, hence status 12.
    testkit::HostFixture bare;
    auto c = bare.ca();
    p.set_line("2111010101", '1', "1.00", "X");
    EXPECT_NE(p.call(c, "FCONR96"), 0);
    EXPECT_FALSE(ca::ok(c));
    EXPECT_EQ(ca::message_text.str(c), "FCONR96: no se pudo grabar el diario contable (estado 12)");
}

// The close-down call of the voucher routine, as a posting program makes it.
int close_voucher_routine(ca::CommonArea c, char origin, voucher::Line& line, Field<7>& result) {
    Field<1> letter(std::string(1, origin));
    Field<8> name;
    // Turns the origin letter into the name of the routine to call, which is not fixed at this
    // point. The name field is blank until then.
    host::call("SCONR999", {call_args::area(letter.b), call_args::area(name.b)});
    Field<5> function("00001");
    Field<66> a4, a6, a7;
    Field<69> a5;
    Field<57> a8;
    Field<65> a9;
    Field<74> a10;
    Field<4> key_number("0000");
    Field<3> mode("000");
    // The thirteen arguments are matched by position. The blank areas only fill their places; the
    // eleventh, the result, is the one the caller looks at afterwards.
    return host::call(name.str(), {c.area(), call_args::area(function.b), call_args::area(line.bytes), call_args::area(a4.b),
                                   call_args::area(a5.b), call_args::area(a6.b), call_args::area(a7.b), call_args::area(a8.b),
                                   call_args::area(a9.b), call_args::area(a10.b), call_args::area(result.b), call_args::area(key_number.b),
                                   call_args::area(mode.b)});
}

TEST_F(JournalTest, TheVoucherRoutineOfEachOriginLetterRecordsItsClose) {
    auto c = fx.ca();
    p.set_line("2111010101", '1', "5.00", "X");
    ASSERT_EQ(p.call(c, "FCONR04"), 0);
    ASSERT_EQ(p.call(c, "FCONR96"), 0);
    // Filled with nines, so the zeros checked below must come from the routine.
    Field<7> result("9999999");
    EXPECT_EQ(close_voucher_routine(c, 'V', p.line, result), 0);
    EXPECT_EQ(result.str(), "0000000");
    // The letters V, Z and A lead to OPERCBTE, FCONCBTE and OCRECBTE. Their closes take the new
    // entry numbers 3, 4 and 5 but keep voucher number 1, the last one used, because they open no
    // voucher.
    EXPECT_EQ(close_voucher_routine(c, 'Z', p.line, result), 0);
    EXPECT_EQ(close_voucher_routine(c, 'A', p.line, result), 0);
    auto lines = listing();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_NE(lines[1].find("000000002 CBTE 000000001 FCONR96"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("000000003 CBTE 000000001 OPERCBTE"), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find("CIERRE DE LA RUTINA, FUNCION 0001"), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find("000000004 CBTE 000000001 FCONCBTE"), std::string::npos) << lines[3];
    EXPECT_NE(lines[4].find("000000005 CBTE 000000001 OCRECBTE"), std::string::npos) << lines[4];
    // The next line after the closes begins a new voucher.
    ASSERT_EQ(p.call(c, "FCONR04"), 0);
    EXPECT_NE(listing().back().find("CBTE 000000002 FCONR04"), std::string::npos);
}

TEST(SCONR999, NamesARegisteredVoucherRoutineForEveryLetterInUse) {
    // The blank counts as a letter in use. Each name is also looked up among the registered
    // routines, because a name that cannot be called would fail only when a program closes.
    for (char letter : std::string(" VZACBILMNOPHX")) {
        Field<1> l(std::string(1, letter));
        Field<8> name("XXXXXXXX");
        EXPECT_EQ(host::call("SCONR999", {call_args::area(l.b), call_args::area(name.b)}), 0) << letter;
        EXPECT_TRUE(host::is_registered(name.str())) << letter << " " << name.str();
    }
    Field<1> unknown("Q");
    Field<8> name("XXXXXXXX");
    EXPECT_NE(host::call("SCONR999", {call_args::area(unknown.b), call_args::area(name.b)}), 0);
    // An unknown letter clears the name field, so a caller that ignores the result does not go on
    // to call a routine left there earlier.
    EXPECT_EQ(name.str(), "        ");
}

TEST_F(JournalTest, TheHostCommandListsTheJournal) {
    auto c = fx.ca();
    p.set_line("2111010101", '1', "1234.56", "CAPITALIZACION DE INTERESES");
    ASSERT_EQ(p.call(c, "FCONR04"), 0);
    ASSERT_EQ(p.call(c, "FCONR96"), 0);
    // Runs the host program as a separate process, so the entries must already be in the file
    // under the root. If the program cannot be run, the output is empty and the comparison fails.
    std::string out = command_output(std::string(VARQ_HOST_BIN) + " journal --root " + fx.root.path().string());
    std::string expected;
    // Built with the same function as the in-process listing. This checks that the command prints
    // every entry in order, one to a line, and leaves the exact wording to the first test.
    for (const auto& l : listing()) expected += l + "\n";
    EXPECT_EQ(out, expected);
}

}  // namespace

// The debit-note print OAHOR57: the queue printed as two-copy notes, three
// to a page, under the title the context word chooses.
#include <gtest/gtest.h>

#include <string>

#include "charges_kit.h"
#include "layouts/common_area.h"
#include "layouts/fee_records.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "procedures/note_print.h"
#include "procedures/spool.h"
#include "testkit/expected_output.h"
#include "testkit/testkit.h"

using namespace vq;
using namespace vq::charges_kit;

namespace {

// Builds one queue record with the date and the three stamps fixed, so printed text depends only
// on the arguments. The address is made from the note number: "000045" gives "JR. HUALLAGA 3000045
// CERCADO DE LIMA", so two notes with the same number also share an address.
debit_note::Record note(const char* key, const char* holder, const char* amount, const char* currency_name,
                        const char* number, const char* symbol, const char* product_text) {
    debit_note::Record n;
    debit_note::account_key.set(n, key);
    debit_note::holder_name.set(n, holder);
    debit_note::holder_address.set(n, std::string("JR. HUALLAGA 3") + number + " CERCADO DE LIMA");
    debit_note::amount.set(n, d(amount));
    debit_note::currency_name.set(n, currency_name);
    debit_note::operation_number.set(n, number);
    debit_note::currency_symbol.set(n, symbol);
    debit_note::date.set(n, kProcessDate);
    debit_note::product_description.set(n, product_text);
    debit_note::stamp_user.set(n, std::int64_t{42});
    debit_note::stamp_station.set(n, std::int64_t{7});
    debit_note::stamp_date.set(n, std::int64_t{20240306});
    return n;
}

// Four notes: two of one account (in the order written), a dollar note
// with a six-digit number, and a fourth that begins the second page.
void queue_four(Bank& bank) {
    // Each key is joined from its parts, 4 + 3 + 3 + 3 + 7 + 1 = 21 characters. The garcia key is
    // used for two notes, so the queue must accept the same account more than once.
    const std::string garcia = std::string("0001") + "001" + "001" + "000" + "0012345" + "6";
    const std::string quispe = std::string("0001") + "002" + "001" + "002" + "0000771" + "7";
    const std::string torres = std::string("0001") + "003" + "001" + "000" + "0090000" + "0";
    bank.insert("OAHOA35", note(garcia.c_str(), "GARCIA PEREZ JUAN CARLOS", "12.50", "SOLES", "000045", "S/.",
                                "AHORRO CORRIENTE"));
    bank.insert("OAHOA35", note(quispe.c_str(), "QUISPE MAMANI ROSA", "1234.56", "DOLARES AMERICANOS", "100047", "US$",
                                "AHORRO DOLARES"));
    bank.insert("OAHOA35", note(garcia.c_str(), "GARCIA PEREZ JUAN CARLOS", "3.00", "SOLES", "000046", "S/.",
                                "AHORRO CORRIENTE"));
    bank.insert("OAHOA35", note(torres.c_str(), "TORRES VEGA ANA", "2.10", "SOLES", "000045", "S/.",
                                "AHORRO CORRIENTE"));
}

// Looks through the spool headers for the report number. A missing report gives a readable text
// instead of a failure here, so the caller's comparison shows which report was absent.
std::string title_of(Bank& bank, int n) {
    for (const std::string& h : bank.records("SPOLA01")) {
        fld::CBytes b(reinterpret_cast<const std::uint8_t*>(h.data()), h.size());
        if (spool::header::report_number.num(b) == n) return spool::header::title.str(b);
    }
    return "(no report " + std::to_string(n) + ")";
}

TEST(DebitNotePrint, PrintsEveryNoteOfTheQueueUnderBothTitles) {
    Bank bank;
    queue_four(bank);
    EXPECT_EQ(bank.run("OAHOR57"), 0);
    // The second run reads the same four notes again and differs only in its title, which is why
    // both reports can be held in one expected text.
    ca::set_context(bank.ca(), "INMOVILIZADAS");
    EXPECT_EQ(bank.run("OAHOR57"), 0);
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "0");

    const std::string printed = "== " + title_of(bank, 1) + "\n" + bank.spooled(1) + "== " + title_of(bank, 2) +
                                "\n" + bank.spooled(2);
    EXPECT_EXPECTED_OUTPUT(printed, "charges/debit_notes.txt");
    EXPECT_EQ(bank.records("OAHOA35").size(), 4u) << "the queue is read, never emptied";
    // The run leaves the context word blank over its full 52 characters, so a caller that wants
    // the other title must set it again before each run.
    EXPECT_EQ(ca::context_word.get(bank.ca()), std::string(52, ' '));
    EXPECT_EQ(ca::current_program_name.get(bank.ca()), "OAHOR57" + std::string(28, ' '));
    EXPECT_EQ(bank.run_log("Oahor57").size(), 2u);
}

TEST(DebitNotePrint, TheTitleComesFromTheWholeContextWord) {
    struct Case {
        std::string context;
        const char* title;
    };
    // Only the exact word, padded with blanks, selects the second title. The last case puts an X
    // after 13 + 38 = 51 characters, in the very last place of the 52-character word, so a
    // comparison that stopped any earlier would choose the wrong title.
    const Case cases[] = {
        {"INMOVILIZADAS", "N.CARGO MANT.CTA.INMOVILIZADAS"},
        {"", "N.CARGO MANT.CUENTA"},
        {"INMOVILIZADAS X", "N.CARGO MANT.CUENTA"},
        {"inmovilizadas", "N.CARGO MANT.CUENTA"},
        {" INMOVILIZADAS", "N.CARGO MANT.CUENTA"},
        {std::string("INMOVILIZADAS") + std::string(38, ' ') + "X", "N.CARGO MANT.CUENTA"},
    };
    Bank bank;
    // The text is 30 + 60 + 10 = 100 characters. Only the first 79 come back after the run,
    // followed by 21 blanks, so the check below also fixes where the description is cut.
    const std::string description = "CIERRE DIARIO DEL MES DE MARZO" + std::string(60, '.') + "1234567890";
    int n = 0;
    for (const Case& k : cases) {
        ca::set_context(bank.ca(), k.context);
        ca::run_description.set(bank.ca(), description);
        bank.run("OAHOR57");
        // All cases share one bank and each run opens one more report, so the counter must advance
        // exactly once per case to name the report just written.
        EXPECT_EQ(title_of(bank, ++n), k.title) << "[" << k.context << "]";
        EXPECT_EQ(ca::run_description.get(bank.ca()), description.substr(0, 79) + std::string(21, ' '))
            << "the caller's description is put back";
    }
}

TEST(DebitNotePrint, AnEmptyQueueOpensTheReportAndPrintsNothing) {
    Bank bank;
    EXPECT_EQ(bank.run("OAHOR57"), 0);
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "0");
    // The report is opened even when there is no note, so it counts as one report with an empty
    // body.
    EXPECT_EQ(bank.report_count(), 1);
    EXPECT_EQ(bank.spooled(1), "");
    EXPECT_EQ(bank.run_log("Oahor57").size(), 1u);
}

TEST(DebitNotePrint, AFailedReadOfTheQueueIsNotAnEndOfQueue) {
    Bank bank;
    queue_four(bank);
    // Only the first get-next call fails. The note read before it still reaches the spool, and the
    // run must then end with the error flag and the file, function and status in the message, not
    // as a normal end of queue.
    rm::inject_status("OAHOA35", rm::kGetNext, rm::kLocked, 1);
    bank.run("OAHOR57");
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "1");
    EXPECT_EQ(ca::message_text.str(bank.ca()), "OAHOR57: OAHOA35 funcion 00006 resultado 84");
    EXPECT_EQ(bank.spooled(1).substr(0, 1), "\n") << "the first note was printed";
    EXPECT_EQ(bank.run_log("Oahor57").size(), 1u);
}

TEST(DebitNotePrint, TheCurrencyNameFillsTheAsterisksInOrder) {
    struct Case {
        const char* words;
        const char* name;
        const char* filled;
    };
    // The name runs on from one group of asterisks to the next and the text keeps its length. With
    // NUEVOS SOLES, two asterisks take "NU", the next eighteen take "EVOS SOLES" and eight blanks,
    // and the last three become blanks. Five asterisks cut DOLARES AMERICANOS to "DOLAR".
    const Case cases[] = {
        {"DOCE CON 50/100 ********************", "SOLES", "DOCE CON 50/100 SOLES               "},
        {"UNO CON 00/100 *****", "DOLARES AMERICANOS", "UNO CON 00/100 DOLAR"},
        {"** Y ****************** MAS ***", "NUEVOS SOLES", "NU Y EVOS SOLES         MAS    "},
        {"SIN ASTERISCOS", "SOLES", "SIN ASTERISCOS"},
    };
    for (const Case& k : cases) {
        // The routine changes the text in place, so each case works on its own copy of the words.
        std::string w = k.words;
        note_print::fill_currency_name(w, k.name);
        EXPECT_EQ(w, k.filled) << k.words;
    }
}

}  // namespace

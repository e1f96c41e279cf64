// OAHOR170, the account-opening document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/expected_output.h"
#include "layouts/statement_records.h"
#include "layouts/system_records.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "printing_kit.h"

namespace vq::print_test {
namespace {

// Runs OAHOR170 against a prepared desk and checks what reaches the printer: the finished text,
// the raw requests, and the error flag and message. An Opening owns the desk, the account and the
// co-holder area that the program receives as memory it may write to. A test changes the account
// or the co-holder data first, then makes the call, then reads the output. Later tests vary the
// parties, the place and the date, and the last two make reads and printer calls fail.
struct Opening {
    Desk desk;
    account::Record account;
    co_holder::Record co_holders;
    // The same eight zero bytes fill both the second and the fifth argument, so the tests do not
    // tell those two apart.
    std::uint8_t unused[8] = {};

    // Stores office 001 and a place record whose fourth name is LIMA, so a test that changes
    // nothing can already print. Type "1" is the individual account.
    explicit Opening(const char* type = "1") : account(make_account(type)) {
        desk.office("001", "MIRAFLORES");
        places("", "", "", "LIMA");
    }
    void places(const char* one, const char* two, const char* three, const char* four) {
        place_names::Record p;
        place_names::institution_code.set(p, kInstitution);
        place_names::place_1.set(p, one);
        place_names::place_2.set(p, two);
        place_names::place_3.set(p, three);
        place_names::place_4.set(p, four);
        desk.put("SCONA17", p);
    }
    // An entry of the account's record in the co-holder file.
    void stored_co_holder(int n, const char* type, const char* number, const char* name) {
        // Fills the entry in memory alone. The program cannot find it until store_co_holders() has
        // written the record to the file. Entries are numbered from 1.
        set_entry(stored_, n, type, number, name);
    }
    // Takes the record as a parameter so that the same code can fill either the file's record or
    // the area the caller passes in. The entry is a view into r's bytes, so setting its fields
    // changes r itself.
    static void set_entry(co_holder::Record& r, int n, const char* type, const char* number, const char* name) {
        auto e = co_holder::entry_of(r.span(), n);
        co_holder::entry::document_type.set(e, type);
        co_holder::entry::document_number.set(e, number);
        co_holder::entry::name.set(e, name);
    }
    void store_co_holders() {
        // The key is copied from the account at this moment. Fill in the account first: a key
        // field changed afterwards would leave the stored record under the old key.
        co_holder::account_key.set(stored_, account::key.get(account));
        desk.insert("OAHOA27", stored_);
    }
    int call() {
        // The order of the five areas is the program's calling convention: communication area,
        // unused, account, co-holders, unused. They are passed as raw areas, so the compiler would
        // not notice two of them swapped.
        return host::call("OAHOR170", {desk.ca().area(), call_args::area(unused), call_args::area(account.span()),
                                       call_args::area(co_holders.span()), call_args::area(unused)});
    }
    std::string printed() { return desk.printed(1); }

private:
    // Kept apart from co_holders, so a test can tell data read from the file from data the caller
    // supplied.
    co_holder::Record stored_;
};

// Splits at newlines and keeps empty lines, which the spacing checks count. Text after the last
// newline is dropped: "A\n\nB\n" gives "A", "" and "B", but "A\nB" gives just "A".
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1)
        lines.push_back(text.substr(from, nl - from));
    return lines;
}

// The plain case: a return of 0, an error flag of "0", and OAHOR170 as the one name in the run log
// and as the current program afterwards.
TEST(OpeningDocument, AnIndividualAccountPrintsItsFifteenLines) {
    Opening o("1");
    EXPECT_EQ(o.call(), 0);
    EXPECT_EQ(ca::error_flag.str(o.desk.ca()), "0");
    EXPECT_EXPECTED_OUTPUT(o.printed(), "printing/opening_individual.txt");
    EXPECT_EQ(o.desk.run_log(), std::vector<std::string>{"OAHOR170"});
    EXPECT_EQ(ca::current_program_name.str(o.desk.ca()), "OAHOR170");
}

TEST(OpeningDocument, AJointAccountListsEachCoHolderWithADocumentNumber) {
    Opening o("2");
    account::client_number.set(o.account, std::int64_t{12345});
    o.stored_co_holder(1, "01", "87654321", "RAMIREZ SOTO ANA MARIA");
    // Entry 2 stays empty, so the listing has to carry on past a gap to reach entry 3. The name
    // here is 40 characters long, which exercises the width of the name column.
    o.stored_co_holder(3, "06", "2051234567", "INVERSIONES DEL NORTE Y DEL SUR SOCIEDAD");
    o.store_co_holders();
    EXPECT_EQ(o.call(), 0);
    EXPECT_EXPECTED_OUTPUT(o.printed(), "printing/opening_joint.txt");
    // The co-holder record was read into the caller's area.
    EXPECT_EQ(co_holder::name_1.str(o.co_holders), "RAMIREZ SOTO ANA MARIA");
}

// The parties take up lines that would otherwise be blank. A minor's representative brings the
// blank lines before the closing line from 6 down to 2.
TEST(OpeningDocument, TheClosingLineKeepsItsPlaceWhateverThePartiesPrinted) {
    struct Case {
        const char* what;
        const char* type;
        const char* representative;
        int co_holders;             // entries stored with a document number
        std::size_t spacing;        // blank lines before the closing line
    };
    // The type "1" case carries a representative's name and still expects 6 blank lines, so a name
    // alone does not bring in the representative's line.
    const std::vector<Case> cases = {
        {"minor without a representative", "4", "", 0, 6},
        {"minor with a representative", "4", "LOPEZ DIAZ MARIA", 0, 2},
        {"individual with a representative's name", "1", "LOPEZ DIAZ MARIA", 0, 6},
        {"solidary with one co-holder", "5", "", 1, 2},
        {"associative with three co-holders", "3", "", 3, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Opening o(k.type);
        // The document kind and number are set in all the cases. The minor without a
        // representative therefore has a document but no name, and must still print no
        // representative.
        account::second_party_document_kind.set(o.account, "01");
        account::second_party_document_number.set(o.account, "44556677");
        account::second_party_name.set(o.account, k.representative);
        for (int n = 1; n <= k.co_holders; ++n) o.stored_co_holder(n, "01", "1000000", "COTITULAR");
        // With no co-holders the record is left out of the file altogether instead of being stored
        // empty.
        if (k.co_holders > 0) o.store_co_holders();
        ASSERT_EQ(o.call(), 0);
        const auto lines = lines_of(o.printed());
        // Guards the indexing below: with an empty list lines.size() - 1 would wrap round, and
        // lines[3] needs at least four lines.
        ASSERT_GE(lines.size(), 10u);
        std::size_t spacing = 0;
        // The decrement inside the condition skips the closing line itself. With 15 lines, i
        // starts at 14 and the first line looked at is lines[13]; counting stops at the first line
        // with text.
        for (std::size_t i = lines.size() - 1; i-- > 0 && lines[i].empty();) ++spacing;
        EXPECT_EQ(spacing, k.spacing);
        // The std::string makes this a comparison of text; two char pointers would compare
        // addresses. The second half tests that the name is not empty.
        if (k.type == std::string("4") && *k.representative) {
            EXPECT_EQ(lines[2], "");
            EXPECT_EQ(lines[3], "APODERADO            01 44556677          LOPEZ DIAZ MARIA");
        }
    }
}

TEST(OpeningDocument, WithoutACoHolderRecordTheCallersAreaPrintsAsGiven) {
    Opening o("2");
    // Fills the caller's area directly and stores nothing in the co-holder file. The missing
    // record is no error, and the entry prints as it was passed.
    Opening::set_entry(o.co_holders, 1, "01", "99999999", "DATO DEL LLAMADOR");
    ASSERT_EQ(o.call(), 0);
    EXPECT_EQ(lines_of(o.printed())[2], "                  Y  01 99999999          DATO DEL LLAMADOR");
}

// The fourth name wins over the third, and the first is used when the other three are blank. The
// place fills 20 columns, so the long city name is cut to "LIMA METROPOLITANA Y". The day is
// padded to two columns and the month centred in nine, as in " 5 DE   MARZO   DE 2024". Without a
// place the comma goes too, but the date keeps its column.
TEST(OpeningDocument, ThePlaceIsTheFirstPlaceNameGivenAndTheDateIsSpelledOut) {
    struct Case {
        const char* what;
        const char* places[4];
        bool stored;
        const char* date;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"city", {"SAN ISIDRO", "LIMA", "LIMA", "LIMA METROPOLITANA Y CALLAO DEL PERU XX"}, true, "20261215",
         "              LIMA METROPOLITANA Y, 15 DE DICIEMBRE DE 2026"},
        {"department when the city is blank", {"SAN ISIDRO", "CALLAO", "LIMA", ""}, true, "20240305",
         "              LIMA                ,  5 DE   MARZO   DE 2024"},
        {"district last", {"SAN ISIDRO", "", "", ""}, true, "20260901",
         "              SAN ISIDRO          ,  1 DE SETIEMBRE DE 2026"},
        {"no place name", {"", "", "", ""}, true, "20260110", "                                    10 DE   ENERO   DE 2026"},
        {"no place record", {"", "", "", ""}, false, "20260228",
         "                                    28 DE  FEBRERO  DE 2026"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // The process date has to be in the options before the desk is built, so this test makes
        // its own desk instead of using Opening, whose desk takes the defaults.
        host::SessionOptions options = desk_options();
        options.process_date = k.date;
        Desk desk(options);
        desk.office("001", "MIRAFLORES");
        // Without the record the call must still return 0 and print a blank place.
        if (k.stored) {
            place_names::Record p;
            place_names::institution_code.set(p, kInstitution);
            place_names::place_1.set(p, k.places[0]);
            place_names::place_2.set(p, k.places[1]);
            place_names::place_3.set(p, k.places[2]);
            place_names::place_4.set(p, k.places[3]);
            desk.put("SCONA17", p);
        }
        account::Record a = make_account("1");
        co_holder::Record co;
        std::uint8_t unused[8] = {};
        ASSERT_EQ(host::call("OAHOR170", {desk.ca().area(), call_args::area(unused), call_args::area(a.span()),
                                           call_args::area(co.span()), call_args::area(unused)}),
                  0);
        const auto lines = lines_of(desk.printed(1));
        // Calling back() on an empty vector is undefined, so the test stops here if nothing was
        // printed.
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), k.line);
    }
}

TEST(OpeningDocument, EveryRequestCarriesTheDocumentsFormAndTheEndCallTheClosingLine) {
    Opening o("1");
    ASSERT_EQ(o.call(), 0);
    const auto r = o.desk.requests();
    ASSERT_EQ(r.size(), 16u);  // 15 lines and the end call
    for (std::size_t i = 0; i < r.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(field(r[i], 0, 200), "Apertura de cuenta deposito" + std::string(173, ' '));
        // A request holds the line's text in 300 bytes from 200, then the function at 500 and the
        // form from 502. The function is "01" for a line and "98" for the end call, which comes
        // last.
        EXPECT_EQ(field(r[i], 500, 12), (i + 1 < r.size() ? "01" : "98") + std::string("0080000011"));
        EXPECT_EQ(field(r[i], 512, 156), "Courier New" + std::string(139, ' ') + "00 N08");
        EXPECT_EQ(field(r[i], 668, 83), std::string(83, ' '));
    }
    // The end call repeats the text of the fifteenth line, the closing one. Its place starts at
    // column 14 of the text, hence byte 214 of the request.
    EXPECT_EQ(field(r[15], 200, 300), field(r[14], 200, 300));
    EXPECT_EQ(field(r[15], 214, 4), "LIMA");
}

TEST(OpeningDocument, AReadThatFailsPrintsNothingAndSaysWhy) {
    {
        SCOPED_TRACE("no office record");
        Opening o("1");
        // The desk has a record for office 001 alone, so this read finds nothing and the message
        // must name the file and status 4.
        account::office.set(o.account, "009");
        o.call();
        EXPECT_EQ(ca::error_flag.str(o.desk.ca()), "1");
        EXPECT_NE(ca::message_text.str(o.desk.ca()).find("SCONA05"), std::string::npos);
        EXPECT_NE(ca::message_text.str(o.desk.ca()).find("resultado 4"), std::string::npos);
        EXPECT_TRUE(o.desk.requests().empty());
        EXPECT_EQ(o.desk.run_log(), std::vector<std::string>{"OAHOR170"});
    }
    {
        SCOPED_TRACE("institution record locked");
        Opening o("1");
        // A place record that is missing is accepted, as the place test shows; one that is locked
        // stops the document with status 84.
        rm::inject_status("SCONA17", rm::kGetEqual, rm::kLocked, 1);
        o.call();
        // Injected statuses are not tied to the desk, so they are cleared right after the call,
        // before they can reach a later read.
        rm::clear_injections();
        EXPECT_EQ(ca::error_flag.str(o.desk.ca()), "1");
        EXPECT_NE(ca::message_text.str(o.desk.ca()).find("SCONA17"), std::string::npos);
        EXPECT_NE(ca::message_text.str(o.desk.ca()).find("resultado 84"), std::string::npos);
        EXPECT_TRUE(o.desk.requests().empty());
    }
}

TEST(OpeningDocument, APrinterFailureStopsWithoutAnEndCallAndKeepsItsExplanation) {
    {
        SCOPED_TRACE("the first line fails");
        Opening o("1");
        printer::fail_call(1, "papel atascado");
        o.call();
        // The one request is the failed line itself. OAHOR170 sends no "98" after a failure,
        // unlike the payment schedule programs.
        EXPECT_EQ(o.desk.requests().size(), 1u);
        EXPECT_EQ(ca::error_flag.str(o.desk.ca()), "1");
        EXPECT_EQ(ca::message_text.str(o.desk.ca()), "Impresoras: papel atascado");
    }
    {
        SCOPED_TRACE("the end call fails");
        Opening o("1");
        // Calls 1 to 15 are the lines, so the sixteenth is the end call. Its failure must be
        // reported although all the text has gone out.
        printer::fail_call(16, "cola de impresion llena");
        o.call();
        EXPECT_EQ(o.desk.requests().size(), 16u);
        EXPECT_EQ(ca::message_text.str(o.desk.ca()), "Impresoras: cola de impresion llena");
    }
    {
        SCOPED_TRACE("a set-up look-up that leaves the flag set without a text");
        Opening o("1");
        // Raising the flag before the call stands in for the failed look-up. With no text there to
        // keep, the message must name OAHOR170.
        ca::error_flag.set(o.desk.ca(), "1");
        o.call();
        EXPECT_TRUE(o.desk.requests().empty());
        EXPECT_EQ(ca::error_flag.str(o.desk.ca()), "1");
        EXPECT_NE(ca::message_text.str(o.desk.ca()).find("OAHOR170"), std::string::npos);
    }
}

}  // namespace
}  // namespace vq::print_test

// The print protocol, the printer set-up look-up and the printer routine's
// stand-in with its print files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testkit/expected_output.h"
#include "layouts/system_records.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "procedures/printing.h"
#include "procedures/run_frame.h"
#include "printing_kit.h"

namespace vq::print_test {
namespace {

// Checks printing from the choice of set-up to the finished file. The look-up tests store
// competing set-ups and watch which routines are called and which one wins. The protocol tests
// send lines through a print::Document and compare the bytes of the requests, where the end call
// repeats the last line under function "98". The printer tests then look at the print files, their
// permissions and states, and the host command that lists them. A document's form must be set
// before its first line.
printer_setup::UserRecord user_setup(const char* key, const char* font, const char* first, const char* second,
                                     const char* third) {
    printer_setup::UserRecord r;
    printer_setup::user_key.set(r, key);
    printer_setup::font_name.set(r, font);
    printer_setup::first_code.set(r, first);
    printer_setup::second_code.set(r, second);
    printer_setup::third_code.set(r, third);
    // Marks a byte beyond the fields set above, in the further set-up part of the record.
    r.bytes[49] = 'S';
    return r;
}

// The key is 12 characters, the eight-digit user number followed by the second print key, as in
// "00000042" and "0001". A user record's key has eight, which is why the later fields lie four
// bytes further on.
printer_setup::StationRecord station_setup(const char* key, const char* font, const char* first, const char* second,
                                           const char* third) {
    printer_setup::StationRecord r;
    printer_setup::station_key.set(r, key);
    printer_setup::station_font_name.set(r, font);
    printer_setup::station_first_code.set(r, first);
    printer_setup::station_second_code.set(r, second);
    printer_setup::station_third_code.set(r, third);
    r.bytes[53] = 'E';  // further set-up flag, 4 bytes on from the user record's 49
    return r;
}

// The routines the look-up called, in order, with the files' closes seen
// by the record manager.
struct Traced {
    std::vector<std::string> calls;
    std::vector<std::string> closes;
};

// Runs one look-up with both observers in place. They write to the local t, so they are taken off
// again before it is returned.
Traced look_up(Desk& desk, print::Setup& setup) {
    Traced t;
    host::set_observer([&](host::Event e, std::string_view name) {
        if (e == host::Event::Call) t.calls.emplace_back(name);
    });
    rm::set_call_observer([&](int op, std::string_view path, int) {
        // Keeps the file name after the last separator of either kind. Without a separator, npos +
        // 1 is 0 and the whole path is kept.
        if (op == rm::kClose) t.closes.emplace_back(path.substr(path.find_last_of("\\/") + 1));
    });
    run::Frame frame;
    print::look_up_setup(desk.ca(), frame, setup);
    host::set_observer({});
    rm::set_call_observer({});
    return t;
}

struct LookUpCase {
    const char* what;
    // These flags say which set-ups are stored. Several can be stored at once, so a case also
    // shows which one takes precedence.
    bool by_print_key, by_station, by_user_number;
    const char* font;
    const char* codes;  // first, second, third
    const char* key;    // the per-user area's key after the look-up
    std::vector<std::string> calls;
};

// The order is print key, work station, user number, default. The calls list the reads up to the
// first hit and then one closing call to each routine: a hit on the first read gives one read and
// two closes, and the default gives four reads and two closes.
TEST(PrinterSetup, TheFirstOfFourReadsThatFindsASetUpGivesTheFontAndCodes) {
    const std::vector<LookUpCase> cases = {
        {"per-user set-up under the print-configuration key", true, true, true, "KEY FONT", "111213", "PRTKEY01",
         {"SCONA54", "SCONA54", "SCONA118"}},
        {"per-work-station set-up", false, true, true, "STATION FONT", "212223", "00000042",
         {"SCONA54", "SCONA118", "SCONA54", "SCONA118"}},
        {"per-user set-up under the user number", false, false, true, "USER FONT", "313233", "00000042",
         {"SCONA54", "SCONA118", "SCONA54", "SCONA54", "SCONA118"}},
        {"the default set-up", false, false, false, "Courier New", "100013", "00000000",
         {"SCONA54", "SCONA118", "SCONA54", "SCONA54", "SCONA54", "SCONA118"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Desk desk;
        ca::print_key_first.set(desk.ca(), "PRTKEY01");
        // Together with user number 00000042 this gives the station key 000000420001; the first
        // print key plays no part in it.
        ca::print_key_second.set(desk.ca(), "0001");
        if (k.by_print_key) desk.put("SCONA54", user_setup("PRTKEY01", "KEY FONT", "11", "12", "13"));
        if (k.by_station) desk.put("SCONA118", station_setup("000000420001", "STATION FONT", "21", "22", "23"));
        if (k.by_user_number) desk.put("SCONA54", user_setup("00000042", "USER FONT", "31", "32", "33"));
        // Another station's set-up and another user's are never taken.
        desk.put("SCONA118", station_setup("000000420002", "OTHER STATION", "91", "92", "93"));
        desk.put("SCONA54", user_setup("00000043", "OTHER USER", "81", "82", "83"));

        print::Setup setup;
        const Traced t = look_up(desk, setup);
        // The font name comes back padded with blanks to 35 characters, so "KEY FONT" is followed
        // by 27 of them.
        EXPECT_EQ(std::string(setup.font_name()), std::string(k.font) + std::string(35 - std::string(k.font).size(), ' '));
        EXPECT_EQ(std::string(setup.first_code()) + std::string(setup.second_code()) + std::string(setup.third_code()),
                  k.codes);
        // The key shows which read succeeded. For a station it is the first eight characters of
        // the longer key, the same as the user number.
        EXPECT_EQ(std::string(printer_setup::user_key.get(setup.user)), k.key);
        EXPECT_EQ(t.calls, k.calls);
        // Both routines end closed: the files that were opened are closed.
        EXPECT_NE(std::find(t.closes.begin(), t.closes.end(), "SCONA54.DAT"), t.closes.end());
        // When the first read succeeds, the station file was never opened, so there is no close to
        // expect.
        if (!k.by_print_key) {
            EXPECT_NE(std::find(t.closes.begin(), t.closes.end(), "SCONA118.DAT"), t.closes.end());
        }
    }
}

TEST(PrinterSetup, AWorkStationSetUpMovesEveryFieldFourBytesDown) {
    Desk desk;
    ca::print_key_second.set(desk.ca(), "0001");
    printer_setup::StationRecord station = station_setup("000000420001", "STATION FONT", "21", "22", "23");
    // Fills the rest with changing letters, starting with 'B' because 53 % 26 is 1. A copy shifted
    // by the wrong number of bytes would then not match.
    for (std::size_t i = 53; i < printer_setup::kStationSize; ++i) station.bytes[i] = static_cast<std::uint8_t>('A' + i % 26);
    desk.put("SCONA118", station);
    print::Setup setup;
    look_up(desk, setup);
    EXPECT_EQ(setup.user.view().substr(0, 8), "00000042");
    // Past the keys, byte 8 of the user record must equal byte 12 of the station record, and so on
    // to the end.
    EXPECT_EQ(setup.user.view().substr(8), station.view().substr(12));
}

// The calling program's name picks the pair of routines: OLAVR02 uses Scona148 and Scona149, while
// a longer name or a blank one stays with SCONA54 and SCONA118.
TEST(PrinterSetup, OnlyOlavr02FollowedByBlanksChoosesTheSecondVariant) {
    struct Case {
        const char* calling;
        const char* font;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {"OLAVR02", "SECOND VARIANT", {"Scona148", "Scona148", "Scona149"}},
        {"OLAVR02X", "STANDARD", {"SCONA54", "SCONA54", "SCONA118"}},
        {"", "STANDARD", {"SCONA54", "SCONA54", "SCONA118"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.calling);
        Desk desk;
        ca::print_key_first.set(desk.ca(), "PRTKEY01");
        ca::calling_program_name.set(desk.ca(), k.calling);
        desk.put("SCONA54", user_setup("PRTKEY01", "STANDARD", "11", "12", "13"));
        // Both files hold a record under the same key, so the font alone tells which file was
        // read.
        desk.put("SCONA148", user_setup("PRTKEY01", "SECOND VARIANT", "41", "42", "43"));
        print::Setup setup;
        const Traced t = look_up(desk, setup);
        EXPECT_EQ(printer_setup::font_name.str(setup.user), k.font);
        EXPECT_EQ(t.calls, k.calls);
    }
    // Something after the 73 blanks of the 80 characters counts as well.
    Desk desk;
    ca::calling_program_name.set(desk.ca(), "OLAVR02");
    // Writes the last of the 80 characters directly. The name still begins with OLAVR02, yet the
    // standard routines must be chosen.
    desk.ca().data[ca::calling_program_name.offset + 79] = 'X';
    EXPECT_EQ(print::setup_routines(desk.ca()).per_user, "SCONA54");
}

// The values are laid out in the request in this order. "0080", "00", "00" and "11" become
// "0080000011" at byte 502, and the last two become "00 N08" at byte 662, after the font.
print::Form test_form() {
    return {"Documento de prueba ", "0080", "00", "00", "11", "Courier New ", "00", "08"};
}

TEST(PrintProtocol, EachLineCarriesTheFormAndTheEndCallTheLastLine) {
    Desk desk;
    print::Document doc;
    doc.set_form(test_form());
    ASSERT_TRUE(doc.print_line(desk.ca(), "PRIMERA LINEA"));
    ASSERT_TRUE(doc.print_line(desk.ca(), "SEGUNDA LINEA"));
    ASSERT_TRUE(doc.end(desk.ca()));
    const auto r = desk.requests();
    ASSERT_EQ(r.size(), 3u);
    for (std::size_t i = 0; i < r.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(field(r[i], 0, 200), "Documento de prueba" + std::string(181, ' '));
        EXPECT_EQ(field(r[i], 502, 10), "0080000011");
        EXPECT_EQ(field(r[i], 512, 150), "Courier New" + std::string(139, ' '));
        EXPECT_EQ(field(r[i], 662, 6), "00 N08");
        EXPECT_EQ(field(r[i], 668, 83), std::string(83, ' '));
    }
    // 13 characters and 287 blanks fill the 300-byte text, and the function follows directly after
    // it.
    EXPECT_EQ(field(r[0], 200, 302), "PRIMERA LINEA" + std::string(287, ' ') + "01");
    EXPECT_EQ(field(r[2], 200, 302), "SEGUNDA LINEA" + std::string(287, ' ') + "98");
}

TEST(PrintProtocol, TheEndAfterAFailedLineKeepsThePrintersExplanation) {
    Desk desk;
    print::Document doc;
    doc.set_form(test_form());
    ASSERT_TRUE(doc.print_line(desk.ca(), "PRIMERA LINEA"));
    // The count starts from here, so 1 means the next call even though one line has already been
    // printed.
    printer::fail_call(1, "papel agotado");
    EXPECT_FALSE(doc.print_line(desk.ca(), "SEGUNDA LINEA"));
    // Sends the end call but leaves the flag and the printer's message as the failed line set
    // them, so the caller can still show the cause.
    doc.end_after_failure(desk.ca());
    EXPECT_EQ(ca::error_flag.str(desk.ca()), "1");
    EXPECT_EQ(ca::message_text.str(desk.ca()), "Impresoras: papel agotado");
    const auto r = desk.requests();
    ASSERT_EQ(r.size(), 3u);
    // The failed line stays in the request and goes out again as the text of the end call.
    EXPECT_EQ(field(r[2], 200, 302), "SEGUNDA LINEA" + std::string(287, ' ') + "98");
}

TEST(Printer, EachDocumentGoesToItsOwnOwnerOnlyPrintFile) {
    Desk desk;
    ca::enter_program(desk.ca(), "OAHOR170");
    print::Document doc;
    doc.set_form(test_form());
    // The blank after \xA7 matters: a hex escape takes in all the hex digits that follow it, so a
    // letter such as D directly behind would become part of it.
    ASSERT_TRUE(doc.print_line(desk.ca(), "N\xA7 DE LIBRETA  : 001-002"));
    ASSERT_TRUE(doc.print_line(desk.ca(), ""));
    // Control characters in the middle of a line, and a text of 14 + 280 + 3 = 297 characters, so
    // FIN still fits within the 300 bytes.
    ASSERT_TRUE(doc.print_line(desk.ca(), std::string("  CON\tCONTROL\r") + std::string(280, ' ') + "FIN"));
    ASSERT_TRUE(doc.end(desk.ca()));
    print::Document other;
    // An empty font name is allowed, and the form differs from the first document's.
    other.set_form({"Otro documento", "0082", "00", "00", "11", "", "00", "08"});
    ASSERT_TRUE(other.print_line(desk.ca(), "OTRO"));

    const auto folder = desk.root() / "VARQ" / "IMPRESOS";
    EXPECT_EXPECTED_OUTPUT(testkit::read_file(folder / "DOC000001.TXT"), "printing/print_file.txt");
    struct stat st{};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: 0700 lets the owner alone open
    // the folder, and 0600 below does the same for the files.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    for (const char* name : {"DOC000001.TXT", "DOC000002.TXT"}) {
        ASSERT_EQ(::stat((folder / name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    }
    const auto files = desk.print_files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_TRUE(files[0].ended);
    // The blank line counts as a line of the document.
    EXPECT_EQ(files[0].lines.size(), 3u);
    EXPECT_FALSE(files[1].ended);  // no "98" yet
    EXPECT_EQ(files[1].document_name, "Otro documento");
    EXPECT_EQ(files[1].codes, "00 00 11 00 08");
}

TEST(Printer, AFailedCallAbandonsTheDocumentAndTheNextLineStartsANewOne) {
    Desk desk;
    print::Document doc;
    doc.set_form(test_form());
    ASSERT_TRUE(doc.print_line(desk.ca(), "UNO"));
    // This failure hits the second line. "DOS" must then appear in neither file, and the first
    // file keeps "UNO" without being marked as ended.
    printer::fail_call(1, "impresora fuera de linea");
    EXPECT_FALSE(doc.print_line(desk.ca(), "DOS"));
    EXPECT_EQ(ca::message_text.str(desk.ca()), "Impresoras: impresora fuera de linea");
    // The end call finds nothing open: it succeeds and writes nothing.
    EXPECT_TRUE(doc.end(desk.ca()));
    // The same Document object carries on with its form, but the line goes into a second print
    // file.
    ASSERT_TRUE(doc.print_line(desk.ca(), "TRES"));
    ASSERT_TRUE(doc.end(desk.ca()));
    const auto files = desk.print_files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].lines, std::vector<std::string>{"UNO"});
    EXPECT_FALSE(files[0].ended);
    EXPECT_EQ(files[1].lines, std::vector<std::string>{"TRES"});
    EXPECT_TRUE(files[1].ended);
}

TEST(Printer, AFunctionOtherThanPrintAndEndIsRefused) {
    Desk desk;
    print::Document doc;
    doc.set_form(test_form());
    // print_line() and end() put in their own functions, so the test sets "02" in the request and
    // calls Impresoras itself.
    print_request::function.set(doc.request, "02");
    const call_args::Area args[] = {desk.ca().area(), call_args::area(doc.request.span())};
    host::call("Impresoras", call_args::Args(args, 2));
    EXPECT_EQ(ca::error_flag.str(desk.ca()), "1");
    EXPECT_EQ(ca::message_text.str(desk.ca()), "Impresoras: funcion de impresion no valida: \"02\"");
    // The refusal has to come before a print file is created.
    EXPECT_TRUE(desk.print_files().empty());
}

TEST(Printer, TheHostCommandListsAndShowsThePrintFiles) {
    Desk desk;
    // The list shows this name in its PROGRAM column, so it must be set before the first line is
    // printed.
    ca::enter_program(desk.ca(), "OAHOR215");
    print::Document doc;
    doc.set_form({"Registro de Firma   ", "0082", "00", "00", "11", "Courier New ", "00", "08"});
    ASSERT_TRUE(doc.print_line(desk.ca(), "LINEA UNO   "));
    ASSERT_TRUE(doc.print_line(desk.ca(), "   LINEA DOS"));
    ASSERT_TRUE(doc.end(desk.ca()));
    // Printing again after the end call opens document 2, which is left without an end so that the
    // list shows it as open.
    ASSERT_TRUE(doc.print_line(desk.ca(), "SIN FIN"));

    const std::string root = "'" + desk.root().string() + "'";
    const auto list = testkit::run_host("prints list --root " + root);
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out,
              "NUMBER  DATE      PROGRAM    FORM  LINES  STATE   DOCUMENT\n"
              "000001  20261215  OAHOR215   0082      2  ended   Registro de Firma\n"
              "000002  20261215  OAHOR215   0082      1  open    Registro de Firma\n");
    const auto show = testkit::run_host("prints show 1 --root " + root);
    EXPECT_EQ(show.status, 0) << show.err;
    // Blanks at the end of a line are gone from the file, while the ones in front of LINEA DOS are
    // kept.
    EXPECT_EQ(show.out, "LINEA UNO\n   LINEA DOS\n");
    // A document that is still open is shown all the same; the warning goes to the error output,
    // so the text itself stays unchanged.
    const auto open = testkit::run_host("prints show 2 --root " + root);
    EXPECT_EQ(open.out, "SIN FIN\n");
    EXPECT_NE(open.err.find("never ended"), std::string::npos);
    const auto missing = testkit::run_host("prints show 3 --root " + root);
    EXPECT_EQ(missing.status, 1);
    // Status 1 means there is no document with that number; 0 cannot be a document's number and
    // gives status 2.
    EXPECT_EQ(testkit::run_host("prints show 0 --root " + root).status, 2);
}

}  // namespace
}  // namespace vq::print_test

// OAHOR215, the signature card.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testkit/expected_output.h"
#include "layouts/client_records.h"
#include "layouts/statement_records.h"
#include "layouts/system_records.h"
#include "platform/host/runtime.h"
#include "printing_kit.h"

namespace vq::print_test {
namespace {

// At 88 characters it is longer than the 80 columns of line text compared further down.
constexpr const char* kInstitutionName =
    "CAJA MUNICIPAL DE AHORRO Y CREDITO DE DEMOSTRACION S.A. - OFICINA CENTRAL DE OPERACIONES";

// The name has to be among the options, since the session is opened while the desk is being built.
host::SessionOptions card_options() {
    host::SessionOptions o = desk_options();
    o.institution_name = kInstitutionName;
    return o;
}

// Holds the arguments of OAHOR215 as members, so that a test can change them between construction
// and call(). The constructor gives an account and a matching client record; co-holders and the
// control file are added by the tests that need them.
struct Card {
    Desk desk{card_options()};
    account::Record account;
    co_holder::Record co_holders;
    std::uint8_t office[40];
    std::uint8_t client[client::kReadExtent];
    std::uint8_t unused[8] = {};
    // '1' has the program use the client record; with '0' it prints from the account alone.
    char client_switch[1] = {'1'};

    explicit Card(const char* type = "1") : account(make_account(type)) {
        // Differs on purpose from the client code "00012345" below, so the printed code shows
        // which of the two records it was taken from.
        account::client_number.set(account, std::int64_t{99999});
        account::reserved_text_1.set(account, "INGENIERO CIVIL");  // occupation
        std::memset(office, ' ', sizeof office);
        // The office argument is raw text, blank-filled with the name at byte 7; the ten
        // characters are copied without a terminating zero.
        std::memcpy(office + 7, "MIRAFLORES", 10);
        std::memset(client, ' ', sizeof client);
        fld::Bytes cl(client, sizeof client);
        client::institution_code.set(cl, kInstitution);
        client::client_code.set(cl, "00012345");
        client::birth_date.set(cl, std::int64_t{19800507});
        client::sex.set(cl, "1");
        client::marital_status.set(cl, "2");
        client::first_document_type.set(cl, "01");
        client::first_document_number.set(cl, "12345678");
        client::second_document_type.set(cl, "06");
        client::second_document_number.set(cl, "10123456789");
        client::nationality_code.set(cl, "0001");
        client::telephone.set(cl, "4445566");
        // Stored under the code the client record carries, which is how the card gets from "0001"
        // to the printed PERUANA.
        nationality::Record n;
        nationality::institution_code.set(n, kInstitution);
        nationality::code.set(n, "0001");
        nationality::name.set(n, "PERUANA");
        desk.put("OCLIA15", n);
    }
    // Each entry is document type, document number and name, in that order. The record goes to the
    // co-holder file under the account's key; the co_holders member that call() passes stays as it
    // was. Must run before call().
    void stored_co_holders(const std::vector<std::vector<const char*>>& entries) {
        co_holder::Record r;
        co_holder::account_key.set(r, account::key.get(account));
        for (std::size_t n = 0; n < entries.size(); ++n) {
            // Entries of the record count from 1, those of the list from 0.
            auto e = co_holder::entry_of(r.span(), static_cast<int>(n + 1));
            co_holder::entry::document_type.set(e, entries[n][0]);
            co_holder::entry::document_number.set(e, entries[n][1]);
            co_holder::entry::name.set(e, entries[n][2]);
        }
        desk.insert("OAHOA27", r);
    }
    // The content is written exactly as given, with no line end added. The stream is a temporary,
    // so the file is closed and complete when the statement ends.
    void control_file(const std::string& content) {
        std::ofstream(desk.root() / "VARQ" / "EXTERNOS" / "FIRMAS.DAT") << content;
    }
    // Arguments go by position, and the same unused area fills both the second and the seventh
    // place.
    int call() {
        return host::call("OAHOR215", {desk.ca().area(), call_args::area(unused), call_args::area(account.span()),
                                       call_args::area(co_holders.span()), call_args::area(office), call_args::area(client),
                                       call_args::area(unused), call_args::area(client_switch)});
    }
    std::vector<std::string> lines(long n) {
        std::vector<std::string> out;
        const std::string text = desk.printed(n);
        std::size_t from = 0;
        // Each line of the print file ends in a line end, so the last one is not lost and blank
        // lines keep their place: index 0 is the first line. If the file does not exist, the text
        // has no line end and the result is empty.
        for (std::size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1)
            out.push_back(text.substr(from, nl - from));
        return out;
    }
};

TEST(SignatureCard, TheFirstDocumentOfAnIndividualWithItsClientRecord) {
    Card card("1");
    EXPECT_EQ(card.call(), 0);
    EXPECT_EQ(ca::error_flag.str(card.desk.ca()), "0");
    ASSERT_EQ(card.desk.print_files().size(), 1u);  // no second document
    EXPECT_EXPECTED_OUTPUT(card.desk.printed(1), "printing/signature_individual.txt");
    EXPECT_EQ(card.desk.run_log(), std::vector<std::string>{"OAHOR215"});
}

// What counts is the first character of the first line: "N" there suppresses the card. A missing
// or empty file, an N on the second line or one after a blank lets it print.
TEST(SignatureCard, TheControlFileSwitchesTheCardOff) {
    struct Case {
        const char* what;
        bool present;
        const char* content;
        bool printed;
    };
    const std::vector<Case> cases = {
        {"no control file", false, "", true},
        {"an empty control file", true, "", true},
        {"a first line beginning with N", true, "NO IMPRIMIR\n", false},
        {"a first line beginning with S", true, "SI\nN\n", true},
        {"a first line beginning with a blank", true, " N\n", true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Card card("1");
        if (k.present) card.control_file(k.content);
        // A foreign name set beforehand, so the check after the call proves that the program
        // enters its own even when the card is switched off.
        ca::current_program_name.set(card.desk.ca(), "MENU");
        EXPECT_EQ(card.call(), 0);
        EXPECT_EQ(card.desk.print_files().size(), k.printed ? 1u : 0u);
        EXPECT_EQ(ca::current_program_name.str(card.desk.ca()), "OAHOR215");
        EXPECT_EQ(card.desk.run_log(), std::vector<std::string>{"OAHOR215"});
    }
    // A blank drive letter: the path has no drive and resolves on the
    // default drive all the same.
    Card card("1");
    // Here the N has no line end after it and still counts.
    card.control_file("N");
    ca::data_drive_letter.set(card.desk.ca(), " ");
    card.call();
    EXPECT_TRUE(card.desk.print_files().empty());
}

TEST(SignatureCard, TheSignersOfAJointAccountEndAtTheFirstEntryWithoutADocument) {
    Card card("2");
    // The third entry has a name but no document number and ends the list, so the fourth is not
    // printed although it is complete.
    card.stored_co_holders({{"01", "87654321", "RAMIREZ SOTO ANA MARIA"},
                            {"01", "11223344", "PEREZ RAMIREZ LUIS"},
                            {"01", "", "SIN DOCUMENTO"},
                            {"01", "55667788", "NO LLEGA A FIRMAR"}});
    EXPECT_EQ(card.call(), 0);
    ASSERT_EQ(card.desk.print_files().size(), 2u);
    // The client record has sex "1", yet the field stays blank for a joint account.
    EXPECT_EQ(card.lines(1)[10], "MODALIDAD FIRMA  : MANCOMUNADA                                 SEXO :");
    EXPECT_EXPECTED_OUTPUT(card.desk.printed(2), "printing/signature_signers.txt");
}

TEST(SignatureCard, AMinorsRepresentativeSignsInOneBoxWithoutDocument) {
    Card card("4");
    // A minor's representative is taken from the second party of the account itself; no co-holder
    // record is stored in this test.
    account::second_party_document_kind.set(card.account, "01");
    account::second_party_document_number.set(card.account, "44556677");
    account::second_party_name.set(card.account, "LOPEZ DIAZ MARIA");
    EXPECT_EQ(card.call(), 0);
    ASSERT_EQ(card.desk.print_files().size(), 2u);
    EXPECT_EQ(card.lines(1)[10], "MODALIDAD FIRMA  : MENOR DE EDAD                               SEXO :  MASCULINO");
    const std::vector<std::string> second = card.lines(2);
    // Fewer lines would make the indexes below run past the end.
    ASSERT_EQ(second.size(), 6u);  // the heading and the box's five lines
    EXPECT_EQ(second[1], std::string(39, '-'));
    EXPECT_EQ(second[2], "I                                     ILOPEZ DIAZ MARIA");
    EXPECT_EQ(second[3], "I                                     I");
    EXPECT_EQ(second[5], std::string(39, '-'));
}

TEST(SignatureCard, WithoutTheClientRecordOnlyTheAccountsDataPrints) {
    Card card("1");
    card.client_switch[0] = '0';
    // If the record were read in spite of the switch, an X would turn up in the lines compared
    // below.
    std::memset(card.client, 'X', sizeof card.client);  // never read
    EXPECT_EQ(card.call(), 0);
    const auto l = card.lines(1);
    ASSERT_GE(l.size(), 11u);
    // The account's client number, 99999, filled with zeros to eight digits.
    EXPECT_EQ(l[4], "CODIGO UNICO     : 00099999");
    EXPECT_EQ(l[5], "DOMICILIO        : AV. LOS ALAMOS 123 - LIMA                 TELEFONO :");
    EXPECT_EQ(l[6], "FECHA NACIMIENTO :" + std::string(12, ' ') + "FECHA CONSTITUCION :" + std::string(12, ' ') +
                        "SIN FINES DE LUCRO");
    EXPECT_EQ(l[7], "DOC.IDENTIDAD    : 01 12345678  DOC.TRIBUTARIO :");
    EXPECT_EQ(l[8], "ESTADO CIVIL     :                 NACIONALIDAD :");
    // The sex field stays blank: the occupation is not printed there.
    EXPECT_EQ(l[10], "MODALIDAD FIRMA  : INDIVIDUAL                                  SEXO :");
}

TEST(SignatureCard, ALegalEntityPrintsItsConstitutionDate) {
    Card card("3");
    // Category "1" makes the line end in CON FINES DE LUCRO; the card without the client record,
    // which leaves the category alone, ends in SIN FINES DE LUCRO.
    account::category.set(card.account, "1");
    card.stored_co_holders({{"06", "20512345678", "REPRESENTANTE UNO"}});
    EXPECT_EQ(card.call(), 0);
    const auto l = card.lines(1);
    // The client's birth date field serves as the constitution date and the birth column stays
    // blank. 19800507 prints as 7/05/1980, right-aligned in the 12 columns that are blank when
    // there is no date, so the next text follows without a gap.
    EXPECT_EQ(l[6], "FECHA NACIMIENTO :" + std::string(12, ' ') + "FECHA CONSTITUCION :   7/05/1980CON FINES DE LUCRO");
    // Marital status is left out for an entity although the client record has "2"; the nationality
    // still prints.
    EXPECT_EQ(l[8], "ESTADO CIVIL     :                 NACIONALIDAD : PERUANA");
    EXPECT_EQ(l[10], "MODALIDAD FIRMA  : ASOCIATIVA                                  SEXO :");
}

TEST(SignatureCard, BlankLinesAreNotSentAndTheVariantCodeComesFromTheVoucherFormat) {
    {
        // The inner blocks close the first desk before the second opens, so each part has its own
        // data root and its own requests.
        Card card("1");
        card.call();
        const auto r = card.desk.requests();
        ASSERT_EQ(r.size(), 23u);  // 22 lines that are not blank and the end call
        for (std::size_t i = 0; i < r.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(field(r[i], 0, 200), "Registro de Firma" + std::string(183, ' '));
            // The end request differs from the lines in its first two characters alone: "98"
            // instead of "01", followed by the same ten digits.
            EXPECT_EQ(field(r[i], 500, 12), (i + 1 < r.size() ? "01" : "98") + std::string("0082000011"));
            // The font name takes 150 characters, 11 of name and 139 of blanks, and the last six
            // follow it.
            EXPECT_EQ(field(r[i], 512, 156), "Courier New" + std::string(139, ' ') + "00 N08");
            EXPECT_NE(field(r[i], 200, 80), std::string(80, ' '));
        }
        // With no voucher format stored for the user, the variant code comes out as "4".
        EXPECT_EQ(ca::voucher_variant_code.str(card.desk.ca()), "4");
    }
    {
        Card card("1");
        voucher_format::Record v;
        // Must be the user number of desk_options, or the stored variant would belong to somebody
        // else.
        voucher_format::user_number.set(v, "00000042");
        voucher_format::variant_code.set(v, "5");
        card.desk.put("SCONA06", v);
        card.call();
        EXPECT_EQ(ca::voucher_variant_code.str(card.desk.ca()), "5");
    }
}

// Unlike the settlement voucher, the card sends no end request after a failure.
TEST(SignatureCard, APrinterFailureStopsTheCardWithoutAnEndCall) {
    Card card("2");
    // With a co-holder a joint account would normally get a second document, so its absence below
    // shows that the failure stops that one as well.
    card.stored_co_holders({{"01", "87654321", "RAMIREZ SOTO ANA MARIA"}});
    printer::fail_call(3, "tapa abierta");
    card.call();
    EXPECT_EQ(card.desk.requests().size(), 3u);  // no end call, no second document
    EXPECT_EQ(ca::error_flag.str(card.desk.ca()), "1");
    // The program puts its own prefix before the printer's text.
    EXPECT_EQ(ca::message_text.str(card.desk.ca()), "Impresoras: tapa abierta");
    EXPECT_EQ(card.desk.run_log(), std::vector<std::string>{"OAHOR215"});
}

}  // namespace
}  // namespace vq::print_test

// The client position OAHOR154: the client's accounts in three phases and
// their lines in the user's work file.
#include <gtest/gtest.h>

#include <cstring>

#include "testkit/expected_output.h"
#include "layouts/client_records.h"
#include "layouts/common_area.h"
#include "layouts/currency_record.h"
#include "layouts/movement_record.h"
#include "layouts/position_records.h"
#include "modules/clients/position_file.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "listings_kit.h"

using namespace vq;
using namespace vq::listings_test;

namespace {

constexpr const char* kClientCode = "00012345";
constexpr const char* kUser = "00000001";
// A word that occurs nowhere else, so that finding it in a message or log proves the owner name
// leaked.
constexpr const char* kOwner = "SECRETO99";

// The record area passed to the program. Blanks go in first because each set fills just its own
// field. A blank type and number stand for a document the client does not have.
struct Client {
    std::uint8_t bytes[600];
    Client(const char* first_type, const char* first_number, const char* second_type, const char* second_number) {
        std::memset(bytes, ' ', sizeof bytes);
        fld::Bytes r(bytes, sizeof bytes);
        client::institution_code.set(r, kInstitution);
        client::client_code.set(r, kClientCode);
        client::first_document_type.set(r, first_type);
        client::first_document_number.set(r, first_number);
        client::second_document_type.set(r, second_type);
        client::second_document_number.set(r, second_number);
    }
};

// The request area, with the two-character mode at offset 37. The first test reads the same offset
// after the call, so both places must change together. The thousands of the base become the first
// three digits of each line: 12345 gives "012".
struct Request {
    std::uint8_t bytes[150];
    explicit Request(long base = 12345, const char* mode = "18") {
        std::memset(bytes, ' ', sizeof bytes);
        fld::Bytes r(bytes, sizeof bytes);
        std::memcpy(bytes + 37, mode, 2);
        position::request::line_number_base.set(r, std::int64_t{base});
    }
};

// Takes the record by value and returns the changed copy, so it can wrap make_account directly.
// The client number is stored as a number; stoll reads "00012345" as decimal 12345 despite the
// leading zeros.
account::Record holder(account::Record a, const char* type, const char* number, const char* client_number) {
    account::holder_document_kind.set(a, type);
    account::holder_document_number.set(a, number);
    account::client_number.set(a, std::stoll(client_number));
    return a;
}

client_account::Record relation(const char* client_code, const account::Record& a) {
    client_account::Record r;
    client_account::institution_code.set(r, kInstitution);
    client_account::client_code.set(r, client_code);
    // The relation has its own institution field, so the account goes in as the 17 characters of
    // the key that follow its first four.
    client_account::account.set(r, account::key.get(a).substr(4, 17));
    return r;
}

movement::Record make_movement(const account::Record& a, const char* date, int time, const char* code,
                               const char* amount) {
    movement::Record m;
    // Filling with '0' first makes the numeric fields that are not set below read as zero instead
    // of blanks.
    m.fill('0');
    movement::account_key.set(m, account::key.get(a));
    movement::movement_date.set(m, std::stoll(date));
    movement::movement_time.set(m, std::int64_t{time});
    movement::movement_code.set(m, code);
    movement::amount.set(m, d(amount));
    return m;
}

// The cancel after the call lets a test run the program several times, each run starting afresh,
// as COBOL's CANCEL does.
int run_position(Bank& bank, Client& client, Request& request) {
    const int rc = host::call("OAHOR154", {bank.ca().area(), call_args::area(client.bytes), call_args::area(request.bytes)});
    host::cancel("OAHOR154");
    return rc;
}

// Each work-file line without its trailing blanks; the blanks of 91-126
// are checked here.
std::vector<std::string> lines(Bank&) {
    std::vector<std::string> out;
    for (std::string r : clients::read_position_lines('C', kUser)) {
        // The comparison also fixes the line length: 91 characters plus 36 blanks make 127.
        EXPECT_EQ(r.substr(91), std::string(36, ' ')) << r;
        // For a line of blanks alone, find_last_not_of gives npos; adding 1 wraps to 0 and the
        // whole line is erased.
        r.erase(r.find_last_not_of(' ') + 1);
        out.push_back(r);
    }
    return out;
}

// Accounts of the client's documents, of its relations, and of both.
struct Fixture {
    // The accounts differ in how the client reaches them. `savings`, `empty` and `both` carry the
    // first document and `term` the second. `joint` belongs to another document and client, so
    // only its relation leads to it. `twice` has the client's document but another client number.
    account::Record savings = holder(make_account("001", "001", "000", 1, "1500.00"), "01", "12345678", kClientCode);
    account::Record empty = holder(make_account("001", "001", "000", 2, "0.00"), "01", "12345678", kClientCode);
    account::Record term = holder(make_account("001", "002", "000", 3, "20000.00"), "06", "20123456789", kClientCode);
    account::Record joint = holder(make_account("002", "001", "002", 4, "350.75"), "01", "87654321", "00077777");
    account::Record both = holder(make_account("001", "001", "000", 5, "90.00"), "01", "12345678", kClientCode);
    account::Record twice = holder(make_account("001", "001", "000", 8, "45.10"), "01", "12345678", "00099999");
    // This account gets a relation below but is never inserted, so the program meets a relation
    // that leads nowhere.
    account::Record missing = make_account("003", "001", "000", 6, "10.00");

    explicit Fixture(Bank& bank) {
        bank.insert("OAHOA01", make_product("001", "000", '1', "3.0000", "01", "SOLES"));
        bank.insert("OAHOA01", make_product("001", "002", '1', "1.0000", "01", "DOLARES AMERICANOS"));
        bank.insert("OAHOA01", make_product("002", "000", '1', "0.0000", "01", "SOLES"));
        bank.insert("OAHOA50", make_class("001", "01", "AHORROS CORRIENTES"));
        bank.insert("OAHOA50", make_class("002", "02", "DEPOSITOS A PLAZO FIJO"));
        currency::Record dollars;
        currency::institution_code.set(dollars, kInstitution);
        currency::currency_code.set(dollars, "002");
        currency::name.set(dollars, "DOLARES");
        currency::symbol.set(dollars, "US$");
        bank.insert("FCONA15", dollars);
        ca::national_currency_symbol3.set(bank.ca(), "S/.");

        // These fields must be set before the inserts below, which store the records as they stand
        // at that moment.
        account::held_amount.set(savings, d("200.00"));
        account::last_operation_date.set(savings, std::int64_t{20240305});
        account::maturity_date.set(term, std::int64_t{20240801});
        account::account_rate.set(term, d("5.50000"));
        account::term_days.set(term, std::int64_t{360});
        account::interest_period.set(term, std::int64_t{30});
        account::accrual_start_date.set(term, std::int64_t{20230807});
        for (const auto* a : {&savings, &empty, &term, &joint, &both, &twice}) bank.insert("OAHOA02", *a);

        bank.insert("OAHOA87", make_row(term, "20240107", "20240206", '1', "90.00", "0.00"));
        // Partly paid: 88.10 less 40.00 leaves 48.10 open. The row before it is wholly unpaid.
        bank.insert("OAHOA87", make_row(term, "20240206", "20240307", '1', "88.10", "40.00"));
        bank.insert("OAHOA87", make_row(term, "20240307", "20240406", '1', "95.00", "0.00"));  // not yet due

        // Thirty days before 10 March 2024 is 9 February, as that February has 29 days. This
        // movement falls one day short, and its large amount would show plainly in the totals if
        // it were counted.
        bank.insert("OAHOA04", make_movement(savings, "20240208", 10000000, "01", "999.00"));  // before the 30 days
        bank.insert("OAHOA04", make_movement(savings, "20240209", 10000000, "01", "100.00"));
        bank.insert("OAHOA04", make_movement(savings, "20240215", 10000000, "05", "300.00"));
        bank.insert("OAHOA04", make_movement(savings, "20240220", 10000000, "06", "50.01"));
        bank.insert("OAHOA04", make_movement(savings, "20240221", 10000000, "02", "50.00"));
        bank.insert("OAHOA04", make_movement(savings, "20240301", 10000000, "26", "25.55"));

        bank.insert("OCLIA49", relation(kClientCode, joint));
        bank.insert("OCLIA49", relation(kClientCode, both));     // also held under the first document
        bank.insert("OCLIA49", relation(kClientCode, twice));    // also listed by the first document
        bank.insert("OCLIA49", relation(kClientCode, missing));  // no such account
    }
};

TEST(ClientPosition, LinesOfTheClientsAccountsInThreePhases) {
    Bank bank("20240310");
    // The work file has to exist before the run; without it the program ends with the error flag,
    // as a later test shows.
    ASSERT_EQ(clients::create_position_file('C', kUser), 0);
    Fixture fx(bank);
    Client client("01", "12345678", "06", "20123456789");
    Request request;
    run_position(bank, client, request);
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "0") << ca::message_text.get(bank.ca());
    std::string text;
    for (const std::string& l : lines(bank)) text += l + "\n";
    EXPECT_EXPECTED_OUTPUT(text, "statements/client_position.txt");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(request.bytes) + 37, 2), "18") << "the mode is put back";
    EXPECT_EQ(bank.run_log("OAHOR154").size(), 1u);
}

TEST(ClientPosition, TheThirtyDaysStartOnTheCalendarDay) {
    // Each pair is a process date and the day 30 calendar days earlier. From 1 March the count
    // gives 30 January in 2023 but 31 January in 2024, because of 29 February. 10 January crosses
    // into the year before.
    const std::pair<const char*, const char*> cases[] = {
        {"20230310", " 8/02/2023"}, {"20240110", "11/12/2023"}, {"20230430", "31/03/2023"}, {"20230530", "30/04/2023"},
        {"20230301", "30/01/2023"}, {"20230302", "31/01/2023"}, {"20240301", "31/01/2024"},
    };
    Bank bank("20230310");
    ASSERT_EQ(clients::create_position_file('C', kUser), 0);
    bank.insert("OAHOA01", make_product("001", "000", '1', "0.0000", "01", "SOLES"));
    bank.insert("OAHOA02", holder(make_account("001", "001", "000", 1, "10.00"), "01", "12345678", kClientCode));
    Client client("01", "12345678", "  ", "");
    // Every run adds to the same work file, so each gets its own thousand as base to tell its
    // lines apart.
    long base = 1000;
    for (auto [process_date, start] : cases) {
        ca::process_date.set(bank.ca(), std::stoll(process_date));
        Request request(base);
        run_position(bank, client, request);
        std::string found;
        // Adding 1000 and dropping the first digit pads to three digits: base 2000 gives 1002 and
        // then "002".
        const std::string prefix = std::to_string(base / 1000 + 1000).substr(1);
        // `found` starts empty, so a run without the average line fails the comparison instead of
        // passing on an older run's date. The date takes ten characters, with a blank before a
        // one-digit day.
        for (const std::string& l : lines(bank))
            if (l.starts_with(prefix) && l.find("PROMEDIO DESDE EL") != std::string::npos)
                found = l.substr(11 + 33, 10);
        EXPECT_EQ(found, start) << process_date;
        base += 1000;
    }
}

TEST(ClientPosition, AClientWithoutDocumentsOrRelationsGetsNoLine) {
    Bank bank("20240310");
    ASSERT_EQ(clients::create_position_file('C', kUser), 0);
    Fixture fx(bank);
    Client client("  ", "", "  ", "");
    // The fixture has relations for the usual client code, so blank documents alone would not
    // leave this client without accounts.
    client::client_code.set(fld::Bytes(client.bytes, sizeof client.bytes), "00055555");
    Request request;
    run_position(bank, client, request);
    // Finding no account is a normal result, not an error.
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "0");
    EXPECT_TRUE(lines(bank).empty());
}

TEST(ClientPosition, AWorkFileThatCannotBeOpenedEndsWithTheFlag) {
    Bank bank("20240310");
    Fixture fx(bank);
    ca::work_file_owner.set(bank.ca(), kOwner);
    Client client("01", "12345678", "06", "20123456789");
    Request request;
    run_position(bank, client, request);  // no work file was created
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "1");
    const std::string message(ca::message_text.get(bank.ca()));
    EXPECT_NE(message.find("no se pudo abrir el archivo de trabajo C:\\VARQ\\sistemas\\temp\\00000001.T42"),
              std::string::npos)
        << message;
    EXPECT_EQ(message.find(kOwner), std::string::npos) << "the owner name is never shown";
    EXPECT_EQ(testkit::read_file(bank.root() / "VARQ" / "SISTEMAS" / "SISTEMA.LOG").find(kOwner), std::string::npos);
    // The run is logged once even when it fails early.
    EXPECT_EQ(bank.run_log("OAHOR154").size(), 1u);

    // The flag is cleared so that the second failure has to set it anew.
    ca::error_flag.set(bank.ca(), "0");
    // Copied in byte by byte because 'X' is not a digit. The program must refuse such a user
    // number, and its message asks for eight digits.
    std::memcpy(bank.ca().data + ca::user_number.offset, "0000001X", 8);
    run_position(bank, client, request);
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "1");
    EXPECT_NE(ca::message_text.get(bank.ca()).find("8 cifras"), std::string_view::npos);
}

TEST(ClientPosition, ALineThatCannotBeWrittenIsShownAndTheWorkGoesOn) {
    Bank bank("20240310");
    ASSERT_EQ(clients::create_position_file('C', kUser), 0);
    Fixture fx(bank);
    ca::work_file_owner.set(bank.ca(), kOwner);
    Client client("01", "12345678", "06", "20123456789");
    Request request;
    // Makes one insert into the .T42 file fail with an I/O error; later inserts go through. The
    // injection is cleared right after the run so that it cannot touch later work.
    rm::inject_status(".T42", rm::kInsert, rm::kIoError, 1);
    run_position(bank, client, request);
    rm::clear_injections();
    const std::vector<std::string> written = lines(bank);
    // Asserted before written[0] is used. The first line left is number 2, "012" followed by
    // "000002", so the failed line's number is not given to another.
    ASSERT_EQ(written.size(), 28u) << "every line but the first";
    EXPECT_TRUE(written[0].starts_with("012000002")) << written[0];
    const std::string log = testkit::read_file(bank.root() / "VARQ" / "SISTEMAS" / "SISTEMA.LOG");
    EXPECT_NE(log.find("TRABAJO"), std::string::npos) << log;
    EXPECT_EQ(log.find(kOwner), std::string::npos);
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "1") << "a position with a missing line is not passed off as whole";
    // In Btrieve, operation 2 is insert and status 2 is an I/O error, so the message names exactly
    // the injected failure.
    EXPECT_NE(ca::message_text.get(bank.ca()).find("OAHOR154: TRABAJO funcion 00002 resultado 2"),
              std::string_view::npos)
        << ca::message_text.get(bank.ca());
}

}  // namespace

// The movement selection OAHOR137: the movements of a date range that the
// selection files choose, copied into OAHOA40.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "layouts/common_area.h"
#include "layouts/movement_record.h"
#include "layouts/movement_selection_record.h"
#include "modules/menu/selection_writer.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "listings_kit.h"

using namespace vq;
using namespace vq::listings_test;

namespace {

// The three 45-byte name areas in the form OAHOR137 receives them: blank-filled, with the drive
// letter at 0 and the file name at 22. They carry no terminating zero, so they must not be read as
// C strings.
struct Names {
    char offices[45], products[45], currencies[45];
    explicit Names(const char* tag) {
        // The pair turns each array into a plain pointer to the member, so the writes reach the
        // struct itself; the array's size is lost on the way, which is why 45 is spelled out
        // below.
        for (auto [area, prefix] : {std::pair{offices, "OFI"}, {products, "PRO"}, {currencies, "MON"}}) {
            std::memset(area, ' ', 45);
            area[0] = 'C';
            const std::string own = std::string(prefix) + tag;
            // There are 23 bytes left from offset 22 on, so prefix and tag together must not be
            // longer than that.
            std::memcpy(area + 22, own.data(), own.size());
        }
    }
};

// Writes the three files that a Names with the same tag points to, so both have to be given the
// same one. A failed ASSERT leaves this function but not the test that called it, which then runs
// on without its files.
void choose(const char* tag, std::vector<std::string> offices, std::vector<std::string> products,
            std::vector<std::string> currencies) {
    std::string error;
    // This folder is 22 characters long, the same as the offset at which Names puts the file name.
    const std::string folder = "C:\\VARQ\\sistemas\\temp\\";
    ASSERT_TRUE(menu::write_selection_file(folder + "OFI" + tag, selection::Kind::Offices, offices, error)) << error;
    ASSERT_TRUE(menu::write_selection_file(folder + "PRO" + tag, selection::Kind::Products, products, error)) << error;
    ASSERT_TRUE(menu::write_selection_file(folder + "MON" + tag, selection::Kind::Currencies, currencies, error))
        << error;
}

int run_selection(Bank& bank, Names& names, const char* from, const char* to, char switch_01 = 'S',
                  char switch_26 = 'S') {
    // Eight bytes each and no terminator: the routine takes fixed-width fields, so `from` and `to`
    // must supply at least eight characters.
    char from_date[8], to_date[8];
    std::memcpy(from_date, from, 8);
    std::memcpy(to_date, to, 8);
    // The areas are matched by position. The switches are passed as the addresses of this
    // function's own parameters, one byte each, which stay valid until the call returns.
    const int rc = host::call("OAHOR137", {bank.ca().area(), call_args::area(names.offices), call_args::area(names.products),
                                           call_args::area(names.currencies), call_args::area(from_date), call_args::area(to_date),
                                           call_args::Area{reinterpret_cast<std::uint8_t*>(&switch_01), 1},
                                           call_args::Area{reinterpret_cast<std::uint8_t*>(&switch_26), 1}});
    host::cancel("OAHOR137");
    return rc;
}

// A movement of an account of office `office`, product "001", currency
// "000"; `operation` is the 6 characters at 45.
movement::Record make_movement(const char* institution, const char* office, long number, const char* date,
                               const char* time, const char* code, const char* operation = "012340",
                               const char* product = "001") {
    movement::Record m;
    // Fields not set below stay character zeros rather than binary ones.
    m.fill('0');
    std::string digits = std::to_string(number);
    // Pads the number to seven digits, 1 becoming "0000001"; it must not have more than seven, as
    // the count of zeros is unsigned.
    digits.insert(0, 7 - digits.size(), '0');
    // 4 + 3 + 3 + 3 + 7 + 1 = 21 characters, in the order institution, office, product, currency,
    // number and check character.
    movement::account_key.set(m, std::string(institution) + office + product + "000" + digits + "7");
    movement::movement_date.set(m, std::stoll(date));
    movement::movement_time.set(m, std::stoll(time));
    movement::office.set(m, office);
    movement::movement_code.set(m, code);
    movement::operation.set(m, operation);
    movement::amount.set(m, d("125.50"));
    movement::description.set(m, "DEPOSITO EN EFECTIVO");
    movement::debit_credit_class.set(m, movement::kCredit);
    return m;
}

// Each selected movement as "account-key date code operation".
std::vector<std::string> selected(Bank& bank) {
    // The selected record puts the currency ahead of the office and product, so 0001 001 001 000
    // 0000001 7 reads back as "000100000100100000017". The operation loses its first character:
    // "012340" shows as "12340".
    std::vector<std::string> out;
    for (const std::string& r : bank.records("OAHOA40", movement_selection::kSize))
        out.push_back(r.substr(0, 21) + " " + r.substr(21, 8) + " " + r.substr(40, 2) + " " + r.substr(42, 5));
    return out;
}

TEST(MovementSelection, EachMovementIsCarriedFieldByField) {
    Bank bank;
    choose("1", {"001"}, {"001"}, {"000"});
    // Every byte of the movement tells its position: 'A' + offset % 26,
    // within a valid key, date and code.
    movement::Record m;
    for (std::size_t i = 0; i < movement::kSize; ++i) m.bytes[i] = static_cast<std::uint8_t>('A' + i % 26);
    // These overwrites make the movement one that the selection takes: the chosen office, product
    // and currency, and a date inside the range. The operation keeps its letters and so is not
    // zero.
    std::memcpy(m.bytes + 0, "0001", 4);
    std::memcpy(m.bytes + 4, "001", 3);
    std::memcpy(m.bytes + 7, "001", 3);
    std::memcpy(m.bytes + 10, "000", 3);
    std::memcpy(m.bytes + 21, "20240310", 8);
    std::memcpy(m.bytes + 40, "05", 2);
    bank.insert("OAHOA04", m);
    Names names("1");
    run_selection(bank, names, "20240301", "20240331");
    ASSERT_EQ(ca::error_flag.get(bank.ca()), "0") << ca::message_text.get(bank.ca());

    const std::string mv(reinterpret_cast<const char*>(m.bytes), movement::kSize);
    // The pieces are listed in the order of the selected record and make 146 bytes. Bytes 29 to 36
    // of the movement are not carried and leave eight blanks; bytes 45, 90 to 104, 121 to 128 and
    // 165 are dropped without a gap.
    const std::string expected = mv.substr(0, 4) + mv.substr(10, 3) + mv.substr(4, 3) + mv.substr(7, 3) +
                                 mv.substr(13, 8) + mv.substr(21, 8) + std::string(8, ' ') + mv.substr(37, 3) +
                                 mv.substr(40, 2) + mv.substr(46, 5) + mv.substr(42, 3) + mv.substr(51, 39) +
                                 mv.substr(105, 16) + mv.substr(129, 36) + mv.substr(166, 5);
    ASSERT_EQ(expected.size(), movement_selection::kSize);
    EXPECT_EQ(bank.records("OAHOA40", movement_selection::kSize), std::vector<std::string>{expected});
    EXPECT_EQ(ca::current_program_name.get(bank.ca()), std::string("OAHOR137") + std::string(27, ' '));
    ASSERT_EQ(bank.run_log().size(), 1u);
    EXPECT_NE(bank.run_log()[0].find("OAHOR137"), std::string::npos);
}

TEST(MovementSelection, DatesSwitchesAndSelectionFilesDecide) {
    Bank bank;
    choose("2", {"001", "002"}, {"001"}, {"000"});
    bank.insert("OAHOA04", make_movement("0001", "001", 1, "20240229", "10000000", "05"));  // before the range
    bank.insert("OAHOA04", make_movement("0001", "001", 1, "20240301", "09000000", "01", "000000"));  // switch
    // Same code as the movement above, but its operation is not zero, so the 'N' for code 01 does
    // not drop it.
    bank.insert("OAHOA04", make_movement("0001", "001", 1, "20240301", "09300000", "01"));  // with an operation
    bank.insert("OAHOA04", make_movement("0001", "002", 2, "20240305", "11000000", "26", "000000"));  // switch
    bank.insert("OAHOA04", make_movement("0001", "003", 3, "20240306", "12000000", "05"));  // office not chosen
    // The office is chosen here, but product "002" is not: a movement has to pass all three files.
    bank.insert("OAHOA04", make_movement("0001", "002", 2, "20240306", "13000000", "05", "012340", "002"));
    bank.insert("OAHOA04", make_movement("0001", "002", 2, "20240331", "23000000", "02"));  // the last day
    bank.insert("OAHOA04", make_movement("0001", "001", 1, "20240401", "08000000", "05"));  // ends the walk

    Names names("2");
    // Of the eight movements two remain, which also shows that the last day of the range is
    // included.
    run_selection(bank, names, "20240301", "20240331", 'N', 'N');
    EXPECT_EQ(selected(bank), (std::vector<std::string>{
                                  "000100000100100000017 20240301 01 12340",
                                  "000100000200100000027 20240331 02 12340",
                              }));
}

TEST(MovementSelection, AnySwitchButNKeepsTheMovementsWithoutOperation) {
    Bank bank;
    choose("7", {"001", "002"}, {"001"}, {"000"});
    bank.insert("OAHOA04", make_movement("0001", "001", 1, "20240301", "09000000", "01", "000000"));
    bank.insert("OAHOA04", make_movement("0001", "002", 2, "20240305", "11000000", "26", "000000"));
    Names names("7");
    // Neither a small n nor a blank counts as 'N'; the comparison is exact, so both movements with
    // a zero operation stay.
    run_selection(bank, names, "20240301", "20240331", 'n', ' ');
    EXPECT_EQ(selected(bank).size(), 2u);
}

TEST(MovementSelection, TheWalkRunsOnIntoTheNextInstitution) {
    Bank bank;
    choose("3", {"001"}, {"001"}, {"000"});
    bank.insert("OAHOA04", make_movement("0001", "001", 1, "20240310", "10000000", "05"));
    bank.insert("OAHOA04", make_movement("0002", "001", 4, "20240215", "10000000", "05"));  // before the range
    bank.insert("OAHOA04", make_movement("0002", "001", 4, "20240311", "10000000", "05"));
    bank.insert("OAHOA04", make_movement("0002", "001", 4, "20240401", "10000000", "05"));  // ends it
    // In range and of a chosen office, yet not selected: the late movement of institution 0002
    // ended the whole walk, not just that institution's part. A movement before the range, by
    // contrast, is merely passed over.
    bank.insert("OAHOA04", make_movement("0003", "001", 5, "20240312", "10000000", "05"));
    Names names("3");
    run_selection(bank, names, "20240301", "20240331");
    EXPECT_EQ(selected(bank), (std::vector<std::string>{
                                  "000100000100100000017 20240310 05 12340",
                                  "000200000100100000047 20240311 05 12340",
                              }));
}

TEST(MovementSelection, NothingInRangeInsertsNothing) {
    Bank bank;
    choose("4", {"001"}, {"001"}, {"000"});
    bank.insert("OAHOA04", make_movement("0001", "001", 1, "20240310", "10000000", "05"));
    Names names("4");
    // Both runs write to the same OAHOA40, so the one check after them covers a record inserted by
    // either.
    run_selection(bank, names, "20240201", "20240229");  // to date before every movement
    run_selection(bank, names, "20240331", "20240301");  // from date after to date
    EXPECT_TRUE(selected(bank).empty());
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "0");
}

TEST(MovementSelection, AFailedInsertEndsWithTheFlagAfterTheSpecialClose) {
    Bank bank;
    choose("5", {"001"}, {"001"}, {"000"});
    bank.insert("OAHOA04", make_movement("0001", "001", 1, "20240310", "10000000", "05"));
    // Gives the walk a second movement it could select, so that the empty result shows it did not
    // go on after the failure.
    bank.insert("OAHOA04", make_movement("0001", "001", 1, "20240311", "10000000", "05"));
    std::vector<std::string> calls;
    rm::inject_status("OAHOA40", rm::kInsert, rm::kIoError, 1);
    // Set after the movements are stored, so that the calls made while preparing the file are not
    // recorded.
    host::set_observer([&](host::Event e, std::string_view name) {
        if (e == host::Event::Call && (name == "OAHOA40" || name == "OAHOA04" || name == "Smena04"))
            calls.emplace_back(name);
    });
    Names names("5");
    run_selection(bank, names, "20240301", "20240331");
    // Observer and injected failure are removed before the checks, because reading the records and
    // the run log back goes through the host again.
    host::set_observer({});
    rm::clear_injections();
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "1");
    EXPECT_NE(ca::message_text.get(bank.ca()).find("OAHOR137: OAHOA40 funcion 00002 resultado 2"),
              std::string_view::npos)
        << ca::message_text.get(bank.ca());
    // The walk stopped at the failed insert: its read, the insert, the
    // close with key number "9999", then both files closed and the run log.
    const std::vector<std::string> tail(calls.end() - 6, calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"OAHOA04", "OAHOA40", "OAHOA40", "OAHOA04", "OAHOA40", "Smena04"}));
    EXPECT_TRUE(selected(bank).empty());
    EXPECT_EQ(bank.run_log().size(), 1u);
}

TEST(MovementSelection, ANameOutsideTheTemporaryFolderIsRefused) {
    Bank bank;
    choose("6", {"001"}, {"001"}, {"000"});
    bank.insert("OAHOA04", make_movement("0001", "001", 1, "20240310", "10000000", "05"));
    Names names("6");
    // Replaces "PRO6" with a 13-character name that climbs out of the folder. The proper files
    // exist, so the name is the one thing to refuse, and the message has to say which of the three
    // it was.
    std::memcpy(names.products + 22, "..\\..\\DATOS\\X", 13);
    run_selection(bank, names, "20240301", "20240331");
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "1");
    EXPECT_NE(ca::message_text.get(bank.ca()).find("productos"), std::string_view::npos);
    EXPECT_TRUE(selected(bank).empty());
}

}  // namespace

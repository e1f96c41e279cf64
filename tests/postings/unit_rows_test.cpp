// The unit rows of a fixed-term posting: the suspension row, the unit
// count, issuing with the office's counter and the check digit, closing,
// and every failure reported with the flag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layouts/decimal.h"
#include "platform/rm/btrieve.h"
#include "postings_kit.h"

namespace vq::postings_kit {
namespace {

Decimal dec(const char* s) { return Decimal::parse(s); }

// Slots count from 1. The amount divides a row's amount to give its units, and the limit is the
// first date the slot no longer serves. Slot 1 with a limit of 00000000 serves every date.
void set_slot(Items& it, int k, const char* amount, const char* limit) {
    hold_parameter::unit_slot::amount.set(hold_parameter::unit(it.hold_parameters.span(), k), dec(amount));
    hold_parameter::unit_slot::limit_date.set(hold_parameter::unit(it.hold_parameters.span(), k), dec(limit));
}

// Rows issued for the account by an issuing operation ("01") after the
// pending rows given.
std::vector<unit::Record> issued(Bank& bank, Items& it, const std::vector<pending::Record>& rows) {
    // The call reads the rows from the file, so they go in first. The flag is expected and not
    // asserted, because a gtest ASSERT cannot stand in a function that returns a value; the units
    // come back even after a failure.
    for (const pending::Record& r : rows) bank.put_row(r);
    bank.unit_rows(it);
    EXPECT_EQ(bank.flag(), "0") << bank.message();
    return bank.units();
}

// The order is that of units(), by unit number, which need not be the order of age.
std::vector<std::string> states(const std::vector<unit::Record>& units) {
    std::vector<std::string> out;
    for (const unit::Record& u : units) out.emplace_back(unit::state.get(u));
    return out;
}

TEST(UnitRows, SuspensionKeepsTheAccountAloneUpToItsDate) {
    struct Case {
        const char* date;  // none: no suspension row
        std::size_t rows;
    };
    // The row of 500.00 makes one unit when nothing suspends the account. A suspension dated on
    // the process date still holds and one dated 20240130 no longer does, so the date itself
    // belongs to the suspension.
    for (const Case& k : {Case{nullptr, 1}, Case{"20240130", 1}, Case{kProcessDate, 0}, Case{"20240201", 0}}) {
        SCOPED_TRACE(k.date == nullptr ? "none" : k.date);
        Bank bank;
        Items it = fixed_term_items("01");
        if (k.date != nullptr) bank.put_suspension(kFixedTermKey, k.date);
        EXPECT_EQ(issued(bank, it, {row(it, "01", "2", "500.00")}).size(), k.rows);
    }
}

TEST(UnitRows, TheUnitCountTakesTheSlotOfTheRowsDateAndCutsTheQuotient) {
    struct Case {
        const char* what;
        // Edits the fixture's slot table before the call. An empty function leaves the table as it
        // comes, with 500.00 as the unit on the process date.
        std::function<void(Items&)> table;
        std::vector<std::pair<const char*, const char*>> rows;  // entry date, amount
        std::size_t issued;
    };
    const Case cases[] = {
        {"1,499.99 over 500.00 is 2", [](Items&) {}, {{kProcessDate, "1499.99"}}, 2},
        {"a quotient of 1.999 is cut to 1", [](Items& it) { set_slot(it, 1, "1000.00", "00000000"); },
         {{kProcessDate, "1999.99"}}, 1},
        {"slot 1 without a limit serves every date",
         [](Items& it) {
             // Slot 1 gives 2 units for each row, 4 together. Slot 2 would give 10 for a row, so a
             // wrong choice on either date shows in the count.
             set_slot(it, 1, "500.00", "00000000");
             set_slot(it, 2, "100.00", "20991231");
         },
         {{"20240101", "1000.00"}, {"20301231", "1000.00"}}, 4},
        {"the first slot whose limit is later than the date",
         [](Items& it) {
             // The limit itself is outside the slot: on 20240130 slot 1 gives 500.00 / 100.00 = 5,
             // on 20240131 slot 2 gives 500.00 / 250.00 = 2, and the sum is 7.
             set_slot(it, 1, "100.00", "20240131");
             set_slot(it, 2, "250.00", "20240201");
         },
         {{"20240130", "500.00"}, {"20240131", "500.00"}}, 7},
        {"on or after slot 6's limit slot 8, never slot 7",
         [](Items& it) {
             // Slot 6 is written here and again on the next line, where its limit becomes the
             // row's own date. With all six slots used up, slot 8 gives 1000.00 / 250.00 = 4; slot
             // 7 would give 100.
             for (int k = 1; k <= 6; ++k) set_slot(it, k, "100.00", "20230101");
             set_slot(it, 6, "100.00", "20240131");
             set_slot(it, 7, "10.00", "20991231");
             set_slot(it, 8, "250.00", "00000000");
         },
         {{"20240131", "1000.00"}}, 4},
        {"a unit amount of zero counts as one",
         [](Items& it) { set_slot(it, 1, "0.00", "00000000"); }, {{kProcessDate, "3.99"}}, 3},
        {"a negative unit amount counts without its sign",
         [](Items& it) { set_slot(it, 1, "-500.00", "00000000"); }, {{kProcessDate, "1000.00"}}, 2},
        {"zero and negative rows add no units", [](Items&) {},
         {{kProcessDate, "0.00"}, {kProcessDate, "-600.00"}, {"20240201", "1000.00"}}, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Bank bank;
        Items it = fixed_term_items("01");
        k.table(it);
        std::vector<pending::Record> rows;
        std::int64_t n = 0;
        for (auto [date, amount] : k.rows) {
            pending::Record r = row(it, "01", "2", amount);
            // The entry date picks the slot row by row, so the expected count is the sum of
            // quotients that may each have another divisor.
            pending::entry_date.set(r, dec(date));
            pending::detail_code.set(r, ++n);  // rows of one account apart in key
            rows.push_back(r);
        }
        EXPECT_EQ(issued(bank, it, rows).size(), k.issued);
    }
}

TEST(UnitRows, TheCountEndsAtTheFirstRowOfAnotherAccount) {
    // The file holds the rows of one operation: another account's row
    // ends the count, before the account's rows as after them.
    for (const char* other : {kEarlierKey, kLaterKey}) {
        SCOPED_TRACE(other);
        Bank bank;
        Items it = fixed_term_items("01");
        bank.put_row(row(other, "01", "2", "5000.00"));
        // After the account's row the foreign one changes nothing and 1000.00 / 500.00 gives 2;
        // before it, the count stops at 0. If the foreign 5000.00 were counted, it would show as
        // ten more units. Comparing pointers is enough here, as other is one of the two constants.
        EXPECT_EQ(issued(bank, it, {row(it, "01", "2", "1000.00")}).size(), other == kLaterKey ? 2u : 0u);
    }
}

TEST(UnitRows, UnderCapitalisationTheBlockAmountIsCountedWithTheProcessDatesSlot) {
    Bank bank;
    // Must be set before the call, because this word is what turns the count from the pending rows
    // to the block's amount.
    ca::context_word.set(bank.ca(), ca::kCapitalisation);
    Items it = fixed_term_items("01");
    set_slot(it, 1, "400.00", "20240131");
    set_slot(it, 2, "300.00", "20991231");  // the slot of the process date
    // 1250.00 / 300.00 is cut to 4. The wrong readings give other numbers: slot 1 would give 3,
    // and the pending row's 9000.00 would give 30.
    block::slot<30>.set(it.block, dec("1250.00"));
    EXPECT_EQ(issued(bank, it, {row(it, "01", "2", "9000.00")}).size(), 4u);
}

TEST(UnitRows, IssuedRowsCarryTheOfficesSequenceAndTheirCheckDigit) {
    Bank bank;
    Items it = fixed_term_items("01");
    block::slot<1>.set(it.block, dec("1000.00"));
    const std::vector<unit::Record> units = issued(bank, it, {row(it, "01", "2", "1000.00")});
    ASSERT_EQ(units.size(), 2u);

    // The unit number 0001 001 2024 00000001 6, the account, the issue, the
    // operation amount, open, then the stamps (user 42, station 7, the
    // clock's time, the process date).
    EXPECT_EQ(text(units[0].span().first(20)), "0001001202400000001" "6");
    EXPECT_EQ(text(units[0].span().subspan(20, 31)), "0010010010000123" "5" "20240131" "000042");
    // Each unit stands for 500.00, yet the row carries the whole 1000.00 of the operation.
    EXPECT_EQ(amount_text(units[0].span().subspan(51, 8)), "1000.00");
    EXPECT_EQ(text(units[0].span().subspan(59, 25)), "111" "00000000" "00000000" "00" "0000");
    EXPECT_EQ(unit::stamp_user.get(units[0]).str(), "42");
    EXPECT_EQ(unit::stamp_station.get(units[0]).str(), "7");
    EXPECT_EQ(unit::stamp_marker.get(units[0]), "1");
    EXPECT_EQ(unit::stamp_time.get(units[0]).str(), kClockTime);
    EXPECT_EQ(unit::stamp_date.get(units[0]).str(), kProcessDate);
    EXPECT_EQ(unit::sequence.num(units[1]), 2);

    // The office's counter of the year: created with 1, then updated to 2.
    const std::vector<unit_counter::Record> counters = bank.counters();
    ASSERT_EQ(counters.size(), 1u);
    EXPECT_EQ(text(counters[0].span().first(19)), "0001" "2024" "001" "00000002");
    EXPECT_EQ(unit_counter::stamp_user.get(counters[0]).str(), "42");
    EXPECT_EQ(unit_counter::stamp_station.get(counters[0]).str(), "7");
    EXPECT_EQ(unit_counter::stamp_date.get(counters[0]).str(), kProcessDate);

    // A second call goes on from the counter.
    bank.unit_rows(it);
    // The pending row is still in the file, so the second call counts the same 1000.00 again and
    // issues sequences 3 and 4.
    ASSERT_EQ(bank.units().size(), 4u);
    EXPECT_EQ(unit_counter::last_sequence.num(bank.counters()[0]), 4);
}

TEST(UnitRows, TwoOfficesInOneYearKeepTwoCounters) {
    Bank bank;
    Items it = fixed_term_items("01");
    bank.put_row(row(it, "01", "2", "500.00"));
    bank.unit_rows(it);
    // Only the operating office changes between the calls. The account and its pending row stay,
    // so each call issues one unit of 500.00, and the second office starts again at 1.
    block::operating_office.set(it.block, "002");
    bank.unit_rows(it);
    ASSERT_EQ(bank.flag(), "0") << bank.message();

    const std::vector<unit_counter::Record> counters = bank.counters();
    ASSERT_EQ(counters.size(), 2u);
    // The counter holds the year before the office, while the unit number holds the office before
    // the year. The two 19-byte prefixes therefore differ for the same office and year.
    EXPECT_EQ(text(counters[0].span().first(19)), "0001" "2024" "001" "00000001");
    EXPECT_EQ(text(counters[1].span().first(19)), "0001" "2024" "002" "00000001");
    const std::vector<unit::Record> units = bank.units();
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(text(units[0].span().first(19)), "0001" "001" "2024" "00000001");
    EXPECT_EQ(text(units[1].span().first(19)), "0001" "002" "2024" "00000001");
}

TEST(UnitRows, TheCheckDigitWeighsSevenDownToTwo) {
    // The weights run 7, 6, 5, 4, 3, 2 from the left and then start over, so the date 20240131,
    // which begins on a 7, adds 14 + 10 + 16 + 2 + 21 + 6 = 69. The whole sum is 159 = 14 x 11 +
    // 5, and R is that remainder by 11. These are the values of the first row issued in the test
    // above, which carries the same digit 6.
    const std::string fixture = std::string("0001") + "001" + "001" + "001" + "001" + "0000123" + "5" + "20240131" +
                                "00000001" + "000042";
    ASSERT_EQ(fixture.size(), unit::kCheckSourceSize);
    EXPECT_EQ(unit::check_sum(fixture), 159);  // R = 5
    EXPECT_EQ(unit::check_digit(fixture), '6');
    // R = 0, 9 and 10.
    EXPECT_EQ(unit::check_digit("00"), '1');
    // The second character weighs 6, so 7 x 6 = 42, which leaves 9 by 11, and the digit is 0. In
    // the same way 9 x 6 = 54 leaves 10, and the digit is 1.
    EXPECT_EQ(unit::check_sum("07"), 42);
    EXPECT_EQ(unit::check_digit("07"), '0');
    EXPECT_EQ(unit::check_sum("09"), 54);
    EXPECT_EQ(unit::check_digit("09"), '1');
    // The weights start again at 7 on the seventh character.
    EXPECT_EQ(unit::check_sum("0000001"), 7);
}

TEST(UnitRows, TheProductsFlagsKeepRowsFromBeingIssuedOrClosed) {
    struct Case {
        const char* code;
        const char* flag_0e;
        const char* flag_0f;
        std::vector<std::string> states;  // after the call, the open row put first
    };
    const Case cases[] = {
        {"01", "O", "N", {"1"}},        // issued only for "22"
        {"22", "O", "N", {"1", "1"}},   // "22" issues
        {"01", "N", "N", {"1", "1"}},
        {"02", "N", "M", {"1"}},        // never closed
        {"02", "N", "N", {"9"}},
        {"03", "N", "M", {"1"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.code) + " " + k.flag_0e + k.flag_0f);
        Bank bank;
        Items it = fixed_term_items(k.code);
        hold_parameter::reason_flag.set(it.hold_parameters, k.flag_0e);
        hold_parameter::unit_close_flag.set(it.hold_parameters, k.flag_0f);
        // One open row from before the call: an issuing code leaves it at 1 and may add a second,
        // a closing code turns it to 9 or leaves it alone.
        bank.put_unit(unit_row(kFixedTermKey, 7, "20230115", "000001", "1"));
        // 500.00 is one unit, enough to issue one row or to close the one that is open, so a row
        // missing or left open is the flags' doing.
        bank.put_row(row(it, k.code, "2", "500.00"));
        bank.unit_rows(it);
        EXPECT_EQ(bank.flag(), "0") << bank.message();
        EXPECT_EQ(states(bank.units()), k.states);
    }
}

TEST(UnitRows, ClosingTakesTheAccountsOpenRowsOldestFirst) {
    struct Case {
        const char* code;
        const char* pending;  // amount of the account's pending row; none: no row
        // The first state belongs to the row closed before the call, so it is 9 even where the
        // call closes nothing.
        std::vector<std::string> states;  // the account's rows oldest first, then the other account's
    };
    // N is the pending amount over the 500.00 unit, cut to a whole number: 1000.00 closes the two
    // oldest open rows, 499.99 closes none. Code 03 needs no pending row, while 18 without one has
    // nothing to close.
    const Case cases[] = {
        {"03", nullptr, {"9", "9", "9", "9", "1"}},     // every open row, whatever N
        {"02", "3000.00", {"9", "9", "9", "9", "1"}},   // N = 6, three open rows: all, then the end
        {"02", "1500.00", {"9", "9", "9", "9", "1"}},   // N = 3 with three open rows
        {"15", "1000.00", {"9", "9", "9", "1", "1"}},   // N = 2
        {"04", "499.99", {"9", "1", "1", "1", "1"}},    // N = 0 closes none
        {"18", nullptr, {"9", "1", "1", "1", "1"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.code) + " " + (k.pending ? k.pending : "-"));
        Bank bank;
        Items it = fixed_term_items(k.code);
        bank.put_unit(unit_row(kFixedTermKey, 1, "20230110", "000001", "1"));
        // Sequence 2 is older than sequence 1, so a walk by unit number and a walk by age meet the
        // rows in different orders.
        bank.put_unit(unit_row(kFixedTermKey, 2, "20230105", "000002", "9"));  // closed before, oldest
        bank.put_unit(unit_row(kFixedTermKey, 3, "20230120", "000003", "1"));
        bank.put_unit(unit_row(kFixedTermKey, 4, "20230125", "000004", "1"));
        // The oldest date of all stands on another account's row. A walk that went by date alone
        // would close this one first.
        bank.put_unit(unit_row(kLaterKey, 5, "20230101", "000005", "1"));
        if (k.pending != nullptr) bank.put_row(row(it, k.code, "2", k.pending));
        bank.unit_rows(it);
        ASSERT_EQ(bank.flag(), "0") << bank.message();

        // Key 0 order is the unit number's, sequences 1 to 5; by age the
        // account's rows are 2 (closed before), 1, 3, 4.
        const std::vector<unit::Record> units = bank.units();
        ASSERT_EQ(units.size(), 5u);
        const std::vector<std::string> by_age = {std::string(unit::state.get(units[1])), std::string(unit::state.get(units[0])),
                                                 std::string(unit::state.get(units[2])), std::string(unit::state.get(units[3])),
                                                 std::string(unit::state.get(units[4]))};
        EXPECT_EQ(by_age, k.states);
        // Closing takes no new unit number, so no counter record is created.
        EXPECT_TRUE(bank.counters().empty());
    }
}

TEST(UnitRows, AClosedRowCarriesTheClosingOperationAndStamps) {
    Bank bank;
    Items it = fixed_term_items("03");
    block::operation_number.set(it.block, std::int64_t{123456});
    bank.put_unit(unit_row(kFixedTermKey, 1, "20230110", "000001", "1"));
    bank.unit_rows(it);
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    const std::vector<unit::Record> units = bank.units();
    ASSERT_EQ(units.size(), 1u);
    // Everything up to the state stays as issued.
    EXPECT_EQ(text(units[0].span().first(59)), text(unit_row(kFixedTermKey, 1, "20230110", "000001", "1").span().first(59)));
    // The operation number 123456 is split over two fields, 12 and 3456. Of the two dates that are
    // zero in a newly issued row, only the second is filled.
    EXPECT_EQ(text(units[0].span().subspan(59, 25)), "9" "11" "00000000" "20240131" "12" "3456");
    EXPECT_EQ(unit::stamp_user.get(units[0]).str(), "42");
    EXPECT_EQ(unit::stamp_time.get(units[0]).str(), kClockTime);
    EXPECT_EQ(unit::stamp_date.get(units[0]).str(), kProcessDate);
}

TEST(UnitRows, AUnitNumberThatExistsIsTheMessageAndNothingIsKept) {
    Bank bank;
    Items it = fixed_term_items("01");
    // The row the call would issue first, already in the file.
    unit::Record existing = unit_row(kFixedTermKey, 1, kProcessDate, "000042", "1");
    // With the digit 6 the row matches what the call forms for sequence 1, date 20240131 and
    // operation 000042, so the first insert meets it.
    unit::check_digit_field.set(existing, "6");
    bank.put_unit(existing);
    bank.put_row(row(it, "01", "2", "1000.00"));
    bank.unit_rows(it);
    EXPECT_EQ(bank.message_code(), "000000283");
    EXPECT_NE(bank.flag(), "0");
    ASSERT_EQ(bank.units().size(), 1u);
    EXPECT_TRUE(bank.counters().empty());  // the counter's update went with the call
}

TEST(UnitRows, AFileFailureSetsTheFlagNamesTheRoutineAndKeepsNothing) {
    struct Case {
        const char* what;
        const char* code;
        const char* file;
        int operation;
        // The matching calls let through before the failing one. With 1, the second insert or
        // update fails after the first has already changed the file.
        int skip;
        const char* message;
    };
    // The function in each message is the number of the file operation, such as 00005 for an equal
    // read and 00002 for an insert; the result 84 is the injected locked status.
    const Case cases[] = {
        {"suspension row", "01", "OAHOA88", rm::kGetEqual, 0, "OAHOA88 funcion 00005 resultado 84"},
        {"pending walk start", "01", "OAHOA99", rm::kGetGreaterOrEqual, 0, "OAHOA99 funcion 00009 resultado 84"},
        {"pending walk next", "01", "OAHOA99", rm::kGetNext, 0, "OAHOA99 funcion 00006 resultado 84"},
        {"counter read", "01", "OAHOA48", rm::kGetEqual, 0, "OAHOA48 funcion 00005 resultado 84"},
        {"counter insert", "01", "OAHOA48", rm::kInsert, 0, "OAHOA48 funcion 00002 resultado 84"},
        {"counter update", "01", "OAHOA48", rm::kUpdate, 0, "OAHOA48 funcion 00003 resultado 84"},
        {"second unit insert", "01", "OAHOA63", rm::kInsert, 1, "OAHOA63 funcion 00002 resultado 84"},
        {"closing walk", "02", "OAHOA63", rm::kGetGreaterOrEqual, 0, "OAHOA63 funcion 00009 resultado 84"},
        {"closing update", "03", "OAHOA63", rm::kUpdate, 1, "OAHOA63 funcion 00003 resultado 84"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Bank bank;
        Items it = fixed_term_items(k.code);
        // Two open rows, so that closing with code 03 reaches a second update, the one that fails.
        bank.put_unit(unit_row(kFixedTermKey, 1, "20230110", "000001", "1"));
        bank.put_unit(unit_row(kFixedTermKey, 2, "20230111", "000002", "1"));
        // 1000.00 makes two units. One unit would not reach the counter update, which comes with
        // sequence 2, nor the second unit insert.
        bank.put_row(row(it, k.code, "2", "1000.00"));
        // Taken after the set-up and before the call, so equality afterwards means that a first
        // insert or update that had succeeded was undone.
        const std::vector<std::string> before = bank.records("OAHOA63");
        rm::inject_status(k.file, k.operation, rm::kLocked, 1, k.skip);
        bank.unit_rows(it);
        // Cleared before the checks, so that a failure the call did not use up cannot strike the
        // reads below.
        rm::clear_injections();

        EXPECT_EQ(bank.flag(), "1");
        EXPECT_NE(bank.message().find(k.message), std::string::npos) << bank.message();
        EXPECT_NE(bank.message().find("OAHOR104"), std::string::npos) << bank.message();
        EXPECT_EQ(bank.records("OAHOA63"), before);
        // This also covers the failing counter update, where the counter had been created for
        // sequence 1 before the failure.
        EXPECT_TRUE(bank.counters().empty());
    }
}

}  // namespace
}  // namespace vq::postings_kit

// The savings file-access routines on a set-up data root: walks, results,
// the implicit open and the reopen after a close.
#include <gtest/gtest.h>

#include <filesystem>

#include "layouts/account_record.h"
#include "layouts/movement_record.h"
#include "layouts/product_records.h"
#include "platform/host/paths.h"
#include "procedures/file_definitions.h"
#include "platform/rm/btrieve.h"
#include "savings_kit.h"

namespace vq::savings {
namespace {

using kit::SavingsRoot;

constexpr std::string_view kAccount = "0001001001000000012K";  // 20 + check below
std::string account_key(char check = '7') { return std::string(kAccount.substr(0, 20)) + check; }

movement::Record movement_of(const std::string& key, std::int64_t value_date, std::int64_t time, std::int64_t cents) {
    movement::Record m;
    movement::account_key.set(m, key);
    movement::movement_date.set(m, 20260401);
    movement::movement_time.set(m, time);
    movement::office.set(m, "001");
    movement::movement_code.set(m, "05");
    movement::movement_kind.set(m, 0);
    movement::reference_kind.set(m, 0);
    movement::operation.set(m, "000050");
    movement::operation_number.set(m, 1);
    movement::amount.set(m, Decimal(cents, 2));
    movement::operation_date.set(m, value_date);
    movement::value_date.set(m, value_date);
    movement::description.set(m, "DEPOSITO");
    movement::debit_credit_class.set(m, movement::kCredit);
    return m;
}

struct MovementAreas {
    std::uint8_t key1[48], key3[42], key4[42];
};

int oahoa04(ca::CommonArea c, int function, movement::Record& m, MovementAreas& a, int key_number) {
    return access::call(c, "OAHOA04", function, m.span(), {a.key1, a.key3, a.key4}, key_number, -2);
}

class FileAccess : public SavingsRoot {};

TEST_F(FileAccess, WalkOnKeyThreeGivesTheAccountsMovementsInValueDateOrderThenNine) {
    auto c = ca();
    MovementAreas a{};
    const std::string mine = account_key('7'), before = account_key('5'), after = account_key('9');
    // Inserted out of order; a held deposit (value date zero) sorts first.
    const std::int64_t dates[][2] = {{20260320, 500}, {20260105, 100}, {0, 50}, {20260212, 300}, {20260212, 200}};
    for (const auto& d : dates) {
        auto m = movement_of(mine, d[0], 10000000 + d[1], d[1]);
        ASSERT_EQ(oahoa04(c, rm::kInsert, m, a, 0), 0);
    }
    for (const auto& other : {before, after}) {
        auto m = movement_of(other, 20260101, 9000000, 1);
        ASSERT_EQ(oahoa04(c, rm::kInsert, m, a, 0), 0);
    }

    // The key-3 area: account key, a date and 13 zeros.
    movement::Record m;
    std::string start = mine + "00000000" + std::string(13, '0');
    std::copy(start.begin(), start.end(), a.key3);
    int result = oahoa04(c, rm::kGetGreaterOrEqual, m, a, 3);
    std::vector<std::int64_t> seen;
    int reads = 0;
    while (result == 0 && ++reads < 100) {
        // The routine hands the key of the record found back in the area.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(a.key3), 21), std::string(movement::account_key.get(m)));
        if (movement::account_key.get(m) == mine) seen.push_back(movement::amount.get(m).units());
        result = oahoa04(c, rm::kGetNext, m, a, 3);
    }
    EXPECT_EQ(result, rm::kEndOfFile);
    // Value date order; equal value dates by time.
    EXPECT_EQ(seen, (std::vector<std::int64_t>{50, 100, 200, 300, 500}));

    // Backwards from the last record: the initial record of the file comes
    // last on every key, then the account after ours, then our latest.
    ASSERT_EQ(oahoa04(c, rm::kGetLast, m, a, 3), 0);
    EXPECT_EQ(movement::account_key.get(m), std::string(21, '9'));
    ASSERT_EQ(oahoa04(c, rm::kGetPrevious, m, a, 3), 0);
    EXPECT_EQ(movement::account_key.get(m), after);
    ASSERT_EQ(oahoa04(c, rm::kGetPrevious, m, a, 3), 0);
    EXPECT_EQ(movement::amount.get(m).units(), 500);
}

TEST_F(FileAccess, GetLastFromAnAccountKeyAndZerosGivesThatAccountsLatestMovement) {
    // The dormant-interest reversal reads an account's movements backwards:
    // "00013" with the account key and 21 "0", then "00007".
    auto c = ca();
    MovementAreas a{};
    const std::string mine = account_key('3'), before = account_key('2'), empty = account_key('4'),
                      after = account_key('6');
    const std::int64_t own[][2] = {{20260212, 200}, {20260320, 300}, {20260105, 100}};
    for (const auto& d : own) {
        auto m = movement_of(mine, d[0], 10000000, d[1]);
        movement::movement_date.set(m, d[0]);
        ASSERT_EQ(oahoa04(c, rm::kInsert, m, a, 0), 0);
    }
    for (const auto& [other, cents] : {std::pair{before, 7}, std::pair{after, 9}}) {
        auto m = movement_of(other, 20260101, 9000000, cents);
        ASSERT_EQ(oahoa04(c, rm::kInsert, m, a, 0), 0);
    }
    auto from_account = [&](const std::string& key) {
        movement::Record m;
        m.fill('0');
        movement::account_key.set(m, key);
        return m;
    };
    movement::Record m = from_account(mine);
    ASSERT_EQ(oahoa04(c, rm::kGetLast, m, a, 0), 0);
    std::vector<std::int64_t> seen;
    for (int result = 0; result == 0 && movement::account_key.get(m) == mine && seen.size() < 10;
         result = oahoa04(c, rm::kGetPrevious, m, a, 0))
        seen.push_back(movement::amount.get(m).units());
    EXPECT_EQ(seen, (std::vector<std::int64_t>{300, 200, 100}));
    EXPECT_EQ(movement::account_key.get(m), before);  // the walk then meets another account

    // An account without movements: a record of another account.
    m = from_account(empty);
    ASSERT_EQ(oahoa04(c, rm::kGetLast, m, a, 0), 0);
    EXPECT_NE(movement::account_key.get(m), empty);
    // Any other key value: the file's last record, the initial one.
    m.fill(' ');
    ASSERT_EQ(oahoa04(c, rm::kGetLast, m, a, 0), 0);
    EXPECT_EQ(std::string(m.view()), file_definitions::initial_movement_record());
}

TEST_F(FileAccess, ProductReadsAndResults) {
    auto c = ca();
    product::Record p;
    std::uint8_t area[10];
    product::key.set(p, "0001001000");
    product::calculation_kind.set(p, "9");
    ASSERT_EQ(access::call(c, "OAHOA01", rm::kInsert, p.span(), {area}, 0, 0), 0);
    // A second product with the same key 0 is refused: the key is unique.
    EXPECT_EQ(access::call(c, "OAHOA01", rm::kInsert, p.span(), {area}, 0, 0), rm::kDuplicateKey);

    product::Record q;
    product::key.set(q, "0001999000");
    EXPECT_EQ(access::call(c, "OAHOA01", rm::kGetEqual, q.span(), {area}, 0, -2), rm::kKeyNotFound);
    product::key.set(q, "0001001000");
    ASSERT_EQ(access::call(c, "OAHOA01", rm::kGetEqual, q.span(), {area}, 0, -2), 0);
    EXPECT_EQ(product::calculation_kind.get(q), "9");
    // A function no caller sends answers 1 and does nothing.
    EXPECT_EQ(access::call(c, "OAHOA01", 14, q.span(), {area}, 0, 0), rm::kInvalidOperation);
}

TEST_F(FileAccess, AClosedRoutineReopensOnItsNextCall) {
    auto c = ca();
    product::Record p;
    std::uint8_t area[10];
    product::key.set(p, "0001003000");
    ASSERT_EQ(access::call(c, "OAHOA01", rm::kInsert, p.span(), {area}, 0, 0), 0);
    EXPECT_TRUE(is_open("OAHOA01"));
    EXPECT_EQ(access::call(c, "OAHOA01", rm::kClose, p.span(), {area}, 0, 0), 0);
    EXPECT_FALSE(is_open("OAHOA01"));
    // A close of a closed file, and a close with key number 9999, are plain.
    EXPECT_EQ(access::call(c, "OAHOA01", rm::kClose, p.span(), {area}, 9999, 0), 0);
    product::Record q;
    product::key.set(q, "0001003000");
    EXPECT_EQ(access::call(c, "OAHOA01", rm::kGetEqual, q.span(), {area}, 0, -2), 0);
    EXPECT_TRUE(is_open("OAHOA01"));
}

// A routine's open file belongs to the data root it was opened under: once
// the drive is mapped onto another root, the next call is answered from
// that root (here one never set up: no catalogue, 12), never from the file
// still open; the end of the other session closes the routines.
TEST_F(FileAccess, ARoutineFollowsItsDriveOntoAnotherDataRoot) {
    product::Record p;
    std::uint8_t area[10];
    product::key.set(p, "0001005000");
    ASSERT_EQ(access::call(ca(), "OAHOA01", rm::kInsert, p.span(), {area}, 0, 0), 0);
    ASSERT_TRUE(is_open("OAHOA01"));
    {
        testkit::HostFixture other;
        product::Record q;
        product::key.set(q, "0001005000");
        EXPECT_EQ(access::call(other.ca(), "OAHOA01", rm::kGetEqual, q.span(), {area}, 0, -2), rm::kFileNotFound);
        EXPECT_FALSE(is_open("OAHOA01"));
        ASSERT_EQ(access::call(ca(), "OAHOA01", rm::kGetEqual, q.span(), {area}, 0, -2), rm::kFileNotFound);
        host::set_drive_root('C', root());
        ASSERT_EQ(access::call(ca(), "OAHOA01", rm::kGetEqual, q.span(), {area}, 0, -2), 0);
        EXPECT_TRUE(is_open("OAHOA01"));
    }
    EXPECT_FALSE(is_open("OAHOA01")) << "the end of a session closes the routines' files";
    host::set_drive_root('C', root());
}

TEST_F(FileAccess, UpdateAfterAReadOnAnotherKeyArea) {
    auto c = ca();
    account::Record acc;
    account::key.set(acc, "0001002001000000034" "5");
    account::set_creation_values(acc, 1, 1);
    account::holder_document_kind.set(acc, "01");
    account::holder_document_number.set(acc, "40404040");
    std::uint8_t a1[29], a2[12], a3[44], a4[24], a5[22], a6[21];
    auto call = [&](int f, account::Record& r, int key) {
        return access::call(c, "OAHOA02", f, r.span(), {a1, a2, a3, a4, a5, a6}, key, 0);
    };
    ASSERT_EQ(call(rm::kInsert, acc, 0), 0);
    // Key 5 (institution + holder identification) from the fourth area.
    account::Record r;
    std::string key5 = "0001" "01" "40404040";
    key5.resize(24, ' ');
    std::copy(key5.begin(), key5.end(), a4);
    ASSERT_EQ(call(rm::kGetGreaterOrEqual, r, 5), 0);
    EXPECT_EQ(account::key.get(r), account::key.get(acc));
    account::balance.set(r, Decimal(12345, 2));
    EXPECT_EQ(call(rm::kUpdate, r, 0), 0);
    account::Record back;
    account::key.set(back, account::key.get(acc));
    ASSERT_EQ(call(rm::kGetEqual, back, 0), 0);
    EXPECT_EQ(account::balance.get(back), Decimal(12345, 2));
}

TEST_F(FileAccess, AFileReplacedWhileOpenIsOpenedAgain) {
    // The record manager ends the routine's session when the file is
    // created anew; the routine must not answer "not open" from then on.
    auto c = ca();
    product::Record p;
    std::uint8_t area[10];
    product::key.set(p, "0001004000");
    ASSERT_EQ(access::call(c, "OAHOA01", rm::kInsert, p.span(), {area}, 0, 0), 0);
    ASSERT_EQ(access::call(c, "OAHOA01", rm::kGetEqual, p.span(), {area}, 0, -2), 0);
    const file_definitions::CatalogueEntry* e = file_definitions::find_file("OAHOA01");
    auto replace = [&] {
        ASSERT_EQ(rm::create(file_definitions::windows_path(*e, 'C'), e->layout(), c), 0);
    };
    replace();
    // A get-next has lost its position: 3, and the file counts as closed.
    EXPECT_EQ(access::call(c, "OAHOA01", rm::kGetNext, p.span(), {area}, 0, -2), rm::kNotOpen);
    EXPECT_FALSE(is_open("OAHOA01"));
    // The next call reads the new, empty file.
    EXPECT_EQ(access::call(c, "OAHOA01", rm::kGetEqual, p.span(), {area}, 0, -2), rm::kKeyNotFound);
    EXPECT_TRUE(is_open("OAHOA01"));
    // A call that finds its own record goes to the new file at once.
    replace();
    EXPECT_EQ(access::call(c, "OAHOA01", rm::kInsert, p.span(), {area}, 0, 0), 0);
    EXPECT_EQ(access::call(c, "OAHOA01", rm::kGetEqual, p.span(), {area}, 0, -2), 0);
}

TEST_F(FileAccess, AFailedImplicitOpenPassesTheOpensStatus) {
    auto c = ca();
    ASSERT_EQ(rm::remove("C:\\VARQ\\DATOS\\OAHOA03.DAT"), 0);
    rate::Record r;
    std::uint8_t area[18];
    rate::key0.set(r, "0001001000001000000102026010");
    EXPECT_EQ(access::call(c, "OAHOA03", rm::kGetEqual, r.span(), {area}, 0, -2), rm::kFileNotFound);
    EXPECT_FALSE(is_open("OAHOA03"));
    // A record manager that refuses the open: its status, not "not open".
    rm::inject_status("OAHOA87", rm::kOpen, rm::kLocked, 1);
    std::uint8_t row[100] = {};
    EXPECT_EQ(access::call(c, "OAHOA87", rm::kGetGreaterOrEqual, row, {}, 0, 0), rm::kLocked);
    rm::clear_injections();
    EXPECT_EQ(access::call(c, "OAHOA87", rm::kGetGreaterOrEqual, row, {}, 0, 0), rm::kEndOfFile);
}

TEST_F(FileAccess, TheHistoryFileTakesTwoOrThreeKeyAreas) {
    // Some callers pass OAHOA86 the areas of 48 and 42 bytes, others all
    // three of OAHOA04: both reach the same file.
    auto c = ca();
    movement::Record m;
    std::uint8_t a1[48], a2[42], a3[42];
    ASSERT_EQ(access::call(c, "OAHOA86", rm::kGetFirst, m.span(), {a1, a2}, 0, -2), 0);
    EXPECT_EQ(std::string(m.view()), file_definitions::initial_movement_record());
    m.fill(' ');
    ASSERT_EQ(access::call(c, "OAHOA86", rm::kGetFirst, m.span(), {a1, a2, a3}, 0, -2), 0);
    EXPECT_EQ(std::string(m.view()), file_definitions::initial_movement_record());
    EXPECT_EQ(access::call(c, "OAHOA86", rm::kClose, m.span(), {a1, a2}, 0, 0), 0);
    EXPECT_FALSE(is_open("OAHOA86"));
}

TEST_F(FileAccess, ACallWhoseItemsCannotBeReadDoesNothing) {
    auto c = ca();
    std::uint8_t func[5] = {'0', '0', '0', '0', '2'}, rec[100] = {}, result[7] = {'0', '0', '0', '0', '0', '0', '0'};
    std::uint8_t keyno[2] = {'0', '0'}, mode[3] = {'0', '0', '0'};  // key number too short
    host::call("OAHOA87", {c.area(), call_args::area(func), call_args::area(rec), call_args::area(result), call_args::area(keyno),
                           call_args::area(mode)});
    EXPECT_EQ(std::string(reinterpret_cast<char*>(result), 7), "0000003");
    std::uint8_t row[100] = {};
    EXPECT_EQ(access::call(c, "OAHOA87", rm::kGetFirst, row, {}, 0, 0), rm::kEndOfFile);
}

}  // namespace
}  // namespace vq::savings

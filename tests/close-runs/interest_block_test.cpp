// The interest-payment block OAHOT168A: which accounts are selected, the
// interest reversed and the records it writes, the vouchers per group with
// the context word at each posting call, the exchange-rate check, and a
// failed group rolled back and taken up again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dormancy_kit.h"
#include "layouts/ledger_copy_record.h"
#include "layouts/movement_record.h"
#include "layouts/operations_module_records.h"
#include "layouts/side_records.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"

using namespace vq;
using namespace vq::dormancy_test;

namespace {

// Drives the interest-block run against a small bank and checks what it leaves behind. A test
// fills the reference data, the products and the dollar's rates, then accounts and their
// capitalisations, and runs the program once or twice. It then reads back the stored accounts,
// movements, record images, accounting journal and listing. Insertion comes first because the run
// reads its products, limits and rates from those files. The small helpers turn the files read
// back into plain answers: blocked, listed, or the reversals written.
constexpr const char* kRun = "OAHOT168A";

// Products "011" (T1 30, T2 60) and "012" (T1 90, T2 90) in both
// currencies, each with a fee base and an interest limit of 500.00 (stored
// negative for "012": the run makes it positive); the dollar's rates.
void interest_block_bank(Bank& bank, const char* institution = "0001") {
    // The products are entered once for each currency, while the class records below carry no
    // currency and so serve both.
    for (const char* currency : {"000", kDollar}) {
        product::Record p = make_product("011", currency, institution);
        product::default_account_limit.set(p, d("500.00"));
        bank.insert("OAHOA01", p);
        product::Record q = make_product("012", currency, institution);
        // The limit is written through a field spelled out in place, eight packed bytes at offset
        // 2000, so that it goes in with its minus sign. The selection cases with 499.99 and 500.01
        // then show that the run compares against 500.00.
        fld::Packed<2000, 8, 2, true>{}.set(q, d("-500.00"));
        bank.insert("OAHOA01", q);
    }
    bank.insert("OAHOA50", make_class("011", "01", 30, 60, "AHORRO DE 30 Y 60 DIAS", institution));
    bank.insert("OAHOA50", make_class("012", "01", 90, 90, "AHORRO DE 90 DIAS", institution));
    // The rates are needed even by tests whose accounts are all in the national currency, because
    // a run without them stops before it blocks an account.
    bank.dollar_rates(institution);
}

// Looks the account up again in the file. The record passed in was built before the run, so its
// own flag and balance still show the earlier state.
bool blocked(Bank& bank, const account::Record& a) {
    return account::interest_stop_flag.equals(bank.account(a), "S");
}

// The blank after the number keeps account 1 from matching "TITULAR NUMERO 10" or 11. It also
// relies on another column following the name, since the listing drops trailing blanks.
bool listed(Bank& bank, long number) {
    return bank.listing(1).find("TITULAR NUMERO " + std::to_string(number) + " ") != std::string::npos;
}

// Recognises the run's own movements by the time 24595500 at 0x1d, which the run writes in place
// of the clock time. Each becomes the 21-character account key, a blank and the amount, in file
// order. A capitalisation entered by a test must not carry that time, or it would be counted as a
// reversal.
std::vector<std::string> reversals(Bank& bank) {
    std::vector<std::string> out;
    for (const std::string& m : bank.records("OAHOA04", movement::kSize))
        if (field(m, 0x1d, 8) == "24595500") out.push_back(field(m, 0, 21) + " " + amount_at(m, 0x69));
    return out;
}

// All the rows share one bank and one run, so each needs its own account number to be found in the
// listing. Rows that give no balance have the default 100.00, well under the limits.
TEST(InterestBlock, WhichAccountsAreSelected) {
    struct Case {
        const char* name;
        AccountShape layout;
        bool selected;
    };
    // The idle days are held against the larger of T1 and T2: for "011", with 30 and 60, 60 days
    // select the account and 45 or 59 do not. The limit is inclusive, so 500.00 passes and 500.01
    // does not.
    const Case cases[] = {
        {"45 days under T1 30 and T2 60", {.product = "011", .number = 1, .idle_days = 45}, false},
        {"days equal to the larger threshold", {.product = "011", .number = 2, .idle_days = 60}, true},
        {"one day fewer", {.product = "011", .number = 3, .idle_days = 59}, false},
        {"a balance equal to the limit", {.product = "011", .number = 4, .balance = "500.00", .idle_days = 61}, true},
        {"one cent above it", {.product = "011", .number = 5, .balance = "500.01", .idle_days = 61}, false},
        {"the account's own limit", {.product = "011", .number = 6, .balance = "800.00", .idle_days = 61}, true},
        {"the product's default, made positive", {.product = "012", .number = 7, .balance = "499.99", .idle_days = 90}, true},
        {"above it", {.product = "012", .number = 8, .balance = "500.01", .idle_days = 90}, false},
        {"flag S already", {.product = "011", .number = 9, .idle_days = 100}, false},
        {"fixed term", {.product = "002", .number = 10, .idle_days = 500}, false},
        {"an account of institution 0002", {.product = "011", .number = 11, .idle_days = 100, .institution = "0002"}, true},
    };
    Bank bank;
    bank.reference_data();
    interest_block_bank(bank);
    // Institution "0002" needs its own products, classes and rates, because the last row expects
    // the same run to block an account there as well.
    interest_block_bank(bank, "0002");
    std::vector<account::Record> accounts;
    for (const Case& k : cases) {
        account::Record a = make_account(k.layout);
        if (k.layout.number == 9) account::interest_stop_flag.set(a, "S");
        accounts.push_back(a);
        bank.insert("OAHOA02", a);
    }
    account_limit::Record own;
    // Index 5 is the row "the account's own limit", so adding or moving rows above it means
    // changing this index. Its balance of 800.00 is over the product's 500.00 and equal to its own
    // limit, so it is selected only if the account's limit takes precedence.
    account_limit::account_key.set(own, account::key.get(accounts[5]));
    account_limit::limit.set(own, d("800.00"));
    bank.insert("OAHOA102", own);
    ASSERT_EQ(bank.run(kRun), 0);
    EXPECT_EQ(bank.flag(), "0") << bank.message();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(listed(bank, cases[i].layout.number), cases[i].selected) << cases[i].name;
        // Account 9 goes in with the flag already at "S", so the flag cannot tell whether the run
        // chose it. Its absence from the listing is the whole check.
        if (cases[i].layout.number != 9) {
            EXPECT_EQ(blocked(bank, accounts[i]), cases[i].selected) << cases[i].name;
        }
    }
}

// The fee base is zero only as the unsigned packed zero.
TEST(InterestBlock, TheFeeBaseIsZeroOnlyWithTheUnsignedSign) {
    // Both values are zero as numbers and differ only in the sign half-byte: F is the unsigned
    // zero, C the positive one.
    for (const std::uint8_t sign : {0x0F, 0x0C}) {
        SCOPED_TRACE(sign == 0x0F ? "sign F" : "sign C");
        Bank bank;
        bank.reference_data();
        interest_block_bank(bank);
        product::Record p = make_product("013", "000");
        product::default_account_limit.set(p, d("500.00"));
        std::uint8_t zero[8] = {0, 0, 0, 0, 0, 0, 0, sign};
        // The eight bytes are copied in raw, because setting the field from a decimal would leave
        // the choice of sign to the field's own code.
        std::memcpy(fld::bytes_of(product::maintenance_fee, p.span()).data(), zero, 8);
        bank.insert("OAHOA01", p);
        bank.insert("OAHOA50", make_class("013", "01", 30, 30, "SIN COMISION"));
        // With 100 idle days against 30 and a balance of 100.00 against 500.00, the account meets
        // the other conditions, so the fee base alone decides the result.
        const account::Record a = make_account({.product = "013", .number = 1, .idle_days = 100});
        bank.insert("OAHOA02", a);
        ASSERT_EQ(bank.run(kRun), 0);
        // With sign F the product counts as having no fee base and its account is left alone. With
        // sign C the account is blocked, although the amount is also zero.
        EXPECT_EQ(blocked(bank, a), sign == 0x0C);
    }
}

// What is reversed: T1 30 after the last movement 60 days back makes the
// dormancy date 2024-02-28.
TEST(InterestBlock, TheInterestReversed) {
    // The last movement falls on 2024-01-29, and T1's 30 days lead to 2024-02-28. The larger
    // threshold of 60 decides whether the account is selected, but interest counts from the T1
    // date.
    const std::string dormant_since = "20240228";
    const std::string day_before = "20240227";
    struct Case {
        const char* name;
        const char* balance;
        // A function rather than a ready list, because each movement carries the key of the
        // account it belongs to and that account is built inside the loop. The two dates passed
        // are the dormancy date and the day before it.
        std::vector<movement::Record> (*movements)(const account::Record&, const std::string&, const std::string&);
        const char* reversed;  // "": no reversal movement
        const char* new_balance;
    };
    // In the first case 4.00 lies before the dormancy date, so 2.50 + 1.25 = 3.75 is reversed; the
    // movement dated after the process date counts too. In the second, two movements drop out by
    // their operation characters and one by its code "02", leaving 2.00. In the third, 8.00 + 8.00
    // = 16.00 is cut to the balance of 10.00.
    const Case cases[] = {
        {"on the dormancy date it counts, the day before not", "300.00",
         [](const account::Record& a, const std::string& on, const std::string& before) {
             return std::vector{capitalisation(a, before, "4.00"), capitalisation(a, on, "2.50"),
                                capitalisation(a, "20240331", "1.25")};
         },
         "3.75", "296.25"},
        {"a non-zero character at 0x2d is not summed", "300.00",
         [](const account::Record& a, const std::string& on, const std::string&) {
             return std::vector{capitalisation(a, on, "2.00"), capitalisation(a, "20240301", "9.00", "000010"),
                                capitalisation(a, "20240302", "7.00", "00000A"), capitalisation(a, "20240303", "5.00", "000000", "02")};
         },
         "2.00", "298.00"},
        {"interest above the balance: the balance, and zero left", "10.00",
         [](const account::Record& a, const std::string& on, const std::string&) {
             return std::vector{capitalisation(a, on, "8.00"), capitalisation(a, "20240315", "8.00")};
         },
         "10.00", "0.00"},
        {"no movements: nothing reversed", "300.00",
         [](const account::Record&, const std::string&, const std::string&) { return std::vector<movement::Record>{}; },
         "", "300.00"},
        {"a negative balance: nothing reversed", "-40.00",
         [](const account::Record& a, const std::string& on, const std::string&) {
             return std::vector{capitalisation(a, on, "3.00")};
         },
         "", "-40.00"},
        {"an account that never moved: every capitalisation", "300.00",
         [](const account::Record& a, const std::string&, const std::string&) {
             return std::vector{capitalisation(a, "20150101", "0.50"), capitalisation(a, "20240101", "0.25")};
         },
         "0.75", "299.25"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Bank bank;
        bank.reference_data();
        interest_block_bank(bank);
        account::Record a = make_account({.product = "011", .number = 5, .balance = k.balance, .idle_days = 60});
        // The case is picked out by the start of its name, so a new name must keep these words.
        // Otherwise the account would keep its date 60 days back, and the interest of 2015 and
        // January 2024 would fall before the dormancy date.
        if (std::string_view(k.name).starts_with("an account that never moved"))
            account::last_operation_date.set(a, std::int64_t{0});
        // Neighbours on both sides with capitalisations of their own.
        const account::Record before = make_account({.product = "011", .number = 4, .idle_days = 10});
        // Ten idle days keep both neighbours out of the selection, so a reversal can come from
        // account 5 alone.
        const account::Record after = make_account({.product = "011", .number = 6, .idle_days = 10});
        // The cast gives the three pointers one type, which the braced list needs, since this
        // account is not const and its neighbours are.
        for (const account::Record* r : {&before, static_cast<const account::Record*>(&a), &after}) bank.insert("OAHOA02", *r);
        // The neighbours' amounts are large enough to show up at once in the reversed sum, should
        // the reading of movements begin too early or run past the account's key.
        bank.insert("OAHOA04", capitalisation(before, "20240320", "50.00"));
        bank.insert("OAHOA04", capitalisation(after, "20240320", "60.00"));
        for (const movement::Record& m : k.movements(a, dormant_since, day_before)) bank.insert("OAHOA04", m);
        ASSERT_EQ(bank.run(kRun), 0);
        ASSERT_EQ(bank.flag(), "0") << bank.message();
        const account::Record stored = bank.account(a);
        // The flag is expected in every case, including those where nothing is reversed: the block
        // does not depend on there being interest to take back.
        EXPECT_EQ(account::interest_stop_flag.get(stored), "S");
        EXPECT_EQ(account::balance.get(stored).str(), k.new_balance);
        const std::vector<std::string> written = reversals(bank);
        // At most one reversal is expected per account, carrying the sum, however many
        // capitalisations went into it.
        const std::vector<std::string> expected =
            std::string(k.reversed).empty() ? std::vector<std::string>{}
                                            : std::vector<std::string>{std::string(account::key.get(a)) + " " + k.reversed};
        EXPECT_EQ(written, expected);
    }
}

// The reversal movement, its ledger copy and the counter, byte for byte;
// the images of all three and none of the account's update.
TEST(InterestBlock, TheReversalMovementLedgerCopyAndCounter) {
    for (const bool counter_exists : {false, true}) {
        SCOPED_TRACE(counter_exists ? "counter updated" : "counter inserted");
        Bank bank;
        bank.reference_data();
        interest_block_bank(bank);
        // A separate product with the ledger copy selector at "F", so that the run writes a copy
        // beside the movement. Its limit of 5000.00 lets the balance of 1234.56 through.
        product::Record copies = make_product("014", "000");
        product::default_account_limit.set(copies, d("5000.00"));
        product::ledger_copy_selector.set(copies, "F");
        bank.insert("OAHOA01", copies);
        bank.insert("OAHOA50", make_class("014", "01", 30, 30, "AHORRO CON COPIAS"));
        const account::Record a = make_account({.office = "002", .product = "014", .number = 9, .balance = "1234.56", .idle_days = 45});
        bank.insert("OAHOA02", a);
        bank.insert("OAHOA04", capitalisation(a, "20240320", "12.34"));
        // Built in both passes, though stored in one, because the expected counter further down
        // starts from it. The key is the one value that carries over; the number and the stamps
        // are replaced there.
        operation_counter::Record counter;
        operation_counter::key.set(counter, "0001   0000");
        operation_counter::last_number.set(counter, std::int64_t{77});
        operation_counter::stamp_user.set(counter, std::int64_t{1});
        operation_counter::stamp_station.set(counter, std::int64_t{1});
        operation_counter::stamp_time.set(counter, std::int64_t{0});
        operation_counter::stamp_date.set(counter, std::int64_t{240101});
        if (counter_exists) bank.insert("OPERA05", counter);
        ASSERT_EQ(bank.run(kRun), 0);
        ASSERT_EQ(bank.flag(), "0") << bank.message();
        // An existing counter moves on from 77 to 78. Without one, the run inserts a counter and
        // numbers its movement 1.
        const std::int64_t number = counter_exists ? 78 : 1;

        // The expected movement is filled field by field and compared whole, so a byte not set
        // here must keep the value a new record starts with. The movement's office is "000",
        // although the account belongs to "002".
        movement::Record m;
        movement::account_key.set(m, account::key.get(a));
        movement::movement_date.set(m, std::int64_t{20240329});
        movement::movement_time.set(m, std::int64_t{24595500});
        movement::office.set(m, "000");
        movement::movement_code.set(m, "01");
        movement::movement_kind.set(m, std::int64_t{4});
        movement::reference_kind.set(m, std::int64_t{0});
        movement::operation.set(m, "000000");
        movement::operation_number.set(m, std::int64_t{number});
        movement::operation_reference_2.set(m, "000");
        movement::amount.set(m, d("12.34"));
        movement::operation_date.set(m, std::int64_t{0});
        movement::value_date.set(m, std::int64_t{20240329});
        movement::description.set(m, "EXT.CAPITALIZACION INTER.");
        movement::debit_credit_class.set(m, "1");
        movement::stamp_user.set(m, std::int64_t{42});
        movement::stamp_station.set(m, std::int64_t{7});
        movement::stamp_marker.set(m, "1");
        movement::stamp_date.set(m, std::int64_t{20240329});
        std::vector<std::string> written;
        // The capitalisation entered above is in the same file, and the fixed time separates the
        // reversal from it.
        for (const std::string& r : bank.records("OAHOA04", movement::kSize))
            if (field(r, 0x1d, 8) == "24595500") written.push_back(r);
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0], std::string(m.view()));

        // Unlike the movement, the copy carries the account's office "002" and the balance after
        // the reversal: 1234.56 - 12.34 = 1222.22.
        ledger_copy::Record copy;
        ledger_copy::account_key.set(copy, account::key.get(a));
        ledger_copy::movement_date.set(copy, std::int64_t{20240329});
        ledger_copy::time.set(copy, std::int64_t{24595500});
        ledger_copy::office.set(copy, "002");
        ledger_copy::movement_code.set(copy, "01");
        ledger_copy::sub_type.set(copy, "4");
        ledger_copy::reference_kind.set(copy, "00");
        ledger_copy::operation_suffix.set(copy, "0000");
        // The copy holds the number as six characters filled with zeros, so 78 is expected as
        // "000078" and 1 as "000001".
        ledger_copy::operation_number.set(copy, std::string(6 - std::to_string(number).size(), '0') + std::to_string(number));
        ledger_copy::operation_reference_2.set(copy, "000");
        ledger_copy::amount.set(copy, d("12.34"));
        ledger_copy::balance_after.set(copy, d("1222.22"));
        ledger_copy::second_date.set(copy, "00000000");
        ledger_copy::marker_1.set(copy, "1");
        ledger_copy::stamp_user.set(copy, std::int64_t{42});
        ledger_copy::stamp_station.set(copy, std::int64_t{7});
        ledger_copy::marker_2.set(copy, "1");
        ledger_copy::stamp_date.set(copy, std::int64_t{20240329});
        const auto copies_written = bank.records("OAHOA06", ledger_copy::kSize);
        ASSERT_EQ(copies_written.size(), 1u);
        EXPECT_EQ(copies_written[0], std::string(copy.view()));

        // The counter is stamped with the clock time 10203040 and a six-digit date, where the
        // movement has its fixed time and an eight-digit date.
        operation_counter::Record expected = counter;
        operation_counter::last_number.set(expected, number);
        operation_counter::stamp_user.set(expected, std::int64_t{42});
        operation_counter::stamp_station.set(expected, std::int64_t{7});
        operation_counter::stamp_time.set(expected, std::int64_t{10203040});
        operation_counter::stamp_date.set(expected, std::int64_t{240329});
        const auto counters = bank.records("OPERA05", operation_counter::kSize);
        ASSERT_EQ(counters.size(), 1u);
        EXPECT_EQ(counters[0], std::string(expected.view()));

        // The account: the marker settled to "L", the flag, the balance.
        const account::Record stored = bank.account(a);
        EXPECT_EQ(account::ledger_copy_switch.get(stored), "L");
        EXPECT_EQ(account::balance.get(stored).str(), "1222.22");
        std::vector<std::string> images;
        for (const auto& i : bank.images()) images.push_back(i.routine + " " + i.kind);
        // The kind is "00" for an inserted record and "01" for an updated one, as the counter
        // shows in its two passes. The routines come in name order, which is not necessarily the
        // order of writing.
        EXPECT_EQ(images, (std::vector<std::string>{"OAHOA04 00", "OAHOA06 00", counter_exists ? "OPERA05 01" : "OPERA05 00"}));
    }
}

// The posting calls as the run makes them: routine, module code, side,
// ledger account, amount and the context word at the call.
struct Call {
    // The context word is copied at the moment of the call, because the common area holds one
    // value at a time and is blank again when the run returns. The journal supplies the other
    // values.
    std::string routine, context;
};

// The groups follow one another by product within the same office and currency. Between them they
// cover a group that posts and closes, one that does neither, and one that closes without posting.
TEST(InterestBlock, TheVouchersOfEachGroup) {
    Bank bank;
    bank.reference_data();
    interest_block_bank(bank);
    // Group 1, product "011": categories "0" and "2" reverse interest, a
    // category "4" account is listed without a total.
    const account::Record a0 = make_account({.product = "011", .number = 1, .category = '0', .idle_days = 60});
    const account::Record a2 = make_account({.product = "011", .number = 2, .category = '2', .idle_days = 60});
    const account::Record a4 = make_account({.product = "011", .number = 3, .category = '4', .idle_days = 60});
    // Group 2, product "012": its accounts reverse nothing: no voucher, no close.
    const account::Record none = make_account({.product = "012", .number = 4, .idle_days = 90});
    // Group 3, product "015" with accounting code "0000": the close only.
    product::Record quiet = make_product("015", "000");
    product::default_account_limit.set(quiet, d("500.00"));
    // A zero scheme is what makes this group post no lines, though its account does have 5.50 to
    // reverse.
    product::interest_credit_scheme.set(quiet, std::int64_t{0});
    bank.insert("OAHOA01", quiet);
    bank.insert("OAHOA50", make_class("015", "01", 30, 30, "AHORRO SIN CONTABILIDAD"));
    const account::Record q = make_account({.product = "015", .number = 5, .idle_days = 60});
    for (const auto* r : {&a0, &a2, &a4, &none, &q}) bank.insert("OAHOA02", *r);
    bank.insert("OAHOA04", capitalisation(a0, "20240310", "1.10"));
    bank.insert("OAHOA04", capitalisation(a2, "20240310", "2.20"));
    bank.insert("OAHOA04", capitalisation(a4, "20240310", "4.40"));
    bank.insert("OAHOA04", capitalisation(q, "20240310", "5.50"));

    std::vector<Call> calls;
    const ca::CommonArea c = bank.ca();
    // The observer sees calls to other programs too, so it filters by name. It holds references to
    // local variables and therefore has to be removed before they go out of scope, which is done
    // straight after the run.
    host::set_observer([&](host::Event e, std::string_view name) {
        if (e == host::Event::Call && (name == "FCONR04" || name == "FCONR96"))
            calls.push_back({std::string(name), ca::context_word.str(c)});
    });
    ASSERT_EQ(bank.run(kRun), 0);
    host::set_observer({});
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    EXPECT_EQ(ca::context_word.get(c), std::string(52, ' '));

    std::vector<std::string> seen;
    const auto journal = bank.journal();
    for (const auto& e : journal) {
        if (e.kind == 'F') continue;
        // Puts the module code, side, ledger account, amount, office and voucher number into one
        // line of text. The offsets are those of the 404-byte voucher line, except the module
        // code, which is the second of the journal's arguments and starts after "0000|".
        seen.push_back(e.routine + " " + field(e.arguments, 5, 4) + " " + field(e.line, 68, 1) + " " +
                       fld::trimmed(field(e.line, 34, 30)) + " " + amount_at(e.line, 104) + " " + field(e.line, 7, 3) +
                       " " + field(e.line, 28, 6));
    }
    // Each category total gives a pair: side 1 on the category's ledger account, then side 0 under
    // "OAHO" with no account. The two closes belong to groups 1 and 3. Both still show 2.20, the
    // last line posted, since group 3 posts none of its own.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "FCONR04 XXXX 1 21011000-0 ACTIVA 1.10 001 000001",
                        "FCONR04 OAHO 0  1.10 001 000001",
                        "FCONR04 XXXX 1 21011000-2 INMOVILIZADA 2.20 001 000001",
                        "FCONR04 OAHO 0  2.20 001 000001",
                        "FCONR96 OAHO 0  2.20 001 000001",
                        "FCONR96 OAHO 0  2.20 001 000001",
                    }));
    // The count has to be settled before the loop, which indexes a table of six contexts.
    ASSERT_EQ(calls.size(), 6u);
    // "AL REVES" is in place for the second line of each pair and is gone again by the next call.
    const std::string contexts[] = {"", "AL REVES", "", "AL REVES", "", ""};
    for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i].context, contexts[i]) << i;
    // Category "4" is listed with its reversal, but totalled nowhere.
    EXPECT_TRUE(listed(bank, 3));
    // The balance still drops from 100.00 by the 4.40 reversed, although no voucher line carries
    // that amount.
    EXPECT_EQ(account::balance.get(bank.account(a4)).str(), "95.60");
    EXPECT_EQ(journal.back().kind, 'F');
}

// Every byte of a voucher line: the system date at 393, the time at 399.
TEST(InterestBlock, TheVoucherLine) {
    // The automatic close is switched on so that the voucher routine appears as the journal's last
    // entry, checked at the end.
    Bank bank({.automatic_close = true});
    bank.reference_data();
    interest_block_bank(bank);
    const account::Record a = make_account({.office = "002", .product = "011", .currency = kDollar, .number = 8,
                                            .category = '3', .idle_days = 60});
    bank.insert("OAHOA02", a);
    bank.insert("OAHOA04", capitalisation(a, "20240310", "6.66"));
    ASSERT_EQ(bank.run(kRun), 0);
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    const auto journal = bank.journal();
    ASSERT_EQ(journal.size(), 4u);
    // In order: institution, currency, the office twice, six zeros, the process date, "P" and the
    // voucher number, which take up bytes 0 to 33. The ledger account follows at 34.
    std::string expected = std::string("0001") + kDollar + "002002" + "000000" + "20240329" + "P" + "000001";
    expected += "21011014-3 INMOVILIZADA LUCRO ";
    expected += "0000" + std::string("1") + "EXT.CAPITALIZACION INTER.  " + std::string(8, ' ');
    // The length is given explicitly because the text starts with zero bytes, which would
    // otherwise end it at once. The amount 6.66 is packed as the digits 666 with sign C; the zero
    // amount after it has sign F.
    expected += std::string("\x00\x00\x00\x00\x00\x00\x66\x6C", 8);
    expected += std::string("\x00\x00\x00\x00\x00\x00\x00\x0F", 8);
    expected += std::string(4, ' ') + std::string(27, '0') + std::string(20, ' ') + std::string(10, '0');
    // The user number 42, packed in five bytes with sign F. The station number 7 is packed the
    // same way after the description.
    expected += std::string("\x00\x00\x00\x04\x2F", 5);
    expected += std::string(17, '0') + std::string(23, ' ') + "003000000000";
    expected += "BLOQUEO PAGO INTERESES A CUENTAS INMOVILIZADAS" + std::string(104, ' ');
    expected += std::string("\x00\x00\x00\x00\x7F", 5);
    // Eight digits fill five packed bytes with a zero in front: 20240329 becomes 02 02 40 32 9F,
    // and the clock's 10203040 becomes 01 02 03 04 0F.
    expected += std::string("\x02\x02\x40\x32\x9F", 5) + "1" + std::string("\x01\x02\x03\x04\x0F", 5);
    // Checks the hand-built text first, so that a miscounted filler shows up as a wrong length and
    // not as a confusing difference in the comparison below.
    ASSERT_EQ(expected.size(), 404u);
    EXPECT_EQ(journal[0].line, expected);
    EXPECT_EQ(journal[0].arguments, "0000|XXXX|" + std::string(25, ' ') + "|000|" + std::string(20, ' ') + "|0|" +
                                        std::string(10, ' ') + "|0000|OAHO|FCONCBTE");
    EXPECT_EQ(journal[3].routine, "FCONCBTE") << "the voucher routine of the automatic close";
}

// Either of the two rates is enough to stop the run. The account is in the national currency and
// otherwise qualifies, so finding it unblocked shows that the check comes first and does not
// depend on dollar accounts.
TEST(InterestBlock, AMissingExchangeRateStopsTheRunBeforeAnyAccount) {
    for (const char* routine : {"FCONA16", "OMEXA01"}) {
        SCOPED_TRACE(routine);
        Bank bank;
        bank.reference_data();
        interest_block_bank(bank);
        const account::Record a = make_account({.product = "011", .number = 1, .idle_days = 100});
        bank.insert("OAHOA02", a);
        // The rates are on file; one lookup is made to answer "key not found". It is set up after
        // the inserts so that it meets the run's own reading.
        rm::inject_status(std::string(routine) + ".DAT", rm::kGetEqual, rm::kKeyNotFound, 1);
        bank.run(kRun);
        EXPECT_NE(bank.flag(), "0");
        EXPECT_EQ(ca::message_code.text(bank.ca()), "000001951");
        EXPECT_FALSE(blocked(bank, a));
        // The run is logged under its own name even though it stopped, and no other program is
        // logged.
        EXPECT_EQ(bank.run_programs(), std::vector<std::string>{"Oahot168a"});
    }
}

// One group is all or nothing: the second account of the second group
// fails; the first group stays posted and listed, the second is wholly
// absent; a second run reverses the second group once.
TEST(InterestBlock, AFailedGroupIsRolledBackAndTakenUpAgain) {
    Bank bank;
    bank.reference_data();
    interest_block_bank(bank);
    std::vector<account::Record> first, second;
    for (long n = 1; n <= 2; ++n) first.push_back(make_account({.product = "011", .number = n, .idle_days = 60}));
    // These accounts differ from the first group in office, which is enough to start a new group
    // for the same product.
    for (long n = 11; n <= 13; ++n)
        second.push_back(make_account({.office = "002", .product = "011", .number = n, .idle_days = 60}));
    for (const auto& group : {first, second})
        for (const auto& a : group) {
            bank.insert("OAHOA02", a);
            bank.insert("OAHOA04", capitalisation(a, "20240315", "1.00"));
        }
    // The updates of the first group pass, then the second group's first;
    // the second group's second account fails.
    rm::inject_status("OAHOA02.DAT", rm::kUpdate, rm::kIoError, 1, 3);
    bank.run(kRun);
    EXPECT_EQ(bank.flag(), "1");
    EXPECT_NE(bank.message().find("OAHOT168A: OAHOA02 funcion 00003 resultado 2 en la cuenta " +
                                  account::display_key(second[1])),
              std::string::npos)
        << bank.message();
    for (const auto& a : first) EXPECT_TRUE(blocked(bank, a));
    // Account 11 had already been updated when 12 failed, so its missing flag shows that the
    // update was undone.
    for (const auto& a : second) EXPECT_FALSE(blocked(bank, a));
    EXPECT_EQ(reversals(bank).size(), 2u);
    std::size_t lines = 0;
    for (const auto& e : bank.journal()) lines += e.kind == 'L';
    EXPECT_EQ(lines, 2u) << "the first group's pair only";
    const std::string listing = bank.listing(1);
    EXPECT_NE(listing.find("TITULAR NUMERO 2 "), std::string::npos);
    EXPECT_EQ(listing.find("TITULAR NUMERO 11 "), std::string::npos);
    EXPECT_EQ(listing.find("AGENCIA LOS OLIVOS"), std::string::npos) << "no page of the second group";

    // The flag and message of the failed run are cleared first, so that what is checked afterwards
    // comes from the second run.
    ca::error_flag.set(bank.ca(), "0");
    ca::message_text.set(bank.ca(), "");
    ASSERT_EQ(bank.run(kRun), 0);
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    for (const auto& a : second) EXPECT_TRUE(blocked(bank, a));
    // Two reversals from the first run and three from the second. The first group's accounts now
    // carry the flag and are not taken again.
    EXPECT_EQ(reversals(bank).size(), 5u) << "each account reversed once";
    lines = 0;
    for (const auto& e : bank.journal()) lines += e.kind == 'L';
    // The second group's three amounts of 1.00 are posted as one total, so it adds a single pair
    // of lines to the first group's two.
    EXPECT_EQ(lines, 4u);
}

}  // namespace

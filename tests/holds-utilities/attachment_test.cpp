// The tax-entity attachment over the accounts of one holder: apply, apply
// again, lift, and the ends that must leave nothing behind.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "holds_kit.h"
#include "layouts/account_event_record.h"
#include "layouts/attachment_record.h"
#include "layouts/decimal.h"
#include "layouts/fields.h"
#include "layouts/hold_record.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "procedures/integra_log.h"

using namespace vq;
using namespace vq::holds_kit;

namespace {

// One request as the suite makes it, the program released afterwards.
int attach(Bank& bank, char action, const char* type3, const char* number, const char* date, const char* amount,
           const char* expiry = "00000000", const char* text = "RESOLUCION COACTIVA 0042-2026") {
    std::string holder(80, ' ');
    holder.replace(0, std::strlen(type3), type3);
    holder.replace(58, std::strlen(number), number);
    std::uint8_t act[1] = {static_cast<std::uint8_t>(action)};
    std::string d(date), e(expiry), t(text);
    t.resize(50, ' ');
    std::uint8_t packed[8];
    fld::packed_set(fld::Bytes(packed, 8), Decimal::parse(amount), 2, true);
    auto area = [](std::string& s) { return call_args::Area{reinterpret_cast<std::uint8_t*>(s.data()), s.size()}; };
    int rc = host::call("OAHOT169A", {bank.ca().area(), area(holder), call_args::Area{act, 1}, area(d), call_args::Area{packed, 8},
                                      area(e), area(t)});
    host::cancel("OAHOT169A");
    return rc;
}

struct Hold {
    std::string account, reason, state, amount, expiry, hold_date;
};

std::vector<Hold> holds_of(Bank& bank) {
    std::vector<Hold> out;
    for (const std::string& r : bank.records("OAHOA05"))
        out.push_back({r.substr(13, 7), r.substr(39, 2), r.substr(80, 2), amount_of(r, 97), r.substr(21, 8),
                       r.substr(29, 8)});
    return out;
}

std::string held(Bank& bank, const account::Record& a) { return account::held_amount.get(bank.account(a)).str(); }

// How many images of each routine name / change kind / program id the
// log holds (its key order is not the order of writing).
using Images = std::map<std::string, int>;
Images image_counts(Bank& bank) {
    Images out;
    for (const std::string& r : bank.images())
        ++out[fld::trimmed(r.substr(18, 10)) + "/" + r.substr(44, 2) + "/" + fld::trimmed(r.substr(51, 10))];
    return out;
}
Images added(const Images& before, const Images& after) {
    Images out;
    for (const auto& [k, n] : after)
        if (int d = n - (before.count(k) ? before.at(k) : 0); d != 0) out[k] = d;
    return out;
}

class AttachmentTest : public ::testing::Test {
protected:
    void SetUp() override {
        bank.insert(a);
        bank.insert(b);
        bank.insert(other);
        bank.insert(closed);
        bank.insert(make_hold(a, "01", "200.00"));
        bank.insert(make_hold(closed, "02", "10.00"));
    }
    std::string flag() { return std::string(ca::error_flag.get(bank.ca())); }
    std::string message() { return ca::message_text.str(bank.ca()); }

    Bank bank;
    // Holder "01" 12345678 has A (1,000.00, a cheque hold of 200.00), B
    // (500.00) and an account without a next period; another holder has C.
    account::Record a = make_account("001", "001", "0000101", "01", "12345678", "1000.00");
    account::Record b = make_account("002", "003", "0000102", "01", "12345678", "500.00");
    account::Record other = make_account("001", "001", "0000103", "01", "87654321", "900.00");
    account::Record closed = make_account("003", "001", "0000104", "01", "12345678", "700.00", "99999999");
};

TEST_F(AttachmentTest, ApplyLowerHigherLiftAndLiftAgain) {
    // Held amounts of the set-up: A's cheque hold is not yet in its field.
    // 1. Apply 1,000.00 without expiry: A can give 800.00, B the rest.
    ASSERT_EQ(attach(bank, 'A', "01 ", "12345678", "20261215", "1000.00"), 0);
    EXPECT_EQ(flag(), "0") << message();
    auto h = holds_of(bank);
    ASSERT_EQ(h.size(), 4u);
    // key-0 order: A's cheque hold (expiry 99999999, date 20261101), A's
    // attachment (date 20261215), B's attachment, the closed account's.
    EXPECT_EQ(h[1].account, "0000101");
    EXPECT_EQ(h[1].reason, "03");
    EXPECT_EQ(h[1].amount, "800.00");
    EXPECT_EQ(h[1].expiry, "99999999");
    EXPECT_EQ(h[1].hold_date, "20261215");
    EXPECT_EQ(h[1].state, "00");
    EXPECT_EQ(h[2].account, "0000102");
    EXPECT_EQ(h[2].amount, "200.00");
    EXPECT_EQ(held(bank, a), "1000.00");
    EXPECT_EQ(held(bank, b), "200.00");
    EXPECT_EQ(held(bank, other), "0.00");
    EXPECT_EQ(held(bank, closed), "0.00") << "an account without a next period is passed over";
    const std::string hold_b = bank.records("OAHOA05")[2];
    EXPECT_EQ(hold_b.substr(41, 9), "000000000") << "reference and bank code";
    EXPECT_EQ(hold_b.substr(50, 30), std::string(30, ' '));
    EXPECT_EQ(hold_b.substr(82, 15), std::string(15, ' '));
    EXPECT_EQ(hold_b.substr(105, 24), std::string(24, '0'));
    EXPECT_EQ(hold::stamp_user.num(fld::CBytes(reinterpret_cast<const std::uint8_t*>(hold_b.data()), 150)), 42);
    EXPECT_EQ(hold::stamp_time.num(fld::CBytes(reinterpret_cast<const std::uint8_t*>(hold_b.data()), 150)), 10203040);

    auto rows = bank.records("OAHOA104");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].substr(0, 42), "000101" + std::string("12345678") + std::string(10, ' ') + "00" + "20261215" +
                                         kClockTime);
    EXPECT_EQ(amount_of(rows[0], 42), "1000.00");
    EXPECT_EQ(amount_of(rows[0], 50), "1000.00");
    EXPECT_EQ(rows[0].substr(58, 8), "00000000");
    EXPECT_EQ(fld::trimmed(rows[0].substr(66, 50)), "RESOLUCION COACTIVA 0042-2026");
    Images images = image_counts(bank);
    EXPECT_EQ(images, (Images{{"OAHOA05/00/OHAOT169A", 2}, {"OAHOA02/01/OHAOT169A", 2}, {"OAHOA104/00/OHAOT169A", 1}}));
    for (const std::string& image : bank.images())
        if (image.substr(18, 7) == "OAHOA05") {
            EXPECT_EQ(image.substr(61 + 150, 10), std::string(10, ' '));
            EXPECT_TRUE(image.substr(61, 150) == bank.records("OAHOA05")[1] ||
                        image.substr(61, 150) == bank.records("OAHOA05")[2])
                << "the image is the hold as written";
        }

    // 2. A lower amount: the holds already placed exceed it, so no hold is
    // written (never a negative one); the row is updated in place.
    ASSERT_EQ(attach(bank, 'A', "01 ", "12345678", "20261220", "600.00"), 0);
    EXPECT_EQ(flag(), "0") << message();
    EXPECT_EQ(holds_of(bank).size(), 4u);
    EXPECT_EQ(held(bank, a), "1000.00");
    EXPECT_EQ(held(bank, b), "200.00");
    rows = bank.records("OAHOA104");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].substr(26, 8), "20261220");
    EXPECT_EQ(amount_of(rows[0], 42), "600.00");
    EXPECT_EQ(amount_of(rows[0], 50), "1000.00") << "the reason-03 holds found";
    EXPECT_EQ(added(images, image_counts(bank)), (Images{{"OAHOA02/01/OHAOT169A", 2}, {"OAHOA104/01/OHAOT169A", 1}}));
    images = image_counts(bank);

    // 3. A higher amount: A has nothing left above its held amount and is
    // passed over; B, after it, still takes the 300.00 outstanding.
    ASSERT_EQ(attach(bank, 'A', "01 ", "12345678", "20261221", "1300.00", "20271231"), 0);
    h = holds_of(bank);
    ASSERT_EQ(h.size(), 5u);
    EXPECT_EQ(h[2].account, "0000102");
    EXPECT_EQ(h[2].amount, "300.00");
    EXPECT_EQ(h[2].expiry, "20271231");
    EXPECT_EQ(held(bank, a), "1000.00");
    EXPECT_EQ(held(bank, b), "500.00");
    EXPECT_EQ(amount_of(bank.records("OAHOA104")[0], 50), "1300.00");
    EXPECT_EQ(added(images, image_counts(bank)),
              (Images{{"OAHOA05/00/OHAOT169A", 1}, {"OAHOA02/01/OHAOT169A", 2}, {"OAHOA104/01/OHAOT169A", 1}}));
    images = image_counts(bank);

    // 4. Lift: every reason-03 hold released with its event; the held
    // amounts keep only the cheque hold.
    ASSERT_EQ(attach(bank, 'L', "01 ", "12345678", "00000000", "0"), 0);
    EXPECT_EQ(flag(), "0") << message();
    h = holds_of(bank);
    ASSERT_EQ(h.size(), 5u);
    EXPECT_EQ(h[0].state, "00") << "the cheque hold stays";
    for (int i : {1, 2, 3}) EXPECT_EQ(h[i].state, "99") << i;
    EXPECT_EQ(h[4].state, "00") << "the closed account's hold";
    EXPECT_EQ(held(bank, a), "200.00");
    EXPECT_EQ(held(bank, b), "0.00");
    rows = bank.records("OAHOA104");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].substr(24, 2), "98");
    const auto events = bank.records("OAHOA85");
    ASSERT_EQ(events.size(), 3u);
    const auto hold_rows = bank.records("OAHOA05");
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(events[i].substr(0, 80), hold_rows[i + 1].substr(0, 80));
        EXPECT_EQ(fld::trimmed(events[i].substr(80, 120)), account_event::kAttachmentLifted);
    }
    EXPECT_EQ(added(images, image_counts(bank)), (Images{{"OAHOA104/01/OHAOT169A", 1},
                                                         {"OAHOA85/00/OHAOT169A", 3},
                                                         {"OAHOA05/01/OHAOT169A", 3},
                                                         {"OAHOA02/01/OHAOT169A", 2}}));

    // 5. A second lift finds no active row and writes nothing.
    const auto images_before = bank.images().size();
    const auto a_before = bank.account(a);
    ASSERT_EQ(attach(bank, 'L', "01 ", "12345678", "00000000", "0"), 0);
    EXPECT_EQ(flag(), "0");
    EXPECT_EQ(bank.images().size(), images_before);
    EXPECT_EQ(bank.records("OAHOA85").size(), 3u);
    EXPECT_EQ(bank.account(a).view(), a_before.view());

    // 6. The next apply makes a new active row beside the lifted one.
    host::fix_clock(kProcessDate, "11000000");
    ASSERT_EQ(attach(bank, 'A', "01 ", "12345678", "20261221", "50.00"), 0);
    rows = bank.records("OAHOA104");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].substr(24, 2), "00");
    EXPECT_EQ(rows[1].substr(24, 2), "98");
    EXPECT_EQ(held(bank, a), "250.00");

    // One run-log entry per call, under the name the program writes.
    const auto runs = bank.run_records();
    ASSERT_EQ(runs.size(), 6u);
    for (const auto& r : runs) EXPECT_EQ(fld::trimmed(r.substr(262, 20)), "OHAOT169a");
}

TEST_F(AttachmentTest, RowsAndHoldersThatMatchNothing) {
    // A holder without accounts: the row is written with nothing held.
    ASSERT_EQ(attach(bank, 'A', "01 ", "55555555", "20261215", "300.00", "20270630"), 0);
    auto rows = bank.records("OAHOA104");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].substr(4, 2), "01");
    EXPECT_EQ(amount_of(rows[0], 50), "0.00");
    EXPECT_EQ(rows[0].substr(58, 8), "20270630");

    // A type whose third character is not blank matches no row and no
    // account: each apply writes a new row, a lift finds nothing.
    ASSERT_EQ(attach(bank, 'A', "01X", "12345678", "20261215", "100.00"), 0);
    host::fix_clock(kProcessDate, "10203041");
    ASSERT_EQ(attach(bank, 'A', "01X", "12345678", "20261215", "100.00"), 0);
    ASSERT_EQ(attach(bank, 'L', "01X", "12345678", "00000000", "0"), 0);
    rows = bank.records("OAHOA104");
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& r : rows) EXPECT_EQ(r.substr(24, 2), "00");
    EXPECT_EQ(holds_of(bank).size(), 2u) << "no attachment hold";
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "0");
}

TEST_F(AttachmentTest, AFailurePartWayLeavesNothingOfTheRequest) {
    // The apply: A's hold is inserted, then A's update is refused.
    rm::inject_status("OAHOA02.DAT", rm::kUpdate, rm::kLocked, 1);
    attach(bank, 'A', "01 ", "12345678", "20261215", "1000.00");
    EXPECT_EQ(flag(), "1");
    EXPECT_NE(message().find("OAHOT169A"), std::string::npos) << message();
    EXPECT_NE(message().find("OAHOA02"), std::string::npos) << message();
    EXPECT_NE(message().find("84"), std::string::npos) << message();
    EXPECT_NE(message().find("001-001-000-0000101-5"), std::string::npos) << message();
    EXPECT_EQ(holds_of(bank).size(), 2u);
    EXPECT_TRUE(bank.records("OAHOA104").empty());
    EXPECT_TRUE(bank.images().empty());
    EXPECT_EQ(bank.run_records().size(), 1u) << "the run is still logged";

    // A good apply, then a lift refused at A's update, after A's hold was
    // released with its event: the attachment stays active and held.
    ca::error_flag.set(bank.ca(), "0");
    ASSERT_EQ(attach(bank, 'A', "01 ", "12345678", "20261215", "1000.00"), 0);
    const auto holds_before = bank.records("OAHOA05");
    const auto rows_before = bank.records("OAHOA104");
    const auto images_before = bank.images().size();
    rm::inject_status("OAHOA02.DAT", rm::kUpdate, rm::kLocked, 1);
    attach(bank, 'L', "01 ", "12345678", "00000000", "0");
    EXPECT_EQ(flag(), "1");
    EXPECT_NE(message().find("OAHOA02"), std::string::npos) << message();
    rm::clear_injections();
    EXPECT_EQ(bank.records("OAHOA05"), holds_before);
    EXPECT_EQ(bank.records("OAHOA104"), rows_before);
    EXPECT_TRUE(bank.records("OAHOA85").empty());
    EXPECT_EQ(bank.images().size(), images_before);
    EXPECT_EQ(held(bank, a), "1000.00");
}

// An error thrown part-way (here inside A's update) rolls the request
// back and ends its transaction on the way out: nothing of it is kept, the
// run is logged, and the next request begins a transaction of its own.
TEST_F(AttachmentTest, AThrownErrorRollsTheRequestBack) {
    // The account routine's update call (function 00003), thrown at by the
    // caller's side of the call, so the error is the attachment's own.
    host::set_call_observer([](std::string_view name, call_args::Args args) {
        if (name == "OAHOA02" && args.size() > 1 &&
            std::string_view(reinterpret_cast<const char*>(args[1].data), args[1].size) == "00003")
            throw std::runtime_error("fallo de prueba");
    });
    attach(bank, 'A', "01 ", "12345678", "20261215", "1000.00");
    host::set_call_observer({});
    EXPECT_EQ(flag(), "1");
    EXPECT_EQ(message(), "OAHOT169A: error no previsto: fallo de prueba");
    EXPECT_EQ(holds_of(bank).size(), 2u);
    EXPECT_TRUE(bank.records("OAHOA104").empty());
    EXPECT_TRUE(bank.images().empty());
    EXPECT_EQ(bank.run_records().size(), 1u) << "the run is still logged";

    std::uint16_t length = 0;
    ASSERT_EQ(rm::call(rm::kBeginTransaction, nullptr, {}, length, {}, 0, bank.ca()), rm::kOk)
        << "no transaction is left open";
    ASSERT_EQ(rm::call(rm::kAbortTransaction, nullptr, {}, length, {}, 0, bank.ca()), rm::kOk);
}

TEST_F(AttachmentTest, ACallerTransactionIsJoinedNotCommitted) {
    std::uint16_t length = 0;
    ASSERT_EQ(rm::call(rm::kBeginTransaction, nullptr, {}, length, {}, 0, bank.ca()), rm::kOk);
    ASSERT_EQ(attach(bank, 'A', "01 ", "12345678", "20261215", "1000.00"), 0);
    EXPECT_EQ(flag(), "0");
    ASSERT_EQ(rm::call(rm::kAbortTransaction, nullptr, {}, length, {}, 0, bank.ca()), rm::kOk)
        << "the transaction is still the caller's";
    EXPECT_EQ(holds_of(bank).size(), 2u);
    EXPECT_TRUE(bank.records("OAHOA104").empty());
}

TEST_F(AttachmentTest, RequestsThatCannotBeReadAreRefused) {
    struct Case {
        const char* date;
        const char* amount;
        const char* expiry;
    };
    const Case cases[] = {
        {"20261315", "100.00", "00000000"},  // no such month
        {"20261215", "-5.00", "00000000"},   // a negative attachment
        {"20261215", "100.00", "2027013A"},  // expiry not a date
    };
    for (const Case& c : cases) {
        ca::error_flag.set(bank.ca(), "0");
        attach(bank, 'A', "01 ", "12345678", c.date, c.amount, c.expiry);
        EXPECT_EQ(flag(), "1") << c.date << " " << c.amount << " " << c.expiry;
        EXPECT_NE(message().find("OAHOT169A"), std::string::npos) << message();
    }
    EXPECT_TRUE(bank.records("OAHOA104").empty());
    EXPECT_EQ(holds_of(bank).size(), 2u);
    EXPECT_EQ(bank.run_records().size(), 3u);
}

}  // namespace

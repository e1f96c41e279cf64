// What the demo bank holds for operations: accounts current and due for
// capitalisation on the process date, balances their movements make,
// definitions and parameters the operation programs read, and side rows
// that agree with the accounts.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <stdexcept>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/item_records.h"
#include "layouts/movement_record.h"
#include "layouts/operation_records.h"
#include "layouts/operations_module_records.h"
#include "layouts/product_records.h"
#include "layouts/side_records.h"
#include "platform/rm/btrieve.h"
#include "procedures/access_call.h"
#include "modules/savings/demo_operations.h"
#include "modules/savings/file_access.h"
#include "modules/savings/setup.h"
#include "testkit/testkit.h"

namespace vq {
namespace {

class DemoOperations : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        fixture_ = std::make_unique<testkit::HostFixture>();
        savings::SetupOptions o;
        o.demo = true;
        o.accounts = 80;
        o.seed = 3;
        savings::SetupReport report;
        std::string error;
        ASSERT_TRUE(savings::set_up_data_root(ca(), fixture_->root.path(), o, report, error)) << error;
    }
    static void TearDownTestSuite() {
        savings::close_all_files(ca());
        fixture_.reset();
    }
    static ca::CommonArea ca() { return fixture_->ca(); }

    // Every record of a savings file in key order.
    template <class Record>
    static std::vector<Record> all(const char* routine, std::initializer_list<std::size_t> area_sizes = {}) {
        std::vector<std::vector<std::uint8_t>> areas;
        for (std::size_t s : area_sizes) areas.emplace_back(s, ' ');
        std::vector<Record> out;
        Record r;
        auto call = [&](int f) {
            switch (areas.size()) {
                case 0: return access::call(ca(), routine, f, r.span(), {}, 0, 0);
                case 1: return access::call(ca(), routine, f, r.span(), {areas[0]}, 0, 0);
                case 2: return access::call(ca(), routine, f, r.span(), {areas[0], areas[1]}, 0, 0);
                case 3: return access::call(ca(), routine, f, r.span(), {areas[0], areas[1], areas[2]}, 0, 0);
                case 6:
                    return access::call(ca(), routine, f, r.span(),
                                        {areas[0], areas[1], areas[2], areas[3], areas[4], areas[5]}, 0, 0);
                default: throw std::logic_error("no call with " + std::to_string(areas.size()) + " key areas");
            }
        };
        for (int s = call(rm::kGetFirst); s == rm::kOk && out.size() < 100000; s = call(rm::kGetNext))
            out.push_back(r);
        return out;
    }
    static std::vector<account::Record> accounts() {
        return all<account::Record>("OAHOA02", {29, 12, 44, 24, 22, 21});
    }

    static inline std::unique_ptr<testkit::HostFixture> fixture_;
};

constexpr std::string_view kProcessDate = "20261231";

// Every savings account is current on the process date and due for the
// capitalisation run on it (the demo's savings products capitalise
// monthly, and the process date ends its month); the fixed-term deposits,
// which that run does not capitalise, are current too.
TEST_F(DemoOperations, EverySavingsAccountIsCurrentAndDueForCapitalisationOnTheProcessDate) {
    int savings = 0, fixed = 0;
    for (const auto& a : accounts()) {
        const std::string end(account::next_period_end_date.text(a));
        EXPECT_NE(end, "19999999") << account::display_key(a);
        EXPECT_LE(end, std::string("99999900")) << account::display_key(a);
        EXPECT_GE(end, kProcessDate) << account::display_key(a) << ": its capitalisation is overdue";
        if (account::product.equals(a, "002")) {
            ++fixed;  // the capitalisation run passes them by, whatever their date
        } else {
            EXPECT_EQ(end, kProcessDate) << account::display_key(a);
            ++savings;
        }
    }
    EXPECT_GT(savings, 10);
    EXPECT_GT(fixed, 5);
    for (auto [process, end] : {std::pair{20261231, 20261231}, {20261215, 20261231}, {20260401, 20260430},
                                {20240210, 20240229}, {20230210, 20230228}})
        EXPECT_EQ(savings::demo_period_end(process), end) << process;
}

// What a statement shows: every balance is what the account's movements
// add up to from nothing, and the period opening balance plus the
// movements after it (a savings account's since its last capitalisation,
// the end of the month before the process date's; a fixed-term deposit's
// since its deposit) is the balance.
TEST_F(DemoOperations, EveryBalanceIsItsOpeningBalancePlusItsMovements) {
    std::map<std::string, std::vector<movement::Record>> moved;
    for (const auto& m : all<movement::Record>("OAHOA04", {48, 42, 42}))
        moved[std::string(movement::account_key.get(m))].push_back(m);
    int checked = 0, opened_today = 0, with_period_movements = 0;
    for (const auto& a : accounts()) {
        const std::string key(account::key.get(a));
        const bool fixed = account::product.equals(a, "002");
        const std::string period_start = fixed ? std::string(account::accrual_start_date.text(a)) : "20261130";
        Decimal all_of_them(0, 2), in_period(0, 2);
        int period_movements = 0;
        for (const auto& m : moved[key]) {
            const Decimal amount = movement::amount.get(m);
            const Decimal signed_amount = movement::debit_credit_class.equals(m, movement::kCredit) ? amount : -amount;
            // Cash movements are "01" and "02"; "04" to "07" are operations
            // on items, which the demo's history has none of.
            const std::string code(movement::movement_code.get(m));
            EXPECT_TRUE(code == "01" || code == "02") << key << " " << code;
            EXPECT_EQ(movement::debit_credit_class.equals(m, movement::kCredit), code == "01") << key;
            all_of_them += signed_amount;
            if (movement::movement_date.text(m) > period_start) {
                in_period += signed_amount;
                ++period_movements;
            }
        }
        EXPECT_EQ(all_of_them, account::balance.get(a)) << key;
        EXPECT_EQ(account::period_opening_balance.get(a) + in_period, account::balance.get(a)) << key;
        if (fixed && account::accrual_start_date.text(a) == kProcessDate) {
            // Opened on the process date, its deposit still to be made.
            EXPECT_TRUE(account::balance.get(a).is_zero()) << key;
            EXPECT_TRUE(moved[key].empty()) << key;
            ++opened_today;
        }
        with_period_movements += period_movements > 0;
        ++checked;
    }
    EXPECT_EQ(checked, 80);
    EXPECT_EQ(opened_today, 3) << "one new deposit in each office";
    EXPECT_GT(with_period_movements, 10);
}

TEST_F(DemoOperations, TheOperationsModuleKnowsTheDemosOperations) {
    for (const char* key : {"000100011", "000100021", "000100030", "000100180", "000100200", "000100220",
                            "000109872", "000109971"}) {
        operation::Record op;
        operation::key.set(op, key);
        std::array<std::uint8_t, 29> a1{}, a2{};
        ASSERT_EQ(access::call(ca(), "OPERA01", rm::kGetEqual, op.span(), {a1, a2}, 0, -2), rm::kOk) << key;
        EXPECT_EQ(operation::definition.get(op), std::string_view(key).substr(4)) << key;
    }
    // The cash deposit and withdrawal are plain movements "01" and "02"
    // (their tax is debited to the account); the codes "04" to "07" are
    // only operations on items, never cash (kind digit "3").
    int definitions = 0;
    for (const auto& op : all<operation::Record>("OPERA01", {29, 29})) {
        const std::string definition(operation::definition.get(op)), code(operation::code.get(op));
        if (definition == "00011" || definition == "00021") {
            EXPECT_EQ(code, definition == "00011" ? "01" : "02");
            EXPECT_EQ(operation::kind_digit.get(op), "3");
        }
        if (code >= "04" && code <= "07") {
            EXPECT_NE(operation::kind_digit.get(op), "3") << definition;
        }
        ++definitions;
    }
    EXPECT_GT(definitions, 10);
    operation_counter::Record k;
    operation_counter::key.set(k, "00010012026");
    ASSERT_EQ(access::call(ca(), "OPERA05", rm::kGetEqual, k.span(), {}, 0, 0), rm::kOk);
    EXPECT_GT(operation_counter::last_number.num(k), 0);
    operation_hold::Record h;
    operation_hold::key.set(h, "000100220");
    ASSERT_EQ(access::call(ca(), "OPERA53", rm::kGetEqual, h.span(), {}, 0, 0), rm::kOk);
    EXPECT_EQ(operation_hold::reason.get(h), "02");
}

TEST_F(DemoOperations, ParametersCoverEveryProductAndTheCalendarTheHistory) {
    auto products = all<product::Record>("OAHOA01", {10});
    auto params = all<hold_parameter::Record>("OAHOA47");
    auto days = all<product_hold_days::Record>("OAHOA83");
    ASSERT_EQ(params.size(), products.size());
    ASSERT_EQ(days.size(), products.size());
    for (std::size_t i = 0; i < products.size(); ++i) {
        EXPECT_EQ(hold_parameter::key.get(params[i]), product::key.get(products[i]));
        EXPECT_EQ(hold_parameter::switch_flag.get(params[i]), "N");
    }
    auto calendar = all<calendar::Record>("OAHOA45");
    ASSERT_FALSE(calendar.empty());
    EXPECT_EQ(calendar::date.num(calendar.front()), 20260701);
    std::map<std::int64_t, std::string> flag;
    for (const auto& c : calendar) flag[calendar::date.num(c)] = std::string(calendar::next_day_flag.get(c));
    EXPECT_EQ(flag[20261231], "N");  // a Thursday
    EXPECT_EQ(flag[20261226], "S");  // a Saturday
    EXPECT_EQ(flag[20261225], "S");  // Christmas, a Friday
    EXPECT_EQ(flag.count(20270301), 1u);
}

TEST_F(DemoOperations, SideRowsAgreeWithTheAccounts) {
    std::map<std::string, account::Record> by_key;
    for (const auto& a : accounts()) by_key[std::string(account::key.get(a))] = a;

    int fixed = 0;
    for (const auto& [key, a] : by_key) fixed += account::product.equals(a, "002");
    auto reversals = all<interest_reversal::Record>("OAHOA82");
    EXPECT_EQ(static_cast<int>(reversals.size()), fixed);
    for (const auto& r : reversals) {
        const auto& a = by_key.at(std::string(interest_reversal::account_key.get(r)));
        EXPECT_TRUE(account::product.equals(a, "002"));
        EXPECT_FALSE(interest_reversal::provisioned_interest.get(r).is_negative());
    }

    for (const auto& l : all<account_limit::Record>("OAHOA102")) {
        const auto& a = by_key.at(std::string(account_limit::account_key.get(l)));
        EXPECT_EQ(account::number.num(a) % 10, 3);
        EXPECT_FALSE(account::product.equals(a, "002"));
    }

    auto series = all<item::series::Record>("OAHOA33");
    auto items = all<item::Record>("OAHOA30");
    EXPECT_EQ(items.size(), series.size() * 25);
    std::map<std::string, int> counted;
    for (const auto& s : series) ++counted[std::string(item::series::account_key.get(s))];
    for (const auto& [key, a] : by_key)
        EXPECT_EQ(account::item_series_count.num(a), counted[key]) << account::display_key(a);
    // OAHOA110 carries the same counts.
    for (const auto& a : all<account::Record>("OAHOA110", {29, 12, 44, 24, 22, 21}))
        EXPECT_EQ(account::item_series_count.num(a), counted[std::string(account::key.get(a))]);
    int refused = 0;
    for (const auto& i : items) refused += !item::status.equals(i, item::kUsable);
    EXPECT_EQ(refused, static_cast<int>(series.size()) * 2);
}

}  // namespace
}  // namespace vq

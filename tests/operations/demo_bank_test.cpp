// What the demo bank holds for operations: due accounts, definitions and
// parameters the operation programs read, and side rows that agree with the
// accounts.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/item_records.h"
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
                default:
                    return access::call(ca(), routine, f, r.span(),
                                        {areas[0], areas[1], areas[2], areas[3], areas[4], areas[5]}, 0, 0);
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

// The due test of the operation driver on a date that is not fixed term:
// the next period-end date with its month raised by the frequency, kept to
// two digits, compared as text with the process date.
bool due(std::string_view next_end, std::string_view frequency, std::string_view process) {
    const int month = std::stoi(std::string(next_end.substr(4, 2))) + std::stoi(std::string(frequency));
    std::string d(next_end);
    d.replace(4, 2, std::to_string(100 + month % 100).substr(1));
    return next_end != "19999999" && next_end <= "99999900" && !(process < std::string_view(d));
}

TEST_F(DemoOperations, EveryAccountIsDueOnTheProcessDate) {
    int savings = 0, fixed = 0;
    for (const auto& a : accounts()) {
        const std::string end(account::next_period_end_date.text(a));
        if (account::product.equals(a, "002")) {
            EXPECT_NE(end, "19999999");
            EXPECT_LE(end, std::string("99999900"));
            ++fixed;
        } else {
            EXPECT_TRUE(due(end, "01", "20261231")) << account::display_key(a) << " " << end;
            ++savings;
        }
    }
    EXPECT_GT(savings, 10);
    EXPECT_GT(fixed, 5);
    for (auto [process, end] : {std::pair{20261231, 20261130}, {20260430, 20260330}, {20260131, 20251231},
                                {20260331, 20260228}, {20240331, 20240229}}) {
        EXPECT_EQ(savings::demo_period_end(process), end) << process;
        EXPECT_TRUE(due(std::to_string(end), "01", std::to_string(process))) << process;
    }
}

TEST_F(DemoOperations, TheOperationsModuleKnowsTheDemosOperations) {
    for (const char* key : {"000100050", "000100040", "000100030", "000100180", "000100200", "000100220",
                            "000109872", "000109971"}) {
        operation::Record op;
        operation::key.set(op, key);
        std::array<std::uint8_t, 29> a1{}, a2{};
        ASSERT_EQ(access::call(ca(), "OPERA01", rm::kGetEqual, op.span(), {a1, a2}, 0, -2), rm::kOk) << key;
        EXPECT_EQ(operation::definition.get(op), std::string_view(key).substr(4)) << key;
    }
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

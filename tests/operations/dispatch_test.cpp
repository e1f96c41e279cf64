// The driver's dispatch by operation code, the request row, the item of
// codes "04" to "07", and what a failure on the way leaves: nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "driver_kit.h"
#include "layouts/decimal.h"
#include "layouts/item_records.h"
#include "layouts/schedule_record.h"
#include "platform/rm/btrieve.h"
#include "procedures/integra_log.h"

namespace vq::driver_kit {
namespace {

Decimal dec(const char* s) { return Decimal::parse(s); }

// What a call left, for the table: the flag and the first words of its
// message, the movements and the programs of the library it reached.
struct Outcome {
    std::string flag;
    std::string message;
    std::vector<std::string> movements;  // code and amount
    std::vector<std::string> programs;
};

Outcome outcome(Bank& bank) {
    Outcome o{bank.flag(), bank.message(), {}, {}};
    for (const auto& m : bank.movements())
        o.movements.push_back(std::string(movement::movement_code.get(m)) + " " + movement::amount.get(m).str());
    for (const std::string& c : bank.calls())
        if (c.rfind("OAHOR", 0) == 0 && c != "OAHOR11" && c != "OAHOR191") o.programs.push_back(c);
    return o;
}

TEST(DriverDispatch, EachCodeGoesWhereItsRuleSends) {
    struct Case {
        const char* key;
        const char* definition;
        std::vector<std::string> programs;  // the library's programs reached
        std::vector<std::string> movements;
        const char* message;  // part of it; "" none
    } cases[] = {
        // No step program for "02" without the item switch: the request row
        // and the settlement; on a savings account the charge collection
        // follows.
        {kSavingsKey, "00020", {"OAHOR04", "OAHOR159", "OAHOR156", "OAHOR216"}, {"02 40.00"}, ""},
        {kSavingsKey, "00050", {"OAHOR04", "OAHOR159", "OAHOR156", "OAHOR216"}, {"05 40.00"}, ""},
        // The item step outside a batch run queues nothing, and the
        // settlement finds no row.
        {kItemsKey, "00020", {"OAHOR41", "OAHOR141", "OAHOR04"}, {}, "000110838"},
        {kItemsKey, "00150", {"OAHOR41", "OAHOR141", "OAHOR04"}, {}, "000110838"},
        // The series step outside a batch run leaves the amount zero: no
        // settlement for "20".
        {kSavingsKey, "00200", {"OAHOR40", "OAHOR141", "OAHOR159", "OAHOR156", "OAHOR216"}, {}, ""},
        // A deposit without periods has nothing to settle early; a savings
        // account past its period end is not cancelled.
        {kFixedTermKey, "00180", {"OAHOR31", "OAHOR209"}, {}, "000000277"},
        {kSavingsKey, "00030", {"OAHOR06", "OAHOR141"}, {}, "000000233"},
    };
    for (const Case& k : cases) {
        Bank bank;
        bank.put_account(account_of(k.key, "500.00"));
        jobs::PostRequest r = bank.request(k.key, k.definition, "40.00");
        r.reference_4 = "0000004711";
        r.item_count = "025";
        jobs::Posting p = bank.prepared(r);
        request::kind_digit.set(p.request, "3");
        // The block as the first program after the dispatch receives it.
        std::optional<block::Record> dispatched;
        bank.before_call = [&](const std::string& name, call_args::Args args) {
            if (dispatched || (name.rfind("OAHOR0", 0) != 0 && name.rfind("OAHOR3", 0) != 0 &&
                               name.rfind("OAHOR4", 0) != 0))
                return;
            dispatched.emplace();
            std::memcpy(dispatched->bytes, args[1].data, block::kSize);
        };
        bank.post(p);
        const Outcome o = outcome(bank);
        EXPECT_EQ(o.programs, k.programs) << k.definition << " " << k.key;
        EXPECT_EQ(o.movements, k.movements) << k.definition;
        if (*k.message == '\0') {
            EXPECT_EQ(o.flag, "0") << o.message;
        } else {
            EXPECT_EQ(o.flag, "1");
            EXPECT_NE(o.message.find(k.message), std::string::npos) << o.message;
        }
        // What the dispatch put in the block for the step or the settlement.
        ASSERT_TRUE(dispatched) << k.definition;
        const std::string code = std::string(k.definition).substr(2, 2);
        const bool item_step = (code == "02" || code == "15") && std::string(k.key) == kItemsKey;
        EXPECT_EQ(block::slot<1>.get(*dispatched), dec(item_step ? "40.00" : "0.00")) << k.definition;
        EXPECT_EQ(block::item_number.get(*dispatched), item_step || code == "20" ? "0000004711" : "          ")
            << k.definition;
        EXPECT_EQ(block::item_count.get(*dispatched), code == "20" ? "025" : "000") << k.definition;
        EXPECT_EQ(block::kind_digit.get(*dispatched), "3") << "the request's, " << k.definition;
    }
}

TEST(DriverDispatch, TheRequestRowOfAnOperationWithoutStep) {
    Bank bank;
    bank.put_account(account_of(kSavingsKey, "500.00"));
    jobs::PostRequest r = bank.request(kSavingsKey, "00050", "12.34");
    r.operation_date = "99999999";
    r.detail_code = "7 ";
    r.operation_number = "000042";
    r.reference_2 = "003";
    r.reference_3 = "TRES";
    r.reference_4 = "0000000004";
    r.description = "DEPOSITO QUINCE";
    jobs::Posting p = bank.prepared(r);
    bank.post(p);
    ASSERT_EQ(bank.flag(), "0") << bank.message();

    pending::Record expected;
    pending::account_key.set(expected, kSavingsKey);
    pending::entry_date.set(expected, dec(kProcessDate));
    pending::row_type.set(expected, "05");
    pending::sub_type.set(expected, "3");
    pending::detail_code.set(expected, std::int64_t{7});
    pending::operation_number.set(expected, std::int64_t{42});
    pending::operation_reference_2.set(expected, "003");
    pending::operation_reference_3.set(expected, "TRES");
    pending::operation_reference_4.set(expected, "0000000004");
    pending::amount.set(expected, dec("12.34"));
    pending::operation_date.set(expected, std::int64_t{0});
    pending::description.set(expected, "DEPOSITO QUINCE");
    pending::stamp_user.set(expected, std::int64_t{42});
    pending::stamp_station.set(expected, std::int64_t{7});
    pending::stamp_date.set(expected, dec(kClockDate));
    const auto rows = bank.pending_rows();
    ASSERT_EQ(rows.size(), 1u) << "the request row; no tax, so no tax row";
    EXPECT_EQ(text(rows[0].span()), text(expected.span()));
    EXPECT_EQ(block::operation_date.text(p.block), "00000000");
    EXPECT_EQ(block::operation_number.text(p.block), "000042");
    EXPECT_EQ(block::related_operation_number.text(p.block), "000042");
    EXPECT_EQ(block::slot<16>.get(p.block), dec("500.00"));
}

TEST(DriverDispatch, ADepositOrWithdrawalWithTheItemSwitchMarksItsItemUsable) {
    Bank bank;
    bank.put_account(account_of(kItemsKey, "500.00"));
    item::Record i;
    item::account_key.set(i, kItemsKey);
    item::item_number.set(i, std::int64_t{123});
    item::status.set(i, "3");
    item::stamp_user.set(i, std::int64_t{1});
    item::stamp_station.set(i, std::int64_t{1});
    item::stamp_marker.set(i, "1");
    item::stamp_time.set(i, std::int64_t{0});
    item::stamp_date.set(i, dec("20240101"));
    bank.put("OAHOA30", i.span());

    auto stored_item = [&] {
        item::Record r;
        const auto items = bank.records("OAHOA30");
        EXPECT_EQ(items.size(), 1u);
        if (!items.empty()) std::memcpy(r.bytes, items[0].data(), item::kSize);
        return r;
    };
    // A blank item number leaves it alone.
    bank.post(bank.request(kItemsKey, "00050", "1.00"));
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    EXPECT_EQ(item::status.get(stored_item()), "3");

    jobs::PostRequest r = bank.request(kItemsKey, "00040", "1.00");
    r.reference_4 = "0000000123";
    bank.post(r);
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    const item::Record after = stored_item();
    EXPECT_EQ(item::status.get(after), "1");
    EXPECT_EQ(item::stamp_user.num(after), 42);
    EXPECT_EQ(item::stamp_time.num(after), 10203040);
    EXPECT_EQ(item::stamp_date.num(after), 20240515) << "the process date";
    const auto images = bank.images("OAHOA30");
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].substr(integra::change_kind.offset, 2), "01");
    EXPECT_EQ(images[0].substr(integra::record_image.offset, item::kSize), text(after.span()));
}

// A failure anywhere in the operation leaves the files as they were before
// the call: the pending file's rows, the account, no movement, journal
// line, voucher or image; the run log records every run of the call.
TEST(DriverFailures, AFailureLeavesNothingOfTheOperation) {
    struct Case {
        const char* what;
        const char* key;
        const char* file;  // where a status is put
        int op;
        const char* trigger;  // the call after which it is put
        const char* message;
        std::vector<std::string> runs;  // the run log's new entries
    } cases[] = {
        {"a product class not on file", "0001001040000" "0000123" "5", "", 0, "", "OAHOA50 funcion 00005 resultado 4",
         {"OAHOR191"}},
        {"the settlement's movement", kSavingsKey, "OAHOA04", rm::kInsert, "OAHOR04", "OAHOR04: OAHOA04 funcion 00002",
         {"OAHOR11", "Oahor04", "OAHOR191"}},
        {"the journal line", kSavingsKey, "DIARIOS", rm::kInsert, "OAHOR159", "OAHOR159: OPERA04 funcion 00002",
         {"OAHOR11", "Oahor04", "OAHOR159", "OAHOR191"}},
        {"the final update", kSavingsKey, "OAHOA02", rm::kUpdate, "OAHOR159", "OAHOR191: OAHOA02 funcion 00003",
         {"OAHOR11", "Oahor04", "OAHOR159", "OAHOR191"}},
    };
    for (const Case& k : cases) {
        Bank bank;
        bank.put_account(account_of(kSavingsKey, "500.00"));
        const pending::Record earlier = row_of(kDollarKey, "05", "0", "9.00");
        bank.put("OAHOA99", earlier.span());
        const std::size_t log_before = bank.run_log_programs().size();
        bank.before_call = [&](const std::string& name, call_args::Args) {
            if (*k.file != '\0' && name == k.trigger) rm::inject_status(k.file, k.op, rm::kIoError, 3);
        };
        bank.post(bank.request(k.key, "00050", "100.00"));
        rm::clear_injections();
        EXPECT_EQ(bank.flag(), "1") << k.what;
        EXPECT_NE(bank.message().find(k.message), std::string::npos) << k.what << ": " << bank.message();
        EXPECT_EQ(account::balance.get(*bank.stored_account(kSavingsKey)), dec("500.00")) << k.what;
        const auto rows = bank.pending_rows();
        ASSERT_EQ(rows.size(), 1u) << k.what << ": the emptying is undone too";
        EXPECT_EQ(text(rows[0].span()), text(earlier.span()));
        EXPECT_TRUE(bank.movements().empty()) << k.what;
        EXPECT_TRUE(bank.journal_lines().empty()) << k.what;
        EXPECT_TRUE(bank.accounting_journal().empty()) << k.what;
        EXPECT_TRUE(bank.images().empty()) << k.what;
        // Every run stays on record, those whose work was undone with the
        // operation too, the driver's last.
        const auto log = bank.run_log_programs();
        ASSERT_EQ(log.size(), log_before + k.runs.size()) << k.what;
        EXPECT_TRUE(std::equal(k.runs.begin(), k.runs.end(), log.end() - static_cast<std::ptrdiff_t>(k.runs.size())))
            << k.what;
    }
}

// An interest refund on a fixed-term account whose schedule has nothing
// left to reopen: the settlement reports it and goes on to its end, and
// the driver then takes the whole operation back: the refund credit, the
// debit, the balance, the journal, the emptying of the pending file.
TEST(DriverFailures, ARefundReportedByTheSettlementIsTakenBackWhole) {
    Bank bank;
    bank.put_account(account_of(kFixedTermKey, "1000.00"));
    bank.put_definition("00190", "DEVOLUCION DE INTERES", "001", "19", "2");
    std::vector<std::string> schedule_before;
    for (const char* due : {"20240215", "20240315", "20240415"}) {
        const schedule::Record r = period_of(kFixedTermKey, due, "00000000", "10.00", "10.00", '2');
        bank.put("OAHOA87", r.span());
        schedule_before.push_back(text(r.span()));
    }
    const pending::Record earlier = row_of(kDollarKey, "05", "0", "9.00");
    bank.put("OAHOA99", earlier.span());

    bank.post(bank.request(kFixedTermKey, "00190", "50.00"));
    EXPECT_EQ(bank.flag(), "1");
    EXPECT_NE(bank.message().find("000114762"), std::string::npos) << bank.message();
    EXPECT_EQ(bank.calls_of("OAHOR159"), 0) << "the driver stops after the settlement";
    EXPECT_EQ(account::balance.get(*bank.stored_account(kFixedTermKey)), dec("1000.00"));
    EXPECT_TRUE(bank.movements().empty());
    EXPECT_TRUE(bank.journal_lines().empty());
    EXPECT_TRUE(bank.voucher_lines().empty());
    EXPECT_TRUE(bank.images().empty());
    EXPECT_EQ(bank.records("OAHOA87"), schedule_before);
    const auto rows = bank.pending_rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(text(rows[0].span()), text(earlier.span()));
    EXPECT_EQ(bank.run_log_programs().back(), "OAHOR191");
}

}  // namespace
}  // namespace vq::driver_kit

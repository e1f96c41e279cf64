// The operation driver's main line: a deposit and a withdrawal end to end,
// the account it creates, the block it builds, the currency
// and the final update.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "driver_kit.h"
#include "layouts/currency_record.h"
#include "layouts/decimal.h"
#include "layouts/operation_records.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "procedures/integra_log.h"
#include "testkit/log_flushes.h"

namespace vq::driver_kit {
namespace {

Decimal dec(const char* s) { return Decimal::parse(s); }

std::string image_kind_program(const std::string& image) {
    return image.substr(integra::change_kind.offset, 2) + " " +
           fld::trimmed(image.substr(integra::program_id.offset, integra::program_id.width));
}

TEST(DriverMainLine, ADepositIsPostedEndToEnd) {
    Bank bank;
    bank.put_account(account_of(kSavingsKey, "500.00"));
    jobs::PostRequest r = bank.request(kSavingsKey, "00050", "100.00");
    r.reference_3 = "REFERENCIA";
    jobs::Posting p = bank.prepared(r);

    ASSERT_EQ(bank.post(p), 0);
    ASSERT_EQ(bank.flag(), "0") << bank.message();

    // The account as the settlement left it, written by the final update;
    // the charge collection then stamps it with the process date.
    const auto a = bank.stored_account(kSavingsKey);
    ASSERT_TRUE(a);
    EXPECT_EQ(account::balance.get(*a), dec("600.00"));
    EXPECT_EQ(account::last_operation_date.text(*a), kProcessDate);
    EXPECT_EQ(account::stamp_user.num(*a), 42);
    EXPECT_EQ(account::stamp_station.num(*a), 7);
    EXPECT_EQ(account::stamp_time.num(*a), 10203040);
    EXPECT_EQ(account::stamp_date.num(*a), 20240515);

    // The request row, the movement, the journal line and the voucher.
    const auto rows = bank.pending_rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(pending::row_type.get(rows[0]), "05");
    EXPECT_EQ(pending::sub_type.get(rows[0]), "3") << "the operation's kind digit";
    EXPECT_EQ(pending::amount.get(rows[0]), dec("100.00"));
    EXPECT_EQ(pending::description.get(rows[0]), "VENTANILLA               ");
    EXPECT_EQ(pending::operation_reference_3.get(rows[0]), "REFERENCIA          ");
    const auto movements = bank.movements();
    ASSERT_EQ(movements.size(), 1u);
    EXPECT_EQ(movement::movement_code.get(movements[0]), "05");
    EXPECT_EQ(movement::amount.get(movements[0]), dec("100.00"));
    EXPECT_EQ(movement::debit_credit_class.get(movements[0]), movement::kCredit);
    EXPECT_EQ(movement::operation_number.text(movements[0]), block::operation_number.text(p.block));
    const auto lines = bank.journal_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(journal_lines::routine.get(lines[0]), "OPERA04 ") << "a blank origin letter reads 'V'";
    EXPECT_EQ(block::origin_letter.get(p.block), "V");
    EXPECT_EQ(bank.voucher_lines().size(), 1u);
    EXPECT_EQ(bank.ledger_copies().size(), 1u);

    // The block the driver built: the office, the operation, the slots.
    EXPECT_EQ(block::definition.get(p.block), "00050");
    EXPECT_EQ(block::operation_code.get(p.block), "005");
    EXPECT_EQ(block::operating_office.get(p.block), "001");
    EXPECT_EQ(block::office_name.get(p.block), "OFICINA PRINCIPAL        ");
    EXPECT_EQ(block::institution_code.get(p.block), "0001");
    EXPECT_EQ(block::slot<16>.get(p.block), dec("500.00")) << "the balance before the settlement";
    EXPECT_EQ(block::step_status.get(p.block), "00");
    EXPECT_EQ(operation::driver_flag_1.get(p.operation), "N");
    EXPECT_EQ(operation::driver_flag_2.get(p.operation), "N");

    // Record images: the movement and the counter by the settlement, the
    // final update by the driver.
    std::vector<std::string> account_images;
    for (const std::string& i : bank.images("OAHOA02")) account_images.push_back(image_kind_program(i));
    EXPECT_EQ(account_images, std::vector<std::string>{"01 OAHOR191"});
    EXPECT_EQ(bank.images("OAHOA04").size(), 1u);
    EXPECT_TRUE(bank.images("OAHOA99").empty()) << "pending rows are not imaged";
    EXPECT_TRUE(bank.images("OAHOA06").empty()) << "nor the journal step's ledger copies";

    // The programs in the order the driver calls them, the charge
    // collection last, which hands over to the per-operation fee.
    std::vector<std::string> programs;
    for (const std::string& c : bank.calls())
        if (c.rfind("OAHOR", 0) == 0 && c != "OAHOR11") programs.push_back(c);
    EXPECT_EQ(programs, (std::vector<std::string>{"OAHOR191", "OAHOR04", "OAHOR159", "OAHOR156", "OAHOR216"}));
    // The driver's entry is written with the operation's commit, before
    // the charge collection runs.
    const auto run_log = bank.run_log_programs();
    const auto driver = std::find(run_log.begin(), run_log.end(), "OAHOR191");
    ASSERT_NE(driver, run_log.end());
    EXPECT_NE(std::find(driver, run_log.end(), "OAHOR156"), run_log.end());
}

// A driver kept loaded between two calls (not released) writes the run-log
// entry of each, with its operation.
TEST(DriverMainLine, EachCallOfADriverKeptLoadedHasItsRunLogEntry) {
    Bank bank;
    bank.put_account(account_of(kSavingsKey, "500.00"));
    for (const char* amount : {"100.00", "50.00"}) {
        jobs::Posting p = bank.prepared(bank.request(kSavingsKey, "00050", amount));
        ASSERT_EQ(host::run_outermost("OAHOR191", {bank.ca().area(), call_args::area(p.block.bytes),
                                                  call_args::area(p.operation.bytes),
                                                  call_args::area(std::span<std::uint8_t>(p.request))}),
                  0);
        ASSERT_EQ(bank.flag(), "0") << bank.message();
    }
    host::cancel("OAHOR191");
    const auto run_log = bank.run_log_programs();
    EXPECT_EQ(std::count(run_log.begin(), run_log.end(), "OAHOR191"), 2);
}

// A run-log entry that cannot be written (a full disk) fails the call:
// whichever program's entry it is, the operation is rolled back, and what
// the caller hears says so.  Written again, the same post goes through.
TEST(DriverMainLine, ARunLogEntryThatCannotBeWrittenFailsTheOperation) {
    for (const int skip : {0, 1, 2, 3}) {
        SCOPED_TRACE("run-log entry " + std::to_string(skip + 1));
        Bank bank;
        bank.put_account(account_of(kSavingsKey, "500.00"));
        rm::inject_status("SMENA04", rm::kInsert, rm::kIoError, 1, skip);
        const int rc = bank.post(bank.request(kSavingsKey, "00050", "100.00"));
        rm::clear_injections();
        if (skip == 3) {
            EXPECT_EQ(rc, rm::kIoError) << "the driver's own entry: its return code";
        }
        EXPECT_EQ(bank.flag(), "1");
        EXPECT_EQ(bank.message().rfind("Smena04: no se pudo grabar el registro de ejecucion de ", 0), 0u) << bank.message();
        EXPECT_TRUE(bank.movements().empty()) << "nothing of the operation is kept";
        EXPECT_EQ(account::balance.get(*bank.stored_account(kSavingsKey)), dec("500.00"));
        const auto run_log = bank.run_log_programs();
        EXPECT_EQ(std::count(run_log.begin(), run_log.end(), "OAHOR191"), skip == 3 ? 0 : 1)
            << "the rolled-back run is on record unless its own entry failed";
    }
}

TEST(DriverMainLine, AWithdrawalLowersTheBalance) {
    Bank bank;
    bank.put_account(account_of(kSavingsKey, "500.00"));
    ASSERT_EQ(bank.post(bank.request(kSavingsKey, "00040", "120.50")), 0);
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    EXPECT_EQ(account::balance.get(*bank.stored_account(kSavingsKey)), dec("379.50"));
    const auto movements = bank.movements();
    ASSERT_EQ(movements.size(), 1u);
    EXPECT_EQ(movement::movement_code.get(movements[0]), "04");
    EXPECT_EQ(movement::debit_credit_class.get(movements[0]), movement::kDebit);
}

TEST(DriverMainLine, AnOperationReachesTheDiskInOneFlushBeforeItReturns) {
    testkit::LogFlushes flushes;  // before the bank's store is opened
    Bank bank;
    bank.put_account(account_of(kSavingsKey, "500.00"));
    jobs::Posting p = bank.prepared(bank.request(kSavingsKey, "00050", "100.00"));
    const std::size_t runs_before = bank.run_log_programs().size();
    flushes.reset();

    ASSERT_EQ(bank.post(p), 0);
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    // The operation's commit, the charge collection's own and the run-log
    // entries of the programs called: several commits, one flush.
    EXPECT_EQ(bank.calls_of("OAHOR156"), 1);
    EXPECT_GE(bank.run_log_programs().size(), runs_before + 2);
    EXPECT_EQ(flushes.count_in(bank.root()), 1u);
    EXPECT_EQ(account::balance.get(*bank.stored_account(kSavingsKey)), dec("600.00"));
}

TEST(DriverMainLine, AMissingAccountIsCreatedAndPostedInTheSameCall) {
    Bank bank;
    jobs::PostRequest r = bank.request(kSavingsKey, "00050", "75.00");
    r.start_date = "20240510";
    ASSERT_EQ(bank.post(r), 0);
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    const auto a = bank.stored_account(kSavingsKey);
    ASSERT_TRUE(a);
    EXPECT_EQ(account::balance.get(*a), dec("75.00"));
    EXPECT_EQ(account::accrual_start_date.text(*a), "20240510");
    EXPECT_EQ(account::holder_type.get(*a), "0");
    EXPECT_EQ(account::category.get(*a), "0");
    std::vector<std::string> kinds;
    for (const std::string& i : bank.images("OAHOA02")) kinds.push_back(image_kind_program(i));
    EXPECT_EQ(kinds, (std::vector<std::string>{"00 OAHOR191", "01 OAHOR191"}));
    const std::string created = bank.images("OAHOA02")[0];
    EXPECT_EQ(created.substr(integra::record_image.offset + account::accrual_start_date.offset, 8), "20240510");

    // A key that is not an account's is not created.
    Bank other;
    const std::string bad = std::string(kSavingsKey).substr(0, 13) + "00A0123" + "5";
    other.post(other.request(bad, "00050", "75.00"));
    EXPECT_EQ(other.flag(), "1");
    EXPECT_NE(other.message().find("no es la de una cuenta"), std::string::npos) << other.message();
    EXPECT_FALSE(other.stored_account(bad));
}

TEST(DriverMainLine, TheNationalCurrencyIsNotRead) {
    Bank bank;
    bank.put_account(account_of(kSavingsKey, "500.00"));
    bank.put_account(account_of(kDollarKey, "500.00"));
    ca::national_currency_symbol3.set(bank.ca(), "S/.");
    currency::Record seen;
    bank.before_call = [&](const std::string& name, call_args::Args args) {
        if (name == "OAHOR04") std::memcpy(seen.bytes, args[6].data, currency::kSize);
    };
    ASSERT_EQ(bank.post(bank.request(kSavingsKey, "00050", "1.00")), 0);
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    EXPECT_EQ(bank.calls_of("FCONA15"), 0);
    EXPECT_EQ(currency::name.get(seen), "MONEDA NACIONAL     ");
    EXPECT_EQ(currency::symbol.get(seen), "S/.");

    ASSERT_EQ(bank.post(bank.request(kDollarKey, "00050", "1.00")), 0);
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    EXPECT_EQ(bank.calls_of("FCONA15"), 1);
    EXPECT_EQ(currency::name.get(seen), "DOLARES             ");
    EXPECT_EQ(currency::symbol.get(seen), "US$");
}

TEST(DriverMainLine, AnAccountGoneAtTheFinalUpdateIsReported) {
    Bank bank;
    bank.put_account(account_of(kSavingsKey, "500.00"));
    bool journalled = false;
    bank.before_call = [&](const std::string& name, call_args::Args) {
        if (name == "OAHOR159") journalled = true;
        // The final update's read is the first account call after the
        // journal step.
        if (journalled && name == "OAHOA02") {
            rm::inject_status("OAHOA02", rm::kGetEqual, rm::kKeyNotFound, 1);
            journalled = false;
        }
    };
    bank.post(bank.request(kSavingsKey, "00050", "100.00"));
    EXPECT_EQ(bank.flag(), "1");
    EXPECT_EQ(ca::message_text.get(bank.ca()), std::string("Cuenta de depositos no esta registrada") + std::string(162, ' '));
    // Nothing of the operation is kept.
    EXPECT_EQ(account::balance.get(*bank.stored_account(kSavingsKey)), dec("500.00"));
    EXPECT_TRUE(bank.movements().empty());
    EXPECT_TRUE(bank.journal_lines().empty());
    EXPECT_TRUE(bank.voucher_lines().empty());
    EXPECT_TRUE(bank.images("OAHOA04").empty());
    EXPECT_EQ(bank.run_log_programs().back(), "OAHOR191") << "the run log still records the call";
}

}  // namespace
}  // namespace vq::driver_kit

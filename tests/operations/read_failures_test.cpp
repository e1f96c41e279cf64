// Reads whose found or not-found the operation road takes as it comes (the
// office, the hold parameters, the item series count, the item of a
// deposit, the account's minimum balance in the item step, the product's
// hold days, the tax operation's description): any
// other answer, a lock still held or an I/O error, fails the operation
// with the flag, a message naming the program, the file, the function and
// the status, and nothing of it kept.
#include <gtest/gtest.h>

#include <functional>

#include "driver_kit.h"
#include "layouts/decimal.h"
#include "platform/rm/btrieve.h"

namespace vq::driver_kit {
namespace {

Decimal dec(const char* s) { return Decimal::parse(s); }

TEST(DriverReadFailures, AReadThatFailsFailsTheOperation) {
    struct Case {
        const char* what;
        const char* key;
        const char* definition;
        const char* file;
        int op;
        int status;
        const char* trigger;  // the program whose call puts the status in place
        const char* message;
        std::function<void(Bank&, jobs::PostRequest&)> set_up;
    } cases[] = {
        {"the office", kSavingsKey, "00050", "SCONA05", rm::kGetEqual, rm::kIoError, "OAHOR191",
         "OAHOR191: SCONA05 funcion 00005 resultado 2", {}},
        {"the hold parameters", kSavingsKey, "00050", "OAHOA47", rm::kGetEqual, rm::kLocked, "OAHOR191",
         "OAHOR191: OAHOA47 funcion 00005 resultado 84", {}},
        {"the item series count", kSavingsKey, "00200", "OAHOA33", rm::kGetGreaterOrEqual, rm::kIoError, "OAHOR191",
         "OAHOR191: OAHOA33 funcion 00009 resultado 2",
         [](Bank&, jobs::PostRequest& r) { r.reference_4 = "0000000101"; }},
        {"the item of a deposit", kItemsKey, "00040", "OAHOA30", rm::kGetEqual, rm::kLocked, "OAHOR191",
         "OAHOR191: OAHOA30 funcion 00005 resultado 84",
         [](Bank&, jobs::PostRequest& r) { r.reference_4 = "0000000123"; }},
        {"the account's minimum balance", kItemsKey, "00020", "OAHOA102", rm::kGetEqual, rm::kIoError, "OAHOR41",
         "OAHOR41: OAHOA102 funcion 00005 resultado 2",
         [](Bank&, jobs::PostRequest& r) { r.reference_4 = "0000000123"; }},
        {"the product's hold days", kSavingsKey, "00050", "OAHOA83", rm::kGetEqual, rm::kLocked, "OAHOR04",
         "OAHOR04: OAHOA83 funcion 00005 resultado 84", {}},
        {"the tax operation's description", kSavingsKey, "00050", "OPERA01", rm::kGetEqual, rm::kIoError, "OAHOR159",
         "OAHOR159: OPERA01 funcion 00005 resultado 2",
         [](Bank& bank, jobs::PostRequest&) { bank.put_tax_rate("0.5000"); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Bank bank;
        bank.put_account(account_of(k.key, "500.00"));
        jobs::PostRequest r = bank.request(k.key, k.definition, "100.00");
        if (k.set_up) k.set_up(bank, r);
        jobs::Posting p = bank.prepared(r);
        bank.before_call = [&](const std::string& name, call_args::Args) {
            if (name == k.trigger) rm::inject_status(k.file, k.op, k.status, 1);
        };
        bank.post(p);
        rm::clear_injections();
        EXPECT_EQ(bank.flag(), "1");
        EXPECT_NE(bank.message().find(k.message), std::string::npos) << bank.message();
        EXPECT_NE(bank.message().find(account::display_key(account_of(k.key, "0.00"))), std::string::npos)
            << bank.message();
        EXPECT_EQ(account::balance.get(*bank.stored_account(k.key)), dec("500.00"));
        EXPECT_TRUE(bank.movements().empty());
        EXPECT_TRUE(bank.journal_lines().empty());
        EXPECT_TRUE(bank.images().empty());
    }
}

}  // namespace
}  // namespace vq::driver_kit

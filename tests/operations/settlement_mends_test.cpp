// Where the settlement as first written went wrong, each fault injected:
// a failure ends with the flag '1', a message and nothing of the call
// kept; the voucher is left open; the balance follows only a written
// movement; the counter is not wrapped; no undefined byte reaches the
// accounting; the extra-interest movement is never made of stale data;
// caller text is cleaned before it reaches a description or a reference.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layouts/decimal.h"
#include "layouts/run_record.h"
#include "layouts/system_records.h"
#include "modules/system/run_log.h"
#include "platform/rm/btrieve.h"
#include "procedures/operation_voucher.h"
#include "settlement_kit.h"

namespace vq::settlement_kit {
namespace {

Decimal dec(const char* s) { return Decimal::parse(s); }

std::vector<std::string> run_programs() {
    std::vector<std::string> out;
    sys::walk_run_log('C', [&](const run_log::Record& r) {
        run_record::Record run;
        std::copy(r.bytes + run_log::run_record.offset, r.bytes + run_log::run_record.offset + run_record::kSize, run.bytes);
        out.push_back(run_record::program_name.str(run));
    });
    return out;
}

TEST(SettlementMends, AFailureSetsTheFlagKeepsNothingAndLeavesTheVoucherOpen) {
    struct Case {
        const char* what;
        const char* file;    // injected: the file, the operation, its status ...
        int operation;
        int status;
        int on_call;         // ... on this call of the file's routine (0: the next call)
        const char* message;  // part of the message text
        bool group_010 = false;
    };
    const Case cases[] = {
        {"movement insert", "OAHOA04", rm::kInsert, rm::kDuplicateKey, 0, "OAHOA04 funcion 00002 resultado 5"},
        {"tax movement insert", "OAHOA04", rm::kInsert, rm::kLocked, 2, "OAHOA04 funcion 00002 resultado 84"},
        {"tax row insert", "OAHOA99", rm::kInsert, rm::kLocked, 0, "OAHOA99 funcion 00002 resultado 84"},
        {"next pending row", "OAHOA99", rm::kGetNext, rm::kLocked, 0, "OAHOA99 funcion 00006 resultado 84"},
        {"calendar read", "OAHOA45", rm::kGetEqual, rm::kLocked, 0, "OAHOA45 funcion 00005 resultado 84"},
        {"operation hold read", "OPERA53", rm::kGetEqual, rm::kLocked, 0, "OPERA53 funcion 00005 resultado 84"},
        {"counter read", "OPERA05", rm::kGetEqual, rm::kLocked, 0, "OPERA05 funcion 00005 resultado 84"},
        {"counter insert", "OPERA05", rm::kInsert, rm::kDuplicateKey, 0, "OPERA05 funcion 00002 resultado 5"},
        {"tax routine", "OITFA03", rm::kGetEqual, rm::kLocked, 0, "Oitfr02"},
        {"account update", "OAHOA02", rm::kUpdate, rm::kLocked, 0, "OAHOA02 funcion 00003 resultado 84", true},
        {"voucher line", "FCONR04", rm::kInsert, rm::kIoError, 0, "FCONR04"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Bank bank;
        bank.put_tax_rate("5000");
        Items it = savings_items("05");
        if (k.group_010) {
            operation::group.set(it.operation, "010");
            bank.put_and_read_account("OAHOA02", it.account);
        }
        bank.put_row(row(it, "05", "2", "1000.00"));
        bank.put_row(row(it, "06", "2", "10.00"));
        if (k.on_call == 0) {
            rm::inject_status(k.file, k.operation, k.status, 1);
        } else {
            bank.before_call = [&](const std::string& name, int count) {
                if (name == k.file && count == k.on_call) rm::inject_status(k.file, k.operation, k.status, 1);
            };
        }
        bank.settle(it);
        rm::clear_injections();

        EXPECT_EQ(bank.flag(), "1");
        EXPECT_NE(bank.message().find(k.message), std::string::npos) << bank.message();
        EXPECT_EQ(bank.calls_of("FCONR96"), 0) << "the voucher stays open";
        EXPECT_TRUE(bank.movements().empty());
        EXPECT_EQ(bank.pending_rows().size(), 2u) << "no tax row";
        EXPECT_TRUE(bank.counters().empty());
        EXPECT_TRUE(bank.images().empty());
        EXPECT_TRUE(bank.voucher_lines().empty());
        const auto runs = run_programs();
        EXPECT_FALSE(runs.empty() || runs.back() != "Oahor04") << "the run log still records the run";
        if (std::string(k.what).find("movement") != std::string::npos) {
            EXPECT_EQ(account::balance.get(it.account), dec("500.00")) << "no movement, no balance change";
        }
    }
}

TEST(SettlementMends, AUsedUpCounterIsRefused) {
    Bank bank;
    bank.put_counter("00010012024", 999999);
    Items it = savings_items("05");
    bank.put_row(row(it, "05", "2", "10.00"));
    bank.settle(it);
    EXPECT_EQ(bank.flag(), "1");
    EXPECT_NE(bank.message().find("numeracion de operaciones agotada"), std::string::npos) << bank.message();
    EXPECT_EQ(block::operation_number.text(it.block), "000000");
    EXPECT_EQ(operation_counter::last_number.num(bank.counters().at(0)), 999999);
    EXPECT_TRUE(bank.movements().empty());
    EXPECT_EQ(bank.calls_of("FCONR96"), 0);
}

// Posting stops at the first line the accounting refuses: the second line
// of code "20" is never offered.
TEST(SettlementMends, PostingStopsAtTheFirstRefusedLine) {
    Bank bank;
    Items it = savings_items("20");
    bank.put_row(row(it, "20", "2", "25.00"));
    rm::inject_status("FCONR04", rm::kInsert, rm::kIoError, 1);
    bank.settle(it);
    rm::clear_injections();
    EXPECT_EQ(bank.flag(), "1");
    EXPECT_NE(bank.message().find("FCONR04"), std::string::npos) << bank.message();
    EXPECT_EQ(bank.calls_of("FCONR04"), 1);
    EXPECT_EQ(bank.calls_of("FCONR96"), 0);
}

// An account category outside "0" to "3" has no ledger account: the
// operation is refused before any line, unless it posts no voucher.
TEST(SettlementMends, ACategoryWithoutLedgerAccountIsRefusedBeforeAnyLine) {
    struct Case {
        const char* category;
        const char* voucher_flag;
        bool refused;
    };
    for (const Case& k : {Case{"7", "S", true}, Case{"5", "S", true}, Case{"7", "N", false}}) {
        SCOPED_TRACE(std::string("category ") + k.category + " voucher flag " + k.voucher_flag);
        Bank bank;
        Items it = savings_items("05");
        account::category.set(it.account, k.category);
        operation::voucher_flag.set(it.operation, k.voucher_flag);
        bank.put_row(row(it, "05", "2", "10.00"));
        bank.settle(it);
        EXPECT_EQ(bank.calls_of("FCONR04"), 0);
        if (k.refused) {
            EXPECT_EQ(bank.flag(), "1");
            EXPECT_NE(bank.message().find("categoria de la cuenta " + std::string(k.category)), std::string::npos)
                << bank.message();
            EXPECT_EQ(bank.calls_of("FCONR96"), 0);
        } else {
            EXPECT_EQ(bank.flag(), "0") << bank.message();
            EXPECT_EQ(bank.movements().size(), 1u);
        }
    }
}

// The extra interest of a fixed-term cancellation is debited under
// "0987"/"2" with the code, kind and text of that definition as read again
// now, or as read at start-up, or the defined values of an extra-interest
// debit when neither is there.
TEST(SettlementMends, TheExtraInterestMovementIsNeverMadeOfStaleData) {
    struct Case {
        const char* what;
        const char* maturity;
        bool defined;
        bool second_read_fails;
        const char* code;
        const char* kind;
        const char* description;
    };
    const Case cases[] = {
        {"read again", "20241115", true, false, "17", "3", "CANCELACION ANTICIPADA"},
        {"start-up definition", "20241115", true, true, "17", "3", "CANCELACION ANTICIPADA"},
        {"defined values", "20240515", false, false, "07", "4", "EXT. PAGO INTESES DEMAS"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Bank bank;
        Items it = fixed_term_items("03");
        account::maturity_date.set(it.account, dec(k.maturity));
        block::slot<17>.set(it.block, dec("1000.00"));
        block::slot<24>.set(it.block, dec("3.00"));
        if (k.defined) {
            operation::Record early = definition("0987", "2", "CANCELACION ANTICIPADA", "17");
            operation::kind_digit.set(early, "3");
            bank.put_definition(early);
        }
        pending::Record interest = row(it, "01", "0", "20.00");
        pending::description.set(interest, "INTERESES");
        bank.put_row(interest);
        if (k.second_read_fails)
            bank.before_call = [](const std::string& name, int count) {
                if (name == "OPERA01" && count == 2) rm::inject_status("OPERA01", rm::kGetEqual, rm::kLocked, 1);
            };
        bank.settle(it);
        rm::clear_injections();
        ASSERT_EQ(bank.flag(), "0") << bank.message();
        const movement::Record* extra = nullptr;
        const auto movements = bank.movements();
        for (const movement::Record& m : movements)
            if (movement::operation.equals(m, "009872")) extra = &m;
        ASSERT_NE(extra, nullptr);
        EXPECT_EQ(movement::movement_code.get(*extra), k.code);
        EXPECT_EQ(movement::movement_kind.text(*extra), k.kind);
        EXPECT_EQ(movement::description.str(*extra), k.description);
        EXPECT_EQ(movement::amount.get(*extra), dec("3.00"));
        EXPECT_EQ(movement::debit_credit_class.get(*extra), "2");
        EXPECT_EQ(movement::operation_date.text(*extra), "00000000");
        EXPECT_EQ(movement::value_date.text(*extra), "00000000");
    }

    // A failed insert of it is a failure like any other.
    Bank bank;
    Items it = fixed_term_items("03");
    account::maturity_date.set(it.account, dec("20240515"));
    block::slot<24>.set(it.block, dec("3.00"));
    bank.put_row(row(it, "01", "0", "20.00"));
    rm::inject_status("OAHOA04", rm::kInsert, rm::kLocked, 1);
    bank.settle(it);
    rm::clear_injections();
    EXPECT_EQ(bank.flag(), "1");
    EXPECT_NE(bank.message().find("OAHOA04 funcion 00002 resultado 84"), std::string::npos) << bank.message();
    EXPECT_TRUE(bank.movements().empty());
}

// Groups "004" and "010" cut the caller's reference (common area 0x4d7)
// into the movement's description and the voucher's 24-digit reference:
// printable characters only in the one, digits only in the other.
TEST(SettlementMends, CallerTextIsCleanedForDescriptionAndReference) {
    Bank bank;
    Items it = savings_items("05");
    operation::group.set(it.operation, "004");
    const std::string caller = std::string("1A3\x07" "4567-8Z-12\x1f" "4-5678-90123456");
    ca::calling_program_name.set(bank.ca(), caller);
    bank.put_and_read_account("OAHOA02", it.account);
    bank.put_row(row(it, "05", "2", "10.00"));
    bank.settle(it);
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    ASSERT_EQ(bank.movements().size(), 1u);
    EXPECT_EQ(movement::description.get(bank.movements()[0]), "1A3 45678Z12 45678901234 ");
    const auto lines = bank.voucher_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(line_of(lines[0]).substr(voucher::operation_line::reference.offset, 24), "103045678012045678901234");
}

}  // namespace
}  // namespace vq::settlement_kit

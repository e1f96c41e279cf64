// The batch preparation OAHOR29A: the period of each header, the concept
// file, the print called once, and the failures that end the run without
// the print.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "statement_kit.h"

namespace vq::stmt_test {
namespace {

namespace ln = statement::line;

fld::CBytes span(const std::string& s) { return fld::CBytes(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); }

statement::concepts::Record concept_for(const account::Record& a, const char* description, const char* text) {
    statement::concepts::Record k;
    statement::concepts::account_key.set(k, account::key.get(a));
    statement::concepts::description.set(k, description);
    statement::concepts::text.set(k, text);
    return k;
}

// Records every call and release of the print, and every get-equal of the
// product-class file.
struct Watch {
    int print_calls = 0, print_cancels = 0, class_reads = 0;
    Watch() {
        host::set_observer([this](host::Event e, std::string_view name) {
            if (name == "OAHOR30" && e == host::Event::Call) ++print_calls;
            if (name == "OAHOR30" && e == host::Event::Cancel) ++print_cancels;
        });
        rm::set_call_observer([this](int op, std::string_view path, int) {
            if (op == rm::kGetEqual && path.find("OAHOA50") != std::string_view::npos) ++class_reads;
        });
    }
    ~Watch() {
        host::set_observer({});
        rm::set_call_observer({});
    }
};

class Batch : public ::testing::Test {
protected:
    Bank bank{"20261231"};
    account::Record a = make_account("101", 1234, "ROSA FLORES", "2500.50");
    account::Record b = make_account("101", 1300, "JUAN PEREZ", "90.00");

    void SetUp() override { load(bank); }

    // Two accounts of one product and a header of an account that is not
    // there; code "27" movements with and without a concept.
    void load(Bank& bank) {
        bank.insert(make_class("101", "AHORRO CORRIENTE"));
        bank.insert(a);
        bank.insert(b);
        bank.insert(make_movement(a, {"20261130", "09000000", "05", "1", "100.00", "DEPOSITO"}));
        bank.insert(make_movement(a, {"20261201", "09000000", "27", "1", "40.00", "TRANSFERENCIA RECIBIDA"}));
        bank.insert(make_movement(a, {"20261215", "09000000", "04", "2", "10.00", "RETIRO"}));
        bank.insert(make_movement(a, {"20261216", "09000000", "04", "2", "20.00", "RETIRO"}));
        bank.insert(make_movement(a, {"20261220", "09000000", "05", "1", "30.00", "DEPOSITO"}));
        bank.insert(make_movement(b, {"20261202", "09000000", "27", "1", "15.00", "TRANSFERENCIA RECIBIDA"}));
        bank.insert(make_movement(b, {"20261203", "09000000", "27", "1", "16.00", ""}));
        bank.insert(concept_for(a, "TRANSFERENCIA RECIBI", "PAGO DE HABERES"));
        bank.insert(concept_for(b, "", "ABONO SIN GLOSA"));
        bank.insert(make_header(account::key.get(a), "20261201", "20261215"));
        bank.insert(make_header(account::key.get(b), "20261201", "20261231"));
        bank.insert(make_header("000100110100099990005", "20261201", "20261231"));  // no such account
    }

    static int run_batch(Bank& bank) { return host::run_outermost("OAHOR29A", {bank.ca().area()}); }
};

TEST_F(Batch, PreparesEachHeadersPeriodAndPrintsOnce) {
    Watch watch;
    run_batch(bank);
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "0") << ca::message_text.str(bank.ca());
    EXPECT_EQ(ca::current_program_name.str(bank.ca()), "OAHOR29A");
    EXPECT_EQ(watch.print_calls, 1);
    EXPECT_EQ(watch.print_cancels, 1);
    // One read by the preparation for both accounts of product 101, one by
    // the print.
    EXPECT_EQ(watch.class_reads, 2);

    struct Expected {
        const char* account;
        const char* date;
        const char* text;
    } expected[] = {
        {"0001234", "00000000", ""},
        {"0001234", "20261201", "PAGO DE HABERES"},         // the account's own text for the description
        {"0001234", "20261215", "RETIRO"},                  // the period end is a day of the period
        {"0001300", "00000000", ""},
        {"0001300", "20261202", "TRANSFERENCIA RECIBIDA"},  // no concept of this account
        {"0001300", "20261203", "ABONO SIN GLOSA"},         // a blank description, looked up as blanks
    };
    const auto lines = bank.lines();
    ASSERT_EQ(lines.size(), std::size(expected));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(account::number.text(span(lines[i])), expected[i].account) << i;
        EXPECT_EQ(ln::movement_date.get(span(lines[i])), expected[i].date) << i;
        EXPECT_EQ(ln::statement_text.str(span(lines[i])), expected[i].text) << i;
    }
    EXPECT_EQ(ln::previous_balance.get(span(lines[0])), d("100.00"));
    EXPECT_EQ(ln::previous_balance.get(span(lines[3])), d("0.00"));
    EXPECT_EQ(bank.run_log(), (std::vector<std::string>{"OAHOR30", "Oahor29a"}));
}

TEST(BatchWithoutHeaders, StillCallsThePrint) {
    Bank bank("20261231");
    Watch watch;
    host::run_outermost("OAHOR29A", {bank.ca().area()});
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "0") << ca::message_text.str(bank.ca());
    EXPECT_EQ(watch.print_calls, 1);
    EXPECT_TRUE(bank.lines().empty());
    EXPECT_EQ(bank.run_log(), (std::vector<std::string>{"OAHOR30", "Oahor29a"}));
}

// An error thrown on the way to the print still closes the run: the
// message names the program, and the run log records its end.
TEST_F(Batch, AThrownErrorStillClosesTheRun) {
    host::set_call_observer([](std::string_view name, call_args::Args) {
        if (name == "OAHOR30") throw std::runtime_error("fallo de prueba");
    });
    run_batch(bank);
    host::set_call_observer({});
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "1");
    EXPECT_EQ(ca::message_text.str(bank.ca()), "OAHOR29A: error no previsto: fallo de prueba");
    EXPECT_EQ(bank.lines().size(), 6u) << "what was prepared before the print stays";
    EXPECT_EQ(bank.run_log(), (std::vector<std::string>{"Oahor29a"}));
}

// A failed read or insert ends the run without the print, flagged with the
// file, function, status and account; the run log is still written.
TEST_F(Batch, FailuresEndTheRunWithoutThePrint) {
    struct Case {
        const char* file;
        int op;
        const char* message;
    } cases[] = {
        {"OAHOA23", rm::kGetGreaterOrEqual, "OAHOR29A: OAHOA23 funcion 00009 resultado 2"},
        {"OAHOA24", rm::kInsert, "OAHOR29A: OAHOA24 funcion 00002 resultado 2 en la cuenta 001-101-000-0001234-5"},
        {"OAHOA96", rm::kGetEqual, "OAHOR29A: OAHOA96 funcion 00005 resultado 2 en la cuenta 001-101-000-0001234-5"},
        {"OAHOA04", rm::kGetNext, "OAHOR29A: OAHOA04 funcion 00006 resultado 2 en la cuenta 001-101-000-0001234-5"},
        {"OAHOA02", rm::kGetEqual, "OAHOR29A: OAHOA02 funcion 00005 resultado 2 en la cuenta 001-101-000-0001234-5"},
    };
    for (const Case& c : cases) {
        Bank fresh("20261231");
        load(fresh);
        Watch watch;
        rm::inject_status(c.file, c.op, rm::kIoError, 1);
        run_batch(fresh);
        rm::clear_injections();
        EXPECT_EQ(ca::error_flag.get(fresh.ca()), "1") << c.file;
        EXPECT_EQ(ca::message_text.str(fresh.ca()), c.message);
        EXPECT_EQ(watch.print_calls, 0) << c.file;
        EXPECT_EQ(fresh.run_log(), std::vector<std::string>{"Oahor29a"}) << c.file;
    }
}

}  // namespace
}  // namespace vq::stmt_test

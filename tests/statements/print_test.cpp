// The statement print OAHOR30 on the spooled report: three accounts
// prepared and printed by the batch, compared with the expected report.
#include <gtest/gtest.h>

#include <string>

#include "testkit/expected_output.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "statement_kit.h"

namespace vq::stmt_test {
namespace {

// A: cheque lines, value dates shown and rejected, a line of another class,
// holds of every kind, solidary co-holders and more lines than a page.
// C: only its balance brought forward.  B: a joint account in dollars,
// cancelled.
void load_three_accounts(Bank& bank) {
    bank.insert(make_product("101"));
    bank.insert(make_class("101", "AHORRO CORRIENTE", "01", /*shows_cheques=*/true,
                           /*leaves_out_expired_cheque_holds=*/true));
    bank.insert(make_product("102", "002"));
    bank.insert(make_class("102", "AHORRO EN DOLARES"));
    bank.currency("002", "DOLARES AMERICANOS");

    account::Record a = make_account("101", 1234, "ROSA FLORES QUISPE", "1234567.89");
    account::holder_type.set(a, "5");
    bank.insert(a);
    bank.co_holders(a, "JUAN PEREZ SOTO", "", "ANA QUISPE MAMANI");
    const Move moves[] = {
        {"20261120", "09000000", "05", "1", "1000.00", "DEPOSITO"},
        {"20261201", "09000000", "05", "1", "500.00", "DEPOSITO CHEQUE", "20261201", "0", "009872", "0000123456", 4711},
        {"20261202", "09000000", "04", "2", "120.50", "RETIRO EFECTIVO", "20261131", "0", "009872", "", 4712},
        {"20261202", "10000000", "15", "1", "75.00", "CHEQUE DEVUELTO", "20261210", "0", "009872", "0000000777", 4713},
        {"20261203", "09000000", "26", "2", "5.00", "", "20261200", "4", "000000", "", 0},
        {"20261203", "10000000", "29", "3", "0.45", "ITF", "00000000", "0", "009872", "", 4714},
    };
    for (const Move& m : moves) bank.insert(make_movement(a, m));
    for (int i = 0; i < 46; ++i) {
        const std::string time = std::to_string(10000000 + i * 10000);
        const bool deposit = i % 2 == 0;
        bank.insert(make_movement(a, {"20261204", time.c_str(), deposit ? "05" : "04", deposit ? "1" : "2",
                                      deposit ? "10.00" : "5.00", deposit ? "DEPOSITO EFECTIVO" : "RETIRO EFECTIVO",
                                      "00000000", "0", "009872", "", 5000 + i}));
    }
    bank.insert(make_hold(a, "02", "99999999", "500.00"));
    bank.insert(make_hold(a, "01", "20261201", "100.00", "01"));  // expired cheque: left out
    bank.insert(make_hold(a, "01", "20261210", "50.00", "02"));
    bank.insert(make_hold(a, "06", "99999999", "25.00", "99"));   // released: left out

    account::Record b = make_account("102", 2000, "CARLOS VEGA RIOS", "0.00");
    account::currency.set(b, "002");
    account::holder_type.set(b, "2");
    account::next_period_end_date.set(b, std::int64_t{99999999});
    bank.insert(b);
    bank.co_holders(b, "MARIA ROJAS SALAS");
    bank.insert(make_movement(b, {"20261115", "09000000", "05", "1", "1000.00", "DEPOSITO"}));
    bank.insert(make_movement(b, {"20261202", "09000000", "04", "2", "1000.00", "CANCELACION DE CUENTA"}));
    bank.insert(make_hold(b, "02", "99999999", "30.00"));

    account::Record c = make_account("101", 3000, "LUIS CONDORI APAZA", "300.00");
    bank.insert(c);
    bank.insert(make_movement(c, {"20261110", "09000000", "05", "1", "300.00", "DEPOSITO"}));

    for (const account::Record* r : {&a, &b, &c}) bank.insert(make_header(account::key.get(*r), "20261201", "20261231"));
}

TEST(StatementPrint, ThreeAccountsReadAsExpected) {
    Bank bank("20261205");
    load_three_accounts(bank);
    host::run_outermost("OAHOR29A", {bank.ca().area()});
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "0") << ca::message_text.str(bank.ca());
    EXPECT_EXPECTED_OUTPUT(bank.report(1), "statements/three_accounts.txt");
}

// The closing values start afresh with each account: the holds of the
// first do not reach the second.  A fixed-term account past its date shows
// its own balances, and an available balance above eight integer digits
// keeps them all.
TEST(StatementPrint, EveryAccountStartsAfresh) {
    Bank bank("20261205");
    bank.insert(make_class("101", "AHORRO CORRIENTE"));
    bank.insert(make_class("103", "PLAZO FIJO", "02"));
    account::Record held = make_account("101", 1000, "CON RETENCION", "900.00");
    account::Record term = make_account("103", 2000, "PLAZO VENCIDO", "123456789.00");
    account::maturity_date.set(term, std::int64_t{20261101});
    for (const account::Record* a : {&held, &term}) {
        bank.insert(*a);
        bank.insert(make_movement(*a, {"20261202", "09000000", "05", "1", "100.00", "DEPOSITO"}));
        bank.insert(make_header(account::key.get(*a), "20261201", "20261231"));
    }
    bank.insert(make_hold(held, "02", "99999999", "400.00"));
    host::run_outermost("OAHOR29A", {bank.ca().area()});
    const std::string report = bank.report(1);
    const std::string second = report.substr(report.find("PLAZO VENCIDO"));
    EXPECT_NE(report.find("     RETENCION                    400.00"), std::string::npos) << report;
    EXPECT_NE(second.find("SALDO CONTABLE            123,456,789.00"), std::string::npos) << second;
    EXPECT_NE(second.find("DISPONIBLE AL  5/12/2026       123,456,789.00"), std::string::npos) << second;
    EXPECT_NE(second.find("SALDO PROMEDIO              100.00           RETENCION\n"), std::string::npos) << second;
    EXPECT_NE(second.find("TOTAL CARGOS                            RETENCION SORTEOS\n"), std::string::npos) << second;
    EXPECT_EQ(second.find("400.00"), std::string::npos) << second;
}

// An attachment lifted: its hold, released, retains nothing, and the whole
// balance is available.
TEST(StatementPrint, AReleasedHoldIsNoRetention) {
    Bank bank("20261205");
    bank.insert(make_class("101", "AHORRO CORRIENTE"));
    account::Record a = make_account("101", 1000, "EMBARGO LEVANTADO", "1000.00");
    bank.insert(a);
    bank.insert(make_movement(a, {"20261202", "09000000", "05", "1", "100.00", "DEPOSITO"}));
    bank.insert(make_header(account::key.get(a), "20261201", "20261231"));
    bank.insert(make_hold(a, "05", "99999999", "1000.00", "99"));
    host::run_outermost("OAHOR29A", {bank.ca().area()});
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "0") << ca::message_text.str(bank.ca());
    const std::string report = bank.report(1);
    EXPECT_NE(report.find("SALDO PROMEDIO              100.00           RETENCION\n"), std::string::npos) << report;
    EXPECT_NE(report.find("DISPONIBLE AL  5/12/2026             1,000.00"), std::string::npos) << report;
}

// A failed read of the line file during the walk: the report ends without
// the account's closing lines and is still closed; the caller is told.
TEST(StatementPrint, AFailedLineReadEndsTheReportFlagged) {
    Bank bank("20261205");
    account::Record a = make_account("101", 1234, "ROSA FLORES QUISPE", "100.00");
    bank.insert(make_class("101", "AHORRO CORRIENTE"));
    bank.insert(a);
    bank.insert(make_movement(a, {"20261201", "09000000", "05", "1", "100.00", "DEPOSITO"}));
    bank.insert(make_movement(a, {"20261202", "09000000", "05", "1", "100.00", "DEPOSITO"}));
    char number[] = "001-101-000-0001234-5";
    char start[] = "20261201";
    host::run_outermost("OAHOR29", {bank.ca().area(), call_args::Area{reinterpret_cast<std::uint8_t*>(number), 21},
                                    call_args::Area{reinterpret_cast<std::uint8_t*>(start), 8}});
    rm::inject_status("OAHOA24", rm::kGetNext, rm::kIoError, 1);
    host::run_outermost("OAHOR30", {bank.ca().area()});
    rm::clear_injections();
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "1");
    EXPECT_EQ(ca::message_text.str(bank.ca()),
              "OAHOR30: OAHOA24 funcion 00006 resultado 2 en la cuenta 001-101-000-0001234-5");
    const std::string report = bank.report(1);
    EXPECT_NE(report.find("SALDO ANTERIOR"), std::string::npos) << report;
    EXPECT_EQ(report.find("DEPOSITO"), std::string::npos) << report;
    EXPECT_EQ(report.find("SALDO CONTABLE"), std::string::npos) << report;
}

}  // namespace
}  // namespace vq::stmt_test

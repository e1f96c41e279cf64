// The main job: varq-host accrual over a small bank and over a demo bank.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <algorithm>
#include <map>
#include <vector>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "bank_fixture.h"
#include "modules/savings/file_access.h"

using namespace vq;
using namespace vq::testbank;

namespace {

struct HostRun {
    std::string out;
    int status = -1;
};

HostRun run_host(const std::string& arguments) {
    const std::string command = std::string(VARQ_HOST_BIN) + " " + arguments + " 2>&1";
    HostRun r;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return r;
    std::array<char, 4096> buf;
    while (std::fgets(buf.data(), buf.size(), p) != nullptr) r.out += buf.data();
    int w = pclose(p);
    r.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
    return r;
}

TEST(MainJob, ListsEachAccountsInterestAndTheTotals) {
    Bank bank("20240311");
    auto compounding = make_product("101", '9', "1.0000", "0001", "19000101");
    auto nominal = make_product("201", '1', "1.0000", "0012", "19000101");
    bank.insert(compounding);
    bank.insert(nominal);
    bank.insert(make_class("101", "01"));
    bank.insert(make_class("201", "03"));
    auto a = make_account("101", "0000001", "20200101", "1000.00");
    auto b = make_account("201", "0000002", "20200101", "1000.00");
    bank.insert(a);
    bank.insert(b);
    bank.insert(make_movement(b, "20240305", "01", "500.00"));
    savings::close_all_files(bank.ca());

    HostRun r = run_host("accrual --root '" + bank.root().string() + "' --date 20240311");
    EXPECT_EQ(r.status, 0) << r.out;
    // 1,000.00 compounded at 1 % a day for eleven days: 115.6683.
    EXPECT_NE(r.out.find("001-101-001-0000001-5  OAHOR140             1,000.00     1.00000           115.67"),
              std::string::npos)
        << r.out;
    // Simple interest: 5 days on 1,000.00 and 6 on 1,500.00.
    EXPECT_NE(r.out.find("001-201-001-0000002-5  OAHOR141             1,000.00     1.00000           140.00"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("currency 001         2 accounts               2,000.00 opening balance             255.67 "
                         "interest"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("2 accounts computed, 1 by OAHOR140, 1 by OAHOR141"), std::string::npos) << r.out;
}

TEST(MainJob, AnAccountWithoutItsProductIsReportedNotComputed) {
    Bank bank("20240311");
    bank.insert(make_class("101", "01"));
    bank.insert(make_account("101", "0000001", "20200101", "1000.00"));
    savings::close_all_files(bank.ca());
    HostRun r = run_host("accrual --root '" + bank.root().string() + "' --date 20240311");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("account 001-101-001-0000001-5 has no product record; not computed"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("0 accounts computed"), std::string::npos) << r.out;
}

TEST(MainJob, AnAccountWhoseRatesCannotBeReadIsReportedFailed) {
    // The rate file is not a record-manager file: every read of it ends on
    // a result the engine does not expect.  Each account is reported as
    // failed with the engine's message, and its interest (computed from the
    // product's tiers alone) stays out of the listing and the totals.
    Bank bank("20240311");
    bank.insert(make_product("101", '9', "1.0000", "0001", "19000101"));
    bank.insert(make_product("201", '1', "1.0000", "0012", "19000101"));
    bank.insert(make_class("101", "01"));
    bank.insert(make_class("201", "03"));
    bank.insert(make_account("101", "0000001", "20200101", "1000.00"));
    bank.insert(make_account("201", "0000002", "20200101", "1000.00"));
    savings::close_all_files(bank.ca());
    std::ofstream(bank.root() / "VARQ" / "DATOS" / "OAHOA03.DAT", std::ios::trunc) << "no es un archivo de tasas\n";

    HostRun r = run_host("accrual --root '" + bank.root().string() + "' --date 20240311");
    EXPECT_EQ(r.status, 1) << r.out;
    for (const char* line : {"account 001-101-001-0000001-5: OAHOR140 failed: OAHOR140: lectura de OAHOA03 terminada",
                             "account 001-201-001-0000002-5: OAHOR141 failed: OAHOR141: lectura de OAHOA03 terminada"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    EXPECT_EQ(r.out.find("115.67"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("110.00"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("currency 001"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("2 accounts computed, 1 by OAHOR140, 1 by OAHOR141"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("; 2 failed"), std::string::npos) << r.out;
}

TEST(MainJob, RunsOnADemoBankAndItsTotalsAddUp) {
    testkit::TempDir dir;
    const std::string root = (dir.path() / "demo-data").string();
    std::filesystem::create_directories(root);
    HostRun setup = run_host("setup --root '" + root + "' --demo --accounts 30");
    ASSERT_EQ(setup.status, 0) << setup.out;
    HostRun r = run_host("accrual --root '" + root + "' --date 20261231 --list 1000");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("30 accounts computed"), std::string::npos) << r.out;

    // The listed interests of each currency add up to that currency's total.
    auto cents = [](std::string s) {
        s.erase(std::remove(s.begin(), s.end(), ','), s.end());
        s.erase(std::remove(s.begin(), s.end(), '.'), s.end());
        return std::stoll(s);
    };
    std::map<std::string, long long> listed, totals;
    std::istringstream in(r.out);
    for (std::string l; std::getline(in, l);) {
        std::istringstream words(l);
        std::vector<std::string> w;
        for (std::string x; words >> x;) w.push_back(x);
        // account line: key, routine, opening balance, rate, interest
        if (w.size() == 5 && w[0].size() == 21 && w[0][3] == '-' && w[1].rfind("OAHOR", 0) == 0)
            listed[w[0].substr(8, 3)] += cents(w[4]);
        // currency XXX N accounts B opening balance I interest
        if (w.size() == 9 && w[0] == "currency" && w[5] == "opening" && w[8] == "interest") totals[w[1]] = cents(w[7]);
    }
    ASSERT_FALSE(totals.empty()) << r.out;
    EXPECT_EQ(listed, totals) << r.out;
}

}  // namespace

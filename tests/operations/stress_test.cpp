// Several tellers at once: host commands posting deposits and withdrawals
// on the same two savings accounts of a demo bank from several stations at
// the same time, with pending maintenance charges queued on both accounts
// and a per-operation fee on every deposit.  Afterwards what every post
// told its teller agrees with what the files hold:
//   * a post that exited 0 has its operation kept, and what it listed is
//     that operation's movements and no other station's;
//   * no post that kept its operation says it failed (no "resultado 80":
//     another station's post makes a charge wait, never fail);
//   * no update is lost: each balance is its opening balance plus the
//     movements the files hold;
//   * every queued charge was collected exactly once, every fee queued was
//     collected, and every operation's charge collection and fee step ran
//     (their run-log entries).
// The figures (posts, stations, time) are printed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/fee_records.h"
#include "layouts/operations_module_records.h"
#include "layouts/movement_record.h"
#include "layouts/operation_records.h"
#include "layouts/run_record.h"
#include "layouts/system_records.h"
#include "modules/savings/file_access.h"
#include "modules/system/catalogue.h"
#include "modules/system/run_log.h"
#include "procedures/file_definitions.h"
#include "platform/host/session.h"
#include "testkit/testkit.h"

namespace vq {
namespace {

constexpr int kStations = 4;
constexpr int kPostsPerStation = 16;
const char* const kAccounts[] = {"002-003-000-0000009-4", "002-003-000-0000010-8"};
const char* const kKeys[] = {"000100200300000000094", "000100200300000000108"};

struct Post {
    int account = 0;
    bool deposit = true;
    testkit::HostRun run;
};

std::string path_of(const char* name) { return file_definitions::windows_path(*file_definitions::find_file(name), 'C'); }

fld::CBytes bytes_of(const std::string& raw) {
    return fld::CBytes(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size());
}

// The demo bank made ready: a fee on every deposit (the fee operation and
// its parameters) and two maintenance charges queued on each account.
void prepare_bank(const std::filesystem::path& root) {
    host::SessionOptions so;
    so.data_root = root;
    host::Session session(so);
    ca::CommonArea c = session.ca();
    std::string error;
    operation::Record op;
    operation::institution_code.set(op, "0001");
    operation::definition.set(op, "09980");
    operation::description.set(op, "COMISION POR OPERACION");
    operation::group.set(op, "003");
    operation::code.set(op, "16");
    operation::debit_credit_indicator.set(op, "1");
    operation::voucher_flag.set(op, "N");
    operation::voucher_scheme.set(op, Decimal::integer(998));
    operation::kind_digit.set(op, "4");
    ASSERT_TRUE(sys::put_configuration_record('C', "OPERA01", op.span(), &error)) << error;
    fee_parameter::Record f;
    fee_parameter::institution_code.set(f, "0001");
    fee_parameter::currency.set(f, "000");
    fee_parameter::operation_identifier.set(f, "0001");
    fee_parameter::operation_type.set(f, "1");
    fee_parameter::origin_letter.set(f, "V");  // a blank origin journals as V
    fee_parameter::filler.set(f, " ");
    fee_parameter::fee_text.set(f, "COMISION OPER");
    fee_parameter::fee_amount.set(f, Decimal::parse("0.10"));
    fee_parameter::free_operations.set(f, std::int64_t{0});
    ASSERT_TRUE(sys::put_configuration_record('C', "OPERA47", f.span(), &error)) << error;
    for (const char* key : kKeys)
        for (const char* date : {"20261201", "20261202"}) {
            pending_fee::Record r;
            pending_fee::account_key.set(r, key);
            pending_fee::date.set(r, Decimal::parse(date));
            pending_fee::fee.set(r, Decimal::parse("1.00"));
            pending_fee::stamp_user.set(r, std::int64_t{42});
            pending_fee::stamp_station.set(r, std::int64_t{7});
            pending_fee::stamp_marker.set(r, "1");
            pending_fee::stamp_time.set(r, std::int64_t{8000000});
            pending_fee::stamp_date.set(r, Decimal::parse(date));
            testkit::insert_record(c, "OAHOA62", r.span());
        }
    savings::close_all_files(c);
}

struct Store {
    std::map<std::string, Decimal> balance;                          // by account key
    std::map<std::string, std::multiset<std::string>> by_number;     // operation number: the movement codes
    std::map<std::string, Decimal> effect;                           // by account key: credits less debits today
    std::map<std::string, int> codes;                                // movements by code
    std::size_t charges_queued = 0, fees_queued = 0;
    std::map<std::string, int> runs;                                 // run-log entries by program
};

Store read_store(const std::filesystem::path& root) {
    Store s;
    host::SessionOptions so;
    so.data_root = root;
    host::Session session(so);
    ca::CommonArea c = session.ca();
    const std::set<std::string> keys(std::begin(kKeys), std::end(kKeys));
    for (const std::string& raw : testkit::records(path_of("OAHOA02"), account::kSize, c))
        if (keys.count(raw.substr(0, 21))) s.balance[raw.substr(0, 21)] = account::balance.get(bytes_of(raw));
    for (const std::string& raw : testkit::records(path_of("OAHOA04"), movement::kSize, c)) {
        const fld::CBytes m = bytes_of(raw);
        const std::string key = raw.substr(0, 21);
        if (!keys.count(key) || movement::movement_date.text(m) != "20261231") continue;
        const std::string code(movement::movement_code.get(m));
        s.by_number[std::string(movement::operation_number.text(m))].insert(code);
        ++s.codes[code];
        const Decimal a = movement::amount.get(m);
        s.effect[key] += movement::debit_credit_class.equals(m, movement::kCredit) ? a : -a;
    }
    for (const std::string& raw : testkit::records(path_of("OAHOA62"), pending_fee::kSize, c))
        s.charges_queued += keys.count(raw.substr(0, 21));
    for (const std::string& raw : testkit::records(path_of("OAHOA93"), pending_fee::kSize, c))
        s.fees_queued += keys.count(raw.substr(0, 21));
    sys::walk_run_log('C', [&](const run_log::Record& e) {
        ++s.runs[fld::trimmed(std::string(run_record::program_name.get(run_log::run_record.span(e))))];
    });
    savings::close_all_files(c);
    return s;
}

// The movement lines a post listed: the operation number of each and its
// movement code.
std::vector<std::pair<std::string, std::string>> listed_movements(const std::string& out) {
    std::vector<std::pair<std::string, std::string>> listed;
    std::istringstream in(out);
    std::string line;
    bool in_movements = false;
    while (std::getline(in, line)) {
        if (line == "movements") {
            in_movements = true;
            continue;
        }
        if (line.rfind("  ", 0) != 0) in_movements = false;
        if (!in_movements || line.rfind("  none", 0) == 0) continue;
        const std::size_t at = line.rfind("operation ");
        if (at == std::string::npos || line.size() < 23) continue;
        listed.emplace_back(line.substr(at + 10, 6), line.substr(20, 2));
    }
    return listed;
}

TEST(PostingFromSeveralStations, WhatEveryPostSaysAgreesWithTheFiles) {
    testkit::TempDir root;
    const std::string r = " --root '" + root.path().string() + "'";
    ASSERT_EQ(testkit::run_host("setup --demo --accounts 20" + r).status, 0);
    prepare_bank(root.path());
    const Store start = read_store(root.path());
    ASSERT_EQ(start.charges_queued, 4u);

    std::vector<std::vector<Post>> posts(kStations);
    const auto began = std::chrono::steady_clock::now();
    {
        std::vector<std::thread> stations;
        for (int s = 0; s < kStations; ++s)
            stations.emplace_back([&, s] {
                for (int i = 0; i < kPostsPerStation; ++i) {
                    Post p;
                    p.account = (s + i) % 2;
                    p.deposit = i % 3 != 2;
                    p.run = testkit::run_host("post" + r + " --account " + kAccounts[p.account] + " --operation " +
                                              (p.deposit ? "0001/1 --amount 100.00" : "0002/1 --amount 25.00"));
                    posts[s].push_back(std::move(p));
                }
            });
        for (std::thread& t : stations) t.join();
    }
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    const Store end = read_store(root.path());

    int posted = 0, failed = 0, locked = 0, deposits = 0, charge_failed = 0;
    std::set<std::string> numbers_told;
    for (const auto& station : posts)
        for (const Post& p : station) {
            const std::string& out = p.run.out;
            if (p.run.status == 1) {
                ++failed;
                // Kept out by another station's transaction past the wait
                // is a failure the teller may see; nothing else is.
                EXPECT_NE(out.find("resultado 84"), std::string::npos) << out;
                locked += out.find("resultado 84") != std::string::npos;
                continue;
            }
            EXPECT_EQ(out.find("resultado 80"), std::string::npos) << out;
            if (p.run.status == 3) {
                // Posted, and a charge after it kept out past the wait.
                ++charge_failed;
                EXPECT_NE(out.find("resultado 84"), std::string::npos) << out;
                EXPECT_NE(out.find("\nposted    the operation is posted"), std::string::npos) << out;
            } else {
                EXPECT_EQ(p.run.status, 0) << out << p.run.err;
                if (p.run.status != 0) continue;
            }
            ++posted;
            deposits += p.deposit;
            // What it listed is its own operation, whole, and nothing else.
            const auto listed = listed_movements(out);
            ASSERT_FALSE(listed.empty()) << out;
            const std::string number = listed.front().first;
            EXPECT_TRUE(numbers_told.insert(number).second) << "two posts told the same operation " << number;
            std::multiset<std::string> codes;
            for (const auto& [n, code] : listed) {
                EXPECT_EQ(n, number) << "another operation's movement listed:\n" << out;
                codes.insert(code);
            }
            ASSERT_TRUE(end.by_number.count(number)) << "operation " << number << " was told posted and is not kept";
            EXPECT_EQ(codes, end.by_number.at(number)) << out;
            EXPECT_EQ(codes.count(p.deposit ? "01" : "02"), 1u) << out;
        }
    std::printf("[ stress ] %d stations, %d posts in %ld ms: %d posted (%d with a charge kept out by a lock), %d failed "
                "(%d kept out by a lock)\n",
                kStations, kStations * kPostsPerStation, static_cast<long>(took.count()), posted, charge_failed, failed,
                locked);

    // Every operation kept is one a post told its teller about.
    int kept = 0;
    for (const auto& [number, codes] : end.by_number)
        if (codes.count("01") || codes.count("02")) {
            ++kept;
            EXPECT_TRUE(numbers_told.count(number)) << "operation " << number << " kept, its post said it failed";
        }
    EXPECT_EQ(kept, posted);

    // No update lost.
    for (const char* key : kKeys)
        EXPECT_EQ(end.balance.at(key), start.balance.at(key) + end.effect.at(key)) << key;

    // Each queued charge collected once, and every fee queued collected
    // (a charge that failed stays queued).
    const int collected = end.codes.count("26") ? end.codes.at("26") : 0;
    EXPECT_EQ(static_cast<int>(end.charges_queued) + collected, 4);
    if (charge_failed == 0) {
        EXPECT_EQ(end.charges_queued, 0u);
        EXPECT_EQ(end.fees_queued, 0u);
    }
    EXPECT_GE(end.codes.count("16") ? end.codes.at("16") : 0, 1);
    EXPECT_LE(end.codes.count("16") ? end.codes.at("16") : 0, deposits);

    // Every post's driver run is on record, and every posted operation's
    // charge collection and fee step ran.
    auto runs = [](const Store& s, const char* program) { return s.runs.count(program) ? s.runs.at(program) : 0; };
    EXPECT_EQ(runs(end, "OAHOR191") - runs(start, "OAHOR191"), kStations * kPostsPerStation);
    EXPECT_EQ(runs(end, "OAHOR156") - runs(start, "OAHOR156"), posted);
    EXPECT_GE(runs(end, "oahor216") - runs(start, "oahor216"), posted - charge_failed);
    EXPECT_LE(runs(end, "oahor216") - runs(start, "oahor216"), posted);
}

}  // namespace
}  // namespace vq

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "layouts/common_area.h"
#include "procedures/run_frame.h"
#include "helpers.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "modules/system/catalogue.h"
#include "modules/system/rm_file.h"
#include "modules/system/run_log.h"
#include "testkit/testkit.h"

using namespace vq;

namespace {

// The close-down calls of a program: Sconr974, then Smena04 with function
// "00002"; Smena04's return code.
int log_run(ca::CommonArea c, run_record::Record& r, Field<7>& result) {
    EXPECT_EQ(host::call("Sconr974", {c.area(), call_args::area(r.bytes)}), 0);
    Field<5> function("00002");
    Field<60> area;
    Field<4> key_number("0000");
    Field<3> mode("000");
    return host::call("Smena04", {c.area(), call_args::area(function.b), call_args::area(r.bytes), call_args::area(area.b),
                                  call_args::area(result.b), call_args::area(key_number.b), call_args::area(mode.b)});
}

run_record::Record a_run(std::string_view program, std::string_view end_time) {
    run_record::Record r;
    run_record::user_identification.set(r, "CAJERO01");
    run_record::user_number.set(r, std::int64_t{1234});
    run_record::start_date.set(r, std::int64_t{20261231});
    run_record::start_time.set(r, std::int64_t{10000000});
    run_record::end_date.set(r, std::int64_t{20261231});
    run_record::end_time.set(r, Decimal::parse(end_time));
    run_record::run_description.set(r, "CIERRE DIARIO");
    run_record::institution_code.set(r, "0001");
    run_record::program_name.set(r, program);
    run_record::station_number.set(r, std::int64_t{77});
    run_record::constant_00.set(r, "00");
    run_record::constant_0000000.set(r, "0000000");
    run_record::insert_counter.set(r, std::int64_t{1});
    run_record::update_counter.set(r, std::int64_t{0});
    run_record::delete_counter.set(r, std::int64_t{0});
    run_record::run_mode.set(r, "1");
    return r;
}

std::vector<run_log::Record> entries() {
    std::vector<run_log::Record> out;
    EXPECT_EQ(sys::walk_run_log('C', [&](const run_log::Record& r) { out.push_back(r); }), 9);
    return out;
}

TEST(RunLog, KeepsEveryRunRecordSmena04StoredInOrder) {
    testkit::HostFixture fx;
    ASSERT_TRUE(sys::create_system_files('C'));
    auto c = fx.ca();
    run_record::Record first = a_run("Oahor140", "10000100"), second = a_run("OAHOT32A", "10000200");
    Field<7> result("9999999");
    EXPECT_EQ(log_run(c, first, result), 0);
    EXPECT_EQ(result.str(), "0000000");
    EXPECT_EQ(log_run(c, second, result), 0);
    EXPECT_TRUE(ca::ok(c));

    auto log = entries();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(run_log::entry_number.num(log[0]), 1);
    EXPECT_EQ(run_log::entry_number.num(log[1]), 2);
    EXPECT_EQ(std::memcmp(log[0].bytes + 9, first.bytes, run_record::kSize), 0);
    EXPECT_EQ(std::memcmp(log[1].bytes + 9, second.bytes, run_record::kSize), 0);
    EXPECT_EQ(sys::run_log_line(log[0]),
              "000000001 Oahor140             USUARIO CAJERO01           00001234 ESTACION 00000077 INICIO 20261231 "
              "10000000 FIN 20261231 10000100 INST 0001 MODO 1 ALTAS 0000001 CAMBIOS 0000000 BAJAS 0000000 CIERRE DIARIO");
}

TEST(RunLog, ARunLogThatCannotBeWrittenFailsTheCall) {
    testkit::HostFixture fx;  // never set up: no run log under the root
    auto c = fx.ca();
    run_record::Record r = a_run("Oahor140", "10000100");
    Field<7> result;
    EXPECT_EQ(log_run(c, r, result), 12);
    EXPECT_EQ(result.str(), "0000012");
    EXPECT_FALSE(ca::ok(c)) << "a run that is not on record is not reported as done";
    EXPECT_EQ(ca::message_text.str(c), "Smena04: no se pudo grabar el registro de ejecucion de Oahor140, estado 12");

    // A program that failed already keeps its own message.
    ASSERT_TRUE(sys::create_system_files('C'));
    ca::fail(c, "Cuenta de depositos no esta registrada");
    rm::inject_status("SMENA04", rm::kInsert, rm::kIoError, 1);
    EXPECT_EQ(log_run(c, r, result), 2);
    EXPECT_EQ(ca::message_text.str(c), "Cuenta de depositos no esta registrada");
    rm::clear_injections();
    ca::error_flag.set(c, "0");
    EXPECT_EQ(log_run(c, r, result), 0);
    EXPECT_TRUE(ca::ok(c));
    EXPECT_EQ(entries().size(), 1u);
}

// The entry number is read and the entry inserted under the writer lock: a
// collision can only come from this handle's memory of its last entry, and
// is read again once; a second one is the file's fault and is answered.
TEST(RunLog, ACollidingEntryNumberIsReadAgainOnceUnderTheWriterLock) {
    testkit::HostFixture fx;
    ASSERT_TRUE(sys::create_system_files('C'));
    auto c = fx.ca();
    run_record::Record r = a_run("Oahor140", "10000100");
    Field<7> result;
    rm::inject_status("SMENA04", rm::kInsert, rm::kDuplicateKey, sys::RmFile::kAppendTries - 1);
    EXPECT_EQ(log_run(c, r, result), 0);
    auto log = entries();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(run_log::entry_number.num(log[0]), 1);

    rm::inject_status("SMENA04", rm::kInsert, rm::kDuplicateKey, sys::RmFile::kAppendTries);
    EXPECT_EQ(log_run(c, r, result), 5);
    EXPECT_EQ(result.str(), "0000005");
    EXPECT_FALSE(ca::ok(c));
    rm::clear_injections();
    EXPECT_EQ(entries().size(), 1u);
}

// Several stations ending their runs at the same moment: every entry is
// stored, none is refused, and the numbers run 1 up without a gap.
TEST(RunLog, StationsWritingAtOnceEachGetTheirEntries) {
    testkit::HostFixture fx;
    ASSERT_TRUE(sys::create_system_files('C'));
    constexpr int kStations = 4, kRuns = 40;
    std::vector<pid_t> children;
    for (int s = 0; s < kStations; ++s) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto c = fx.ca();
            run_record::Record r = a_run("Oahor140", "10000100");
            Field<7> result;
            int failures = 0;
            for (int i = 0; i < kRuns; ++i) failures += log_run(c, r, result) != 0 || !ca::ok(c);
            _exit(failures == 0 ? 0 : 1);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int ws = 0;
        ASSERT_EQ(waitpid(child, &ws, 0), child);
        EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0) << "a station's run log write failed";
    }
    auto log = entries();
    ASSERT_EQ(log.size(), static_cast<std::size_t>(kStations * kRuns));
    for (std::size_t i = 0; i < log.size(); ++i) EXPECT_EQ(run_log::entry_number.num(log[i]), static_cast<long>(i + 1));
}

// What Smena04 remembers of the entry it last wrote holds for the log of
// that data root only: with the drive mapped onto another root within the
// same session, the log there numbers its own entries from 1.
TEST(RunLog, TheEntryLastWrittenIsTrustedOnlyForTheLogOfItsDataRoot) {
    testkit::HostFixture first;
    ASSERT_TRUE(sys::create_system_files('C'));
    run_record::Record r = a_run("Oahor140", "10000100");
    Field<7> result;
    ASSERT_EQ(log_run(first.ca(), r, result), 0);
    ASSERT_EQ(log_run(first.ca(), r, result), 0);
    ASSERT_EQ(entries().size(), 2u);

    testkit::HostFixture second;
    ASSERT_TRUE(sys::create_system_files('C'));
    EXPECT_EQ(log_run(second.ca(), r, result), 0);
    auto log = entries();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(run_log::entry_number.num(log[0]), 1);
}

// Each station remembers the entry it last wrote and numbers the next one
// above it; an entry another process wrote since, or a write of its own
// that a rolled-back transaction took away, must still give one entry per
// run, numbered one above the last.
TEST(RunLog, TheNextEntryNumberFollowsAnotherProcesssEntriesAndAnUndoneTransaction) {
    testkit::HostFixture fx;
    ASSERT_TRUE(sys::create_system_files('C'));
    auto c = fx.ca();
    run_record::Record r = a_run("Oahor140", "10000100");
    Field<7> result;
    ASSERT_EQ(log_run(c, r, result), 0);  // entry 1, remembered

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Another station: its own file handle, two entries above ours.
        sys::RmFile other("SMENA04");
        int st = 0;
        for (int i = 0; i < 2 && st == 0; ++i) {
            run_log::Record e;
            std::memcpy(e.bytes + run_log::run_record.offset, a_run("OTRA", "10000200").bytes, run_record::kSize);
            st = other.append(c, e, [](const run_log::Record* last, run_log::Record& next) {
                run_log::entry_number.set(next, last != nullptr ? run_log::entry_number.num(*last) + 1 : 1);
            });
        }
        other.close(c);
        _exit(st);
    }
    int ws = 0;
    ASSERT_EQ(waitpid(child, &ws, 0), child);
    ASSERT_TRUE(WIFEXITED(ws));
    ASSERT_EQ(WEXITSTATUS(ws), 0);

    EXPECT_EQ(log_run(c, r, result), 0);  // 2 is taken: 4
    std::uint16_t dl = 0;
    std::span<std::uint8_t> none;
    ASSERT_EQ(rm::call(rm::kBeginTransaction, nullptr, none, dl, none, 0, {nullptr}), 0);
    EXPECT_EQ(log_run(c, r, result), 0);  // 5, inside a transaction that is undone
    ASSERT_EQ(rm::call(rm::kAbortTransaction, nullptr, none, dl, none, 0, {nullptr}), 0);
    EXPECT_EQ(log_run(c, r, result), 0);  // the run log keeps 5 through the rollback: 6

    auto log = entries();
    ASSERT_EQ(log.size(), 6u);
    for (std::size_t i = 0; i < log.size(); ++i) EXPECT_EQ(run_log::entry_number.num(log[i]), static_cast<long>(i + 1));
    auto program_of = [&](std::size_t i) {
        return std::string(reinterpret_cast<const char*>(log[i].bytes) + 9 + run_record::program_name.offset, 4);
    };
    EXPECT_EQ(program_of(1), "OTRA");
    EXPECT_EQ(program_of(2), "OTRA");
    for (std::size_t i : {3u, 4u, 5u}) EXPECT_EQ(program_of(i), "Oaho") << i;
}

TEST(RunLog, AFrameCloseDownLandsInTheRunLogAndTheHostCommandListsIt) {
    host::fix_clock("20261231", "11223344");
    testkit::HostFixture fx;
    ASSERT_TRUE(sys::create_system_files('C'));
    auto c = fx.ca();
    run::Frame frame;
    run::start_up(c, frame, "Oahor140", {.load_record_manager = false});
    EXPECT_EQ(run::close_down(c, frame), 0);
    host::release_clock();
    auto log = entries();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(std::memcmp(log[0].bytes + 9, frame.record.bytes, run_record::kSize), 0);

    std::string out = command_output(std::string(VARQ_HOST_BIN) + " log --root " + fx.root.path().string());
    EXPECT_EQ(out, sys::run_log_line(log[0]) + "\n");
}

}  // namespace

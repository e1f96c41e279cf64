/*
 * Checks the run record that run::start_up fills in a run::Frame, and what becomes of it at the
 * end of a run. start_up writes the user, the start stamp, the program name and the counters into
 * frame.record; run::finish adds the end stamp and leaves function 2 in the frame, and
 * run::close_down stores the stamped record in the run log. A frame can outlive one call, so the
 * function it still holds decides the counters of the next start_up. The tests run under a set
 * clock, which makes the stamps exact.
 */
#include <gtest/gtest.h>

#include <string>

#include "procedures/run_frame.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "testkit/testkit.h"

using namespace vq;

namespace {

std::string text(const run_record::Record& r, std::size_t off, std::size_t n) {
    // Works by offset and length, not up to a terminator, so the caller keeps off + n within the
    // record.
    return std::string(reinterpret_cast<const char*>(r.bytes) + off, n);
}

// A file-access routine of the test: remembers the last function it was
// sent and how many key areas came with it.
int last_close_function = -1;
std::size_t last_close_args = 0;
int closer(call_args::Args args) {
    last_close_args = args.size();
    // The function number comes as five digits of text in the second argument, so "00001" is
    // remembered as 1.
    last_close_function = std::stoi(std::string(reinterpret_cast<const char*>(args[1].data), 5));
    return 0;
}
VQ_ENTRY(TSTCLOSE, closer)

class RunRecordTest : public ::testing::Test {
protected:
    // Date and time are joined in the record: these two give the stamp "2026123110203040".
    void SetUp() override { host::fix_clock("20261231", "10203040"); }
    void TearDown() override { host::release_clock(); }
    // The lambda is called on the spot, so the options are complete before the session starts.
    // Being declared ahead of frame, the fixture is built before it and destroyed after it.
    testkit::HostFixture fx{[] {
        host::SessionOptions o;
        o.user_identification = "CAJERO01";
        o.user_number = "00001234";
        o.station_number = "00000077";
        o.institution = "0003";
        o.run_mode = '2';
        o.run_description = "CIERRE DIARIO DE AHORROS";
        return o;
    }()};
    run::Frame frame;
};

TEST_F(RunRecordTest, FreshProgramRecordsItsNameAndZeroCounters) {
    auto c = fx.ca();
    // Another program's name is put in first, so the check at the end proves that start_up
    // replaced it.
    ca::current_program_name.set(c, "OAHOR88");
    run::start_up(c, frame, "Oahor140");
    const run_record::Record& r = frame.record;
    EXPECT_EQ(text(r, 0, 18), "CAJERO01          ");
    EXPECT_EQ(text(r, 18, 8), "00001234");
    EXPECT_EQ(text(r, 26, 16), "2026123110203040");
    EXPECT_EQ(text(r, 42, 16), "0000000000000000");
    EXPECT_EQ(text(r, 58, 100), std::string(ca::run_description.get(c)));
    EXPECT_EQ(text(r, 158, 100), std::string(100, ' '));
    EXPECT_EQ(text(r, 258, 4), "0003");
    EXPECT_EQ(text(r, 262, 20), "Oahor140            ");
    EXPECT_EQ(text(r, 282, 8), "00000077");
    EXPECT_EQ(text(r, 290, 13), "000000000    ");
    // The 21 digits are three counters of seven digits each.
    EXPECT_EQ(text(r, 303, 21), std::string(21, '0'));
    EXPECT_EQ(text(r, 324, 1), "2");
    // The record keeps the name as it was passed, "Oahor140", while the common area gets it in
    // upper case, padded to 35 characters.
    EXPECT_EQ(std::string(ca::current_program_name.get(c)), "OAHOR140" + std::string(27, ' '));
    EXPECT_EQ(frame.rm.status(), 21) << "no record-manager call yet";
    EXPECT_EQ(frame.rm.first_call_flag, 1);
}

TEST_F(RunRecordTest, FunctionLeftByThePreviousCallDecidesNameAndCounters) {
    struct Case {
        int left;
        const char* name;
        const char* counters;
    };
    // Function 2 adds 1 to the first seven digits, 3 to the second seven and 4 to the last seven.
    // Function 6 counts nothing and blanks the name; function 1 counts nothing and keeps it.
    const Case cases[] = {
        {2, "Oahor140            ", "000000100000000000000"},
        {3, "Oahor140            ", "000000000000010000000"},
        {4, "Oahor140            ", "000000000000000000001"},
        {6, "                    ", "000000000000000000000"},
        {1, "Oahor140            ", "000000000000000000000"},
    };
    for (const Case& k : cases) {
        // The same frame serves all the cases, so the counters have to be rebuilt by every
        // start_up: after the case for 2, the case for 3 expects the first counter back at zero.
        frame.set_function(k.left);
        run::start_up(fx.ca(), frame, "Oahor140");
        EXPECT_EQ(text(frame.record, 262, 20), k.name) << "function " << k.left;
        EXPECT_EQ(text(frame.record, 303, 21), k.counters) << "function " << k.left;
        EXPECT_EQ(text(frame.record, 0, 18), "CAJERO01          ") << "other fields filled as usual";
    }
}

TEST_F(RunRecordTest, DayCountLeavesTheCurrentProgramNameAndLoadsNothing) {
    auto c = fx.ca();
    ca::current_program_name.set(c, "OAHOR140");
    // With both options off the earlier name survives and first_call_flag stays 0, where a
    // start_up with the defaults leaves it at 1.
    run::start_up(c, frame, "OAHOR11", {.load_record_manager = false, .enter_program_name = false});
    EXPECT_EQ(ca::current_program_name.str(c), "OAHOR140");
    EXPECT_EQ(frame.rm.first_call_flag, 0);
}

TEST_F(RunRecordTest, CloseDownClosesEachRoutineThenLeavesInsertForTheNextCall) {
    auto c = fx.ca();
    run::start_up(c, frame, "Oahor140");
    // Neither area is filled, because closer looks only at the function argument and at the number
    // of arguments.
    std::uint8_t record[40], key[10];
    run::close_files(c, frame, {{"TSTCLOSE", record, {key}}});
    EXPECT_EQ(last_close_function, 1);
    EXPECT_EQ(last_close_args, 7u) << "common area, function, record, one key area, result, key number, mode";
    run::finish(c, frame);
    EXPECT_EQ(frame.function(), 2);
    EXPECT_NE(text(frame.record, 42, 8), "00000000");
    // The clock has not moved since start_up, so the end stamp equals the start stamp.
    EXPECT_EQ(text(frame.record, 42, 16), "2026123110203040");
    // A second call without a release counts the insert left behind.
    run::start_up(c, frame, "Oahor140");
    EXPECT_EQ(text(frame.record, 303, 7), "0000001");
}

}  // namespace

#include "modules/system/catalogue.h"
#include "modules/system/run_log.h"

namespace {

TEST_F(RunRecordTest, CloseDownAfterAnErrorStillLogsTheRunAndReturnsTheRunLogsCode) {
    // The run log has to exist before close_down can store anything; the next test shows the
    // result without it.
    ASSERT_TRUE(sys::create_system_files('C'));
    auto c = fx.ca();
    run::start_up(c, frame, "Oahor140");
    ca::fail(c, "Cuenta de depositos no esta registrada");
    // Moves the clock on between start and end, so that the two stamps in the logged record can be
    // told apart.
    host::fix_clock("20261231", "10213099");
    EXPECT_EQ(run::close_down(c, frame), 0) << "Smena04 stored the record";
    EXPECT_FALSE(ca::ok(c)) << "the close-down leaves the failure for the caller";
    EXPECT_EQ(ca::message_text.str(c), "Cuenta de depositos no esta registrada");
    std::vector<std::string> logged;
    sys::walk_run_log('C', [&](const run_log::Record& r) { logged.emplace_back(run_log::run_record.get(r)); });
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], std::string(reinterpret_cast<const char*>(frame.record.bytes), run_record::kSize));
    // Characters 26 to 57 are the start stamp followed by the end stamp: 10203040 from SetUp, then
    // 10213099 from this test.
    EXPECT_EQ(logged[0].substr(26, 32), "20261231102030402026123110213099");
}

TEST_F(RunRecordTest, CloseDownPassesOnTheRunLogsFailureCode) {
    // No run log under this data root: Smena04 cannot store the record.
    auto c = fx.ca();
    run::start_up(c, frame, "Oahor140");
    EXPECT_NE(run::close_down(c, frame), 0);
    EXPECT_FALSE(ca::ok(c)) << "a run that is not on record is not reported as done";
    // rfind with position 0 matches only at the beginning, so the text must start this way while
    // the status after it is left open.
    EXPECT_EQ(ca::message_text.str(c).rfind("Smena04: no se pudo grabar el registro de ejecucion de Oahor140, estado ", 0),
              0u)
        << ca::message_text.str(c);
}

}  // namespace

namespace {

// A program of the test built on the frame, as every program of the
// library is.
struct FramedWorking {
    // Working storage of TSTFRAME: it lasts from call to call until host::cancel releases it, and
    // the function left in the frame lasts with it.
    run::Frame frame;
};
int framed(call_args::Args args, FramedWorking& w) {
    auto c = ca::from_args(args);
    run::start_up(c, w.frame, "Oahor140");
    return run::close_down(c, w.frame);
}
VQ_PROGRAM(TSTFRAME, FramedWorking, framed)

TEST_F(RunRecordTest, ProgramCalledAgainWithoutReleaseCountsTheInsertItLeft) {
    ASSERT_TRUE(sys::create_system_files('C'));
    // Releases the program first, so that nothing kept from an earlier call can reach the first
    // counter.
    host::cancel("TSTFRAME");
    for (int i = 0; i < 2; ++i) EXPECT_EQ(host::call("TSTFRAME", {fx.ca().area()}), 0);
    host::cancel("TSTFRAME");
    // This call follows a release, so it starts with a new frame and must count nothing, unlike
    // the second call of the loop.
    EXPECT_EQ(host::call("TSTFRAME", {fx.ca().area()}), 0);
    std::vector<std::string> counters;
    sys::walk_run_log('C', [&](const run_log::Record& r) {
        counters.emplace_back(run_log::run_record.get(r).substr(303, 21));
    });
    ASSERT_EQ(counters.size(), 3u);
    EXPECT_EQ(counters[0], std::string(21, '0'));
    EXPECT_EQ(counters[1], "000000100000000000000");
    EXPECT_EQ(counters[2], std::string(21, '0')) << "a release starts from the initial values";
}

}  // namespace

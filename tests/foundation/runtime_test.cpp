/*
 * Registers small programs by name and calls them through the host to check how working data,
 * cancels, stops and thrown errors behave, then checks the common area's layout and conventions,
 * path resolution, watched files and line files. A program's working data outlives the call and
 * even the test, so tests that expect a given count start with a cancel. The root of drive C is
 * also shared by the process, and the tests that touch files set it to their own temporary folder
 * first.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "layouts/common_area.h"
#include "layouts/decimal.h"
#include "platform/host/file_watch.h"
#include "platform/host/files.h"
#include "platform/host/paths.h"
#include "platform/host/runtime.h"
#include "procedures/failure.h"
#include "testkit/testkit.h"

using namespace vq;

namespace {

// A program with working data: counts its calls since the last CANCEL.
struct CounterWorking {
    int calls = 0;
};
// Reports the count twice, as the return value and as a digit in the first byte of the first
// argument, so a caller must pass at least one area. The digit holds up to 9 calls.
int counter(call_args::Args args, CounterWorking& w) {
    ++w.calls;
    args[0].data[0] = static_cast<std::uint8_t>('0' + w.calls);
    return w.calls;
}
VQ_PROGRAM(TSTCOUNT, CounterWorking, counter)

int stopper(call_args::Args) { host::stop_run(16); }
VQ_ENTRY(TSTSTOP, stopper)
int calls_stopper(call_args::Args args) {
    host::call("TSTSTOP", args);
    ADD_FAILURE() << "control came back after the run was stopped";
    return 0;
}
VQ_ENTRY(TSTOUTER, calls_stopper)

const bool alias = host::register_alias("TSTCNT2", "TSTCOUNT");

// A program whose work overflows a decimal after it counted the call; its
// close-down counts too.
struct ThrowerWorking {
    // Decides whether a call overflows, so it also shows whether the working data was kept or
    // discarded.
    int calls = 0;
};
// Kept outside the working data, so that it goes on counting when an error discards that data.
int close_downs = 0;
// The first call only parses the large value, which fits. From the second on it is squared, which
// needs about twice the digits and is more than 128 bits can hold, so the product throws. The
// close-down runs in both cases, and after normal work its result is the return value.
int thrower(call_args::Args, ThrowerWorking& w) {
    ++w.calls;
    return failure::with_close_down(
        [&] {
            Decimal big = Decimal::parse("99999999999999999999999999999999999");
            if (w.calls > 1) big = big * big;
        },
        [&] { return ++close_downs; });
}
VQ_PROGRAM(TSTTHROW, ThrowerWorking, thrower)

// Its caller tests the flag after the call, as every caller does.
int thrower_caller(call_args::Args args) {
    // The return code of the call is ignored on purpose: the flag in the common area alone decides
    // between 0 and 8.
    host::call("TSTTHROW", args);
    return ca::ok(ca::from_args(args)) ? 0 : 8;
}
VQ_ENTRY(TSTCALLR, thrower_caller)

TEST(Runtime, NamesCompareRegardlessOfCase) {
    std::uint8_t b[1] = {0};
    // Drops the counts other tests may have left, so that the calls below give exactly 1, 2 and 3.
    host::cancel("tstcount");
    EXPECT_EQ(host::call("TstCount", {call_args::area(b)}), 1);
    EXPECT_EQ(host::call("TSTCOUNT", {call_args::area(b)}), 2);
    EXPECT_EQ(b[0], '2');
    EXPECT_EQ(host::call("tstcnt2", {call_args::area(b)}), 3) << "a second entry name shares the working data";
}

TEST(Runtime, CancelRestartsFromInitialValues) {
    std::uint8_t b[1] = {0};
    host::call("TSTCOUNT", {call_args::area(b)});
    host::cancel("Tstcount");
    EXPECT_EQ(host::call("TSTCOUNT", {call_args::area(b)}), 1);
}

TEST(Runtime, TheEndOfASessionRestartsEveryProgramFromInitialValues) {
    std::uint8_t b[1] = {0};
    host::cancel("TSTCOUNT");
    {
        // The fixture's session ends with this block. Without that restart the call after it would
        // return 3, since no cancel stands between them.
        testkit::HostFixture fx;
        host::call("TSTCOUNT", {call_args::area(b)});
        EXPECT_EQ(host::call("TSTCOUNT", {call_args::area(b)}), 2);
    }
    EXPECT_EQ(host::call("TSTCOUNT", {call_args::area(b)}), 1);
}

// An error thrown inside a program ends at its call: close-down first, then
// the error flag with the program's name, the working data discarded, and
// the caller goes on.
TEST(Runtime, AnErrorThrownInsideAProgramBecomesTheErrorFlagAtItsCall) {
    testkit::HostFixture fx;
    auto c = fx.ca();
    host::cancel("TSTTHROW");
    // Not part of the working data, so the cancel above does not reset it. The four runs of the
    // program below bring it to 1, 2, 3 and 4, of which the second and fourth overflow.
    close_downs = 0;
    EXPECT_EQ(host::call("TSTTHROW", {c.area()}), 1) << "the first call does not overflow";
    EXPECT_TRUE(ca::ok(c));
    EXPECT_EQ(host::call("TSTCALLR", {c.area()}), 8) << "control came back to the caller";
    EXPECT_EQ(close_downs, 2);
    EXPECT_FALSE(ca::ok(c));
    EXPECT_EQ(ca::message_text.str(c), "TSTTHROW: error no previsto: decimal overflow");
    // Put back by hand, so that the check after the next call speaks for that call alone.
    ca::error_flag.set(c, "0");
    EXPECT_EQ(host::call("TSTTHROW", {c.area()}), 3) << "the working data starts again after the error";
    EXPECT_TRUE(ca::ok(c));
    EXPECT_EQ(host::call("TSTTHROW", {c.area()}), host::kThrownReturnCode);
    EXPECT_EQ(close_downs, 4);
}

TEST(Runtime, UnknownNamesAreReportedNeverRun) {
    std::uint8_t b[1] = {0};
    // try_call answers an unknown name with an empty result, while call and load_library turn it
    // into the code 3. A registered program loads with 0, whatever the case of its name.
    EXPECT_FALSE(host::try_call("NOSUCH01", {call_args::area(b)}).has_value());
    EXPECT_EQ(host::call("NOSUCH01", {call_args::area(b)}), 3);
    EXPECT_EQ(host::load_library("odbcrw33"), 3);
    EXPECT_EQ(host::load_library("tstcount"), 0);
}

TEST(Runtime, AStopReachesTheHostWithItsCode) {
    std::uint8_t b[1] = {0};
    // The stop raised two calls down ends TSTOUTER too, without resuming it, and its 16 becomes
    // the result of the outermost run.
    EXPECT_EQ(host::run_outermost("TSTOUTER", {call_args::area(b)}), 16);
}

TEST(CommonArea, SizeAndOffsets) {
    // Plain numbers rather than sums of widths, so that a field added, removed or resized ahead of
    // one of these shows up here. The last check holds the context word to the very end of the
    // area.
    EXPECT_EQ(ca::kSize, 250542u);
    EXPECT_EQ(ca::process_date.offset, 0x62u);
    EXPECT_EQ(ca::current_program_name.offset, 0x76au);
    EXPECT_EQ(ca::error_flag.offset, 0x84au);
    EXPECT_EQ(ca::message_text.offset, 0x918u);
    EXPECT_EQ(ca::log_position_block.offset, 0x87bu);
    EXPECT_EQ(ca::text_copy_switch.offset, 0x3cceau);
    EXPECT_EQ(ca::context_word.offset + ca::context_word.width, ca::kSize);
}

TEST(CommonArea, MessageConventionAndContextWord) {
    testkit::HostFixture fx;
    auto c = fx.ca();
    // The number is larger than the area, so the remainder picks the byte: 1048576 - 4 * 250542 =
    // 46408, far behind the message field at 0x918.
    std::uint8_t before = c.data[0x100000 % ca::kSize];
    ca::fail(c, "Cuenta de depositos no esta registrada");
    EXPECT_FALSE(ca::ok(c));
    // get returns the field at its full width, blanks included; str drops the trailing blanks.
    EXPECT_EQ(ca::message_text.get(c).size(), 200u);
    EXPECT_EQ(ca::message_text.str(c), "Cuenta de depositos no esta registrada");
    EXPECT_EQ(c.data[0x100000 % ca::kSize], before) << "untouched bytes stay as the host left them";

    ca::set_context(c, ca::kCloseFiles);
    EXPECT_TRUE(ca::context_is(c, "CIERRA-ARCHIVOS"));
    // The last of the 52 characters, well behind the end of the name, where a comparison of the
    // name's length alone would not look.
    c.data[ca::context_word.offset + 51] = 'X';
    EXPECT_FALSE(ca::context_is(c, "CIERRA-ARCHIVOS")) << "all 52 characters are compared";
    ca::set_context(c, ca::kCancellation);
    {
        // Sets its own context and, at the end of the block, puts back the one it found, here the
        // cancellation.
        ca::ContextGuard g(c, ca::kComputeOnly);
        EXPECT_TRUE(ca::context_is(c, "SOLO CALCULO"));
    }
    EXPECT_TRUE(ca::context_is(c, "CANCELACION"));

    ca::enter_program(c, "OAHOR140");
    EXPECT_EQ(ca::current_program_name.get(c), "OAHOR140" + std::string(27, ' '));
    ca::calling_process_code.set(c, "FCONT131");
    EXPECT_FALSE(ca::uses_account_file_110(c)) << "the comparison is exact";
    ca::calling_process_code.set(c, "FCoNT131");
    EXPECT_TRUE(ca::uses_account_file_110(c));
}

TEST(Paths, FoundRegardlessOfCaseAndConfinedToTheRoot) {
    testkit::TempDir root;
    host::set_drive_root('C', root.path());
    std::filesystem::create_directories(root.path() / "VARQ" / "Externos");
    std::ofstream(root.path() / "VARQ" / "Externos" / "trace.dat") << "x";
    EXPECT_TRUE(host::file_exists("C:\\VARQ\\externos\\trace.dat"));
    // Blanks after the name are ignored, as a name held in a fixed-width field has them.
    EXPECT_TRUE(host::file_exists("c:\\varq\\EXTERNOS\\TRACE.DAT      "));
    // The last part need not exist: the new name is kept as written below the folder that was
    // found.
    EXPECT_EQ(*host::resolve_path("C:\\VARQ\\Externos\\Nuevo.txt"), root.path() / "VARQ" / "Externos" / "Nuevo.txt");
    // Refused are a climb above the root, a control character, empty and blank names, a drive
    // without a root, a second drive inside the path and a drive that is not a letter.
    for (const char* bad : {"C:\\VARQ\\..\\..\\etc\\passwd", "C:\\VARQ\\a\tb", "", "   ", "Q:\\VARQ\\x",
                            "C:\\VARQ\\D:x", "1:\\x"})
        EXPECT_FALSE(host::resolve_path(bad).has_value()) << bad;
    char r[2];
    // This path would end inside the root at a file that exists, and still gets 35: a step up is
    // refused wherever it leads. The status is two characters without a terminating zero, hence
    // the length given below.
    host::exist("C:\\VARQ\\..\\VARQ\\Externos\\trace.dat", r);
    EXPECT_EQ(std::string(r, 2), "35");
}

// A switch file asked after on every call: the answer kept follows the
// folder's changes, and a child made by fork() never takes the notices its
// parent's answer waits on.
TEST(WatchedFiles, AnswerFollowsTheFolderInTheParentAndAForkedChild) {
    testkit::TempDir root;
    host::set_drive_root('C', root.path());
    std::filesystem::create_directories(root.path() / "VARQ" / "Externos");
    const char* path = "C:\\VARQ\\Externos\\Switch.txt";
    // Asked twice before the fork, so that an answer is already being kept when the child inherits
    // it.
    EXPECT_FALSE(host::watched_file_exists(path));
    EXPECT_FALSE(host::watched_file_exists(path));
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char byte;
        // Waits here until the parent has made the file; without the byte from the pipe the child
        // could ask too early and answer no.
        const bool read_go = ::read(go[0], &byte, 1) == 1;
        ::_exit(read_go && host::watched_file_exists(path) ? 0 : 1);
    }
    // The stream is a temporary and closes at the end of this statement, so the file is there
    // before the child is let go.
    std::ofstream(root.path() / "VARQ" / "Externos" / "Switch.txt") << "x";
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    int status = 0;
    // The child has asked and ended before the parent asks again. Had it taken the parent's
    // notice, the parent would still hold its earlier answer, that the file is missing.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child sees the file";
    EXPECT_TRUE(host::watched_file_exists(path)) << "the parent's notice was not taken by the child";
    std::filesystem::remove(root.path() / "VARQ" / "Externos" / "Switch.txt");
    EXPECT_FALSE(host::watched_file_exists(path));
    ::close(go[0]);
    ::close(go[1]);
    // Done while the folder still exists, as the temporary root goes at the end of the test.
    host::drop_file_watches();
}

TEST(LineFiles, TrailingBlanksDroppedAndPaddedBack) {
    testkit::TempDir root;
    host::set_drive_root('C', root.path());
    host::LineFile f;
    ASSERT_TRUE(f.open_output("C:\\copy.txt"));
    // A record of 500 characters, of which the file keeps six and the line end. The empty record
    // below still takes a line of its own.
    EXPECT_TRUE(f.write("LINE 1" + std::string(494, ' ')));
    EXPECT_TRUE(f.write(""));
    f.close();
    EXPECT_FALSE(f.write("x")) << "a write to a closed file fails";
    EXPECT_EQ(testkit::read_file(root.path() / "copy.txt"), "LINE 1\n\n");
    ASSERT_TRUE(f.open_input("C:\\copy.txt"));
    char rec[10];
    ASSERT_TRUE(f.read(rec));
    EXPECT_EQ(std::string(rec, 10), "LINE 1    ");
    // The empty line counts as a record, so this read succeeds; only the third one meets the end.
    EXPECT_TRUE(f.read(rec));
    EXPECT_FALSE(f.read(rec));
    EXPECT_STREQ(f.status(), "10");
}

TEST(LineFiles, AReadThatFailsIsNotTheEndOfTheFile) {
    testkit::TempDir root;
    host::set_drive_root('C', root.path());
    std::filesystem::create_directory(root.path() / "folder");
    host::LineFile f;
    std::string line;
    ASSERT_TRUE(f.open_input("C:\\folder"));  // opens, but reads nothing: a folder
    EXPECT_FALSE(f.read_line(line));
    // read_line returns false for a failure and for the end alike, so a loop that runs until false
    // must look at the status: 30 here, 10 at the end.
    EXPECT_STREQ(f.status(), "30");

    std::ofstream(root.path() / "list.txt") << "A\nB\n";
    // Matches list.txt regardless of case and fails one read. The failed read uses up no line, so
    // the next one still returns "A".
    host::inject_line_read_failure("LIST.TXT", 1);
    ASSERT_TRUE(f.open_input("C:\\list.txt"));
    EXPECT_FALSE(f.read_line(line));
    EXPECT_STREQ(f.status(), "30");
    EXPECT_TRUE(f.read_line(line));
    EXPECT_EQ(line, "A");
    host::clear_line_injections();
}

}  // namespace

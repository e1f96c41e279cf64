/*
 * Takes an indexed file through opens, writes, reads, starts, rewrites and closes in a scratch
 * root and compares the two-character status each step gives back. Records are built by rec and
 * turned back into text by str, so a test states its data as short strings. Where the stored
 * content matters, walk reads the file again in key order and the test compares the whole list,
 * which shows that a refused write left nothing behind. Injected failures live outside the file
 * objects, so the fixture clears them after each test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host/indexed_file.h"
#include "testkit/testkit.h"

using namespace vq;
using host::IndexedFile;
using Mode = IndexedFile::Mode;

namespace {

// 12-byte records keyed on bytes 2-5: two bytes of prefix, the 4-byte key,
// six bytes of data.
constexpr IndexedFile::Definition kPlan{12, 2, 4, true};
// Differs from kPlan in the last member alone: with false, opening a missing file answers 35 in
// both modes tried below, where kPlan gets 05.
constexpr IndexedFile::Definition kSelection{12, 2, 4, false};

// Pads with blanks, or cuts, to exactly 12 bytes. "..0300third" has 11 characters and comes back
// with one blank added, which is why the expected texts below carry trailing blanks; a longer text
// would lose its end without notice.
std::vector<std::uint8_t> rec(std::string_view text) {
    std::string s(text);
    s.resize(12, ' ');
    return {s.begin(), s.end()};
}
std::string str(const std::vector<std::uint8_t>& r) { return {r.begin(), r.end()}; }

struct IndexedFileTest : ::testing::Test {
    testkit::HostFixture host;
    // An injection that no write used up, such as the one for "other" below, would otherwise stay
    // in force for the tests that follow.
    void TearDown() override { host::clear_indexed_injections(); }
    std::filesystem::path file(const char* name) { return host.root.path() / name; }
};

// Walks the whole file in key order from the first record.
std::vector<std::string> walk(IndexedFile& f) {
    // The start record has four blanks as its key, which sort below the digits used as keys here,
    // so NotLess lands on the first record. A failed start gives an empty list. The guard ends the
    // loop after 1000 records should the end never be reported. The file's own position is moved
    // by the walk.
    std::vector<std::string> out;
    auto r = rec("");
    if (!f.start(rec("xx"), IndexedFile::Start::NotLess).ok()) return out;
    for (int guard = 0; guard < 1000 && f.read_next(r) == "00"; ++guard) out.push_back(str(r));
    return out;
}

TEST_F(IndexedFileTest, AnOptionalFileIsMadeOnOpenAndKeepsItsRecordsInKeyOrder) {
    {
        IndexedFile f(kPlan);
        EXPECT_EQ(f.open(R"(C:\PLAN.DAT)", Mode::InputOutput).text(), "05") << "created";
        EXPECT_EQ(f.write(rec("..0300third")).text(), "00");
        EXPECT_EQ(f.write(rec("..0100first")).text(), "00");
        EXPECT_EQ(f.write(rec("..0200second")).text(), "00");
        EXPECT_EQ(f.write(rec("--0100other")).text(), "22") << "the key is bytes 2-5 only";
        EXPECT_EQ(f.write(rec("..0400fourth")).text(), "00") << "the file goes on after a duplicate";
        EXPECT_EQ(f.close().text(), "00");
    }
    struct stat st {};
    ASSERT_EQ(::stat(file("PLAN.DAT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "a new file is its owner's only";

    IndexedFile f(kPlan);
    EXPECT_EQ(f.open(R"(c:\plan.dat)", Mode::Input).text(), "00") << "found again, regardless of case";
    auto r = rec("");
    std::vector<std::string> seq;
    while (f.read_next(r) == "00") seq.push_back(str(r));
    EXPECT_EQ(seq, (std::vector<std::string>{"..0100first ", "..0200second", "..0300third ", "..0400fourth"}))
        << "read next from the open: key order, the duplicate not written";
    // The loop above stops at whatever is not 00, so this tells the end of the file from a read
    // that failed.
    EXPECT_EQ(f.status().text(), "10");
    EXPECT_EQ(f.read_next(r).text(), "46") << "no position after the end";
    EXPECT_EQ(f.write(rec("..0500x")).text(), "48") << "input only";
}

TEST_F(IndexedFileTest, ReadStartAndReadNextFollowTheRunTimesPositionRules) {
    IndexedFile f(kPlan);
    // ok() accepts the 05 of a file just created as well as 00, so this passes on the new file.
    ASSERT_TRUE(f.open("PLAN.DAT", Mode::InputOutput).ok());
    for (const char* k : {"..0100a", "..0300c", "..0500e"}) ASSERT_EQ(f.write(rec(k)).text(), "00");

    // Only the key is filled in; the read looks it up and puts the whole stored record, data
    // included, into the same area.
    auto r = rec("..0300");
    EXPECT_EQ(f.read(r).text(), "00");
    EXPECT_EQ(str(r), "..0300c     ");
    EXPECT_EQ(f.read_next(r).text(), "00") << "a read by key sets the position after it";
    EXPECT_EQ(str(r), "..0500e     ");

    struct Case {
        IndexedFile::Start how;
        const char* key;
        const char* status;
        const char* next;  // what read next then returns
    } cases[] = {
        {IndexedFile::Start::NotLess, "..0300", "00", "..0300c     "},
        {IndexedFile::Start::NotLess, "..0200", "00", "..0300c     "},
        {IndexedFile::Start::Greater, "..0300", "00", "..0500e     "},
        {IndexedFile::Start::Equal, "..0300", "00", "..0300c     "},
        {IndexedFile::Start::Equal, "..0200", "23", nullptr},
        {IndexedFile::Start::Greater, "..0500", "23", nullptr},
    };
    // A start returns no record, it only sets where read next goes on. With keys 0100, 0300 and
    // 0500 in the file, NotLess on 0200 lands on 0300, while Greater on 0300 passes over the equal
    // key to 0500.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(f.start(rec(c.key), c.how).text(), c.status);
        auto n = rec("");
        if (c.next) {
            EXPECT_EQ(f.read_next(n).text(), "00");
            EXPECT_EQ(str(n), c.next);
        } else {
            // The row before the first failing one leaves the position just ahead of 0500. Had the
            // failed start kept it, this read would return "..0500e" instead of 46.
            EXPECT_EQ(f.read_next(n).text(), "46") << "no position after a failed start";
        }
    }

    auto missing = rec("..0200");
    EXPECT_EQ(f.read(missing).text(), "23");
    EXPECT_EQ(f.read_next(missing).text(), "46");

    // The position is at 0100 while 0300 is rewritten: a rewrite finds its record by the key in
    // the area handed over, not by the position. The one for 0400 adds nothing, as the walk shows.
    ASSERT_EQ(f.start(rec("..0100")).text(), "00");
    EXPECT_EQ(f.write(rec("..0200b")).text(), "00");
    EXPECT_EQ(f.rewrite(rec("..0300C")).text(), "00");
    EXPECT_EQ(f.rewrite(rec("..0400D")).text(), "23") << "rewrite of a key not held";
    EXPECT_EQ(walk(f), (std::vector<std::string>{"..0100a     ", "..0200b     ", "..0300C     ", "..0500e     "}));
}

TEST_F(IndexedFileTest, OpenStatuses) {
    std::filesystem::create_directories(file("TEMP"));
    {
        // Records of 20 bytes with the key at byte 0, so that opening this file later as kPlan, 12
        // bytes with the key at byte 2, meets a different shape and gets 39.
        IndexedFile other({20, 0, 4, true});
        ASSERT_EQ(other.open(R"(C:\TEMP\OTHER.DAT)", Mode::InputOutput).text(), "05");
    }
    std::ofstream(file("TEMP") / "TEXT.DAT") << "not an indexed file\n";

    // An optional file still gets 35 when its folder is missing, since the open makes files but no
    // folders. 37 is for a path that is empty or climbs out of the root, 39 for something present
    // that is not an indexed file of this shape. The last row has a key ending at byte 6 (2 + 4)
    // in a record of 4 bytes.
    struct Case {
        const char* path;
        IndexedFile::Definition def;
        Mode mode;
        const char* status;
    } cases[] = {
        {R"(C:\TEMP\NONE.DAT)", kSelection, Mode::Input, "35"},
        {R"(C:\TEMP\NONE.DAT)", kSelection, Mode::InputOutput, "35"},
        {R"(C:\NOFOLDER\NONE.DAT)", kPlan, Mode::InputOutput, "35"},
        {R"(C:\TEMP\..\..\ESCAPE.DAT)", kPlan, Mode::InputOutput, "37"},
        {"", kPlan, Mode::InputOutput, "37"},
        {R"(C:\TEMP\OTHER.DAT)", kPlan, Mode::InputOutput, "39"},
        {R"(C:\TEMP\TEXT.DAT)", kPlan, Mode::Input, "39"},
        {R"(C:\TEMP)", kPlan, Mode::Input, "39"},
        {R"(C:\TEMP\X.DAT)", {4, 2, 4, true}, Mode::InputOutput, "30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        IndexedFile f(c.def);
        EXPECT_EQ(f.open(c.path, c.mode).text(), c.status);
        EXPECT_FALSE(f.is_open());
    }
    // Two steps up from TEMP end in the parent of the root, so that is where a file made by
    // mistake would appear.
    EXPECT_FALSE(std::filesystem::exists(host.root.path().parent_path() / "ESCAPE.DAT"));
    EXPECT_FALSE(std::filesystem::exists(file("NOFOLDER")));
    EXPECT_EQ(testkit::read_file(file("TEMP") / "TEXT.DAT"), "not an indexed file\n") << "never replaced";

    IndexedFile absent(kPlan);
    EXPECT_EQ(absent.open(R"(C:\TEMP\ABSENT.DAT)", Mode::Input).text(), "05") << "an optional file may be missing";
    auto r = rec("..0100");
    EXPECT_EQ(absent.read(r).text(), "23");
    EXPECT_EQ(absent.start(r).text(), "23");
    EXPECT_FALSE(std::filesystem::exists(file("TEMP") / "ABSENT.DAT")) << "an input open makes nothing";
    // The open that answered 05 counts as an open, though nothing is on disk; that is why lookups
    // gave 23 above and a second open gives 41.
    EXPECT_EQ(absent.open(R"(C:\TEMP\ABSENT.DAT)", Mode::Input).text(), "41");
    EXPECT_EQ(absent.close().text(), "00");
    EXPECT_EQ(absent.close().text(), "42");
    // On a closed file the status depends on the operation: 47 for a read, 48 for a write, 49 for
    // a rewrite.
    EXPECT_EQ(absent.read(r).text(), "47");
    EXPECT_EQ(absent.write(r).text(), "48");
    EXPECT_EQ(absent.rewrite(r).text(), "49");
}

TEST_F(IndexedFileTest, ReopeningKeepsTheRecordsAndAShortAreaIsRefused) {
    {
        IndexedFile f(kPlan);
        ASSERT_EQ(f.open("PLAN.DAT", Mode::InputOutput).text(), "05");
        ASSERT_EQ(f.write(rec("..0100a")).text(), "00");
    }  // the destructor closes
    IndexedFile f(kPlan);
    ASSERT_EQ(f.open("PLAN.DAT", Mode::InputOutput).text(), "00") << "an existing file is opened, never emptied";
    EXPECT_EQ(f.write(rec("..0100again")).text(), "22");
    EXPECT_EQ(f.write(rec("..0200b")).text(), "00");
    // One byte less than the record length. Both directions refuse it, and the walk shows that the
    // write stored nothing.
    std::vector<std::uint8_t> short_area(11, ' ');
    EXPECT_EQ(f.write(short_area).text(), "44");
    EXPECT_EQ(f.read(short_area).text(), "44");
    EXPECT_EQ(walk(f), (std::vector<std::string>{"..0100a     ", "..0200b     "}));
}

TEST_F(IndexedFileTest, AnInjectedWriteFailureWritesNothingAndTheNextWriteGoesThrough) {
    IndexedFile f(kPlan);
    ASSERT_TRUE(f.open(R"(C:\plan.dat)", Mode::InputOutput).ok());
    // This name does not occur in plan.dat, so it must leave the write alone; the next one matches
    // although its case differs, and is used up by a single write.
    host::inject_indexed_status("other", host::IndexedOp::Write, host::FileStatus{"30"});
    host::inject_indexed_status("PLAN", host::IndexedOp::Write, host::FileStatus{"30"});
    EXPECT_EQ(f.write(rec("..0100a")).text(), "30");
    EXPECT_EQ(f.write(rec("..0200b")).text(), "00") << "one failure was asked for";
    EXPECT_EQ(walk(f), (std::vector<std::string>{"..0200b     "}));
}

TEST_F(IndexedFileTest, AWriteThatAnsweredOkSurvivesTheProcessBeingKilled) {
    // The fork comes before any open, so parent and child never share a file object. The child
    // leaves by _exit or by the signal, which keeps it from running the rest of the test program.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        IndexedFile f(kPlan);
        if (!f.open("PLAN.DAT", Mode::InputOutput).ok() || f.write(rec("..0100kept")) != "00") _exit(1);
        ::kill(getpid(), SIGKILL);  // no close, no flush
        _exit(2);
    }
    // The parent opens the file only once the child is gone. A child that could not open or write
    // exits with 1, so WIFSIGNALED tells that apart from the intended kill.
    int wstatus = 0;
    ASSERT_EQ(waitpid(child, &wstatus, 0), child);
    ASSERT_TRUE(WIFSIGNALED(wstatus)) << "the child could not write";
    IndexedFile f(kPlan);
    ASSERT_EQ(f.open("PLAN.DAT", Mode::Input).text(), "00");
    EXPECT_EQ(walk(f), (std::vector<std::string>{"..0100kept  "}));
}

}  // namespace

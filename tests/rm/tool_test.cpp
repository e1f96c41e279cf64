// The record-manager utility of the host command, run as people run it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "rm_kit.h"

namespace vq::rmtest {
namespace {

// What one run of the command gave back. An exit_code of -1 means it could not be started or did
// not exit of itself, so it never passes for a status of the command.
struct ToolRun {
    int exit_code;
    std::string output;  // standard output and standard error
};

// popen hands the line to the shell, so args is shell text and the caller must quote its paths.
// Standard error joins standard output, which lets a test look for refusals and results in one
// string.
ToolRun run(const std::string& args) {
    std::string cmd = std::string(VARQ_HOST_BIN) + " " + args + " 2>&1";
    ToolRun r{-1, {}};
    std::FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    // The pipe is read to its end before pclose: closing it sooner would cut the output short and
    // could kill a command that is still writing with SIGPIPE.
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    int ws = pclose(p);
    r.exit_code = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    return r;
}

struct Tool : RmFixture {
    const std::string path = R"(C:\VARQ\DATOS\OAHOA05.DAT)";
    std::string root() { return " --root '" + host.root.path().string() + "'"; }
    // Single quotes keep the shell from touching the backslashes of a host path; the path itself
    // must hold no single quote.
    std::string quoted(const std::string& host_path) { return "'" + host_path + "'"; }
    void SetUp() override {
        RmFixture::SetUp();
        // Positions count from 1. Key 1 joins bytes 9-10 and then 5-6, so record 0002abcdXY.. has
        // the key 1 value XYab.
        ASSERT_EQ(rm::create(path, rm::FileDefinition(12, 1024)
                                       .key({{1, 4}}, rm::kFlagModifiable)
                                       .key({{9, 2}, {5, 2}}, rm::kFlagDuplicates | rm::kFlagModifiable)),
                  0);
        File f;
        ASSERT_EQ(f.open(path), 0);
        // The last two bytes are not printable text, and the second record ends in a line feed and
        // a carriage return, which a dump of one line per record must survive.
        for (const char* r : {"0002abcdXY\x01\xff", "0001efghXY\n\r"}) {
            Bytes rec(r, r + 12);
            ASSERT_EQ(f.insert(rec), 0);
        }
        ASSERT_EQ(f.close(), 0);
    }
    // Walks key 0 upwards until the first non-zero status, so 0001 comes before 0002 whatever the
    // order of insertion. A failed open also gives an empty list.
    std::vector<std::string> records() {
        File f;
        std::vector<std::string> out;
        if (f.open(path) != 0) return out;
        Bytes rec(12), key(4);
        for (int st = f.get(rm::kGetFirst, rec, key); st == 0; st = f.get(rm::kGetNext, rec, key))
            out.push_back(text(rec));
        f.close();
        return out;
    }
};

TEST_F(Tool, InfoShowsDefinitionAndCount) {
    ToolRun r = run("rm info " + quoted(path) + root());
    ASSERT_EQ(r.exit_code, 0) << r.output;
    // The newline ends each expected value, so "records 2" cannot match "records 20". Key 1 has
    // length 4 from its two segments of 2; its first segment shows 19, the 3 of the last one plus
    // 16, and another segment follows it.
    for (const char* line : {"record length 12\n", "page size 1024\n", "file flags 32\n", "keys 2\n",
                             "key 0: length 4, unique, modifiable\n", "  segment 1: position 1, length 4, flags 2\n",
                             "key 1: length 4, duplicates, modifiable\n",
                             "  segment 1: position 9, length 2, flags 19\n",
                             "  segment 2: position 5, length 2, flags 3\n", "records 2\n"})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "in:\n" << r.output;
    // Without --root the file is a path on this machine.
    ToolRun local = run("rm info '" + this->local("VARQ/DATOS/OAHOA05.DAT").string() + "'");
    EXPECT_EQ(local.exit_code, 0) << local.output;
    EXPECT_NE(local.output.find("records 2\n"), std::string::npos);
}

TEST_F(Tool, SaveAndLoadRoundTrip) {
    std::string out = (host.root.path() / "dump.txt").string();
    ToolRun s = run("rm save " + quoted(path) + " '" + out + "'" + root());
    ASSERT_EQ(s.exit_code, 0) << s.output;
    // Two upper-case hex digits per byte make 24 per record. The line feed and carriage return
    // appear as 0A0D and break no line; 0002 stands first although key 0 would put 0001 there.
    EXPECT_EQ(testkit::read_file(out), "3030303261626364585901FF\n303030316566676858590A0D\n");
    auto before = records();
    // Into an empty file of the same definition: the same records.
    ASSERT_EQ(rm::create(path, rm::FileDefinition(12, 1024)
                                   .key({{1, 4}}, rm::kFlagModifiable)
                                   .key({{9, 2}, {5, 2}}, rm::kFlagDuplicates | rm::kFlagModifiable)),
              0);
    // Creating the file again emptied it, so the records compared below can come only from the
    // load.
    EXPECT_TRUE(records().empty());
    ToolRun l = run("rm load " + quoted(path) + " '" + out + "'" + root());
    ASSERT_EQ(l.exit_code, 0) << l.output;
    EXPECT_NE(l.output.find("loaded 2 records"), std::string::npos);
    EXPECT_EQ(records(), before);
}

TEST_F(Tool, BadInputIsRefusedAndLoadsNothing) {
    auto before = records();
    std::string in = (host.root.path() / "in.txt").string();
    struct Case {
        const char* what;
        std::string text;
        std::string message;
    } cases[] = {
        {"wrong length", "303030330000000000000000\n3030\n", "line 2: 4 hex digits"},
        {"not hexadecimal", "30303033000000000000000G\n", "line 1: not hexadecimal"},
        {"duplicate unique key", "303030330000000000000000\n\n303030310000000000000000\n",
         "line 3: duplicate value of a unique key"},
    };
    for (const auto& c : cases) {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the command starts; each case truncates the one before.
        std::ofstream(in, std::ios::binary) << c.text;
        ToolRun r = run("rm load " + quoted(path) + " '" + in + "'" + root());
        EXPECT_NE(r.exit_code, 0) << c.what;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.what << ":\n" << r.output;
        EXPECT_EQ(records(), before) << c.what;
    }
    struct Fail {
        std::string args, message;
    } fails[] = {
        {"rm info " + quoted(R"(C:\VARQ\DATOS\NONE.DAT)") + root(), "file not found"},
        {"rm info " + quoted(R"(C:\VARQ\..\..\x)") + root(), "not a path under the data root"},
        {"rm info " + quoted(path) + " --root /no/such/folder", "is not a folder"},
        {"rm save " + quoted(path) + " /no/such/folder/out.txt" + root(), "cannot write"},
        {"rm load " + quoted(path) + " /no/such/in.txt" + root(), "cannot read"},
        {"rm frobnicate", "usage"},
    };
    for (const auto& f : fails) {
        ToolRun r = run(f.args);
        EXPECT_NE(r.exit_code, 0) << f.args;
        EXPECT_NE(r.output.find(f.message), std::string::npos) << f.args << ":\n" << r.output;
    }
}

// Save writes its text beside the data, never over it: not onto the
// store, nor onto the file's own path (by host path or by a path on this
// machine).
TEST_F(Tool, SaveNeverWritesOntoTheStoreOrTheFileItSaves) {
    auto before = records();
    // Where the host path would lie on this machine. The records live in vq-records.db, so nothing
    // exists here, and the last check shows that no refused save created it.
    const std::string own = local("VARQ/DATOS/OAHOA05.DAT").string();
    for (const std::string& args : {"rm save " + quoted(path) + " '" + local("vq-records.db").string() + "'" + root(),
                                    "rm save " + quoted(path) + " '" + own + "'" + root(),
                                    "rm save '" + own + "' '" + own + "'"}) {
        ToolRun r = run(args);
        EXPECT_NE(r.exit_code, 0) << args;
        EXPECT_NE(r.output.find("will not write onto"), std::string::npos) << args << ":\n" << r.output;
    }
    EXPECT_EQ(records(), before);
    EXPECT_FALSE(std::filesystem::exists(own));
}

TEST_F(Tool, LoadReadsOnlyAFile) {
    auto before = records();
    ToolRun r = run("rm load " + quoted(path) + " '" + local("VARQ/DATOS").string() + "'" + root());
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.output.find("not a file"), std::string::npos) << r.output;
    // A folder can be opened for reading on Linux but yields no data, so a load could otherwise
    // pass for one of zero records.
    EXPECT_EQ(r.output.find("loaded"), std::string::npos) << r.output;
    EXPECT_EQ(records(), before);
}

// Info only reads: a writer stopped without closing left its last commit
// in the store's log; info shows it, and neither the store nor its log
// changes (a read-write open would fold the log into the store).
TEST_F(Tool, InfoOnlyReads) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        File f;
        // Key 0 is 9999, which clashes with neither record of SetUp, so the insert succeeds and
        // the count becomes 3.
        Bytes rec(12, '9');
        if (f.open(path) != 0 || f.insert(rec) != 0) _exit(1);
        _exit(0);  // no close, no end of process: the log stays as it is
    }
    int ws = 0;
    ASSERT_EQ(waitpid(child, &ws, 0), child);
    ASSERT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0);
    const auto store = local("vq-records.db"), log = local("vq-records.db-wal");
    // Without a log left behind, the comparisons below would prove nothing.
    ASSERT_TRUE(std::filesystem::exists(log));
    const std::string store_before = testkit::read_file(store), log_before = testkit::read_file(log);
    ToolRun r = run("rm info " + quoted(path) + root());
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("records 3\n"), std::string::npos) << r.output;
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing the bytes of both files.
    EXPECT_TRUE(testkit::read_file(store) == store_before) << "the store changed";
    EXPECT_TRUE(testkit::read_file(log) == log_before) << "the store's log changed";
}

}  // namespace
}  // namespace vq::rmtest

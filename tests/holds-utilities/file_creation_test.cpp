// The savings data file creation: every row of the savings file table
// made into a file with its keys, the initial record of the movement files,
// and the answers "09" and "00".
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "holds_kit.h"
#include "layouts/common_area.h"
#include "layouts/fields.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "procedures/file_definitions.h"

using namespace vq;
using namespace vq::holds_kit;

namespace {

// Calls the creation program through its argument areas, then checks the resulting file
// independently by asking the record manager for its statistics and comparing them with the file
// table. Stat carries that answer from the fixture's reader to the tests. Refusals are checked
// through the two-character answer and the lines left in the system log. The program stays loaded
// between the calls of one test, so its run records depend on call order, and the log lines add up
// until the test ends.
struct Stat {
    int record_length = 0, page_size = 0, keys = 0, file_flags = 0;
    long records = 0;
    std::vector<rm::KeySegment> segments;
};

// Low byte first whatever the host's byte order: bytes 00 08 give 2048.
int get16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }

class FileCreationTest : public ::testing::Test {
protected:
    // The calls below leave the program loaded, so it is released here; otherwise the first run
    // record of a test could carry a count from the test before.
    FileCreationTest() : bank({}, false) { host::cancel("OAHOR01"); }

    // One call as the term-row rebuild makes it; the program is not released.
    std::string create(const std::string& name8, const std::string& file, int record_length, int page_size = 1024) {
        // The areas passed to the call point straight into these locals, so they must all live
        // until it returns.
        std::string caller = "OAHOR210";
        std::string name = name8;
        std::string path = "C:\\VARQ\\DATOS\\" + file + ".DAT";
        // The path travels as a fixed field of 44 characters padded with blanks. Folder and
        // extension take 18, so a file name longer than 26 would be cut.
        path.resize(44, ' ');
        std::uint8_t length[2], page[2];
        fld::bin2_set(fld::Bytes(length, 2), record_length, false);
        fld::bin2_set(fld::Bytes(page, 2), page_size, false);
        // Starts blank so that an answer of "00" or "09" can only have been written by the call.
        std::string result = "  ";
        auto area = [](std::string& s) { return call_args::Area{reinterpret_cast<std::uint8_t*>(s.data()), s.size()}; };
        host::call("OAHOR01", {bank.ca().area(), area(caller), area(name), area(path), call_args::Area{length, 2},
                               call_args::Area{page, 2}, area(result)});
        return result;
    }

    // Gives false when the file cannot be opened or the statistics call is refused, and leaves the
    // caller's Stat untouched in both cases.
    bool stat(const std::string& file, Stat& out) {
        rm::File f;
        if (f.open("C:\\VARQ\\DATOS\\" + file + ".DAT") != rm::kOk) return false;
        // Room for a 16-byte file header and 64 entries of 16 bytes, one per key segment. The
        // buffer starts as zeros, so entries that are not filled in read as position 0.
        std::vector<std::uint8_t> data(16 + 16 * 64), key(64);
        if (f.call(rm::kStat, data, key, 0) != rm::kOk) return false;
        out.record_length = get16(&data[0]);
        out.page_size = get16(&data[2]);
        out.keys = get16(&data[4]);
        std::uint32_t n;
        // The record count is four bytes at offset 6, copied out because that address need not be
        // aligned for a 32-bit read.
        std::memcpy(&n, &data[6], 4);
        out.records = n;
        out.file_flags = get16(&data[10]);
        out.segments.clear();
        // Positions count from 1, so a zero position marks the end of the list. The loop gathers
        // segments, not keys: a key of two segments adds two entries.
        for (std::size_t at = 16; at + 16 <= data.size() && get16(&data[at]) != 0; at += 16)
            out.segments.push_back({get16(&data[at]), get16(&data[at + 2]), get16(&data[at + 4])});
        return true;
    }

    // Log lines are not cleared between calls, so a test that provokes several refusals sees the
    // earlier ones first and must index past them.
    std::vector<std::string> shown() {
        std::vector<std::string> out;
        for (const std::string& l : bank.system_log())
            if (l.find("SCONR31") != std::string::npos) out.push_back(l);
        return out;
    }

    Bank bank;
};

TEST_F(FileCreationTest, EveryRowGivesItsKeys) {
    int n = 0;
    for (const file_definitions::FileRow& row : file_definitions::rows()) {
        if (!row.creatable) continue;
        // A row may serve several file names. Its first name is tried, and also whichever of the
        // four listed names the row holds, to show that they lead to the same keys.
        std::vector<std::string> names = {row.names.front()};
        for (const char* shared : {"OAHOA46 ", "OAHOA54A", "OAHOA02A", "OAHOA04A"})
            for (const std::string& other : row.names)
                if (other == shared) names.push_back(other);
        for (const std::string& name : names) {
            // A new file name each time (T1, T2 and so on), so no create meets a file made by an
            // earlier pass.
            const std::string file = "T" + std::to_string(++n);
            const file_definitions::CatalogueEntry* e = file_definitions::find_file(name);
            ASSERT_NE(e, nullptr) << name;
            ASSERT_EQ(create(name, file, e->record_length, 2048), "00") << name;
            Stat s;
            ASSERT_TRUE(stat(file, s)) << name;
            EXPECT_EQ(s.record_length, e->record_length) << name;
            EXPECT_EQ(s.page_size, 2048) << name;
            EXPECT_EQ(s.file_flags, 32) << name;
            // The number of keys is compared apart from the number of segments, since the same
            // segments could be grouped into keys differently.
            ASSERT_EQ(s.keys, static_cast<int>(row.keys.size())) << name;
            std::vector<rm::KeySegment> expected;
            for (const rm::KeyDefinition& k : row.keys)
                for (const rm::KeySegment& seg : k.segments) expected.push_back(seg);
            ASSERT_EQ(s.segments.size(), expected.size()) << name;
            for (std::size_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(s.segments[i].position, expected[i].position) << name << " segment " << i;
                EXPECT_EQ(s.segments[i].length, expected[i].length) << name << " segment " << i;
                EXPECT_EQ(s.segments[i].flags, expected[i].flags) << name << " segment " << i;
                EXPECT_TRUE(s.segments[i].flags == 2 || s.segments[i].flags == 3 || s.segments[i].flags == 19)
                    << name << " segment " << i;
            }
            // These two names get an initial record at creation; files made under the other names
            // must be empty.
            const bool movement = name == "OAHOA04 " || name == "OAHOA86 ";
            EXPECT_EQ(s.records, movement ? 1 : 0) << name;
        }
    }
    EXPECT_TRUE(shown().empty());
    // Never released: from the second call on the run record counts one insert.
    const auto runs = bank.run_records();
    // One run record per call, which also makes the indexes 0 and 1 below the first and second
    // calls.
    ASSERT_EQ(runs.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(runs[0].substr(303, 7), "0000000");
    EXPECT_EQ(runs[1].substr(303, 7), "0000001");
    EXPECT_EQ(fld::trimmed(runs[1].substr(262, 20)), "OAHOR01");
}

TEST_F(FileCreationTest, TheInitialRecordTakesTheCallersLength) {
    ASSERT_EQ(create("OAHOA86 ", "HIST", 200), "00");
    auto records = file_records("C:\\VARQ\\DATOS\\HIST.DAT", 200);
    ASSERT_EQ(records.size(), 1u);
    // The nines fill the first 42 bytes and zeros the rest of the length passed in: 42 + 158 = 200
    // here, 42 + 129 = 171 below.
    EXPECT_EQ(records[0], std::string(42, '9') + std::string(158, '0'));
    ASSERT_EQ(create("OAHOA04 ", "MOVS", 171), "00");
    EXPECT_EQ(file_records("C:\\VARQ\\DATOS\\MOVS.DAT", 171),
              (std::vector<std::string>{std::string(42, '9') + std::string(129, '0')}));

    // Too short for the key: refused, nothing written, the create shown.
    EXPECT_EQ(create("OAHOA04 ", "SHORT", 40), "09");
    const auto s = shown();
    // A single line: with a length of 40 the opening and insertion are not reached, unlike the
    // refused page size of a movement file, where four calls are shown.
    ASSERT_EQ(s.size(), 1u);
    EXPECT_NE(s[0].find("OAHOA04 creacion (14)"), std::string::npos) << s[0];
}

TEST_F(FileCreationTest, RefusedCreatesAndSeedingAnswer09) {
    // A page size the record manager refuses.
    EXPECT_EQ(create("OAHOA53 ", "BADPAGE", 56, 100), "09");
    auto s = shown();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_NE(s[0].find("OAHOA53 creacion (14) estado 24"), std::string::npos) << s[0];

    // A refused create of a movement file: the initial record is still
    // tried, each refused call shown with its own operation.
    EXPECT_EQ(create("OAHOA86 ", "BADHIST", 171, 100), "09");
    s = shown();
    // One line from the first refusal plus four from this one: create, open, insert and close.
    ASSERT_EQ(s.size(), 5u);
    EXPECT_NE(s[1].find("OAHOA86 creacion (14)"), std::string::npos) << s[1];
    EXPECT_NE(s[2].find("OAHOA86 apertura (0) estado 12"), std::string::npos) << s[2];
    EXPECT_NE(s[3].find("OAHOA86 insercion (2) estado 3"), std::string::npos) << s[3];
    EXPECT_NE(s[4].find("OAHOA86 cierre (1) estado 3"), std::string::npos) << s[4];

    // The create done, the initial record refused: "09", not "00".
    rm::inject_status("SEEDFAIL", rm::kInsert, rm::kLocked, 1);
    EXPECT_EQ(create("OAHOA04 ", "SEEDFAIL", 171), "09");
    s = shown();
    // Only the insertion is added to the five earlier lines, with the injected status 84; the
    // create itself was accepted.
    ASSERT_EQ(s.size(), 6u);
    EXPECT_NE(s[5].find("OAHOA04 insercion (2) estado 84"), std::string::npos) << s[5];
}

TEST_F(FileCreationTest, NamesWithoutARowCreateNothing) {
    for (const char* name : {"OAHOA99 ", "oahoa02 ", "OAHOA02X", "OAHOA17 "}) {
        // An unknown name still answers "00", so that answer alone does not prove that a file
        // exists. The lower-case name and the one with a different eighth character show that the
        // whole name must match exactly.
        EXPECT_EQ(create(name, "NONE", 100), "00") << name;
        EXPECT_FALSE(rm::file_exists("C:\\VARQ\\DATOS\\NONE.DAT")) << name;
    }
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(bank.run_records().size(), 4u) << "start-up and close-down all the same";

    // Alternate storage: this installation has none, so the file is made here.
    ca::alternate_storage_flag.set(bank.ca(), "S");
    EXPECT_EQ(create("OAHOA53 ", "ALT", 56), "00");
    EXPECT_TRUE(rm::file_exists("C:\\VARQ\\DATOS\\ALT.DAT"));
}

}  // namespace

// The unit counters: one per institution, year and office.  Two offices of
// one year each keep their own; a second counter of one office and year is
// refused.
TEST_F(FileCreationTest, UnitCountersAreKeyedByInstitutionYearAndOffice) {
    ASSERT_EQ(create("OAHOA48 ", "COUNTERS", 34), "00");
    Stat s;
    ASSERT_TRUE(stat("COUNTERS", s));
    ASSERT_EQ(s.keys, 1);
    ASSERT_EQ(s.segments.size(), 1u);
    // The key opens the record: 4 digits of institution, 4 of year and 3 of office make the 11
    // bytes, as in 0001 2024 001.
    EXPECT_EQ(s.segments[0].position, 1);
    EXPECT_EQ(s.segments[0].length, 11);
    EXPECT_EQ(s.segments[0].flags, 2) << "unique, modifiable";

    rm::File f;
    ASSERT_EQ(f.open("C:\\VARQ\\DATOS\\COUNTERS.DAT"), rm::kOk);
    auto counter = [](const std::string& key11) {
        std::string r = key11 + "00000001";
        // Key and counter fill 19 bytes; the record is padded to the 34 given at creation.
        r.resize(34, '\0');
        return std::vector<std::uint8_t>(r.begin(), r.end());
    };
    // The first and third are identical, while the second differs only in the last digit of the
    // office.
    auto r1 = counter("00012024001"), r2 = counter("00012024002"), r3 = counter("00012024001");
    EXPECT_EQ(f.insert(r1), rm::kOk);
    EXPECT_EQ(f.insert(r2), rm::kOk) << "another office of the same year";
    EXPECT_EQ(f.insert(r3), rm::kDuplicateKey) << "the same office and year";
}

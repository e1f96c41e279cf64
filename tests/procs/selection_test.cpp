// The selection files: name completion, the keyed look-up, the last-answer
// cache and the names that are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "modules/menu/selection_writer.h"
#include "platform/host/indexed_file.h"
#include "procedures/selection_files.h"
#include "statements/listings_kit.h"

using namespace vq;
using namespace vq::listings_test;

namespace {

// A SELECTION-FILE-NAME area as the caller fills it: the drive letter in
// character 1, the file's own name from character 23.
std::vector<std::uint8_t> name_area(const std::string& own_name, std::size_t size = 45, char drive = 'C') {
    // Size has to be at least 22, as the name starts at offset 22 and is cut to the room left. The
    // default of 45 leaves 23 characters for it.
    std::vector<std::uint8_t> area(size, ' ');
    area[0] = static_cast<std::uint8_t>(drive);
    std::memcpy(area.data() + 22, own_name.data(), std::min(own_name.size(), size - 22));
    return area;
}

std::string text(const std::vector<std::uint8_t>& area) {
    return std::string(area.begin(), area.end());
}

void write(const char* own_name, selection::Kind kind, std::vector<std::string> codes) {
    // ASSERT_TRUE needs a function returning void and leaves only this helper: after a failed
    // write the calling test is marked as failed but goes on.
    std::string error;
    ASSERT_TRUE(menu::write_selection_file(std::string("C:\\VARQ\\sistemas\\temp\\") + own_name, kind, codes, error))
        << error;
}

TEST(SelectionFiles, TheCallerNameIsCompletedInPlace) {
    std::vector<std::uint8_t> area = name_area("OFI00042");
    EXPECT_TRUE(selection::complete_name(area));
    // The completed folder "C:\VARQ\sistemas\temp\" is exactly 22 characters, so it fills the area
    // up to the name without moving it: 22 + 8 + 15 spaces = 45.
    EXPECT_EQ(text(area), "C:\\VARQ\\sistemas\\temp\\OFI00042" + std::string(15, ' '));
    EXPECT_EQ(selection::path_of(area), "C:\\VARQ\\sistemas\\temp\\OFI00042");

    std::vector<std::uint8_t> long_area = name_area("MON00042", 250, 'D');
    // The second argument replaces the text put after the drive letter. The letter itself still
    // comes from the area, here D.
    EXPECT_TRUE(selection::complete_name(long_area, ":\\varq\\sistemas\\temp\\"));
    EXPECT_EQ(selection::path_of(long_area), "D:\\varq\\sistemas\\temp\\MON00042");
}

TEST(SelectionFiles, NamesThatCouldLeaveTheFolderAreRefused) {
    struct Case {
        std::string own_name;
        char drive;
        bool accepted;
    };
    // A dot or a space inside a name is accepted. Names that are only dots, or that hold a
    // separator, a colon or a tab, are refused, as are an empty name and a drive that is not a
    // letter.
    const Case cases[] = {
        {"OFICINAS.TMP", 'C', true}, {"OFI 01", 'C', true},    {"..\\DATOS\\OAHOA02.DAT", 'C', false},
        {"..", 'C', false},          {".", 'C', false},        {"SUB\\OFI", 'C', false}, {"SUB/OFI", 'C', false},
        {"C:OFI", 'C', false},       {"OFI\tX", 'C', false},   {"", 'C', false},
        {"OFICINAS", '1', false},    {"OFICINAS", ' ', false},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> area = name_area(c.own_name, 45, c.drive);
        EXPECT_EQ(selection::complete_name(area), c.accepted) << "\"" << c.own_name << "\" on drive " << c.drive;
    }
    // 22 characters hold the folder only and leave no room for a name.
    std::vector<std::uint8_t> too_short(22, ' ');
    EXPECT_FALSE(selection::complete_name(too_short));
}

TEST(SelectionFiles, AKeyIsChosenOnlyInItsStoredForm) {
    Bank bank;
    write("OFI1", selection::Kind::Offices, {"001"});
    // A record keyed by the bare code, as a faulty writer might store it.
    host::IndexedFile::Definition def = selection::definition(selection::Kind::Offices);
    // OFI2 has not been written yet, and the open for input and output below must succeed all the
    // same.
    def.optional = true;
    host::IndexedFile raw(def);
    ASSERT_TRUE(raw.open("C:\\VARQ\\sistemas\\temp\\OFI2", host::IndexedFile::Mode::InputOutput).ok());
    // Three digits and 28 spaces make the 31 bytes that are written as one record.
    std::string bare = "002" + std::string(28, ' ');
    ASSERT_TRUE(raw.write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bare.data()), 31)).ok());
    raw.close();

    selection::SelectionFile offices(selection::Kind::Offices);
    std::vector<std::uint8_t> first = name_area("OFI1");
    ASSERT_TRUE(offices.open(first));
    EXPECT_TRUE(offices.chosen("001"));
    // Code 002 was not written to OFI1, so this is an ordinary miss; the same question to OFI2
    // further down meets a record that does hold 002, but in the wrong form.
    EXPECT_FALSE(offices.chosen("002"));
    EXPECT_FALSE(offices.chosen("010"));
    std::vector<std::uint8_t> second = name_area("OFI2");
    // The same object is opened again on another name, so its answers must now come from OFI2.
    ASSERT_TRUE(offices.open(second));
    EXPECT_FALSE(offices.chosen("002")) << "a key without its two leading zeros selects nothing";
}

TEST(SelectionFiles, EachFileIsReadOncePerChangeOfCode) {
    Bank bank;
    write("O", selection::Kind::Offices, {"001", "002"});
    write("P", selection::Kind::Products, {"001"});
    write("M", selection::Kind::Currencies, {"000"});
    std::vector<std::uint8_t> o = name_area("O"), p = name_area("P"), m = name_area("M");
    selection::SelectionFiles files;
    ASSERT_EQ(files.open(o, p, m), 0);

    // The read counts are running totals since the open, not reads made by the single step.
    struct Step {
        const char *office, *product, *currency;
        bool chosen;
        long office_reads, product_reads, currency_reads;
    };
    // Each file remembers just its last code and the answer to it, a refusal included: step 4
    // repeats product 002 without a read. Step 7 reads office 002 again although step 5 had read
    // it, because 003 came in between. It also reads product 001 again, since the last product
    // asked for was 002; step 6 stopped at the office and never reached the products.
    const Step steps[] = {
        {"001", "001", "000", true, 1, 1, 1},   // the first candidate reads each file
        {"001", "001", "000", true, 1, 1, 1},   // the same codes again: no read
        {"001", "002", "000", false, 1, 2, 1},  // product not chosen: currencies not consulted
        {"001", "002", "000", false, 1, 2, 1}, {"002", "002", "000", false, 2, 2, 1},  // only the office changed
        {"003", "001", "000", false, 3, 2, 1},  // office not chosen: nothing else read
        {"002", "001", "002", false, 4, 3, 2},
    };
    // Counts from 1, so a failure message names the step as the table's rows are counted.
    int n = 0;
    for (const Step& s : steps) {
        ++n;
        EXPECT_EQ(files.chosen(s.office, s.product, s.currency), s.chosen) << "step " << n;
        EXPECT_EQ(files.offices.reads(), s.office_reads) << "step " << n;
        EXPECT_EQ(files.products.reads(), s.product_reads) << "step " << n;
        EXPECT_EQ(files.currencies.reads(), s.currency_reads) << "step " << n;
    }
}

TEST(SelectionFiles, AnEmptyOrMissingFileChoosesNothing) {
    Bank bank;
    write("O", selection::Kind::Offices, {"001"});
    // Writes a products file without any code: the file is there and opens, but has no record to
    // match.
    write("P", selection::Kind::Products, {});
    write("M", selection::Kind::Currencies, {"000"});
    std::vector<std::uint8_t> o = name_area("O"), p = name_area("P"), m = name_area("M"), missing = name_area("NADA");
    selection::SelectionFiles files;
    ASSERT_EQ(files.open(o, p, m), 0);
    EXPECT_FALSE(files.chosen("001", "001", "000")) << "an empty products file rejects every account";
    // Opens the same object a second time. The missing products file still answers 0 and shows
    // itself only through is_open and through chosen, which rejects everything.
    ASSERT_EQ(files.open(o, missing, m), 0) << "a missing file is not a refused name";
    EXPECT_FALSE(files.products.is_open());
    EXPECT_FALSE(files.chosen("001", "001", "000"));
    std::vector<std::uint8_t> bad = name_area("..\\O");
    // The refused name is the third argument and the answer is 3. The currencies file, open until
    // now, must not stay open on its earlier name.
    EXPECT_EQ(files.open(o, p, bad), 3);
    EXPECT_FALSE(files.currencies.is_open());
}

}  // namespace

/*
 * Opens text copies under a fixed clock and checks the file name, the lines written and the cases
 * where no copy is made. The name is built from the run description, the user number and the
 * clock, all of which must be set before open_copy. Lines then go through append_line, and the
 * file is read back only after close_copy. A refused opening shows as an empty file name.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "procedures/text_copy.h"
#include "platform/host/clock.h"
#include "testkit/testkit.h"

using namespace vq;

namespace {

class TextCopyTest : public ::testing::Test {
protected:
    // The stamp in the expected names is this moment with the day first: 20261219 and 14050937
    // become _19_12_2026_14_05_09_37.
    void SetUp() override { host::fix_clock("20261219", "14050937"); }
    void TearDown() override { host::release_clock(); }
    testkit::HostFixture fx{[] {
        host::SessionOptions o;
        o.user_number = "00001234";
        return o;
    }()};
    textcopy::TextCopy copy;

    std::string open_with_title(const std::string& title) {
        ca::run_description.set(fx.ca(), title);
        textcopy::open_copy(fx.ca(), copy);
        std::string name(copy.file_name());
        const std::string folder = "C:\\VARQ\\TEXTOS\\00001234\\";
        EXPECT_EQ(name.substr(0, folder.size()), folder) << title;
        // The folder check above does not stop the test, so the name may be shorter than the
        // folder, even empty. The minimum keeps substr from throwing then.
        return name.substr(std::min(name.size(), folder.size()));
    }
};

TEST_F(TextCopyTest, NameIsTheCleanedTitleAndTheMomentOfTheOpening) {
    const std::string stamp = "_19_12_2026_14_05_09_37";
    struct Case {
        std::string title, name;
    };
    // Blanks are not all replaced: the one before the X stays, as does the first of two, and four
    // in a row end the title, so CD is lost. The titles of 41 and 42 letters sit on either side of
    // the limit: the dot is character 42 in one and is replaced, character 43 in the other and is
    // kept.
    const Case cases[] = {
        {"CUOTA MENSUAL DE MANTENIMIENTO", "CUOTA_MENSUAL_DE_MANTENIMIENTO" + stamp},
        {"ABC.DEF/2026", "ABC_DEF_2026" + stamp},
        {"CUENTAS X DIA", "CUENTAS X_DIA" + stamp},
        {"AB    CD", "AB" + stamp},
        {"AB  CD", "AB _CD" + stamp},
        // The whole title is cleaned, so nothing in it leaves the folder.
        {"..\\..\\SISTEMAS\\SCONA02.DAT", "______SISTEMAS_SCONA02_DAT" + stamp},
        {"C:\\OTRO\\ARCHIVO", "C__OTRO_ARCHIVO" + stamp},
        // Past the 42nd character of the title the suite's own cleaning
        // stops: a single "." stays there, separators and ".." do not.
        {std::string(41, 'A') + ".TXT", std::string(41, 'A') + "_TXT" + stamp},
        {std::string(42, 'A') + ".TXT", std::string(42, 'A') + ".TXT" + stamp},
        {std::string(50, 'A') + "/X.Y", std::string(50, 'A') + "_X.Y" + stamp},
        {std::string(45, 'A') + "\\..\\..\\X", std::string(45, 'A') + "__.__._X" + stamp},
        {"TAB\tAQUI", "TAB_AQUI" + stamp},
    };
    for (const Case& k : cases) EXPECT_EQ(open_with_title(k.title), k.name) << k.title;
}

TEST_F(TextCopyTest, FullTitlePutsTheStampAtPosition86) {
    const std::string title(61, 'T');
    EXPECT_EQ(open_with_title(title), title + "_19_12_2026_14_05_09_37");
    // The folder takes 24 characters and the title 61, which makes 85, so the stamp of 23 begins
    // at position 86.
    EXPECT_EQ(copy.file_name().size(), 85u + 23u);
}

TEST_F(TextCopyTest, LinesAreTheFullTextAndTwoHundredSpaces) {
    std::filesystem::create_directories(fx.root.path() / "VARQ" / "TEXTOS");
    open_with_title("LISTADO");
    std::uint8_t text[300];
    std::memset(text, ' ', sizeof text);
    std::memcpy(text, "PRIMERA", 7);
    textcopy::append_line(fx.ca(), copy, text);
    // A last byte that is not blank keeps the whole text in the file: 7 letters, 292 blanks and
    // the Z make 300.
    text[299] = 'Z';
    textcopy::append_line(fx.ca(), copy, text);
    textcopy::close_copy(fx.ca(), copy);
    const auto file = fx.root.path() / "VARQ" / "TEXTOS" / "00001234" / "LISTADO_19_12_2026_14_05_09_37";
    // Trailing blanks are not written to a line-sequential file.
    EXPECT_EQ(testkit::read_file(file), "PRIMERA\nPRIMERA" + std::string(292, ' ') + "Z\n");
}

TEST_F(TextCopyTest, UnusableUserNumberOrDriveMakesNoCopy) {
    std::filesystem::create_directories(fx.root.path() / "VARQ" / "TEXTOS");
    // The bytes are copied in directly because the field is otherwise set from a number, which
    // could not hold this path.
    std::memcpy(fx.ca().data + ca::user_number.offset, "../../xy", 8);
    textcopy::open_copy(fx.ca(), copy);
    EXPECT_TRUE(copy.file_name().empty());
    EXPECT_TRUE(std::filesystem::is_empty(fx.root.path() / "VARQ" / "TEXTOS"));
    // The user number is made usable again, so the drive letter alone causes the second refusal.
    ca::user_number.set(fx.ca(), std::int64_t{1234});
    ca::data_drive_letter.set(fx.ca(), "/");
    textcopy::open_copy(fx.ca(), copy);
    EXPECT_TRUE(copy.file_name().empty());
}

}  // namespace

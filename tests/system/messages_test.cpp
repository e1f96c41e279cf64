/*
 * Checks the message lookup behind SCONR53: a code, a program name and an argument go into the
 * common area, and the finished text is read back from it. Each test first writes its own message
 * table under the fixture's root, or leaves it out, then compares whole strings. Codes absent from
 * the table and calls lacking a full common area are covered too.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "layouts/common_area.h"
#include "helpers.h"
#include "platform/host/runtime.h"
#include "testkit/testkit.h"

using namespace vq;

namespace {

class MessagesTest : public ::testing::Test {
protected:
    // GoogleTest builds a new object for each test, so the missing-table case does not meet a
    // table from an earlier one.
    testkit::HostFixture fx;
    void write_table(const std::string& content) {
        auto dir = fx.root.path() / "VARQ" / "SISTEMAS";
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "MENSAJES.TXT") << content;
    }
    // The flag goes in as "0", so the "1" expected afterwards must come from the call.
    std::string shown(std::string_view code, std::string_view program = "", std::string_view argument = "") {
        auto c = fx.ca();
        ca::message_code.set(c, Decimal::parse(code));
        ca::message_program_name.set(c, program);
        ca::message_argument.set(c, argument);
        ca::error_flag.set(c, "0");
        host::call("SCONR53", {c.area()});
        host::cancel("SCONR53");
        EXPECT_EQ(ca::error_flag.get(c), "1") << code;
        return ca::message_text.str(c);
    }
};

TEST_F(MessagesTest, ShowsTheTextOfTheTableAndLeavesTheErrorFlagSet) {
    write_table("000000266 Cuenta con retencion\n000000307 Tasa fuera de rango\n");
    EXPECT_EQ(shown("000000307", "OAHOR40"), "000000307 OAHOR40: Tasa fuera de rango");
    EXPECT_EQ(shown("000000266"), "000000266: Cuenta con retencion");
    EXPECT_EQ(std::string(ca::message_code.text(fx.ca())), "000000266");
}

TEST_F(MessagesTest, PutsTheArgumentIntoTheMessage) {
    write_table("000002707 Archivo %1 no registrado en el catalogo\n000000783 Producto no existe\n");
    // The argument replaces %1 and its trailing blank is dropped.
    EXPECT_EQ(shown("000002707", "Oahor243", "OAHOA04 "), "000002707 Oahor243: Archivo OAHOA04 no registrado en el catalogo");
    // Without a %1 in the text, the argument follows after a colon.
    EXPECT_EQ(shown("000000783", "", "0001001"), "000000783: Producto no existe: 0001001");
}

TEST_F(MessagesTest, AnUnknownCodeShowsTheCode) {
    write_table("000000266 Cuenta con retencion\n");
    EXPECT_EQ(shown("000009999", "OAHOR04"), "000009999 OAHOR04: Mensaje 000009999 no registrado");
}

TEST_F(MessagesTest, AMissingTableStillShowsTheCodeAndSetsTheFlag) {
    EXPECT_EQ(shown("000000266"), "000000266: Mensaje 000000266 no registrado");
}

TEST_F(MessagesTest, ACallWithoutAWholeCommonAreaIsRefusedAndChangesNothing) {
    EXPECT_EQ(host::call("SCONR53", {}), 1);
    std::uint8_t short_area[64];
    std::memset(short_area, '0', sizeof short_area);
    EXPECT_EQ(host::call("SCONR53", {call_args::area(short_area)}), 1);
    EXPECT_EQ(short_area[0], '0');
}

}  // namespace

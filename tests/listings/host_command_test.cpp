// The listings through the host command, on a small demo bank.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "testkit/testkit.h"

namespace {

// The status is the exit code, or -1 when the command could not be started or did not exit
// normally.
struct Outcome {
    int status;
    std::string output;
};

// The arguments go through the shell as they stand, so callers do their own quoting; standard
// error is joined to the output so that a failed check can show its message.
Outcome host_command(const std::string& args) {
    const std::string command = std::string(VARQ_HOST_BIN) + " " + args + " 2>&1";
    std::FILE* p = popen(command.c_str(), "r");
    Outcome r{-1, {}};
    if (p == nullptr) return r;
    std::array<char, 4096> buffer;
    // The pipe is read to its end before pclose waits, since the command could otherwise fail on
    // output nobody reads.
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), p)) > 0;) r.output.append(buffer.data(), n);
    const int raw = pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

// The steps build on one another: setup creates the bank, then the scale becomes report 1 and the
// balances report 2, so a report run added between them would shift the numbers given to show.
TEST(ListingCommands, TheScaleTheBalanceListingAndASelectionFileOfTheDemoBank) {
    vq::testkit::TempDir dir;
    const std::string root = (dir.path() / "bank").string();
    ASSERT_EQ(host_command("setup --root " + root + " --demo --accounts 40").status, 0);

    Outcome scale = host_command("reports scale --root " + root + " --title \"AL CIERRE\"");
    EXPECT_EQ(scale.status, 0) << scale.output;
    EXPECT_NE(scale.output.find("OAHOT22A: report 1"), std::string::npos) << scale.output;
    const std::string scale_text = host_command("reports show 1 --root " + root).output;
    EXPECT_NE(scale_text.find("ESCALA DE CUANTIA  AL CIERRE"), std::string::npos) << scale_text;
    EXPECT_NE(scale_text.find("      0 A              1,000 |"), std::string::npos) << "the demo's ranges are used";

    Outcome balances = host_command("reports balances --root " + root + " --offices 001,002");
    EXPECT_EQ(balances.status, 0) << balances.output;
    EXPECT_NE(balances.output.find("OAHOR58: report 2"), std::string::npos) << balances.output;
    const std::string listing = host_command("reports show 2 --root " + root).output;
    EXPECT_NE(listing.find("LISTADO DE SALDOS DEPOSITOS"), std::string::npos);
    EXPECT_EQ(listing.find("\n003-"), std::string::npos) << "office 003 was not chosen";
    // Without this line the check above would also pass on an empty listing.
    EXPECT_NE(listing.find("\n001-"), std::string::npos);

    Outcome written = host_command("selection write --root " + root + " --file productos --name PRODS 001 002");
    EXPECT_EQ(written.status, 0) << written.output;
    EXPECT_NE(written.output.find("C:\\VARQ\\sistemas\\temp\\PRODS: 2 codes"), std::string::npos) << written.output;
    // The shell turns the doubled backslash into one, so the command gets ..\PRODS as the name.
    Outcome refused = host_command("selection write --root " + root + " --file productos --name ..\\\\PRODS 001");
    EXPECT_EQ(refused.status, 2) << refused.output;
    Outcome bad_code = host_command("reports balances --root " + root + " --products 1");
    EXPECT_EQ(bad_code.status, 2) << bad_code.output;
}

}  // namespace

/*
 * Checks how SCONR31 reports a failed file operation: the call gets a file label, an operation
 * number and a status, and the tests read the resulting line in SISTEMA.LOG or the message in the
 * common area. An ordinary failure is only logged, while a catalogue failure also clears the run's
 * success.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "layouts/common_area.h"
#include "helpers.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "testkit/testkit.h"

using namespace vq;

namespace {

int report(ca::CommonArea c, std::string_view label, int op, int status) {
    Field<8> l(label);
    // Operation and status travel as two bytes, low byte first, so 22 becomes {22, 0}; the zero
    // high byte limits this helper to values up to 255.
    std::uint8_t o[2] = {static_cast<std::uint8_t>(op), 0};
    std::uint8_t s[2] = {static_cast<std::uint8_t>(status), 0};
    return host::call("SCONR31", {c.area(), call_args::area(l.b), call_args::area(o), call_args::area(s)});
}

TEST(SCONR31, WritesTheFailureToTheSystemLogAndLeavesTheFlagAlone) {
    host::fix_clock("20261231", "10203040");
    testkit::HostFixture fx;
    auto c = fx.ca();
    ca::enter_program(c, "OAHOR140");
    ca::rm_client_text.set(c, "SECRETO-CLIENTE");
    EXPECT_EQ(report(c, "SPOLA01 ", 2, 22), 0);
    EXPECT_TRUE(ca::ok(c));
    EXPECT_EQ(ca::message_text.str(c), "");
    std::string log = testkit::read_file(fx.root.path() / "VARQ" / "SISTEMAS" / "SISTEMA.LOG");
    EXPECT_EQ(log,
              "20261231 10203040 SCONR31 programa OAHOR140 usuario 00000001 estacion 00000001: archivo SPOLA01 "
              "insercion (2) estado 22 area de datos corta\n");
    EXPECT_EQ(log.find("SECRETO"), std::string::npos);
    host::release_clock();
}

TEST(SCONR31, ALabelWithControlBytesIsPrintedSafely) {
    testkit::HostFixture fx;
    // The literal is split because \x1b followed directly by D would be read as one longer hex
    // escape.
    EXPECT_EQ(report(fx.ca(), "AB\nC\x1b" "D", 5, 4), 0);
    std::string log = testkit::read_file(fx.root.path() / "VARQ" / "SISTEMAS" / "SISTEMA.LOG");
    EXPECT_NE(log.find("archivo AB?C?D lectura igual (5) estado 4"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
}

TEST(SCONR31, ACatalogueFailureDoesNotEndTheRunAsASuccess) {
    testkit::HostFixture fx;
    auto c = fx.ca();
    ca::catalogue_error_marker.set(c, "S");
    // Status 0 is passed, so the refusal comes from the marker "S" set above.
    EXPECT_NE(report(c, "SCONA02 ", 5, 0), 0);
    EXPECT_FALSE(ca::ok(c));
    EXPECT_NE(ca::message_text.str(c).find("SCONA02"), std::string::npos);
}

}  // namespace

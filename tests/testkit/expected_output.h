// Expected-output files: the reports, vouchers, documents and listings a
// test checks byte for byte, kept under tests/fixtures.
//
// Every test that compares against such a file does it through
// `matches_expected_output`, so one switch rewrites them all: run the tests
// with VARQ_REWRITE_EXPECTED=1 and each comparison writes what it found
// into its file instead of comparing (and passes); then read the change with
// git diff before keeping it.
//
//     VARQ_REWRITE_EXPECTED=1 ctest --test-dir build -j 8
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vq::testkit {

// The file tests/fixtures/<name> ("fixed-term/renewal.txt"); an absolute
// name stands for itself.
std::filesystem::path expected_output_path(const std::string& name);
// Its contents, empty when there is none.
std::string expected_output(const std::string& name);
// True when VARQ_REWRITE_EXPECTED is set to 1 for this run.
bool rewriting_expected_outputs();

// `found` against tests/fixtures/<name>, byte for byte.  A mismatch names
// the file and the first line that differs (expected and found), and
// writes what was found beside the test binary as <file name>.found.
// While rewriting, writes `found` into the file and succeeds.
::testing::AssertionResult matches_expected_output(const std::string& found, const std::string& name);

}  // namespace vq::testkit

// EXPECT_EXPECTED_OUTPUT(text, "fixed-term/renewal.txt")
#define EXPECT_EXPECTED_OUTPUT(found, name) EXPECT_TRUE(::vq::testkit::matches_expected_output((found), (name)))
#define ASSERT_EXPECTED_OUTPUT(found, name) ASSERT_TRUE(::vq::testkit::matches_expected_output((found), (name)))

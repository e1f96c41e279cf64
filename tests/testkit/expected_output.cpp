/*
 * Compares a test's output with a stored file byte for byte, or stores that output as the new file
 * when rewriting is switched on. The switch is looked at first, so a rewrite needs no existing
 * file. On a mismatch the first differing byte is turned into a line number, both versions of that
 * line are quoted, and the full output is saved for inspection.
 */
#include "testkit/expected_output.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

namespace vq::testkit {

std::filesystem::path expected_output_path(const std::string& name) {
    return std::filesystem::path(VARQ_FIXTURES) / name;
}

std::string expected_output(const std::string& name) {
    std::ifstream in(expected_output_path(name), std::ios::binary);
    std::ostringstream s;
    // A file that could not be opened yields no characters, so the result is an empty string and
    // not an error.
    s << in.rdbuf();
    return s.str();
}

bool rewriting_expected_outputs() {
    const char* v = std::getenv("VARQ_REWRITE_EXPECTED");
    // Just the exact value "1" counts; "0", "true" or an empty value still compare.
    return v != nullptr && std::string_view(v) == "1";
}

namespace {

// The line `n` (from 1) of `text`, without its line feed; "(none)" past
// the end.
std::string line_of(const std::string& text, std::size_t n) {
    std::size_t begin = 0;
    for (std::size_t i = 1; i < n; ++i) {
        begin = text.find('\n', begin);
        if (begin == std::string::npos) return "(none)";
        ++begin;
    }
    if (begin >= text.size()) return "(none)";
    // On a last line without a line feed, find returns npos and substr cuts the oversized count at
    // the end of the text.
    return "\"" + text.substr(begin, text.find('\n', begin) - begin) + "\"";
}

}  // namespace

::testing::AssertionResult matches_expected_output(const std::string& found, const std::string& name) {
    const std::filesystem::path path = expected_output_path(name);
    if (rewriting_expected_outputs()) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << found;
        // Closing flushes the buffer, so the check below also catches a write that fails only
        // then.
        out.close();
        if (!out) return ::testing::AssertionFailure() << "could not rewrite " << path.string();
        return ::testing::AssertionSuccess();
    }
    if (!std::filesystem::exists(path))
        return ::testing::AssertionFailure() << "no expected-output file " << path.string()
                                             << " (VARQ_REWRITE_EXPECTED=1 writes it)";
    const std::string expected = expected_output(name);
    if (found == expected) return ::testing::AssertionSuccess();

    // When one text is the start of the other, this stops at the shorter length.
    std::size_t at = 0;
    while (at < found.size() && at < expected.size() && found[at] == expected[at]) ++at;
    std::size_t line = 1;
    for (std::size_t i = 0; i < at; ++i)
        if (found[i] == '\n') ++line;
    const std::string kept = path.filename().string() + ".found";
    std::ofstream(kept, std::ios::binary) << found;
    return ::testing::AssertionFailure()
           << name << " differs from what was found at line " << line << " (byte " << at << "):\n"
           << "  expected " << line_of(expected, line) << "\n"
           << "  found    " << line_of(found, line) << "\n"
           << "what was found is in " << std::filesystem::absolute(kept).string()
           << "; VARQ_REWRITE_EXPECTED=1 rewrites the expected-output files";
}

}  // namespace vq::testkit

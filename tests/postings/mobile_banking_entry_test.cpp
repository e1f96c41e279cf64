// OAHOR241 over a whole data root: each call is one run-log entry and
// nothing else, whatever account it is given.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "interest/fixed_term_kit.h"
#include "layouts/common_area.h"
#include "procedures/file_definitions.h"
#include "modules/system/rm_file.h"
#include "platform/host/paths.h"
#include "platform/host/runtime.h"

using namespace vq;
using namespace vq::fixedterm_kit;

namespace {

// Compares everything on disk before and after a call, so a write to any file other than the run
// log shows up without the test having to name it.
class MobileBankingEntry : public FixedTermTest {
protected:
    // The folder's files and the records of every record-manager file of
    // the catalogue (the run log left out).
    std::map<std::string, std::string> files_but_the_run_log() {
        std::map<std::string, std::string> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(root())) {
            if (!e.is_regular_file()) continue;
            const std::string name = e.path().filename().string();
            // The store's bytes change with the run-log entry itself, so its files are left out
            // here and compared record by record instead.
            if (name.rfind(host::kRecordStorePrefix, 0) == 0) continue;  // the store, below
            out[e.path().string()] = testkit::read_file(e.path());
        }
        for (const auto& f : file_definitions::catalogue_entries()) {
            std::string all;
            for (const auto& r : testkit::records(file_definitions::windows_path(f, 'C'), static_cast<std::size_t>(f.record_length), c()))
                all += r;
            out[f.name] = all;
        }
        for (const auto& f : sys::system_files()) {
            // This is the run log, the one file expected to grow.
            if (f.name == "SMENA04") continue;
            std::string all;
            for (const auto& r : testkit::records(sys::file_path('C', f), static_cast<std::size_t>(f.layout.record_length), c()))
                all += r;
            out[std::string(f.name)] = all;
        }
        return out;
    }
    int enter(account::Record& a) {
        return host::call("OAHOR241", {c().area(), call_args::area(a.bytes)});  // not released between calls
    }
};

TEST_F(MobileBankingEntry, TwoCallsAreTwoRunLogEntriesAndNothingElse) {
    const char* flags[] = {"0", "1"};
    for (const char* flag : flags) {
        SCOPED_TRACE(flag);
        // The flag and message are set to known values, so a program that cleared or replaced them
        // would be noticed. Both flag values are tried, since a flag already raised must survive
        // too.
        ca::error_flag.set(c(), flag);
        ca::message_text.set(c(), "MENSAJE DEL LLAMADOR");
        const auto before = files_but_the_run_log();
        const std::size_t entries = run_log_names().size();

        account::Record unknown;  // an account no file holds
        account::key.set(unknown, "9999999999999999999" "99");
        // The fixture's own account goes first and the unknown one second; neither may be reported
        // as an error.
        enter(account);
        enter(unknown);

        const auto names = run_log_names();
        ASSERT_EQ(names.size(), entries + 2);
        // The log writes the name with only its first letter in capitals, while the common area
        // below holds it in capitals, padded to 35 characters.
        EXPECT_EQ(names[entries], "Oahor241");
        EXPECT_EQ(names[entries + 1], "Oahor241");
        EXPECT_EQ(files_but_the_run_log(), before) << "no other file changes";
        EXPECT_EQ(ca::current_program_name.get(c()), "OAHOR241" + std::string(27, ' '));
        EXPECT_EQ(ca::error_flag.get(c()), flag);
        EXPECT_EQ(message(), "MENSAJE DEL LLAMADOR");
    }
    // The program stays loaded across the four calls and is released only here.
    host::cancel("OAHOR241");
}

}  // namespace

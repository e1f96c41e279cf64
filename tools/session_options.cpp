/*
 * Turns the common command-line options into the settings of a host session, and supplies the list
 * of flags and the help text that go with them. The three functions name the same options
 * separately, so adding or renaming one means changing them together.
 */
#include "tools/session_options.h"

#include <cstdio>
#include <filesystem>

#include "layouts/dates.h"

namespace vq::tool {

// The options that stand alone, named without their dashes; the other session options take a
// value.
std::vector<std::string> session_flags() { return {"help", "practice", "automatic-close", "no-text-copy"}; }

std::string session_help() {
    // The defaults named here are only text: an option not given leaves the caller's
    // SessionOptions as it was, so the two have to agree.
    return "session options:\n"
           "  --root DIR            data root that stands for the data drive (required)\n"
           "  --date YYYYMMDD       process date (default 20261231)\n"
           "  --institution CODE    institution code (default 0001)\n"
           "  --user NNNNNNNN       user number\n"
           "  --description TEXT    run description\n"
           "  --practice            run mode 2 (practice)\n"
           "  --automatic-close     mark the run as part of the automatic daily close\n"
           "  --no-text-copy        no plain-text copy of reports\n";
}

// Settings are stored as they are checked, so after a false return so may already hold the root or
// the date.
bool session_from_options(const Options& o, host::SessionOptions& so) {
    std::string root = o.get("root");
    if (root.empty()) {
        std::fprintf(stderr, "varq-host: --root DIR is required\n");
        return false;
    }
    if (!std::filesystem::is_directory(root)) {
        std::fprintf(stderr, "varq-host: data root %s is not a folder\n", root.c_str());
        return false;
    }
    // Made absolute so that a later change of working folder does not move the root.
    so.data_root = std::filesystem::absolute(root);
    if (o.has("date")) {
        std::string d = o.get("date");
        if (!dates::parse_yyyymmdd(d)) {
            std::fprintf(stderr, "varq-host: --date %s is not a date YYYYMMDD\n", d.c_str());
            return false;
        }
        so.process_date = d;
    }
    if (o.has("institution")) so.institution = o.get("institution");
    if (o.has("user")) {
        std::string u = o.get("user");
        if (u.size() > 8 || u.find_first_not_of("0123456789") != std::string::npos || u.empty()) {
            std::fprintf(stderr, "varq-host: --user must be up to 8 digits\n");
            return false;
        }
        // Filled with zeros on the left to 8 digits: "42" becomes "00000042". The size test above
        // keeps the subtraction from going below zero.
        so.user_number = std::string(8 - u.size(), '0') + u;
    }
    if (o.has("description")) so.run_description = o.get("description");
    if (o.has("practice")) so.run_mode = '2';
    if (o.has("automatic-close")) so.automatic_close = true;
    // The option is worded as a refusal, so its presence turns the setting off.
    if (o.has("no-text-copy")) so.text_copy = false;
    return true;
}

}  // namespace vq::tool

// The --account option of the commands that work on one account: the
// account as people write it, "OOO-PPP-CCC-NNNNNNN-K" (office, product,
// currency, number, check character) under the session's institution, or
// the 21 characters of the ACCOUNT-KEY.
#pragma once

#include <CLI/CLI.hpp>

#include <algorithm>
#include <string>

#include "layouts/account_record.h"

namespace vq::tool {

// The ACCOUNT-KEY of `given` under `institution`.
inline std::string account_key(const std::string& given, const std::string& institution) {
    if (given.find('-') == std::string::npos) return given;
    std::string key = institution;
    for (char ch : given)
        if (ch != '-') key += ch;
    return key;
}

// Refuses anything else than the two forms, before anything is done.
inline CLI::Validator account_form() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            const bool key = text.size() == account::kKeySize && text.find('-') == std::string::npos;
            bool shown = text.size() == 21 && std::count(text.begin(), text.end(), '-') == 4;
            for (std::size_t i : {3u, 7u, 11u, 19u}) shown = shown && text[i] == '-';
            return key || shown ? std::string()
                                : "must be an account as OOO-PPP-CCC-NNNNNNN-K or its 21-character key";
        },
        "");
}

// Adds the required --account option to `command`, filling `account`.
inline CLI::Option* add_account_option(CLI::App& command, std::string& account) {
    return command
        .add_option("--account", account, "OOO-PPP-CCC-NNNNNNN-K under --institution, or its 21-character key")
        ->required()
        ->type_name("KEY")
        ->check(account_form());
}

}  // namespace vq::tool

// The --account option of the commands that work on one account: the
// account as people write it, "OOO-PPP-CCC-NNNNNNN-K" (office, product,
// currency, number, check character) under the session's institution, or
// the 21 characters of the ACCOUNT-KEY (checked by tool::account_form,
// turned into the key by tool::account_key).
#pragma once

#include <CLI/CLI.hpp>

#include <string>

#include "tools/command.h"

namespace vq::tool {

// Adds the required --account option to `command`, filling `account`.
inline CLI::Option* add_account_option(CLI::App& command, std::string& account) {
    return command
        .add_option("--account", account, "OOO-PPP-CCC-NNNNNNN-K under --institution, or its 21-character key")
        ->required()
        ->type_name("KEY")
        ->check(account_form());
}

}  // namespace vq::tool

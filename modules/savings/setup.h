// Data-root set-up: turns an empty folder into a data root the library can
// run against, and optionally loads a seeded, reproducible demo bank.
//
// What it promises
//   * It refuses a folder that is not empty: it never overwrites or mixes
//     with a bank's data.
//   * It makes the folders the library reaches (VARQ\SISTEMAS, DATOS,
//     SPOOL, TEXTOS, EXPORTAR, EXTERNOS), the file catalogue with an entry
//     for every logical name of the savings file table (path, record
//     length, page size), every savings data file with its keys (the two
//     movement files with their initial record), the record-image log file
//     and the message table, and the institution's session values (the
//     national currency's symbol and name, the voucher heading text: the
//     first 44 characters of the institution name of the common area).  The report spool's files are catalogued but
//     not created: the spool creates them when missing.
//   * With `demo`, it loads a demo bank drawn from `seed` alone: the same
//     seed and size give the same files byte for byte.  See demo_bank.h.
//   * On any failure it stops and says what failed; what it made stays for
//     a person to look at, and the folder is no longer empty, so a rerun
//     asks for a fresh folder.
//   * The root is marked complete only at the very end: its record-manager
//     store is made first, marked incomplete (rm::begin_root_setup), so a
//     set-up that failed or was killed on the way leaves a root the
//     commands refuse (rm::root_state).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "layouts/common_area.h"

namespace vq::savings {

struct SetupOptions {
    bool demo = false;
    long accounts = 200;       // demo size, 10 to 1,000,000
    std::uint64_t seed = 1;
    std::string currency_symbol = "S/. ";
    std::string currency_name = "NUEVOS SOLES";
};

struct SetupReport {
    int files_created = 0;
    int catalogue_entries = 0;
    long accounts = 0;
    long movements = 0;
    long schedule_rows = 0;
    long statement_headers = 0;  // statement requests of the demo bank
    long mailed_holders = 0;     // of them, with an e-mail address
};

// `c` is a common area of a session whose drive maps onto `root`; the
// institution code and the process date of the demo come from it.
bool set_up_data_root(ca::CommonArea c, const std::filesystem::path& root, const SetupOptions& options,
                      SetupReport& report, std::string& error);

}  // namespace vq::savings

// The demo bank: a seeded, reproducible bank to run the library against.
//
// Drawn from the seed alone (the same seed, size, institution and process
// date give the same files byte for byte):
//   * products "001" to "005" in soles ("000", the national currency) and
//     US dollars ("002"): "001" savings class "01" daily compounding ('9'),
//     "002" fixed term class "02" (rate product "002"), "003" class "03"
//     nominal ('1'), "004" class "04" effective ('2'), "005" class "05"
//     daily compounding; three balance tiers each (the fixed-term product
//     six term tiers), with product-level RATE-RECORDs from the start of
//     the history and a rate change half way;
//   * one PRODUCT-CLASS-RECORD per product;
//   * the offices "001" to "003", the institution, the two currencies and
//     a daily exchange rate of the dollar over the history, with its day in
//     the foreign-currency module (OMEXA01);
//   * accounts in offices "001" to "003" (in OAHOA02 and in its copy for
//     the accounting close, OAHOA110), about a quarter fixed term, with
//     holders, balances drawn from a wide spread, and the movements that
//     lead from zero to the balance: the opening deposit, and about four
//     months of cash deposits and withdrawals ("0001" "1", "0002" "1")
//     with the month-end capitalisations of the savings accounts (movement
//     "01" "CAPITALIZACION INTERESES", as the capitalisation run writes
//     it).  A savings account's period opening balance is its balance
//     after the last capitalisation, so that it and the movements of the
//     process month make its balance, and its next capitalisation date
//     the end of the process month (demo_period_end): every savings
//     account is current on the process date and, when the process date
//     is a month end, due for the capitalisation run on it;
//   * the first fixed-term deposit of each office opened on the process
//     date for 10,000.00 over 180 days, its deposit still to be made
//     (balance zero, no movement, its schedule rows pending);
//   * the balance ranges of the balance-range scale: four ranges for every
//     product, currency and holding type;
//   * for each fixed-term account its schedule rows (rows due by the
//     process date paid, later rows pending), its term snapshot, and the
//     product-level TERM-RECORDs of its product and currency;
//   * what operations on the accounts need (demo_operations.h): operation
//     definitions, counters, calendar, hold and tax parameters, limits,
//     interest-reversal rows and item series;
//   * the certificate template of the deposit certificate
//     (demo_templates.h).
// Loading runs in record-manager transactions of a few hundred accounts.
#pragma once

#include <cstdint>
#include <string>

#include "layouts/common_area.h"
#include "modules/savings/setup.h"

namespace vq::savings {

inline constexpr std::string_view kSoles = "000";
inline constexpr std::string_view kDollars = "002";

// Loads the demo bank into the data files of a freshly set-up data root.
bool load_demo_bank(ca::CommonArea c, long accounts, std::uint64_t seed, SetupReport& report, std::string& error);

// The statement requests of the demo bank, as the suite's menu leaves them
// for the statement batch: one header per account in the statement header
// file OAHOA23, for the month of the process date (its first day to the
// process date), with an e-mail address for the holders of the accounts
// whose number ends in 7; and the institution's mail set-up in SCONA62
// (server "smtp.bancodemo.pe", sender "estados@bancodemo.pe").  Part of
// load_demo_bank.
bool load_statement_requests(ca::CommonArea c, SetupReport& report, std::string& error);

}  // namespace vq::savings

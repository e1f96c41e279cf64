// What the tests of the charge collections after an operation share, over
// the driver's small bank (driver_kit.h): queued items, fee parameters,
// the charge and fee operations, the programs called on their own, and
// records shown byte for byte against expected-output files.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "driver_kit.h"
#include "layouts/fee_records.h"

namespace vq::charge_kit {

using driver_kit::Bank;
using driver_kit::StepItems;

// A savings account of product 010 with `balance` and `held`, category
// and ledger-copy marker as given.
account::Record savings(const std::string& balance, const std::string& held = "0.00",
                        const std::string& marker = " ", const std::string& category = "0");

// A queued item of the account in `queue` (OAHOA62 or OAHOA93).
void put_item(Bank& bank, const std::string& queue, const std::string& key, const std::string& date,
              const std::string& amount);
// The maintenance-charge operation "0001" "0998" "7".
void put_charge_operation(Bank& bank);
// The fee operation "0998" "0" and the fee of operation 0005/0 under the
// origin letter `origin`: `fee` after `free` operations a month.
void put_fee(Bank& bank, const std::string& fee, int free, char origin = 'V');

// The savings product 010 in national currency changed by `change` and
// written back.
void change_product(Bank& bank, const std::function<void(product::Record&)>& change);

// A failure injected on item 2 of three: the record manager answers 84 to
// the call `op` on `file` after `skip` such calls went through.
struct Injection {
    const char* what;
    const char* file;
    int op;
    int skip;
};

// The seven items of the deposit 0005/0 on `account`, with the origin
// letter; the program called on them and released.
StepItems items_for(Bank& bank, const account::Record& account, char origin);
int call(Bank& bank, const std::string& program, StepItems& items);

// The accounting journal as the kinds of its entries in order ("L", "C").
std::string voucher_calls(Bank& bank);

// Queued items left in a queue.
std::vector<pending_fee::Record> queued(Bank& bank, const std::string& queue);
std::vector<debit_note::Record> notes(Bank& bank, const std::string& file);

// A record shown for an expected-output file: a title line, then the bytes
// in lines of 50 with their offset, printable characters as they are and
// any other byte as {HH}.
std::string shown(const std::string& title, fld::CBytes record);
// The expected-output file tests/fixtures/charges/<name>; a mismatch also
// writes what was found beside the build's test binaries, as <name>.found.
void expect_fixture(const std::string& name, const std::string& found);

}  // namespace vq::charge_kit

/*
 * Builds the records that the tests of charges need in a Bank, runs a step on them and turns what
 * it left into values that can be compared. A test first stores its account, definitions, fees and
 * queue rows, then takes a StepItems from items_for and hands it to call. The Bank is the state
 * these helpers share, so the rows a step needs must be put there before it runs. Afterwards the
 * readers return typed rows, and shown with expect_fixture compares a record with a stored text.
 */
#include "testkit/expected_output.h"
#include "charge_kit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "layouts/decimal.h"
#include "layouts/operations_module_records.h"
#include "platform/host/runtime.h"

namespace vq::charge_kit {

namespace {
Decimal dec(const std::string& s) { return Decimal::parse(s); }
}  // namespace

// Only builds the record; the test still has to put it in the bank.
account::Record savings(const std::string& balance, const std::string& held, const std::string& marker,
                        const std::string& category) {
    account::Record a = driver_kit::account_of(driver_kit::kSavingsKey, balance);
    account::held_amount.set(a, dec(held));
    account::ledger_copy_switch.set(a, marker);
    account::category.set(a, category);
    account::holder_address.set(a, "AV. LOS PINOS 123");
    return a;
}

// The one date fills both the item's date and its stamp, and the other stamp fields are constants,
// so the stored row depends on the arguments alone.
void put_item(Bank& bank, const std::string& queue, const std::string& key, const std::string& date,
              const std::string& amount) {
    pending_fee::Record r;
    pending_fee::account_key.set(r, key);
    pending_fee::date.set(r, dec(date));
    pending_fee::fee.set(r, dec(amount));
    pending_fee::stamp_user.set(r, std::int64_t{42});
    pending_fee::stamp_station.set(r, std::int64_t{7});
    pending_fee::stamp_marker.set(r, "1");
    pending_fee::stamp_time.set(r, std::int64_t{8000000});
    pending_fee::stamp_date.set(r, dec(date));
    bank.put(queue, r.span());
}

void put_charge_operation(Bank& bank) { bank.put_definition("09987", "COBRO MANTENIMIENTO", "003", "26", "4"); }

void put_fee(Bank& bank, const std::string& fee, int free, char origin) {
    bank.put_definition("09980", "COMISION POR OPERACION", "003", "16", "4");
    fee_parameter::Record f;
    fee_parameter::institution_code.set(f, "0001");
    fee_parameter::currency.set(f, "000");
    fee_parameter::operation_identifier.set(f, "0005");
    fee_parameter::operation_type.set(f, "0");
    fee_parameter::origin_letter.set(f, std::string(1, origin));
    fee_parameter::filler.set(f, " ");
    fee_parameter::fee_text.set(f, "COMISION OPER");
    fee_parameter::fee_amount.set(f, dec(fee));
    fee_parameter::free_operations.set(f, std::int64_t{free});
    bank.put_system("OPERA47", f.span());
}

// Edits a copy of the product whose record begins 0001010000, then writes it back. The ASSERT
// returns from this helper only, so a test goes on after a missing product unless it checks for
// fatal failures.
void change_product(Bank& bank, const std::function<void(product::Record&)>& change) {
    product::Record p;
    bool found = false;
    for (const std::string& r : bank.records("OAHOA01"))
        if (r.compare(0, 10, "0001010000") == 0) {
            std::memcpy(p.bytes, r.data(), product::kSize);
            found = true;
        }
    ASSERT_TRUE(found) << "product 010 of the bank";
    change(p);
    bank.replace("OAHOA01", p.span());
}

StepItems items_for(Bank& bank, const account::Record& account, char origin) {
    StepItems it = bank.step_items(account, "00050");
    block::origin_letter.set(it.block, std::string(1, origin));
    return it;
}

int call(Bank& bank, const std::string& program, StepItems& items) { return bank.call_step(program, items); }

// One kind for each journal row, joined in order with no separator; an empty journal gives an
// empty string.
std::string voucher_calls(Bank& bank) {
    std::string out;
    for (const journal::Record& r : bank.accounting_journal()) out += std::string(journal::kind.get(r));
    return out;
}

std::vector<pending_fee::Record> queued(Bank& bank, const std::string& queue) {
    return driver_kit::as_records<pending_fee::Record>(bank.records(queue));
}

std::vector<debit_note::Record> notes(Bank& bank, const std::string& file) {
    return driver_kit::as_records<debit_note::Record>(bank.records(file));
}

// Fifty bytes a row, each led by its offset: 120 bytes give rows at 0, 50 and 100, the last with
// 20.
std::string shown(const std::string& title, fld::CBytes record) {
    std::string out = title + " (" + std::to_string(record.size()) + " bytes)\n";
    for (std::size_t at = 0; at < record.size(); at += 50) {
        char offset[24];
        std::snprintf(offset, sizeof offset, "%4zu ", at);
        out += offset;
        for (std::size_t i = at; i < std::min(record.size(), at + 50); ++i) {
            const unsigned char b = record[i];
            // An opening brace in the data is written {7B}, so that in the rows it can only start
            // a hex code.
            if (b >= 0x20 && b < 0x7f && b != '{') {
                out += static_cast<char>(b);
            } else {
                char hex[8];
                std::snprintf(hex, sizeof hex, "{%02X}", b);
                out += hex;
            }
        }
        out += "\n";
    }
    return out;
}

void expect_fixture(const std::string& name, const std::string& found) {
    EXPECT_EXPECTED_OUTPUT(found, "charges/" + name);
}

}  // namespace vq::charge_kit

/*
 * Seeds the demo bank's maintenance-fee data by editing products and accounts that already exist
 * and by inserting fee tables, special fees and a voucher counter. One static price list drives
 * both the product fees and the fee tables, which are committed together. The account files are
 * then walked with the same rules, OAHOA02 first and OAHOA110 second, in separately committed
 * batches, and special fees are written during the first walk alone. The steps run in that order
 * and stop at the first failure, whose text goes to the caller's string.
 */
#include "modules/savings/demo_fees.h"

#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/dates.h"
#include "layouts/accounting_records.h"
#include "layouts/fee_records.h"
#include "layouts/product_records.h"
#include "modules/system/catalogue.h"
#include "platform/rm/btrieve.h"
#include "procedures/file_definitions.h"

namespace vq::savings {
namespace {

struct FeeProduct {
    const char* product;
    const char* currency;
    const char* fee;
    // Ranges: lower, upper, rate percent, fixed fee.
    std::vector<std::array<const char*, 4>> ranges;
};

// Built on the first call and shared by load_products and load_tables, so both work from the same
// products and currencies. Neighbouring ranges of a product meet a cent apart, 100.00 and then
// 100.01, so that no amount in whole cents falls between them.
const std::vector<FeeProduct>& fee_products() {
    static const std::vector<FeeProduct> products = {
        {"001", "000", "5.00", {{"0.01", "100.00", "0", "5.00"}, {"100.01", "5000.00", "0.1", "0"}}},
        {"001", "002", "1.50", {{"0.01", "50.00", "0", "1.50"}, {"50.01", "2000.00", "0.05", "0"}}},
        {"003", "000", "3.00", {{"0.01", "9999999999.99", "0.1", "0"}}},
        {"003", "002", "1.00", {{"0.01", "9999999999.99", "0.1", "0"}}},
    };
    return products;
}

constexpr int kDormantEvery = 20;
constexpr int kDormantDays = 200;
constexpr long kBatch = 10000;

class FeesLoader {
public:
    FeesLoader(ca::CommonArea c, std::string& error)
        : c_(c), drive_(ca::drive_letter(c)), error_(error), institution_(ca::institution_code.get(c)),
          process_(ca::process_date.num(c)) {}

    // What was committed before a failure stays: an error in OAHOA110 leaves the products, the
    // tables and the changes to OAHOA02 in their files.
    bool run() {
        return in_transaction([&] { return load_products() && load_tables(); }) && load_accounts("OAHOA02") &&
               load_accounts("OAHOA110") && load_voucher_counter();
    }

private:
    bool failed(const std::string& what, int status) {
        error_ = "demo bank: " + what + ": record manager status " + std::to_string(status);
        return false;
    }
    std::string path(const char* name) const { return file_definitions::windows_path(*file_definitions::find_file(name), drive_); }

    // Work returns a bool and must fill error_ itself before returning false, since the abort
    // branch adds no message of its own.
    template <class Work>
    bool in_transaction(Work work) {
        int status = rm::begin_transaction(c_);
        if (status != rm::kOk) return failed("begin transaction", status);
        if (!work()) {
            rm::abort_transaction(c_);
            return false;
        }
        status = rm::end_transaction(c_);
        return status == rm::kOk || failed("end transaction", status);
    }

    // The deposit-insurance vouchers' counter of office "001", kind 'F'.
    bool load_voucher_counter() {
        numbering::Record r;
        r.fill(' ');
        numbering::institution_code.set(r, institution_);
        numbering::office_code.set(r, "001");
        // Dividing by 10000 drops month and day: 20261231 gives 2026.
        numbering::year.set(r, std::to_string(process_ / 10000));
        numbering::kind.set(r, "F");
        numbering::description.set(r, "FONDO SEGURO DE DEPOSITOS");
        numbering::last_number.set(r, std::int64_t{120});
        numbering::user_number.set(r, std::int64_t{0});
        numbering::station_number.set(r, std::int64_t{0});
        numbering::update_time.set(r, std::int64_t{0});
        numbering::update_date.set(r, std::int64_t{0});
        return sys::put_configuration_record(drive_, "FCONA06", r.span(), &error_);
    }

    bool load_products() {
        rm::File f;
        int status = f.open(path("OAHOA01"), c_);
        if (status != rm::kOk) return failed("OAHOA01", status);
        for (const FeeProduct& fp : fee_products()) {
            product::Record p;
            // The key goes into the record because the same buffer serves the read as key and as
            // data.
            product::key.set(p, institution_ + fp.product + fp.currency);
            status = f.call(rm::kGetEqual, p.span(), p.span(), 0, c_);
            if (status != rm::kOk) return failed("OAHOA01", status);
            product::maintenance_fee.set(p, Decimal::parse(fp.fee));
            if (std::string_view(fp.product) == "003") product::ledger_copy_selector.set(p, "S");
            // The update rewrites the record the read has just made current, so the fields not set
            // here keep what the file held.
            status = f.call(rm::kUpdate, p.span(), p.span(), 0, c_);
            if (status != rm::kOk) return failed("OAHOA01", status);
        }
        return true;
    }

    bool load_tables() {
        rm::File f;
        int status = f.open(path("OAHOA11"), c_);
        if (status != rm::kOk) return failed("OAHOA11", status);
        for (const FeeProduct& fp : fee_products()) {
            fee_table::Record t;
            fee_table::key.set(t, institution_ + fp.product + fp.currency);
            fee_table::clear_ranges(t);
            // Range slots count from 1. Product "001" fills two of them, and any further slot
            // stays as clear_ranges left it.
            int i = 1;
            for (const auto& [lower, upper, rate, fixed] : fp.ranges) {
                auto b = fee_table::range(t.span(), i++);
                fee_table::range_field::lower_bound.set(b, Decimal::parse(lower));
                fee_table::range_field::upper_bound.set(b, Decimal::parse(upper));
                fee_table::range_field::rate.set(b, Decimal::parse(rate));
                fee_table::range_field::fixed_fee.set(b, Decimal::parse(fixed));
            }
            status = f.insert(t.span(), c_);
            if (status != rm::kOk) return failed("OAHOA11", status);
        }
        return true;
    }

    // The accounts of one account file, in batches of one transaction each.
    bool load_accounts(const char* file_name) {
        rm::File accounts, specials;
        int status = accounts.open(path(file_name), c_);
        if (status != rm::kOk) return failed(file_name, status);
        // OAHOA110 repeats the accounts of OAHOA02, so writing special fees in both walks would
        // insert each of them twice.
        const bool first_file = std::string_view(file_name) == "OAHOA02";
        if (first_file && (status = specials.open(path("OAHOA103"), c_)) != rm::kOk) return failed("OAHOA103", status);
        const std::int64_t dormant_since =
            dates::as_number(dates::add_days(*dates::from_yyyymmdd(process_), -kDormantDays));
        account::Record a;
        std::uint8_t key[255];
        std::memset(key, ' ', sizeof key);
        long n = 0;
        bool ok = true;
        // Kept outside the batches so that only the very first read is a kGetFirst. The loop's
        // step sets kGetNext after a "continue" and at the end of a full batch too, so the next
        // batch goes on from the following record.
        int op = rm::kGetFirst;
        while (ok) {
            ok = in_transaction([&] {
                for (long i = 0; i < kBatch; ++i, op = rm::kGetNext) {
                    status = accounts.call(op, a.span(), key, 0, c_);
                    // Returning true commits the last, possibly partial, batch; the shared status
                    // then ends the outer loop.
                    if (status == rm::kEndOfFile) return true;
                    if (status != rm::kOk) return failed(file_name, status);
                    ++n;
                    if (!change(a, dormant_since)) continue;
                    status = accounts.call(rm::kUpdate, a.span(), key, 0, c_);
                    if (status != rm::kOk) return failed(file_name, status);
                    if (first_file && !special_fee(specials, a)) return false;
                }
                return true;
            });
            // By now ok holds the result of the last commit, so a commit that failed at end of
            // file is still returned as false.
            if (status == rm::kEndOfFile) break;
        }
        return ok;
    }

    // The account's fee data; false when it has none.
    static bool change(account::Record& a, std::int64_t dormant_since) {
        const std::string_view product = account::product.get(a);
        if (product != "001" && product != "003") return false;
        const std::int64_t number = account::number.num(a);
        bool changed = false;
        // Number 60 divides by 20 but not by 40 and gets "2"; number 40 divides by both and gets
        // "3".
        if (number % kDormantEvery == 0) {
            account::category.set(a, number % (2 * kDormantEvery) == 0 ? "3" : "2");
            account::last_operation_date.set(a, dormant_since);
            changed = true;
        }
        if (product == "001" && number % 10 == 8) {
            account::fee_exemption_flag.set(a, "S");
            changed = true;
        }
        // An account ending in 9 is accepted although nothing in it changed, because the caller
        // reaches special_fee only for the accounts accepted here.
        return changed || (product == "001" && number % 10 == 9);
    }

    bool special_fee(rm::File& specials, const account::Record& a) {
        // An account without a special fee counts as success; false would make the caller abort
        // the batch.
        if (account::product.get(a) != "001" || account::number.num(a) % 10 != 9) return true;
        special_fee::Record s;
        special_fee::account_key.set(s, account::key.get(a));
        // Numbers 9 and 29 leave 9 and get 2.00; number 19 leaves 19 and gets -2.00.
        special_fee::fee.set(s, Decimal(account::number.num(a) % 20 == 9 ? 200 : -200, 2));
        const int status = specials.insert(s.span(), c_);
        return status == rm::kOk || failed("OAHOA103", status);
    }

    ca::CommonArea c_;
    char drive_;
    // Refers to the caller's string, which must outlive the loader.
    std::string& error_;
    std::string institution_;
    std::int64_t process_;
};

}  // namespace

bool load_demo_fees(ca::CommonArea c, std::string& error) { return FeesLoader(c, error).run(); }

}  // namespace vq::savings

/*
 * Reads accounts, and the product and class behind them, through the file-access routines,
 * remembering what was read and which routines were called. The held keys decide whether a read is
 * needed, and the used flags decide which routines get a close. A walk starts with first_of and
 * goes on with next.
 */
#include "tools/jobs/account_records.h"

#include "procedures/access_call.h"

namespace vq::jobs {

AccountRecords::AccountRecords(ca::CommonArea c)
    : c_(c), account_routine_(ca::uses_account_file_110(c) ? "OAHOA110" : "OAHOA02") {}

AccountRecords::~AccountRecords() { close(); }

int AccountRecords::account_call(int function, account::Record& a) {
    // Set before the call, so a routine whose first call fails is still closed.
    used_accounts_ = true;
    account::KeyAreas& k = account_areas_;
    return access::call(c_, account_routine_, function, a, {k.key2, k.key3, k.key4, k.key5, k.key6, k.key7}, 0, -2);
}

int AccountRecords::first_of(std::string_view institution, account::Record& a) {
    // Clearing the whole key first leaves blanks after the institution, its front part; in the
    // other order the institution would be wiped. The account found may belong to a later
    // institution, so the caller must compare.
    account::key.set(a, "");
    account::institution.set(a, institution);
    return account_call(rm::kGetGreaterOrEqual, a);
}

int AccountRecords::next(account::Record& a) { return account_call(rm::kGetNext, a); }

int AccountRecords::read(std::string_view key, account::Record& a) {
    account::key.set(a, key);
    return account_call(rm::kGetEqual, a);
}

AccountRecords::Found AccountRecords::read_product(const account::Record& a) {
    const std::string product_key = std::string(account::institution.get(a)) + std::string(account::product.get(a)) +
                                    std::string(account::currency.get(a));
    // The status is held with the key, so a product not on file is not looked up again for the
    // next account that names it.
    if (product_key != held_product_key_) {
        used_products_ = true;
        product::key.set(product_, product_key);
        product_status_ = access::call(c_, "OAHOA01", rm::kGetEqual, product_, {product_area_}, 0, -2);
        held_product_key_ = product_key;
    }
    // The class key is the front of the product key, so consecutive products that share it need
    // one class read.
    const std::string class_key = product_key.substr(0, product_class::key.width);
    if (class_key != held_class_key_) {
        used_classes_ = true;
        product_class::key.set(class_, class_key);
        class_status_ = access::call(c_, "OAHOA50", rm::kGetEqual, class_, {class_area_}, 0, -2);
        held_class_key_ = class_key;
    }
    if (product_status_ != rm::kOk) return Found::NoProduct;
    if (class_status_ != rm::kOk) return Found::NoProductClass;
    return Found::Both;
}

void AccountRecords::close() {
    if (used_accounts_) {
        account::Record a;
        account_call(rm::kClose, a);
    }
    if (used_products_) access::call(c_, "OAHOA01", rm::kClose, product_, {product_area_}, 0, 0);
    if (used_classes_) access::call(c_, "OAHOA50", rm::kClose, class_, {class_area_}, 0, 0);
    // Cleared after the closes, because account_call sets its flag again. A second close, such as
    // the destructor's, then sends nothing.
    used_accounts_ = used_products_ = used_classes_ = false;
    // Without this, read_product after a close could answer from the old records.
    held_product_key_.clear();
    held_class_key_.clear();
}

}  // namespace vq::jobs

// The records of the interest call for one account, read the way the
// capitalisation runs read them: through the file-access routines, the
// account from OAHOA02 (OAHOA110 when the calling process is the
// accounting close), its product from OAHOA01 and the product's class from
// OAHOA50.  The product and class records are read again only when the
// account's product differs from the previous account's.
//
// What it promises
//   * Every read answers the routine's result (access::Result); nothing is
//     thrown.  A product or class that is not on file is said so by
//     `read_product`, and the previous account's records are not handed
//     on; `product_status` and `class_status` tell a record not on file
//     (4) from a read that failed.
//   * `close` sends one close to each routine it reached; the destructor
//     does it for a reader still open.
#pragma once

#include <string>
#include <string_view>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/product_records.h"

namespace vq::jobs {

class AccountRecords {
public:
    explicit AccountRecords(ca::CommonArea c);
    AccountRecords(const AccountRecords&) = delete;
    AccountRecords& operator=(const AccountRecords&) = delete;
    ~AccountRecords();

    // The account routine in use: "OAHOA02" or "OAHOA110".
    const std::string& account_routine() const { return account_routine_; }

    // The walk over an institution: its first account (key greater than or
    // equal to the institution followed by blanks), then the next ones.
    int first_of(std::string_view institution, account::Record& account);
    int next(account::Record& account);
    // One account by its 21-byte ACCOUNT-KEY.
    int read(std::string_view key, account::Record& account);

    // The product and class of `account`, from the files or from the
    // previous account's reads.
    enum class Found { Both, NoProduct, NoProductClass };
    Found read_product(const account::Record& account);
    // The result of the read of the product, and of the class, that
    // `read_product` last relied on (0 found, 4 not on file, or the
    // failure).
    int product_status() const { return product_status_; }
    int class_status() const { return class_status_; }
    const product::Record& product() const { return product_; }
    // The class record as held: the interest call is handed this one
    // record from account to account, as the capitalisation runs hand
    // their own.
    product_class::Record& product_class() { return class_; }

    void close();

private:
    int account_call(int function, account::Record& account);

    ca::CommonArea c_;
    std::string account_routine_;
    account::KeyAreas account_areas_;
    product::Record product_;
    product_class::Record class_;
    fld::Record<product::kKeySize> product_area_;
    fld::Record<product_class::kKeyAreaSize> class_area_;
    std::string held_product_key_, held_class_key_;
    int product_status_ = -1, class_status_ = -1;
    bool used_accounts_ = false, used_products_ = false, used_classes_ = false;
};

}  // namespace vq::jobs

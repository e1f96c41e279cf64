// OAHOR242: the values of a deposit certificate, handed back to a caller
// that prints or shows them itself: the interest to maturity for the
// deposit amount the caller gives, the final amount, the holder, the amount
// in words, the opening and maturity dates, the term, the rate and its
// basis.  It prints nothing and writes no file.
//
// Parameters (by reference): 1 COMMON-AREA; 2 ACCOUNT-RECORD; 3 deposit
// amount 9(15) with 2 decimals; out: 4 interest 9(15), 5 final amount
// 9(15), 6 opening date 9(8), 7 holder X(100), 8 amount in words X(150),
// 9 term 9(4), 10 maturity date 9(8), 11 rate 9(9) with 5 decimals,
// 12 rate basis X(12) (" ANUAL      ").
//
// The account record comes back with the deposit amount as its balance
// and what the interest engine wrote; the product record read here gets
// 999999 at 0x866 and the matched tier's rate as its first tier rate,
// which the engine sees.  The engine runs with the account's maturity date
// in both process dates of the common area; they, and the engine's mode
// item, are put back on every path.
//
// Where it goes beyond the routine it replaces
//   * A product or class record that cannot be read ends the call with
//     flag '1', a message naming the record, zero outputs and no engine
//     call.
//   * A final amount beyond 15 digits is not cut: the call ends with flag
//     '1', a message, and zero interest and final amount.
//   * The holder output is the account holder alone (the co-holders are
//     not carried).
#include <cstring>
#include <string>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/product_records.h"
#include "platform/host/runtime.h"
#include "procedures/failure.h"
#include "procedures/interest_call.h"
#include "procedures/run_frame.h"
#include "programa/printing/certificate.h"

namespace vq::printing {
namespace {

constexpr std::string_view kProgram = "Oahor242";

struct Working {
    run::Frame frame;
    product::Record product;
    std::uint8_t product_area[product::kKeySize];
    product_class::Record product_class;
    std::uint8_t class_area[product_class::kKeyAreaSize];
    interest_call::WorkAmount work_amount;
    std::uint8_t mode[2] = {'0', '3'};
    std::uint8_t words[100];
    std::uint8_t words_status[2] = {'9', '9'};
    Working() {
        std::memset(product_area, ' ', sizeof product_area);
        std::memset(class_area, ' ', sizeof class_area);
        std::memset(words, ' ', sizeof words);
    }
};

struct Outputs {
    fld::Bytes deposit, interest, final_amount, opening_date, holder, words, term, maturity_date, rate, basis;
};

class CertificateValues {
public:
    CertificateValues(ca::CommonArea c, fld::Bytes account, const Outputs& o, Working& w)
        : c_(c), account_(account), o_(o), w_(w) {}

    void work() {
        zero_outputs();
        if (!read_product()) return;
        amount_in_words();
        fld::copy_bytes(fld::Text<0, 8>{}, o_.opening_date, fld::bytes_of(account::accrual_start_date, account_));
        fld::copy_bytes(fld::Text<0, 4>{}, o_.term, fld::bytes_of(account::term_days, account_));
        fld::copy_bytes(fld::Text<0, 8>{}, o_.maturity_date, fld::bytes_of(account::maturity_date, account_));
        fld::display_set(o_.rate, account::account_rate.get(account_), 5, false);
        match_tier();
        fld::text_set(o_.basis, " ANUAL      ");
        const Decimal deposit = fld::display_get(o_.deposit, 2, false, nullptr);
        account::balance.set(account_, deposit);
        const Decimal interest = interest_to_maturity().abs();
        if (!ca::ok(c_)) return;  // the engine's message stays
        fld::text_set(o_.holder, account::holder_name.get(account_));
        const Decimal final_amount = deposit + interest;
        if (!fld::display_set(o_.final_amount, final_amount, 2, false)) {
            fld::display_set(o_.final_amount, Decimal(), 2, false);
            ca::fail(c_, "Oahor242: el monto final " + final_amount.str() + " no cabe en 15 digitos (cuenta " +
                             account::display_key(account_) + ")");
            return;
        }
        fld::display_set(o_.interest, interest, 2, false);
    }

private:
    void zero_outputs() {
        for (fld::Bytes b : {o_.interest, o_.final_amount, o_.opening_date, o_.term, o_.maturity_date, o_.rate})
            std::memset(b.data(), '0', b.size());
        for (fld::Bytes b : {o_.holder, o_.words, o_.basis}) std::memset(b.data(), ' ', b.size());
    }

    bool read_product() {
        product::key.set(w_.product, std::string(account::institution.get(account_)) +
                                         std::string(account::product.get(account_)) +
                                         std::string(account::currency.get(account_)));
        int status = w_.frame.access(c_, "OAHOA01", rm::kGetEqual, w_.product, {w_.product_area}, 0, -2);
        if (status != rm::kOk) {
            failure::fail_status(c_, kProgram, "OAHOA01", rm::kGetEqual, status, account::display_key(account_));
            return false;
        }
        product_class::key.set(w_.product_class, std::string(account::institution.get(account_)) +
                                                     std::string(account::product.get(account_)));
        status = w_.frame.access(c_, "OAHOA50", rm::kGetEqual, w_.product_class, {w_.class_area}, 0, -2);
        if (status != rm::kOk) {
            failure::fail_status(c_, kProgram, "OAHOA50", rm::kGetEqual, status, account::display_key(account_));
            return false;
        }
        return true;
    }

    void amount_in_words() {
        std::memset(w_.words, ' ', sizeof w_.words);
        host::call("SCONR17", {c_.area(), call_args::area(o_.deposit.first(15)), call_args::area(w_.words),
                               call_args::area(w_.words_status), call_args::area(fld::bytes_of(account::currency, account_))});
        host::cancel("SCONR17");
        ca::current_program_name.set(c_, kProgram);
        fld::text_set(o_.words, std::string_view(reinterpret_cast<const char*>(w_.words), sizeof w_.words));
    }

    void match_tier() {
        if (const auto rate = certificate::match_tier(w_.product, account_)) fld::display_set(o_.rate, *rate, 5, false);
    }

    Decimal interest_to_maturity() {
        interest_call::Items items{c_, w_.product, account_, w_.product_class, fld::Bytes(w_.work_amount.bytes)};
        items.mode = fld::Bytes(w_.mode);
        items.item = fld::Bytes(w_.words_status);
        certificate::accrue_at_maturity(items);
        ca::current_program_name.set(c_, kProgram);
        return account::accrued_interest.get(account_);
    }

    ca::CommonArea c_;
    fld::Bytes account_;
    const Outputs& o_;
    Working& w_;
};

constexpr std::size_t kSizes[12] = {ca::kSize, account::kSize, 15, 15, 15, 8, 100, 150, 4, 8, 9, 12};

int oahor242(call_args::Args args, Working& w) {
    if (args.empty() || args[0].data == nullptr || args[0].size < ca::kSize) return 1;
    const ca::CommonArea c = ca::from_args(args);
    bool whole = args.size() >= 12;
    for (std::size_t i = 0; whole && i < 12; ++i) whole = args[i].data != nullptr && args[i].size >= kSizes[i];
    if (!whole) {
        ca::fail(c, "Oahor242: llamada sin los doce parametros del certificado");
        return 1;
    }
    auto item = [&](std::size_t i) { return args[i].bytes().first(kSizes[i]); };
    const Outputs o{item(2), item(3), item(4), item(5), item(6), item(7), item(8), item(9), item(10), item(11)};
    run::start_up(c, w.frame, kProgram);
    ca::current_program_name.set(c, kProgram);
    CertificateValues values(c, item(1), o, w);
    return failure::with_close_down([&] { values.work(); }, [&] { return run::finish(c, w.frame); });
}

}  // namespace
}  // namespace vq::printing

VQ_PROGRAM(OAHOR242, vq::printing::Working, vq::printing::oahor242)

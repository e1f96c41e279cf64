// OAHOT35A: the monthly maintenance fee of the dormant savings accounts,
// in the daily close.
//
// Walks the accounts of the common area's institution in key order and
// charges those that are dormant: days without movement (SCONR30, from the
// last movement date to the process date) at or above the product class's
// first inactivity threshold, or at or above its second threshold with the
// balance at or below the account's limit (OAHOA102, else the product's
// default).  Passed over, as in the active-account run: next period-end
// date above "99990000", zero balance, exemption 'S', product class "02",
// "04" or "05", a product without fee.  The fee is the special fee's
// absolute value or the fee table's (procedures/maintenance_fee.h); a fee
// below the balance is charged, one that reaches it takes the whole
// balance, and then, unless the holder has a current credit with the
// credits module (OCREA38: the first loan at or after its institution and
// client code, of that client with status "00"), the next period-end date
// becomes "99999999", which keeps the account out of every later run.  A
// zero fee is listed and blocked with nothing posted.
//
// For every account it lists: the debit movement "26" at "24595700" with
// the fee description (the first line of "<drive>:\VARQ\Externos\GLOSAS.DAT"
// when the file exists, else "MANTENIMIENTO DE CUENTA"), a ledger copy
// where asked, the block flag 'S' with a block record "CUENTA INMOVILIZADA"
// in OAHOA08 when not yet blocked (one already there is passed over), the
// account updated and a debit note.  One voucher per group of office,
// currency and product, a line per account category on its ledger account;
// the report "OAHOT35A" with the "C" marker of an account left at zero; at
// the end OAHOR57 prints the notes under "INMOVILIZADAS".  Record images
// under "OAHOT35A", run log "Oahot35a".  The account's, the ledger copy's
// and the note's date stamps are the system date as YYMMDD; the movement's
// the process date.
//
// All or nothing per group, as in the active-account run (fee_run.h).
//
// Where it goes beyond the procedure it replaces
//   * A failure is never reported as success: the close-down after a
//     result no step expects sets the error flag '1' with a message naming
//     the routine, the function, the result, the account and the group
//     rolled back.  A first read answering 3 or 9 stays a silent end.
//   * A balance at or below zero is charged nothing (listed, blocked,
//     updated, nothing posted): the whole-balance rule took its absolute
//     value as a debit, which doubled an overdrawn balance.
//   * Categories '2' and '3' are posted only when their own ledger account
//     (the third, the fourth) is set, besides the first or second that
//     gates them: a line is never posted to a blank ledger account.
//   * The operation counter is keyed "0001", three blanks and the year, as
//     in the active-account run, so the two runs never give the same
//     number; a counter at 999999 is a failure.
//   * An account that already carries the day's fee movement of this run
//     was charged by a group a run of the same day committed, and is passed
//     over: a run started again takes up the groups not yet committed.
//   * An office break forces the currency break (the heading's currency
//     name is set again), as the procedure means it to.
//   * GLOSAS.DAT is read only under a data drive letter A to Z, mapped
//     under the data root; control characters of its line become blanks.
#include <cstring>
#include <string>

#include "layouts/account_record.h"
#include "layouts/block_record.h"
#include "layouts/common_area.h"
#include "layouts/fee_records.h"
#include "layouts/loan_record.h"
#include "layouts/product_records.h"
#include "layouts/side_records.h"
#include "platform/host/clock.h"
#include "platform/host/files.h"
#include "platform/host/runtime.h"
#include "procedures/group_voucher.h"
#include "procedures/ledger_copy.h"
#include "procedures/loans.h"
#include "procedures/maintenance_fee.h"
#include "programa/charges/fee_run.h"

namespace vq::charges {
namespace {

constexpr std::string_view kLimits = "OAHOA102";
constexpr std::string_view kBlocks = "OAHOA08";
constexpr std::string_view kDescriptionFile = ":\\VARQ\\Externos\\GLOSAS.DAT";
constexpr std::size_t kPathWidth = 42;
constexpr std::size_t kDescriptionWidth = 35;
constexpr std::string_view kVoucherSecondText = "CARGO DE MANTENIMIENTO INMOVILIZADAS  ";
constexpr std::string_view kContext = "INMOVILIZADAS";
constexpr std::int64_t kDefaultFirstThreshold = 90;

const FeeRunRules kRules{
    "OAHOT35A",
    "Oahot35a",
    "OAHOT35A",
    maintenance_fee::kDormantRunTime,
    true,
    kDefaultFirstThreshold,
    {"OAHOT35A", "INMOVILIZADAS", 47, " No.  DE LIBRETA", "ZZZ,ZZZ.ZZ", 63, true, "ZZ,ZZZ,ZZZ", "ZZZZ,ZZZ.ZZ"},
    ledger_copies::kDormantFee,
};

struct Working {
    FeeRunFiles files;
    account_limit::Record limit;
    block::Record block;
    loans::LoanArea loan;
    std::string description;  // the fee description of the run, 35
};

// The first line of the description file, cut or blank-padded to 35, its
// control characters blanked; the default when there is no such file.
std::string fee_description(ca::CommonArea c) {
    std::string text(maintenance_fee::kFeeText);
    text += ' ';
    text.resize(kDescriptionWidth, ' ');
    const char drive = static_cast<char>(ca::data_drive_letter.get(c)[0]);
    if (!((drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z'))) return text;
    std::string path = std::string(1, drive) + std::string(kDescriptionFile);
    path.resize(kPathWidth, ' ');
    char exists[2] = {' ', ' '};
    host::call("EXIST", {call_args::Area{reinterpret_cast<std::uint8_t*>(path.data()), path.size()},
                         call_args::Area{reinterpret_cast<std::uint8_t*>(exists), 2}});
    if (std::string_view(exists, 2) != "00") return text;
    host::LineFile file;
    if (file.open_input(path)) {
        char line[kDescriptionWidth];
        if (file.read(line)) text.assign(line, sizeof line);  // a file without a line keeps the default
        file.close();
    }
    for (char& ch : text)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) ch = ' ';
    return text;
}

class DormantAccounts : public FeeRun {
public:
    DormantAccounts(ca::CommonArea c, Working& w) : FeeRun(c, w.files, kRules), x_(w) {}

private:
    void start_run() override { x_.description = fee_description(c_); }

    // --- Per account ------------------------------------------------------

    bool take_account() override {
        if (is_other_institution()) {
            end_of_run_ = end_group();
            return false;
        }
        if (account::next_period_end_date.text(w_.account) > std::string_view("99990000")) return true;
        const Decimal balance = account::balance.get(w_.account);
        if (balance.is_zero()) return true;
        if (!breaks() || !read_product_if_needed()) return false;
        const bool special = read_special_fee();
        const std::string_view cls = product_class::product_class.get(w_.product_class);
        if (account::fee_exemption_flag.equals(w_.account, "S") || cls == "02" || cls == "04" || cls == "05" ||
            product::maintenance_fee.get(w_.product).is_zero())
            return true;
        if (!is_dormant(balance, account_limit())) return true;
        const Decimal fee = fee_of(special, balance);
        bool charged = false;
        if (!already_charged(charged)) return false;
        if (charged) return true;  // by a group of this day's run that was committed
        return charge(balance, fee);
    }

    // The account's own limit, else the product's default.
    Decimal account_limit() {
        fld::copy_bytes(account_limit::account_key, x_.limit, account::key, w_.account);
        account_limit::limit.set(x_.limit, product::default_account_limit.get(w_.product).abs());
        f_.access(c_, kLimits, rm::kGetEqual, x_.limit, {}, 0, -2);  // result not examined
        return account_limit::limit.get(x_.limit);
    }

    std::int64_t days_without_movement() {
        std::uint8_t from[8], to[8], days[4] = {'0', '0', '0', '0'};
        std::memcpy(from, fld::bytes_of(account::last_operation_date, w_.account.span()).data(), 8);
        std::memcpy(to, fld::bytes_of(ca::process_date, c_.bytes()).data(), 8);
        host::call("SCONR30", {c_.area(), call_args::area(from), call_args::area(to), call_args::area(days)});
        ca::enter_program(c_, rules_.program);
        return fld::Digits<0, 4>{}.num(fld::CBytes(days, 4));
    }

    bool is_dormant(const Decimal& balance, const Decimal& limit) {
        const std::int64_t days = days_without_movement();
        if (days >= product_class::first_inactivity_days.num(w_.product_class)) return true;
        return days >= product_class::second_inactivity_days.num(w_.product_class) && balance <= limit;
    }

    // Whether the holder has a current credit: only the first loan at or
    // after the institution and client code is looked at.
    bool has_credit(bool& credit) {
        credit = false;
        const std::string_view client = account::client_number.text(w_.account);
        if (client == "00000000") return true;
        loan::Record& l = x_.loan.record;
        loan::institution.set(l, institution());
        loan::reference_first.set(l, client);
        loan::status.fill(l, '0');
        loan::reference_rest.fill(l, '0');
        const int status = x_.loan.call(c_, f_, rm::kGetGreaterOrEqual);
        if (status == rm::kNotOpen || status == rm::kEndOfFile) return true;
        if (status != rm::kOk) return stop(loans::kRoutine, rm::kGetGreaterOrEqual, status, true);
        credit = loan::institution.equals(l, account::institution.get(w_.account)) &&
                 loan::reference_first.equals(l, client) && loan::status.equals(l, loan::kCurrent);
        return true;
    }

    bool charge(const Decimal& balance, const Decimal& fee) {
        Decimal charged(0, 2);
        Decimal after = balance;
        if (balance.is_negative()) {
            // An overdrawn balance is charged nothing.
        } else if (fee < balance) {
            charged = fee;
            after = balance - fee;
        } else {
            bool credit = false;
            if (!has_credit(credit)) return false;
            charged = balance;
            after = Decimal(0, 2);
            if (!credit) account::next_period_end_date.set(w_.account, std::int64_t{99999999});
        }
        account::balance.set(w_.account, after);
        add_account(charged, after.is_zero());

        if (!open_group() || !operation_number()) return false;
        const bool moved = !charged.is_zero();
        if (moved && !write_movement(charged, x_.description, process_date())) return false;
        if (!write_ledger_copy(after, moved)) return false;
        if (!block_account() || !update_account(system_yymmdd(), false)) return false;
        return charged.is_zero() || queue_note(charged, system_yymmdd());
    }

    bool block_account() {
        if (account::blocked_flag.equals(w_.account, "S")) return true;
        account::blocked_flag.set(w_.account, "S");
        block::fill_dormant(x_.block, account::key.get(w_.account), ca::user_number.num(c_),
                            ca::station_number.num(c_), Decimal::parse(host::now().time).rescale(0).units(),
                            ca::process_date.num(c_));
        const int status = f_.access(c_, kBlocks, rm::kInsert, x_.block, {}, 0, 0);
        if (status == rm::kDuplicateKey) return true;  // the account has its block record already
        if (status != rm::kOk) return stop(kBlocks, rm::kInsert, status, true);
        image(integra::kInserted, kBlocks, x_.block.span());
        return true;
    }

    std::int64_t process_date() const { return ca::process_date.num(c_); }
    std::int64_t system_yymmdd() const { return system_date() % 1000000; }

    // --- Group totals, report and voucher ----------------------------------

    void add_account(const Decimal& charged, bool left_at_zero) {
        const std::string_view category = account::category.get(w_.account);
        if (category >= "0" && category <= "3") {
            Total& t = category_totals_[category[0] - '0'];
            t = t + Total(charged);
        }
        count_in_group(charged);
        report_.detail(c_, w_.account, charged, left_at_zero);
    }

    // A line per category: '0' on the first ledger account, '1' on the
    // second, '2' on the third and '3' on the fourth; '0' and '2' gated by
    // the first, '1' and '3' by the second; nothing at all when every total
    // is zero or the first is blank.
    void post_group_voucher() override {
        const std::string_view ledgers[4] = {
            product::ledger_account_category0.get(w_.product), product::ledger_account_category1.get(w_.product),
            product::ledger_account_category2.get(w_.product), product::ledger_account_category3.get(w_.product)};
        bool all_zero = true;
        for (const Total& t : category_totals_) all_zero = all_zero && t.is_zero();
        if (!all_zero && !blank4(ledgers[0])) {
            group_voucher::Entry entries[4];
            for (int n = 0; n < 4; ++n) {
                const std::string_view gate = ledgers[n % 2];
                entries[n].posts = !blank4(gate) && !blank4(ledgers[n]) && category_totals_[n].is_positive();
                entries[n].fill = [this, n, &ledgers](voucher::Line& l) {
                    fill_line(l, ledgers[n], category_totals_[n], x_.description, kVoucherSecondText);
                };
            }
            group_voucher::post(c_, f_, w_.voucher, entries);
        }
        for (Total& t : category_totals_) t = Total();
    }

    void close_own_files() override {
        run::close_files(c_, f_, {{kLimits, x_.limit}, {kBlocks, x_.block}, x_.loan.to_close()});
    }
    std::string_view note_context() const override { return kContext; }

    Working& x_;
    Total category_totals_[4];
};

int oahot35a(call_args::Args args, Working& w) {
    if (args.empty() || args[0].size < ca::kSize) return 1;
    DormantAccounts run(ca::from_args(args), w);
    return run.run();
}

}  // namespace
}  // namespace vq::charges

VQ_PROGRAM(OAHOT35A, vq::charges::Working, vq::charges::oahot35a)

// OAHOR154: the client position work file.
//
// Builds the savings position of one client for another module to print:
// for every savings account of the client with a balance, a block of
// 80-character lines (account heading, the terms of a fixed-term deposit,
// book balance, retention and available balance, interest to date, and the
// average charge and credit of the last 30 days) added to the user's work
// file "<user number>.T42" (layouts/position_records.h), which the caller
// created.  It changes no savings data.
//
// Parameters: COMMON-AREA; the client's CLIENT-RECORD; the POSITION-REQUEST
// (the fixed-term engine's mode at 37, the caller's line number base at
// 116).
//
// The client's accounts, in three phases: those held under the client's
// first document, then under the second (the account file on key 5), each
// passed over when the clients module relates the account to its own
// client code; then those the clients module relates to the client
// (OCLIA49), passed over when held under one of the client's documents and
// already taken by the first two phases.
//
// Where it goes beyond the routine it replaces
//   * The start of the 30 days is the process date less 30 calendar days
//     (20230301 gives 20230130): the routine it replaces added the previous
//     month's length once and could give a day 0 or -1.
//   * An account held under one of the client's documents that the clients
//     module also relates to its own client code was passed over by every
//     phase and never listed; it is listed once, by the relations phase.
//   * The work file opens only under "<drive>:\VARQ\sistemas\temp\" and
//     only for an 8-digit user number.  A work file that cannot be opened,
//     a line or the close that cannot be written (each shown through
//     SCONR31 under "TRABAJO ", the work going on), a failed read of the
//     walks, and an interest call that comes back with the error flag set
//     end with the flag and a message, so the caller never takes a partial
//     position for the whole one.  The owner name of the open is passed to
//     the record manager from the common area and never copied, shown or
//     written anywhere.
//   * Negative amounts print "- " in the two-character sign field after
//     the amount.
#include <cstring>
#include <set>
#include <string>

#include "layouts/account_record.h"
#include "layouts/client_records.h"
#include "layouts/common_area.h"
#include "layouts/currency_record.h"
#include "layouts/dates.h"
#include "layouts/edited.h"
#include "layouts/movement_record.h"
#include "layouts/position_records.h"
#include "layouts/product_records.h"
#include "layouts/schedule_record.h"
#include "platform/host/runtime.h"
#include "procedures/access_call.h"
#include "procedures/account_file.h"
#include "procedures/direct_call.h"
#include "procedures/failure.h"
#include "procedures/interest_call.h"
#include "procedures/run_frame.h"
#include "procedures/schedule_interest.h"

namespace vq::statements {
namespace {

constexpr std::string_view kProgram = "OAHOR154";
constexpr std::string_view kRelations = "OCLIA49";
constexpr std::string_view kWorkLabel = "TRABAJO ";
constexpr std::string_view kAmount = "Z,ZZZ,ZZZ,ZZZ,ZZZ.ZZ";
constexpr int kKeyDocuments = 5;

// What one call works with; set afresh at every call.
struct Run {
    account::Record account;
    account_file::KeyAreas account_areas;
    product::Record product;
    std::uint8_t product_key[product::kKeySize];
    product_class::Record product_class;
    std::uint8_t class_key[product_class::kKeyAreaSize];
    currency::Record currency;
    std::uint8_t currency_key[currency::kKeyAreaSize];
    movement::Record movement;
    std::uint8_t movement_keys[3][movement::kKey1AreaSize];
    schedule::Record row;
    client_account::Record relation;  // the relations walk
    client_account::Record check;     // the relation check of one account
    std::uint8_t relation_key[client_account::kKeyAreaSize];
    position::Record line;
    direct::File work;
    interest_call::WorkAmount work_amount;
    std::uint8_t engine_item[2] = {' ', ' '};

    // The product in hand.
    std::string product_in_hand;
    std::string currency_symbol, class_description, currency_name;
    bool fixed_term = false;

    std::int64_t prefix = 0;
    std::int64_t sequence = 0;
    std::set<std::string> taken;  // account keys taken by the document phases
    int write_failure = 0;        // the first status of a line that could not be written

    Run() {
        std::memset(product_key, ' ', sizeof product_key);
        std::memset(class_key, ' ', sizeof class_key);
        std::memset(currency_key, ' ', sizeof currency_key);
        std::memset(movement_keys, ' ', sizeof movement_keys);
        std::memset(relation_key, ' ', sizeof relation_key);
    }
};

struct Working {
    run::Frame frame;
    Run run;
};

class Position {
public:
    Position(ca::CommonArea c, fld::Bytes client, fld::Bytes request, Working& w)
        : c_(c), client_(client), request_(request), f_(w.frame), r_(w.run) {}

    int run() {
        return failure::with_close_down(
            [&] {
                r_.prefix = position::request::line_number_base.num(request_) / 1000;
                if (open_work_file()) {
                    select_accounts();
                    close_work_file();
                }
            },
            [&] { return close_down(); });
    }

private:
    bool failed(std::string_view routine, int function, int status) {
        failure::fail_status(c_, kProgram, routine, function, status, account::display_key(r_.account));
        return false;
    }

    // --- The work file ----------------------------------------------------

    bool open_work_file() {
        const std::string path = position::work_file_path(ca::drive_letter(c_), ca::user_number.text(c_));
        if (path.empty()) {
            ca::fail(c_, "OAHOR154: el numero de usuario no tiene 8 cifras; no se abre el archivo de trabajo");
            return false;
        }
        r_.work.set_path(path);
        r_.work.key_number = 0;
        // The owner name goes to the record manager straight from the
        // common area.
        fld::Bytes owner = ca::work_file_owner.span(c_.bytes());
        r_.work.data_length = static_cast<std::uint16_t>(owner.size());
        const int status = direct::call(f_.rm, c_, r_.work, rm::kOpen, owner);
        if (status != rm::kOk) {
            ca::fail(c_, "OAHOR154: no se pudo abrir el archivo de trabajo " + path + " (estado " +
                             std::to_string(status) + ")");
            return false;
        }
        r_.work.open = true;
        return true;
    }

    void write_line(std::string_view control, std::string_view text) {
        position::Record& l = r_.line;
        l = position::Record();
        position::prefix.set(l, r_.prefix);
        position::sequence.set(l, ++r_.sequence);
        position::carriage_control.set(l, control);
        position::text.set(l, text);
        r_.work.data_length = position::kSize;
        const int status = direct::call(f_.rm, c_, r_.work, rm::kInsert, l, l);
        if (status != rm::kOk) {
            direct::report_unexpected(f_.rm, c_, kWorkLabel, rm::kInsert, true);
            if (r_.write_failure == 0) r_.write_failure = status;
        }
    }

    void close_work_file() {
        r_.work.data_length = position::kSize;
        const int status = direct::call(f_.rm, c_, r_.work, rm::kClose, r_.line);
        r_.work.open = false;
        if (status != rm::kOk) {
            direct::report_unexpected(f_.rm, c_, kWorkLabel, rm::kClose, true);
            if (ca::ok(c_)) failure::fail_status(c_, kProgram, "TRABAJO", rm::kClose, status);
            return;
        }
        if (r_.write_failure != 0 && ca::ok(c_))
            failure::fail_status(c_, kProgram, "TRABAJO", rm::kInsert, r_.write_failure);
    }

    // --- Selection of the client's accounts ---------------------------------

    void select_accounts() {
        if (!client::first_document_type.equals(client_, "") &&
            !walk_document(std::string(client::first_document.get(client_))))
            return;
        if (!client::second_document_type.equals(client_, "") &&
            !walk_document(std::string(client::second_document.get(client_))))
            return;
        walk_relations();
    }

    int read_account(int function, int key_number) {
        return account_file::call(c_, f_, function, r_.account, r_.account_areas, key_number, -2);
    }

    // The accounts held under one document (type and number, 20).
    bool walk_document(const std::string& document) {
        const std::string institution(client::institution_code.get(client_));
        std::memcpy(r_.account_areas.key5, institution.data(), 4);
        std::memcpy(r_.account_areas.key5 + 4, document.data(), 20);
        int function = rm::kGetGreaterOrEqual;
        int status = read_account(function, kKeyDocuments);
        // Each get-next moves one account on; the walk ends on a status or
        // at another institution or document.
        while (status == rm::kOk) {
            if (!account::institution.equals(r_.account, institution) ||
                !account::holder_identification.equals(r_.account, document))
                return true;
            if (!related_to_own_client()) {
                r_.taken.insert(std::string(account::key.get(r_.account)));
                if (!take_account()) return false;
            }
            function = rm::kGetNext;
            status = read_account(function, kKeyDocuments);
        }
        if (status == rm::kNotOpen || status == rm::kEndOfFile) return true;
        return failed(account::file_routine(c_), function, status);
    }

    int relations(int function, client_account::Record& record) {
        return f_.access(c_, kRelations, function, record, {r_.relation_key}, 0, -2);
    }

    // The clients module relates the account to its own client code.
    bool related_to_own_client() {
        const std::string_view key = account::key.get(r_.account);
        client_account::institution_code.set(r_.check, key.substr(0, 4));
        client_account::client_code.set(r_.check, account::client_number.text(r_.account));
        client_account::account.set(r_.check, key.substr(4, 17));
        return relations(rm::kGetEqual, r_.check) == rm::kOk;
    }

    bool held_under_client_document() const {
        const std::string_view held = account::holder_identification.get(r_.account);
        return (!client::first_document_type.equals(client_, "") && held == client::first_document.get(client_)) ||
               (!client::second_document_type.equals(client_, "") && held == client::second_document.get(client_));
    }

    void walk_relations() {
        const std::string client_key(client::key.get(client_));
        r_.relation = client_account::Record();
        client_account::key.set(r_.relation, client_key + std::string(17, '0'));
        int function = rm::kGetGreaterOrEqual;
        int status = relations(function, r_.relation);
        // Each get-next moves one row on; the walk ends on a status or at
        // another client.
        while (status == rm::kOk) {
            if (!client_account::key.get(r_.relation).starts_with(client_key)) return;
            account::key.set(r_.account, std::string(client_account::institution_code.get(r_.relation)) +
                                             std::string(client_account::account.get(r_.relation)));
            const int found = read_account(rm::kGetEqual, 0);
            if (found == rm::kOk) {
                const bool taken = r_.taken.count(std::string(account::key.get(r_.account))) != 0;
                if (!(held_under_client_document() && taken) && !take_account()) return;
            } else if (found != rm::kNotOpen && found != rm::kKeyNotFound) {
                failed(account::file_routine(c_), rm::kGetEqual, found);
                return;
            }
            function = rm::kGetNext;
            status = relations(function, r_.relation);
        }
        if (status != rm::kNotOpen && status != rm::kEndOfFile) failed(kRelations, function, status);
    }

    // --- One account --------------------------------------------------------

    // False when the call ends.
    bool take_account() {
        if (!product_in_hand() && !read_product_context()) return false;
        if (account::balance.get(r_.account).is_zero()) return true;
        heading_lines();
        amount_lines();
        if (!interest_line()) return false;
        average_lines();
        return true;
    }

    bool product_in_hand() const {
        const std::string_view key = account::key.get(r_.account);
        return r_.product_in_hand ==
               std::string(key.substr(0, 4)) + std::string(key.substr(7, 3)) + std::string(key.substr(10, 3));
    }

    bool read_product_context() {
        const std::string institution(account::institution.get(r_.account));
        const std::string product_code(account::product.get(r_.account));
        const std::string currency_code(account::currency.get(r_.account));
        r_.product_in_hand = institution + product_code + currency_code;

        product::institution_code.set(r_.product, institution);
        product::product_code.set(r_.product, product_code);
        product::currency_code.set(r_.product, currency_code);
        const int status = f_.access(c_, "OAHOA01", rm::kGetEqual, r_.product, {r_.product_key}, 0, -2);
        if (status == rm::kNotOpen || status == rm::kKeyNotFound) {
            ca::message_code.set(c_, std::int64_t{2410});  // left for the caller, not shown
            r_.product.fill('0');
        } else if (status != rm::kOk) {
            return failed("OAHOA01", rm::kGetEqual, status);
        }
        r_.currency_name = std::string(product::currency_name.get(r_.product));

        r_.currency_symbol = currency_code;
        if (currency_code == "000") {
            r_.currency_symbol = std::string(ca::national_currency_symbol3.get(c_));
        } else {
            currency::institution_code.set(r_.currency, institution);
            currency::currency_code.set(r_.currency, currency_code);
            if (f_.access(c_, "FCONA15", rm::kGetEqual, r_.currency, {r_.currency_key}, 0, -2) == rm::kOk)
                r_.currency_symbol = std::string(currency::symbol.get(r_.currency));
        }

        product_class::institution_code.set(r_.product_class, institution);
        product_class::product_code.set(r_.product_class, product_code);
        if (f_.access(c_, "OAHOA50", rm::kGetEqual, r_.product_class, {r_.class_key}, 0, -2) != rm::kOk) {
            product_class::product_class.set(r_.product_class, "01");
            product_class::description.set(r_.product_class, "DEPOSITOS");
        }
        r_.class_description = std::string(product_class::description.get(r_.product_class));
        r_.fixed_term = product_class::product_class.equals(r_.product_class, product_class::kFixedTerm);
        return true;
    }

    static std::string amount_text(const Decimal& value) {
        return edit::numeric(value, kAmount) + (value.is_negative() ? "- " : "  ");
    }

    void heading_lines() {
        const fld::CBytes a = r_.account;
        const std::string account_text = account::listing_key(a);
        write_line("02", edit::PrintLine(position::kTextWidth)
                             .put(0, std::string_view(r_.class_description).substr(0, 23))
                             .put(23, account_text)
                             .put(43, account::holder_name.get(a).substr(0, 37)));
        if (!r_.fixed_term) return;
        // The rate's first six of eight digits: 3 integer and 3 decimal.
        const Decimal rate = account::account_rate.get(a);
        const Decimal shown(rate.units_at(3) % 1000000, 3);
        write_line("01", edit::PrintLine(position::kTextWidth)
                             .put(25, "VTO. :  " + edit::date_slashed(account::maturity_date.text(a), false))
                             .put(45, "T.INTERES :")
                             .put(57, edit::numeric(shown, "ZZZ.999"))
                             .put(64, "  PLAZO :")
                             .put(74, edit::numeric(account::term_days.get(a), "ZZZ9")));
    }

    void amount_line(std::string_view label, const Decimal& value, bool book_balance) {
        edit::PrintLine l(position::kTextWidth);
        if (book_balance) {
            l.put(5, std::string_view(r_.currency_name).substr(0, 19));
            l.put(39, edit::date_slashed(account::last_operation_date.text(r_.account), true));
        }
        l.put(24, label).put(53, r_.currency_symbol).put(57, amount_text(value));
        write_line("01", l);
    }

    void amount_lines() {
        const Decimal held = account::held_amount.get(r_.account);
        amount_line("SALDO CONTABLE ", account::balance.get(r_.account), true);
        if (held.is_zero()) return;
        amount_line("     RETENCION ", held, false);
        write_line("01", edit::PrintLine(position::kTextWidth).fill(58, 77, '-'));
        amount_line("    DISPONIBLE ", account::available_balance(r_.account), false);
    }

    bool interest_line() {
        fld::Bytes mode = request_.subspan(position::request::fixed_term_mode.offset, 2);
        std::uint8_t kept_mode[2];
        std::memcpy(kept_mode, mode.data(), sizeof kept_mode);
        interest_call::accrue(interest_call::Items{c_, r_.product, r_.account, r_.product_class,
                                         fld::Bytes(r_.work_amount.bytes, interest_call::kWorkAmountSize), mode,
                                         fld::Bytes(r_.engine_item, 2)});
        std::memcpy(mode.data(), kept_mode, sizeof kept_mode);
        ca::enter_program(c_, kProgram);
        if (!ca::ok(c_)) return false;  // the engine's own message stays
        const Decimal interest = r_.fixed_term
                                     ? schedule::interest_to_date(c_, f_, account::key.get(r_.account), r_.row)
                                     : account::accrued_interest.get(r_.account);
        amount_line("       INTERES ", interest, false);
        return true;
    }

    int read_movement(int function) {
        return f_.access(c_, "OAHOA04", function, r_.movement,
                         {r_.movement_keys[0], fld::Bytes(r_.movement_keys[1], movement::kKey3AreaSize),
                          fld::Bytes(r_.movement_keys[2], movement::kKey4AreaSize)},
                         0, -2);
    }

    void average_lines() {
        const std::string start = thirty_days_before(ca::process_date.text(c_));
        const std::string account_key(account::key.get(r_.account));
        Decimal charges(0, 2), credits(0, 2);
        std::int64_t charge_count = 0, credit_count = 0;
        std::memset(r_.movement.bytes, '0', 42);
        movement::account_key.set(r_.movement, account_key);
        movement::movement_date.set(r_.movement, Decimal::parse(start));
        int status = read_movement(rm::kGetGreaterOrEqual);
        // Each get-next moves one movement on; the walk ends on a status or
        // at another account.
        while (status == rm::kOk && movement::account_key.equals(r_.movement, account_key)) {
            if (!(movement::movement_date.text(r_.movement) < std::string_view(start))) {
                const std::string_view code = movement::movement_code.get(r_.movement);
                const bool credit = code == "01" || code == "05" || code == "06" || code == "21" || code == "22";
                (credit ? credits : charges) += movement::amount.get(r_.movement);
                ++(credit ? credit_count : charge_count);
            }
            status = read_movement(rm::kGetNext);
        }
        const std::string shown = edit::date_slashed(start, true);
        write_line("01", edit::PrintLine(position::kTextWidth)
                             .put(15, "PROMEDIO DESDE EL")
                             .put(33, shown)
                             .put(43, " CARGOS")
                             .put(51, ":")
                             .put(57, amount_text(average(charges, charge_count))));
        write_line("01", edit::PrintLine(position::kTextWidth)
                             .put(43, " ABONOS")
                             .put(51, ":")
                             .put(57, amount_text(average(credits, credit_count))));
    }

    static Decimal average(const Decimal& total, std::int64_t count) {
        if (count == 0) return Decimal(0, 2);
        return Decimal::divide(total, Decimal::integer(count), 2, Round::Cut);
    }

    // The process date less 30 calendar days; a process date that is no
    // date is kept as it stands.
    static std::string thirty_days_before(std::string_view process_date) {
        const auto d = dates::parse_yyyymmdd(process_date);
        if (!d) return std::string(process_date);
        return dates::yyyymmdd(dates::add_days(*d, -30));
    }

    // --- Close-down -----------------------------------------------------------

    int close_down() {
        run::close_files(c_, f_,
                         {{"OAHOA01", r_.product, {r_.product_key}},
                          {account::file_routine(c_),
                           r_.account,
                           {r_.account_areas.key2, r_.account_areas.key3, r_.account_areas.key4, r_.account_areas.key5,
                            r_.account_areas.key6, r_.account_areas.key7}},
                          {"OAHOA04",
                           r_.movement,
                           {r_.movement_keys[0], fld::Bytes(r_.movement_keys[1], movement::kKey3AreaSize),
                            fld::Bytes(r_.movement_keys[2], movement::kKey4AreaSize)}},
                          {"OAHOA50", r_.product_class, {r_.class_key}},
                          {"OAHOA87", r_.row},
                          {kRelations, r_.relation, {r_.relation_key}},
                          {"FCONA15", r_.currency, {r_.currency_key}}});
        return run::finish(c_, f_);
    }

    ca::CommonArea c_;
    fld::Bytes client_;
    fld::Bytes request_;
    run::Frame& f_;
    Run& r_;
};

int oahor154(call_args::Args args, Working& w) {
    if (args.empty() || args[0].size < ca::kSize) return 1;
    ca::CommonArea c = ca::from_args(args);
    if (args.size() < 3 || args[1].size < client::second_document.offset + client::second_document.width ||
        args[2].size < position::request::kReadExtent) {
        ca::fail(c, "OAHOR154: llamada sin el registro del cliente y la solicitud");
        return 1;
    }
    run::start_up(c, w.frame, kProgram);
    w.run = Run{};
    return Position(c, args[1].bytes(), args[2].bytes(), w).run();
}

}  // namespace
}  // namespace vq::statements

VQ_PROGRAM(OAHOR154, vq::statements::Working, vq::statements::oahor154)

// OAHOT169A (also called OHAOT169A): applies or lifts a tax-entity
// attachment on all the savings accounts of one holder.
//
// Applying records the attachment in OAHOA104 and spreads the attached
// amount over the holder's accounts as reason-"03" holds (OAHOA05), each
// no larger than the account's available balance, recomputing every
// account's held amount on the way.  Lifting marks the active attachment
// row lifted, releases every reason-"03" hold of the holder's accounts
// (whichever attachment placed it), writes one account event per released
// hold into OAHOA85 and recomputes each account's held amount.  Every
// insert and update is imaged to the record-image log under program id
// "OHAOT169A".
//
// Items: common area; holder identification (document type X(3) at 0,
// document number X(18) at 58; at least 76 bytes); action X ("L" lifts,
// anything else applies); attachment date 9(8); attached amount packed
// S9(13)V99 (8 bytes); expiry date 9(8), "00000000" none; attachment text
// X(50).
//
// The savings files keep a 2-character document type: its first two
// characters key every search, and a stored row or account is the
// holder's only when its type followed by a blank equals the 3-character
// type passed (so a type whose third character is not blank matches
// nothing).
//
// The accounts of the holder are read on the account file's key 5
// (institution, document type and number); one whose next period-end date
// is above "99999900" is passed over untouched by both actions.
//
// All or nothing: one apply or one lift is one record-manager transaction
// (or part of the caller's, when one is open).  A result that no step
// expects (84 locked included), a refused write, or a request that cannot
// be read (an amount that is not a packed number or is negative, a date
// that is not a date) ends the request with nothing of it kept, the error
// flag '1' and a message naming the routine, the function, the result and
// the account or holder; the run log records the run either way.
//
// Mended where the procedure as first written went wrong:
//   * a later apply that lowers the attached amount below the holds
//     already placed gave a negative hold amount, inserted as a negative
//     hold and added to the held amount: a hold is written only for an
//     amount above zero;
//   * an account whose balance did not exceed its held amount ended the
//     whole walk, leaving the holder's later accounts neither held nor
//     restamped: it is passed over like an account with nothing left to
//     hold (restamped, its recomputed held amount written) and the walk
//     goes on.
#include <cstring>
#include <string>

#include "layouts/account_event_record.h"
#include "layouts/account_record.h"
#include "layouts/attachment_record.h"
#include "layouts/common_area.h"
#include "layouts/dates.h"
#include "layouts/hold_record.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "procedures/account_file.h"
#include "procedures/failure.h"
#include "procedures/holds.h"
#include "procedures/integra_log.h"
#include "procedures/run_frame.h"
#include "procedures/transaction.h"

namespace vq::holds_utilities {
namespace {

constexpr std::string_view kProgram = "OAHOT169A";       // in messages
constexpr std::string_view kCurrentName = "OHAOT169a";   // current program name, run record
constexpr std::string_view kImageProgram = "OHAOT169A";  // record images
constexpr std::string_view kAttachments = "OAHOA104";
constexpr std::string_view kEvents = "OAHOA85";
constexpr std::string_view kAccountImage = account::kImageRoutine;  // also for OAHOA110
constexpr int kHolderKey = 5;

constexpr std::size_t kHolderIdentificationSize = 76;
constexpr std::size_t kDocumentNumberOffset = 58;

struct Working {
    run::Frame frame;
    integra::Log log;
    tx::Unit unit;
    attachment::Record row;
    account::Record account;
    account_file::KeyAreas account_keys;
    holds::HoldArea hold;
    account_event::Record event;
};

// The request as the caller passed it.
struct Request {
    std::string type3;            // document type, 3 characters
    std::string number;           // document number, 18 characters
    bool lift = false;
    std::uint8_t date[8];         // attachment date
    Decimal amount{0, 2};         // attached amount
    std::uint8_t expiry[8];       // expiry date
    std::uint8_t text[50];
};

// What ended a request that did not complete.
struct Failure {
    std::string_view routine;
    int function = 0;
    int status = 0;
    std::string where;  // the account, or the holder
    explicit operator bool() const { return status != 0; }
};

bool is_date(const std::uint8_t* d) {
    return dates::parse_yyyymmdd(std::string_view(reinterpret_cast<const char*>(d), 8)).has_value();
}

class Attachment {
public:
    Attachment(ca::CommonArea c, Working& w, const Request& r) : c_(c), w_(w), r_(r), routine_(account_file::routine(c)) {}

    Failure run() { return r_.lift ? lift() : apply(); }

private:
    std::string_view institution() const { return ca::institution_code.get(c_); }
    std::string holder_text() const { return fld::trimmed(r_.type3) + " " + fld::trimmed(r_.number); }

    // A stored type of 2 characters is the holder's when, followed by a
    // blank, it equals the type of the request.
    bool is_holder(std::string_view inst, std::string_view type2, std::string_view number) const {
        return inst == institution() && std::string(type2) + " " == r_.type3 && number == r_.number;
    }

    Failure failed(std::string_view routine, int function, int status, std::string where) const {
        return {routine, function, status, std::move(where)};
    }

    // --- The active attachment row -------------------------------------------

    // Reads the rows of the holder from the first one on; `found` tells
    // whether the area now holds the holder's active row.
    Failure find_active(bool& found) {
        found = false;
        attachment::Record& row = w_.row;
        std::memset(row.bytes, '0', attachment::kKeySize);
        attachment::institution.set(row, institution());
        attachment::document_type.set(row, std::string_view(r_.type3).substr(0, 2));
        attachment::document_number.set(row, r_.number);
        int function = rm::kGetGreaterOrEqual;
        // Each read moves one row on; the walk ends at the holder's last row.
        for (;;) {
            const int result = w_.frame.access(c_, kAttachments, function, row.span());
            if (result == rm::kEndOfFile || (result == rm::kNotOpen && function == rm::kGetGreaterOrEqual))
                return {};
            if (result != rm::kOk) return failed(kAttachments, function, result, holder_text());
            if (!is_holder(attachment::institution.get(row), attachment::document_type.get(row),
                           attachment::document_number.get(row)))
                return {};
            if (attachment::state.equals(row, attachment::kActive)) {
                found = true;
                return {};
            }
            function = rm::kGetNext;
        }
    }

    void stamp_row() {
        attachment::Record& row = w_.row;
        attachment::change_time.set(row, Decimal::parse(host::now().time));
        attachment::stamp_user.set(row, ca::user_number.get(c_));
        attachment::stamp_station.set(row, ca::station_number.get(c_));
        attachment::stamp_marker.set(row, "1");
        attachment::stamp_date.set(row, ca::process_date.get(c_));
    }

    // --- The holder's accounts -------------------------------------------------

    // Walks the holder's accounts on key 5, handing each account to be
    // worked to `work`; accounts without a next period are passed over.
    template <class Work>
    Failure walk_accounts(Work work) {
        std::memset(w_.account_keys.key5, ' ', sizeof w_.account_keys.key5);
        fld::Bytes key5(w_.account_keys.key5, sizeof w_.account_keys.key5);
        fld::text_set(key5.subspan(0, 4), institution());
        fld::text_set(key5.subspan(4, 2), std::string_view(r_.type3).substr(0, 2));
        fld::text_set(key5.subspan(6, 18), r_.number);
        int function = rm::kGetGreaterOrEqual;
        // Each read moves one account on along key 5; the walk ends at the
        // holder's last account.
        for (;;) {
            const int result = account_file::call(c_, w_.frame, function, w_.account, w_.account_keys, kHolderKey, 0);
            if (result == rm::kNotOpen || result == rm::kEndOfFile) return {};
            if (result != rm::kOk) return failed(routine_, function, result, holder_text());
            if (!is_holder(account::institution.get(w_.account), account::holder_document_kind.get(w_.account),
                           account::holder_document_number.get(w_.account)))
                return {};
            if (account::next_period_end_date.text(w_.account) <= "99999900")
                if (Failure f = work()) return f;
            function = rm::kGetNext;
        }
    }

    std::string account_text() const { return account::display_key(w_.account); }

    void image(std::string_view routine, std::string_view kind, fld::CBytes record) {
        integra::log_write(c_, w_.frame.rm, w_.log, kind, routine, kImageProgram, record);
    }

    Failure rewrite_account() {
        account::Record& a = w_.account;
        account::stamp_user.set(a, ca::user_number.get(c_));
        account::stamp_station.set(a, ca::station_number.get(c_));
        account::stamp_time.set(a, Decimal::parse(host::now().time));
        account::stamp_marker.set(a, "1");
        account::stamp_date.set(a, ca::process_date.get(c_));
        const int result = account_file::call(c_, w_.frame, rm::kUpdate, a, w_.account_keys, kHolderKey, 0);
        if (result != rm::kOk) return failed(routine_, rm::kUpdate, result, account_text());
        image(kAccountImage, integra::kUpdated, a);
        return {};
    }

    // --- Apply -----------------------------------------------------------------

    Failure apply() {
        bool active = false;
        if (Failure f = find_active(active)) return f;
        attachment::Record& row = w_.row;
        if (!active) {
            row = attachment::Record();
            std::memset(row.bytes, '0', attachment::kKeySize);
            attachment::institution.set(row, institution());
            attachment::document_type.set(row, std::string_view(r_.type3).substr(0, 2));
            attachment::document_number.set(row, r_.number);
        }
        std::memcpy(row.bytes + attachment::attachment_date.offset, r_.date, 8);
        attachment::attached_amount.set(row, r_.amount);
        std::memcpy(row.bytes + attachment::expiry_date.offset, r_.expiry, 8);
        std::memcpy(row.bytes + attachment::text.offset, r_.text, 50);
        held_so_far_ = Decimal(0, 2);

        if (Failure f = walk_accounts([&] { return hold_account(); })) return f;

        attachment::held_so_far.set(row, held_so_far_);
        attachment::state.set(row, attachment::kActive);
        stamp_row();
        const int function = active ? rm::kUpdate : rm::kInsert;
        const int result = w_.frame.access(c_, kAttachments, function, row.span());
        if (result != rm::kOk) return failed(kAttachments, function, result, holder_text());
        image(kAttachments, active ? integra::kUpdated : integra::kInserted, row);
        return {};
    }

    // One account of the apply: its held amount recomputed from its holds,
    // then a hold for what is left of the attachment, up to its available
    // balance.
    Failure hold_account() {
        account::Record& a = w_.account;
        const std::string key(account::key.get(a));
        Decimal held(0, 2);
        holds::Failure walk = holds::walk_account(c_, w_.frame, w_.hold, key, [&](holds::HoldArea& h) {
            if (!hold::is_active(h.record)) return holds::Failure{};
            const Decimal amount = hold::held_amount.get(h.record);
            held += amount;
            if (hold::reason.equals(h.record, hold::kReasonAttachment)) held_so_far_ += amount;
            return holds::Failure{};
        });
        if (walk) return failed(holds::kRoutine, walk.function, walk.status, account_text());

        const Decimal balance = account::balance.get(a);
        if (balance > held) {
            const Decimal available = balance - held;
            const Decimal outstanding = r_.amount - held_so_far_;
            const Decimal amount = available < outstanding ? available : outstanding;
            if (amount.signum() > 0) {
                held += amount;
                held_so_far_ += amount;
                if (Failure f = place_hold(key, amount)) return f;
            }
        }
        account::held_amount.set(a, held);
        return rewrite_account();
    }

    Failure place_hold(const std::string& account_key, const Decimal& amount) {
        hold::Record& h = w_.hold.record;
        h = hold::Record();
        hold::account_key.set(h, account_key);
        if (std::memcmp(r_.expiry, "00000000", 8) == 0)
            hold::expiry_date.set(h, Decimal::parse(hold::kNoExpiry));
        else
            std::memcpy(h.bytes + hold::expiry_date.offset, r_.expiry, 8);
        std::memcpy(h.bytes + hold::hold_date.offset, r_.date, 8);
        hold::sub_code.set(h, "00");
        hold::reason.set(h, hold::kReasonAttachment);
        hold::reference.set(h, "000000");
        hold::cheque_bank.set(h, std::int64_t{0});
        hold::state.set(h, hold::kPlaced);
        hold::held_amount.set(h, amount);
        hold::loan_reference.fill(h, '0');
        holds::stamp(c_, h);
        int result = w_.hold.call(c_, w_.frame, rm::kInsert);
        if (result == rm::kOk) {
            image(holds::kRoutine, integra::kInserted, h);
            return {};
        }
        if (result != rm::kDuplicateKey) return failed(holds::kRoutine, rm::kInsert, result, account_text());
        // A hold of the same key exists: it is made active again with the
        // new amount.
        result = w_.hold.call(c_, w_.frame, rm::kGetEqual);
        if (result != rm::kOk) return failed(holds::kRoutine, rm::kGetEqual, result, account_text());
        hold::state.set(h, hold::kPlaced);
        hold::held_amount.set(h, amount);
        holds::stamp(c_, h);
        result = w_.hold.call(c_, w_.frame, rm::kUpdate);
        if (result != rm::kOk) return failed(holds::kRoutine, rm::kUpdate, result, account_text());
        image(holds::kRoutine, integra::kUpdated, h);
        return {};
    }

    // --- Lift ------------------------------------------------------------------

    Failure lift() {
        bool active = false;
        if (Failure f = find_active(active)) return f;
        if (!active) return {};
        attachment::state.set(w_.row, attachment::kLifted);
        stamp_row();
        const int result = w_.frame.access(c_, kAttachments, rm::kUpdate, w_.row.span());
        if (result != rm::kOk) return failed(kAttachments, rm::kUpdate, result, holder_text());
        image(kAttachments, integra::kUpdated, w_.row);
        return walk_accounts([&] { return release_account(); });
    }

    // One account of the lift: every reason-"03" hold released with its
    // event, the held amount recomputed from the other active holds.
    Failure release_account() {
        account::Record& a = w_.account;
        const std::string key(account::key.get(a));
        Decimal held(0, 2);
        Failure step_failure;
        holds::Failure walk = holds::walk_account(c_, w_.frame, w_.hold, key, [&](holds::HoldArea& h) {
            if (!hold::is_active(h.record)) return holds::Failure{};
            if (!hold::reason.equals(h.record, hold::kReasonAttachment)) {
                held += hold::held_amount.get(h.record);
                return holds::Failure{};
            }
            step_failure = release_hold(h);
            return step_failure ? holds::Failure{step_failure.function, step_failure.status} : holds::Failure{};
        });
        if (step_failure) return step_failure;
        if (walk) return failed(holds::kRoutine, walk.function, walk.status, account_text());
        account::held_amount.set(a, held);
        return rewrite_account();
    }

    Failure release_hold(holds::HoldArea& h) {
        account_event::Record& e = w_.event;
        e = account_event::Record();
        std::memcpy(e.bytes, h.record.bytes, hold::kKey0Size);
        account_event::text.set(e, account_event::kAttachmentLifted);
        account_event::stamp_user.set(e, ca::user_number.get(c_));
        account_event::stamp_station.set(e, ca::station_number.get(c_));
        account_event::stamp_marker.set(e, "1");
        account_event::stamp_time.set(e, Decimal::parse(host::now().time));
        account_event::stamp_date.set(e, ca::process_date.get(c_));
        int result = w_.frame.access(c_, kEvents, rm::kInsert, e.span());
        if (result == rm::kOk)
            image(kEvents, integra::kInserted, e);
        else if (result != rm::kDuplicateKey)  // the event of this hold key exists
            return failed(kEvents, rm::kInsert, result, account_text());

        hold::state.set(h.record, hold::kReleased);
        holds::stamp(c_, h.record);
        result = h.call(c_, w_.frame, rm::kUpdate);
        if (result != rm::kOk) return failed(holds::kRoutine, rm::kUpdate, result, account_text());
        image(holds::kRoutine, integra::kUpdated, h.record);
        return {};
    }

    ca::CommonArea c_;
    Working& w_;
    const Request& r_;
    std::string_view routine_;
    Decimal held_so_far_{0, 2};
};

// The items of the call; false with the message when they cannot be read.
bool read_request(call_args::Args args, Request& r, std::string& problem) {
    const std::size_t sizes[] = {ca::kSize, kHolderIdentificationSize, 1, 8, 8, 8, 50};
    if (args.size() < std::size(sizes)) {
        problem = "lista de argumentos no valida";
        return false;
    }
    for (std::size_t i = 0; i < std::size(sizes); ++i)
        if (args[i].data == nullptr || args[i].size < sizes[i]) {
            problem = "lista de argumentos no valida";
            return false;
        }
    const char* holder = reinterpret_cast<const char*>(args[1].data);
    r.type3.assign(holder, 3);
    r.number.assign(holder + kDocumentNumberOffset, 18);
    r.lift = args[2].data[0] == 'L';
    std::memcpy(r.date, args[3].data, 8);
    std::memcpy(r.expiry, args[5].data, 8);
    std::memcpy(r.text, args[6].data, 50);
    if (r.lift) return true;
    bool valid = true;
    r.amount = fld::packed_get(fld::CBytes(args[4].data, 8), 2, &valid);
    if (!valid || r.amount.is_negative()) {
        problem = "importe del embargo no valido";
        return false;
    }
    if (!is_date(r.date)) {
        problem = "fecha del embargo no valida";
        return false;
    }
    if (std::memcmp(r.expiry, "00000000", 8) != 0 && !is_date(r.expiry)) {
        problem = "fecha de vencimiento del embargo no valida";
        return false;
    }
    return true;
}

int oahot169a(call_args::Args args, Working& w) {
    if (args.empty() || args[0].data == nullptr || args[0].size < ca::kSize) return 3;
    ca::CommonArea c = ca::from_args(args);
    run::start_up(c, w.frame, kCurrentName, {.enter_program_name = false});
    ca::enter_program(c, kCurrentName);

    Request request;
    std::string problem;
    if (!read_request(args, request, problem)) {
        ca::fail(c, std::string(kProgram) + ": " + problem);
        return run::finish(c, w.frame);
    }

    const auto close_all = [&] {
        run::close_files(c, w.frame,
                         {account_file::to_close(c, w.account, w.account_keys),
                          w.hold.to_close(),
                          {kEvents, w.event.span()},
                          {kAttachments, w.row.span()}});
        integra::close_step(c, w.frame.rm, w.log);
        return run::finish(c, w.frame);
    };
    // A thrown error rolls the attachment back, closes the files and stamps
    // the run's end before it leaves.
    return failure::with_close_down(
        [&] {
            Failure failure;
            if (const int begun = w.unit.begin(c); begun != rm::kOk) {
                failure = {"TRANSACCION", rm::kBeginTransaction, begun, {}};
            } else {
                failure = Attachment(c, w, request).run();
                if (failure) {
                    w.unit.abort(c);
                } else if (const int ended = w.unit.commit(c); ended != rm::kOk) {
                    failure = {"TRANSACCION", rm::kEndTransaction, ended, {}};
                }
            }
            if (failure)
                failure::fail_status(c, kProgram, failure.routine, failure.function, failure.status, failure.where);
        },
        close_all,
        [&] {
            w.unit.abort(c);
            close_all();
        });
}

}  // namespace
}  // namespace vq::holds_utilities

VQ_PROGRAM(OAHOT169A, vq::holds_utilities::Working, vq::holds_utilities::oahot169a)
namespace {
const bool vq_alias_OHAOT169A = ::vq::host::register_alias("OHAOT169A", "OAHOT169A");
}

/*
 * Turns the movements of one account into lines of the work file, in two separate walks over the
 * same movement file. The first walk builds and inserts a line for each movement in the date
 * range; the second starts again at the account's earliest movement and sums up to the start date
 * for the opening line. Both walks share the movement and line areas of PreparationAreas, so a
 * line must be inserted before the next one is built. A failed access is flagged where it happens
 * and travels up as false, which stops the remaining steps. The cheque flag is read beforehand and
 * passed in, and closing the files is left to the caller.
 */
#include "programa/statements/statement_preparation.h"

#include <cstring>

#include "layouts/account_record.h"
#include "procedures/failure.h"

namespace vq::statements {
namespace {

namespace ln = statement::line;
namespace cn = statement::concepts;

constexpr std::string_view kMovements = "OAHOA04";
constexpr std::string_view kLines = "OAHOA24";
constexpr std::string_view kConcepts = "OAHOA96";

// An empty text also counts as all zeros, but a blank does not: "00000000" passes, "0000 000"
// fails.
bool all_zeros(std::string_view text) { return text.find_first_not_of('0') == std::string_view::npos; }

// Copies the bytes of a movement field into a line field of the same width.
template <class To, class From>
void copy_field(fld::Bytes line, const To&, fld::CBytes movement, const From&) {
    // Stops the build if the widths differ, since the copy would otherwise run into the next
    // field. The bytes go over unconverted, so both fields must also store their value in the same
    // form.
    static_assert(To::width == From::width);
    std::memcpy(line.data() + To::offset, movement.data() + From::offset, To::width);
}

bool shows_cheque_number(std::string_view code) { return code == "02" || code == "05" || code == "15"; }

// One walk over the account's movements from `date`, in key order.
class MovementWalk {
public:
    // The key and program name are kept as views, so their text must outlive the walk and must not
    // lie in the movement area, which the reads overwrite.
    MovementWalk(ca::CommonArea c, run::Frame& f, PreparationAreas& a, std::string_view account_key,
                 std::string_view program)
        : c_(c), f_(f), a_(a), key_(account_key), program_(program) {}

    // The first movement: get-greater-or-equal from the account key and
    // `date`, the rest of the 42 key bytes "0".  True while a movement of
    // the account is in hand.
    bool first(std::string_view date) {
        // The order matters: the zeros go in first, then the account and the date over them. A
        // date under 8 characters keeps zeros in its remaining places, and a longer one is cut.
        // With "00000000" the walk starts at the account's first movement.
        std::memset(a_.movement.bytes, '0', 42);
        movement::account_key.set(a_.movement, key_);
        std::memcpy(a_.movement.bytes + movement::movement_date.offset, date.data(), std::min<std::size_t>(date.size(), 8));
        return read(rm::kGetGreaterOrEqual);
    }
    bool next() { return read(rm::kGetNext); }
    bool failed() const { return failed_; }

private:
    // False means either that the walk is over or that a read failed, so callers must ask failed()
    // after the loop.
    bool read(int function) {
        const int status = f_.access(c_, kMovements, function, a_.movement,
                                     {a_.movement_key1, a_.movement_key3, a_.movement_key4}, 0, -2);
        if (status != rm::kOk) {
            if (!ends_walk_quietly(status)) {
                failure::fail_status(c_, program_, kMovements, function, status, account::display_key(key_bytes()));
                failed_ = true;
            }
            return false;
        }
        // A good read may already have reached the next account. That record is then in the
        // movement area, but false keeps the caller from using it.
        return movement::account_key.equals(a_.movement, key_);
    }
    fld::CBytes key_bytes() const {
        return fld::CBytes(reinterpret_cast<const std::uint8_t*>(key_.data()), key_.size());
    }

    ca::CommonArea c_;
    run::Frame& f_;
    PreparationAreas& a_;
    std::string_view key_;
    std::string_view program_;
    bool failed_ = false;
};

// Code "27": the account's own text for the description, when the concept
// file holds one.  False after a failed look-up (flagged).
bool look_up_concept(ca::CommonArea c, run::Frame& f, PreparationAreas& a, std::string_view program) {
    // The concept key is taken from the movement in hand, so this must run before the walk reads
    // on.
    cn::account_key.set(a.concept_record, movement::account_key.get(a.movement));
    cn::description.set(a.concept_record, movement::description.get(a.movement).substr(0, cn::description.width));
    const int status = f.access(c, kConcepts, rm::kGetEqual, a.concept_record, {}, 0, -2);
    if (status == rm::kOk) {
        // Replaces the text that make_movement_line has put in the line, so the look-up has to
        // come after it.
        ln::statement_text.set(a.line, cn::text.get(a.concept_record));
        return true;
    }
    // True means only that nothing failed: with no record or no open file, the line keeps the text
    // it had.
    if (status == rm::kNotOpen || status == rm::kKeyNotFound) return true;
    failure::fail_status(c, program, kConcepts, rm::kGetEqual, status, account::display_key(a.movement));
    return false;
}

// No status but kOk is accepted here, unlike the reads, where a few others end the work quietly.
bool insert_line(ca::CommonArea c, run::Frame& f, PreparationAreas& a, std::string_view program) {
    const int status = f.access(c, kLines, rm::kInsert, a.line, {}, 0, -1);
    if (status == rm::kOk) return true;
    failure::fail_status(c, program, kLines, rm::kInsert, status, account::display_key(a.line));
    return false;
}

bool prepare_movement_lines(ca::CommonArea c, run::Frame& f, PreparationAreas& a, fld::CBytes account, bool show_cheques,
                            const PreparationRules& rules) {
    const std::string_view key = account::key.get(account);
    MovementWalk walk(c, f, a, key, rules.program);
    for (bool more = walk.first(rules.start_date); more; more = walk.next()) {
        const std::string_view date = movement::movement_date.text(a.movement);
        // The dates are YYYYMMDD text, so comparing characters compares days. Both limits are
        // included: with an end date of 20260131 that day is kept and 20260201 skipped. A late
        // date is skipped rather than ending the loop, so the walk goes on to the account's last
        // movement.
        if (date < rules.start_date || (!rules.end_date.empty() && date > rules.end_date)) continue;
        make_movement_line(a.movement, account, show_cheques, a.line);
        if (rules.look_up_concepts && movement::movement_code.equals(a.movement, "27") &&
            !look_up_concept(c, f, a, rules.program))
            return false;
        if (!insert_line(c, f, a, rules.program)) return false;
    }
    // The loop also ends when a read fails, and without this test a partial set of lines would
    // pass as complete.
    return !walk.failed();
}

bool prepare_opening_line(ca::CommonArea c, run::Frame& f, PreparationAreas& a, fld::CBytes account,
                          const PreparationRules& rules) {
    const std::string_view key = account::key.get(account);
    Decimal credits(0, 2), charges(0, 2);
    MovementWalk walk(c, f, a, key, rules.program);
    for (bool more = walk.first("00000000"); more; more = walk.next()) {
        // Stopping here relies on the movements coming in date order. A movement on the start date
        // itself is left out of the sum, because it already has its own line.
        if (movement::movement_date.text(a.movement) >= rules.start_date) break;
        const Decimal amount = movement::amount.get(a.movement);
        if (is_credit_code(movement::movement_code.get(a.movement))) credits += amount;
        else charges += amount;
    }
    // After a failed read the sums are incomplete, so no opening line is written from them.
    if (walk.failed()) return false;
    // Credits of 150.00 and charges of 30.00 give 120.00; charges above the credits give a
    // negative balance. An account with no earlier movements still gets its line, with zero.
    make_opening_line(key, credits - charges, a.line);
    return insert_line(c, f, a, rules.program);
}

}  // namespace

PreparationAreas::PreparationAreas() {
    // Plain byte arrays start with undefined contents, so the key areas are blanked before any
    // access receives them.
    std::memset(class_key, ' ', sizeof class_key);
    std::memset(product_key, ' ', sizeof product_key);
    std::memset(movement_key1, ' ', sizeof movement_key1);
    std::memset(movement_key3, ' ', sizeof movement_key3);
    std::memset(movement_key4, ' ', sizeof movement_key4);
}

bool is_credit_code(std::string_view code) {
    for (std::string_view credit : {"01", "05", "21", "22", "25", "27", "30"})
        if (code == credit) return true;
    return false;
}

// The result depends on the operation as well as the code: "01" with kind "4" gives "ABONO
// PLANILLA" only when the operation is all zeros, and otherwise no text. Code "06" needs the zeros
// too, while "26" does not. The texts are literals, so the returned view stays valid.
std::string_view default_text(fld::CBytes m) {
    const std::string_view code = movement::movement_code.get(m);
    const std::string_view kind = movement::movement_kind.text(m);
    const bool no_operation = all_zeros(movement::operation.get(m));
    if (code == "01" && kind == "4" && no_operation) return "ABONO PLANILLA";
    if (code == "06" && no_operation) return "MANT.DE CUENTA";
    if (code == "26") return "MANT.DE CUENTA";
    if (code == "01" && kind == "0") return "ABONO INTERES";
    if (code == "02" && kind == "0") return "CARGO INTERES";
    if (code == "23") return "FOND.SEG.DEPOSITO";
    return {};
}

void make_movement_line(fld::CBytes m, fld::CBytes account, bool show_cheques, fld::Bytes line) {
    // Clears what the previous movement left in the shared area; a cheque number that is not
    // copied below therefore stays blank.
    std::memset(line.data(), ' ', ln::kSize);
    ln::account_key.set(line, account::key.get(account));
    copy_field(line, ln::movement_date, m, movement::movement_date);
    copy_field(line, ln::movement_time, m, movement::movement_time);
    copy_field(line, ln::debit_credit_class, m, movement::debit_credit_class);
    copy_field(line, ln::operation_number, m, movement::operation_number);
    copy_field(line, ln::movement_code, m, movement::movement_code);
    ln::sequence.fill(line, '0');
    // Skips the first two bytes of the operation and copies only the tail, which is why
    // copy_field, with its equal widths, does not serve here.
    std::memcpy(line.data() + ln::operation_tail.offset, m.data() + movement::operation.offset + 2, ln::operation_tail.width);
    const std::string_view description = movement::description.get(m);
    ln::statement_text.set(line, description.find_first_not_of(' ') == std::string_view::npos ? default_text(m)
                                                                                             : description);
    ln::amount.set(line, movement::amount.get(m));
    const std::string_view value_date = movement::operation_date.text(m);
    // A movement of 20260105 with operation date 20260105 or 00000000 gets a zero value date; with
    // 20260107 that date is kept.
    const bool no_value_date = all_zeros(value_date) || value_date == movement::movement_date.text(m);
    ln::value_date.set(line, no_value_date ? Decimal() : movement::operation_date.get(m));
    ln::previous_balance.set(line, account::balance.get(account));
    if (show_cheques && shows_cheque_number(movement::movement_code.get(m)))
        copy_field(line, ln::cheque_number, m, movement::operation_reference_4);
    copy_field(line, ln::office, m, movement::office);
    copy_field(line, ln::stamp_date, m, movement::stamp_date);
    copy_field(line, ln::stamp_user, m, movement::stamp_user);
}

void make_opening_line(std::string_view account_key, const Decimal& previous_balance, fld::Bytes line) {
    // Starts from zeros, not blanks as a movement line does, so the date, time, code and other
    // fields not set below hold "0" characters. The text and cheque number are then blanked, as
    // they would otherwise show rows of zeros.
    std::memset(line.data(), '0', ln::kSize);
    ln::account_key.set(line, account_key);
    ln::statement_text.fill(line, ' ');
    ln::amount.set(line, Decimal());
    ln::value_date.set(line, Decimal());
    ln::previous_balance.set(line, previous_balance);
    ln::cheque_number.fill(line, ' ');
}

bool read_cheque_flag(ca::CommonArea c, run::Frame& f, PreparationAreas& a, std::string_view program,
                      bool& show_cheques) {
    // The class key comes from a.account, so that record must be filled before the call.
    product_class::institution_code.set(a.product_class, account::institution.get(a.account));
    product_class::product_code.set(a.product_class, account::product.get(a.account));
    const int status = f.access(c, "OAHOA50", rm::kGetEqual, a.product_class, {a.class_key}, 0, -2);
    // The switch is looked at only after a good read, so what an earlier account left in the class
    // record cannot decide it. On any other status the flag is false, including a failure.
    show_cheques = status == rm::kOk && product_class::item_switch.equals(a.product_class, "S");
    if (status == rm::kOk || status == rm::kNotOpen || status == rm::kKeyNotFound) return true;
    failure::fail_status(c, program, "OAHOA50", rm::kGetEqual, status, account::display_key(a.account));
    return false;
}

void close_preparation_files(ca::CommonArea c, run::Frame& f, PreparationAreas& a) {
    auto& k = a.account_keys;
    // OAHOA86 has no area of its own here: it is closed with the same movement record and keys as
    // OAHOA04. The account file's routine name is asked from account_file at run time, not fixed
    // like the others.
    run::close_files(c, f,
                     {{"OAHOA01", a.product, {a.product_key}},
                      {account_file::routine(c), a.account, {k.key2, k.key3, k.key4, k.key5, k.key6, k.key7}},
                      {kMovements, a.movement, {a.movement_key1, a.movement_key3, a.movement_key4}},
                      {"OAHOA23", a.header},
                      {kLines, a.line},
                      {"OAHOA50", a.product_class, {a.class_key}},
                      {"OAHOA86", a.movement, {a.movement_key1, a.movement_key3, a.movement_key4}},
                      {kConcepts, a.concept_record}});
}

// The statuses are ignored, so a failed close is not flagged. The areas come from the caller, so a
// program without PreparationAreas can use it too.
void close_work_files(ca::CommonArea c, run::Frame& f, fld::Bytes header, fld::Bytes line) {
    f.access(c, "OAHOA23", rm::kClose, header, {}, 9999, -2);
    f.access(c, kLines, rm::kClose, line, {}, 9999, -2);
}

bool prepare_account(ca::CommonArea c, run::Frame& f, PreparationAreas& a, fld::CBytes account, bool show_cheques,
                     const PreparationRules& rules) {
    // The second step runs only if the first succeeds, so an account whose movement lines failed
    // gets no opening line. Both steps overwrite a.movement and a.line, so `account` must not lie
    // in either.
    return prepare_movement_lines(c, f, a, account, show_cheques, rules) && prepare_opening_line(c, f, a, account, rules);
}

}  // namespace vq::statements

// OAHOR99: the deposit-insurance debit notes, third step of the fund charge
// (OAHOR98 calls it at its normal end).
//
// Prints every note of the debit-note queue OAHOA35, from its lowest key to
// its end, one note of twenty 135-character lines, the note and its copy
// side by side from columns 6 and 76, three notes to a page
// (procedures/note_print.h): "cuenta por fondo seguro dep\xA2sito", the
// amount check-protected in 16 characters ("********1,234.50"), the last
// five digits of the note's voucher number (its office group's, written by
// OAHOR98) after "NOTA CARGO :", the
// common area's taxpayer number on every note.  Every note of the queue is
// printed with this wording; the queue is read, never emptied.  Spool
// "OAHOT32 " (the label the fund charge's notes have always carried),
// codes "15" and "135"; the report is opened even for an empty queue and
// ended and closed only when a note was printed.  At the normal end it
// calls OAHOR100, the charge posting, and cancels it.  Run log under
// "Oahor99".
//
// Where it goes beyond the procedure it replaces: a queue read or an
// institution read that fails (any result the print does not expect) ends
// the print with the error flag '1' and a message naming the routine,
// function and result; the charge is then not posted (OAHOR100 is not
// called), so the accounts are charged only once every note has printed.
#include <string>

#include "layouts/common_area.h"
#include "layouts/deposit_insurance_records.h"
#include "layouts/fee_records.h"
#include "layouts/system_records.h"
#include "platform/host/runtime.h"
#include "procedures/debit_notes.h"
#include "procedures/failure.h"
#include "procedures/note_print.h"
#include "procedures/run_frame.h"
#include "procedures/spool.h"
#include "procedures/transaction.h"
#include "programa/charges/deposit_insurance.h"

namespace vq::charges {
namespace {

constexpr std::string_view kProgram = "OAHOR99";
constexpr std::string_view kProgramName = "Oahor99";
constexpr std::string_view kReportLabel = "OAHOT32 ";
constexpr std::string_view kNextStep = "OAHOR100";
constexpr std::string_view kInstitutions = "SCONA03";
constexpr int kQueueMode = 0;

constexpr note_print::Layout kLayout{6, 76, "cuenta por fondo seguro dep\xA2sito", "*,***,***,***.**", {39, 39}, {55, 55}};

struct Working {
    run::Frame frame;
    spool::Report report;
    debit_note::Record note;
    institution::Record institution;
    std::string institution_code = "0000";  // of the name held
    std::string institution_name;           // 44
    int page_position = 0;                  // notes already on the page: 0, 1 or 2
    bool printed = false;
    tx::Unit unit;
};

class InsuranceNotes {
public:
    InsuranceNotes(ca::CommonArea c, call_args::Args args, Working& w)
        : c_(c), args_(args), block_(insurance::block_of(args)), w_(w) {}

    int run() {
        run::start_up(c_, w_.frame, kProgramName);
        ca::enter_program(c_, kProgram);
        return failure::with_close_down([&] { normal_end_ = !block_.empty() && print_queue(); }, [&] { return end(); });
    }

private:
    bool print_queue() {
        w_.report.set_program(kReportLabel, "15", static_cast<int>(note_print::kLineWidth));
        spool::open_report(c_, w_.frame, w_.report);
        w_.unit.begin(c_);  // one commit for the notes' lines; a begin that fails leaves each its own write
        int status = debit_notes::first(c_, w_.frame, w_.note, kQueueMode);
        if (status == rm::kNotOpen || status == rm::kEndOfFile) return true;
        int function = rm::kGetGreaterOrEqual;
        while (status == rm::kOk) {
            if (!print_note()) return false;
            function = rm::kGetNext;
            status = debit_notes::next(c_, w_.frame, w_.note, kQueueMode);
        }
        if (status == rm::kEndOfFile) return true;
        failure::fail_status(c_, kProgram, debit_notes::kQueue, function, status);
        return false;
    }

    // A missing institution (3, 4) prints its code.
    bool take_institution() {
        const std::string code(debit_note::institution_code.get(w_.note));
        if (code == w_.institution_code) return true;
        institution::institution_code.set(w_.institution, code);
        institution::printed_name.set(w_.institution, code + std::string(40, ' '));
        const int status = w_.frame.access(c_, kInstitutions, rm::kGetEqual, w_.institution, {}, 0, -2);
        if (status != rm::kOk && status != rm::kNotOpen && status != rm::kKeyNotFound) {
            failure::fail_status(c_, kProgram, kInstitutions, rm::kGetEqual, status);
            return false;
        }
        w_.institution_name = std::string(institution::printed_name.get(w_.institution));
        w_.institution_code = code;
        return true;
    }

    bool print_note() {
        if (!take_institution()) return false;
        const std::string words =
            note_print::amount_in_words(c_, debit_note::amount.get(w_.note), {}, debit_note::currency_name.get(w_.note));
        ca::enter_program(c_, kProgram);
        // The voucher number of the note's own office group, which OAHOR98
        // wrote into the note: the block keeps only the last group's.
        const std::string number(debit_note::operation_number.get(w_.note).substr(1, 5));
        const note_print::Heading heading{w_.institution_name, ca::institution_taxpayer_number.get(c_),
                                          ca::is_practice(c_), number};
        w_.printed = true;
        const note_print::Lines lines = note_print::note_lines(kLayout, heading, w_.note, words);
        for (int i = 0; i < note_print::kLinesPerNote; ++i)
            spool::write_line(c_, w_.frame, w_.report, i == 0 && w_.page_position == 0 ? "99" : "01", lines[i]);
        if (++w_.page_position >= note_print::kNotesPerPage) w_.page_position = 0;
        return true;
    }

    int end() {
        if (w_.printed) {
            spool::record_totals(c_, w_.frame, w_.report);
            spool::close_report(c_, w_.frame, w_.report);
        }
        const int status = w_.unit.commit(c_);
        if (status != rm::kOk) {
            failure::fail_status(c_, kProgram, "BTRV", rm::kEndTransaction, status);
            normal_end_ = false;
        }
        if (normal_end_) {
            insurance::call_step(kNextStep, args_);
            ca::enter_program(c_, kProgram);
        }
        debit_notes::close_queue(c_, w_.frame, w_.note);
        w_.frame.access(c_, kInstitutions, rm::kClose, w_.institution, {}, debit_notes::kFinalCloseKeyNumber, 0);
        return run::finish(c_, w_.frame);
    }

    ca::CommonArea c_;
    call_args::Args args_;
    fld::Bytes block_;
    Working& w_;
    bool normal_end_ = false;
};

int oahor99(call_args::Args args, Working& w) {
    if (args.empty() || args[0].size < ca::kSize) return 1;
    InsuranceNotes notes(ca::from_args(args), args, w);
    return notes.run();
}

}  // namespace
}  // namespace vq::charges

VQ_PROGRAM(OAHOR99, vq::charges::Working, vq::charges::oahor99)

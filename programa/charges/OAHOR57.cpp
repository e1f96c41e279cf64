// OAHOR57: the maintenance-charge debit notes.
//
// Prints every note of the debit-note queue OAHOA35, from its lowest key to
// its end (account order, and within one account the order written), one
// note of twenty 135-character lines per row, the note and its copy side by
// side, three notes to a page (procedures/note_print.h).  The fee runs call
// it at their normal end with the common area only, having set the context
// word: "INMOVILIZADAS" and 39 blanks (compared over the whole 52
// characters) gives the title "N.CARGO MANT.CTA.INMOVILIZADAS", anything
// else "N.CARGO MANT.CUENTA".  The context word is blanked on entry.  The
// queue is read, never updated or emptied: every call prints every note it
// holds.
//
// Spool "OAHOR57 ", codes "15" and "135"; the report is opened even for an
// empty queue and closed only when a note was printed.  Run log under
// "Oahor57".  Its callers cancel it after the call.  The report's lines
// are stored in one record-manager transaction (or the caller's), committed
// at the end whatever ended the print: twenty lines a note make one durable
// write, not thousands, and a print that stopped keeps what it printed.
//
// Where it goes beyond the procedure it replaces: a read of the queue that
// fails after the first note (any result but 0 and 9) no longer ends the
// printing as if the queue had ended; it ends it with the error flag and a
// message naming the routine, function and result.  A first read answering
// 3 or 9 is an empty queue and stays a silent end.
#include <cstring>
#include <string>

#include "layouts/common_area.h"
#include "layouts/fee_records.h"
#include "layouts/system_records.h"
#include "platform/host/runtime.h"
#include "procedures/debit_notes.h"
#include "procedures/failure.h"
#include "procedures/note_print.h"
#include "procedures/run_frame.h"
#include "procedures/spool.h"
#include "procedures/transaction.h"

namespace vq::charges {
namespace {

constexpr std::string_view kProgram = "OAHOR57";
constexpr std::string_view kProgramName = "Oahor57";
constexpr std::string_view kReportLabel = "OAHOR57 ";
constexpr std::string_view kInstitutions = "SCONA03";
constexpr int kQueueMode = -2;
constexpr std::size_t kKeptDescription = 79;

constexpr std::string_view kDormantContext = "INMOVILIZADAS";
constexpr std::string_view kDormantTitle = "N.CARGO MANT.CTA.INMOVILIZADAS";
constexpr std::string_view kTitle = "N.CARGO MANT.CUENTA";

// The maintenance-fee note: copies from columns 5 and 75, the operation
// number as six digits.
constexpr note_print::Layout kLayout{5, 75, "cuenta por mantenimiento de cuenta", "Z,ZZZ,ZZZ,ZZ9.99", {39, 38}, {55, 54}};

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

class NotePrint {
public:
    NotePrint(ca::CommonArea c, Working& w) : c_(c), w_(w) {}

    int run() {
        run::start_up(c_, w_.frame, kProgramName);
        return failure::with_close_down(
            [&] {
                open_report();
                print_queue();
            },
            [&] { return end(); });
    }

private:
    // The spool takes its title from the run description; the caller's
    // description is put back afterwards (its first 79 characters).
    void open_report() {
        std::string kept(ca::run_description.get(c_).substr(0, kKeptDescription));
        ca::run_description.set(c_, ca::context_is(c_, kDormantContext) ? kDormantTitle : kTitle);
        ca::clear_context(c_);
        w_.report.set_program(kReportLabel, "15", static_cast<int>(note_print::kLineWidth));
        spool::open_report(c_, w_.frame, w_.report);  // it creates the spool files it needs first
        w_.unit.begin(c_);  // a begin that fails leaves each line its own write
        ca::run_description.set(c_, kept);
    }

    void print_queue() {
        int status = debit_notes::first(c_, w_.frame, w_.note, kQueueMode);
        if (status != rm::kOk) return;  // an empty queue (3, 9), or nothing readable
        // Each get-next moves one note on; the queue ends on a status.
        while (status == rm::kOk) {
            print_note();
            status = debit_notes::next(c_, w_.frame, w_.note, kQueueMode);
        }
        if (status != rm::kEndOfFile)
            failure::fail_status(c_, kProgram, debit_notes::kQueue, rm::kGetNext, status);
    }

    void take_institution() {
        const std::string code(debit_note::institution_code.get(w_.note));
        if (code == w_.institution_code) return;
        institution::institution_code.set(w_.institution, code);
        institution::printed_name.set(w_.institution, code + std::string(40, ' '));
        w_.frame.access(c_, kInstitutions, rm::kGetEqual, w_.institution, {}, 0, -2);  // result not tested
        w_.institution_name = std::string(institution::printed_name.get(w_.institution));
        w_.institution_code = code;
    }

    void print_note() {
        take_institution();
        const std::string words = note_print::amount_in_words(
            c_, debit_note::amount.get(w_.note), debit_note::currency.get(w_.note),
            debit_note::currency_name.get(w_.note));
        ca::enter_program(c_, kProgram);
        const std::string number = number_text();
        const note_print::Heading heading{w_.institution_name, ca::institution_taxpayer_number.get(c_),
                                          ca::is_practice(c_), number};
        const note_print::Lines lines = note_print::note_lines(kLayout, heading, w_.note, words);
        for (int i = 0; i < note_print::kLinesPerNote; ++i)
            spool::write_line(c_, w_.frame, w_.report, i == 0 && w_.page_position == 0 ? "99" : "01", lines[i]);
        w_.printed = true;
        if (++w_.page_position >= note_print::kNotesPerPage) w_.page_position = 0;
    }

    // Six digits, a leading zero in the first position printed as a blank.
    std::string number_text() const {
        std::string n(debit_note::operation_number.get(w_.note));
        if (n[0] == '0') n[0] = ' ';
        return n;
    }

    int end() {
        if (w_.printed) {
            spool::record_totals(c_, w_.frame, w_.report);
            spool::close_report(c_, w_.frame, w_.report);
        }
        debit_notes::close_queue(c_, w_.frame, w_.note);
        w_.frame.access(c_, kInstitutions, rm::kClose, w_.institution, {}, debit_notes::kFinalCloseKeyNumber, 0);
        const int status = w_.unit.commit(c_);
        if (status != rm::kOk) failure::fail_status(c_, kProgram, "BTRV", rm::kEndTransaction, status);
        return run::finish(c_, w_.frame);
    }

    ca::CommonArea c_;
    Working& w_;
};

int oahor57(call_args::Args args, Working& w) {
    if (args.empty() || args[0].size < ca::kSize) return 1;
    ca::CommonArea c = ca::from_args(args);
    NotePrint print(c, w);
    return print.run();
}

}  // namespace
}  // namespace vq::charges

VQ_PROGRAM(OAHOR57, vq::charges::Working, vq::charges::oahor57)

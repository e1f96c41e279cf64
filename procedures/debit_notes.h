// The debit-note queue OAHOA35 as its writers and printers reach it: one
// DEBIT-NOTE-RECORD per charge noted to the client (layouts/fee_records.h).
//
//     debit_notes::Charge charge{...};
//     debit_notes::fill(c, note, charge);
//     int result = debit_notes::queue(c, frame, note);   // 0: queued
//     ...
//     debit_notes::close_queue(c, frame, note);          // at the end
//
// What it promises
//   * `fill` sets every byte of the note: the account's key, holder name and
//     holder address, the amount (sign C, written as given), the charge's
//     currency name and symbol, operation number, date and product
//     description, the common area's user and station numbers and the date
//     stamp the writer gives (its own form: the fee runs and the charge
//     collection write YYYYMMDD or YYMMDD as their procedures say).
//   * `queue` inserts the note through OAHOA35 ("00002", key number 0,
//     mode -1) and returns the routine's result; the key allows duplicates,
//     so a second note of an account is kept after the first.  Notes are
//     not imaged to the record-image log.
//   * `first` and `next` read the queue from its lowest key (a key of 21
//     "0") in key order: get-greater-or-equal "00009", then get-next
//     "00006", both with the mode the printer passes.  Nothing is ever
//     deleted: emptying the queue is the suite's, not the library's.
//   * `close_queue` closes the routine with key number "9999", as every
//     program that writes or prints the queue does at its end.
#pragma once

#include <cstdint>
#include <string_view>

#include "layouts/common_area.h"
#include "layouts/decimal.h"
#include "layouts/fee_records.h"
#include "procedures/run_frame.h"

namespace vq::debit_notes {

inline constexpr std::string_view kQueue = "OAHOA35";
inline constexpr int kFinalCloseKeyNumber = 9999;

// What a writer notes: views of the writer's fields, each cut or
// blank-padded to the note's width.
struct Charge {
    fld::CBytes account;                   // the ACCOUNT-RECORD charged (key, holder name and address)
    Decimal amount{0, 2};
    std::string_view currency_name;        // 20
    std::string_view currency_symbol;      // 3
    std::string_view operation_number;     // 6 digits
    std::string_view date;                 // YYYYMMDD
    std::string_view product_description;  // 30
    std::int64_t stamp_date = 0;           // in the writer's form
};

void fill(ca::CommonArea c, debit_note::Record& note, const Charge& charge);

// The insert (mode -1); the result.
int queue(ca::CommonArea c, run::Frame& f, debit_note::Record& note);

// The queue's first note and the next one, into `note`; the result (9 at
// the end).
int first(ca::CommonArea c, run::Frame& f, debit_note::Record& note, int mode);
int next(ca::CommonArea c, run::Frame& f, debit_note::Record& note, int mode);

// "00001" with key number "9999"; the result is not examined.
void close_queue(ca::CommonArea c, run::Frame& f, debit_note::Record& note);

}  // namespace vq::debit_notes

// Statement preparation: what OAHOR29 (one account) and OAHOR29A (every
// account of the header file) share.  Each of an account's current
// movements (OAHOA04) from the start date on becomes a STATEMENT-LINE-RECORD
// of OAHOA24, and then the account gets its opening-balance line, carrying
// the credits less the charges of its movements before the start date.
//
// Line rules
//   * A movement line copies the movement's date, time, class, operation
//     number, code, operation bytes 47-50, office and stamps; its amount as
//     the movement holds it (positive: the class gives the direction); the
//     operation date (offset 113) as the value date, or zero when it is
//     all zeros or equals the movement date; the account balance as the
//     previous balance (the print does not read it); the cheque number
//     (operation reference 4) only when the product class shows cheques
//     and the code is "02", "05" or "15".
//   * The concept is the movement's description; a blank description gets
//     the statement text of the table in `default_text` when one applies.
//     The batch also looks up code "27" movements in the concept file
//     OAHOA96 by account key and the first 20 characters of the
//     description; a record found gives the concept.
//   * The opening balance counts movements by code: "01", "05", "21",
//     "22", "25", "27" and "30" are credits, every other code a charge.
//     It sums the current movement file only.
//
// Failures are never passed off as a statement: a movement or concept read
// that ends on a status other than 0, 3, 4 or 9, and a failed insert of a
// movement line or of the opening-balance line, set the error flag with a
// message naming the program, routine, function, status and account, and
// the preparation stops (the lines already inserted stay in the file).
//
// The line file must hold only the lines of the current run when the print
// starts: the caller empties OAHOA24 (and fills OAHOA23 and OAHOA96)
// before a run; nothing here deletes a line.
#pragma once

#include <cstdint>
#include <string_view>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/decimal.h"
#include "layouts/fields.h"
#include "layouts/movement_record.h"
#include "layouts/product_records.h"
#include "layouts/statement_records.h"
#include "procedures/account_file.h"
#include "procedures/run_frame.h"

namespace vq::statements {

bool is_credit_code(std::string_view code);
// The statement text of a movement whose description is blank; empty when
// no row of the table applies.
std::string_view default_text(fld::CBytes movement);

// The lines, built in the program's line area.
void make_movement_line(fld::CBytes movement, fld::CBytes account, bool show_cheques, fld::Bytes line);
void make_opening_line(std::string_view account_key, const Decimal& previous_balance, fld::Bytes line);

// The record areas of a preparation, in the program's working data: one
// for every file it reads, writes or closes.
struct PreparationAreas {
    account::Record account;
    account_file::KeyAreas account_keys;
    product_class::Record product_class;
    std::uint8_t class_key[product_class::kKeyAreaSize];
    movement::Record movement;
    std::uint8_t movement_key1[movement::kKey1AreaSize];
    std::uint8_t movement_key3[movement::kKey3AreaSize];
    std::uint8_t movement_key4[movement::kKey4AreaSize];
    statement::line::Record line;
    statement::concepts::Record concept_record;
    statement::header::Record header;
    product::Record product;  // only closed
    std::uint8_t product_key[product::kKeySize];
    PreparationAreas();
};

struct PreparationRules {
    std::string_view program;     // names the program in messages
    std::string_view start_date;  // YYYYMMDD, the first day
    std::string_view end_date;    // YYYYMMDD, the last day; empty: none
    bool look_up_concepts = false;
};

// Reads the product class of the account in `a.account` for its statement
// cheque flag: `show_cheques` is true when it is "S", false when the class
// is "S"-less or missing.  False after a failed read (flagged).
bool read_cheque_flag(ca::CommonArea c, run::Frame& f, PreparationAreas& a, std::string_view program,
                      bool& show_cheques);

// Prepares one account (its ACCOUNT-RECORD in `account`): movement lines,
// then the opening-balance line.  False after a failure, with the error
// flag set.
bool prepare_account(ca::CommonArea c, run::Frame& f, PreparationAreas& a, fld::CBytes account, bool show_cheques,
                     const PreparationRules& rules);

// Closes every file a preparation can use with "00001": the product,
// account, movement, work, product-class, history and concept files.
void close_preparation_files(ca::CommonArea c, run::Frame& f, PreparationAreas& a);

// The last close of the two work files in a run: "00001" with key number
// "9999" (a plain close; nothing is deleted).
void close_work_files(ca::CommonArea c, run::Frame& f, fld::Bytes header, fld::Bytes line);

// True for the read statuses that end a walk without a failure.
inline bool ends_walk_quietly(int status) { return status == 3 || status == 4 || status == 9; }

}  // namespace vq::statements

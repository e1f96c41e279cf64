// One operation posted on one account as the suite's teller screen posts
// it: the operation's definition read through the operations module
// (OPERA01), the OPERATION-REQUEST and a fresh OPERATION-BLOCK built from
// what the teller entered, and the operation driver OAHOR191 called with
// them and released.  The host command, the tests and the benchmarks post
// through this.
//
//     jobs::PostRequest r{.account_key = key21, .definition = "0005", .variant = "0", .amount = "100.00"};
//     jobs::Posting p;
//     if (!jobs::prepare(c, r, p, error)) ...the definition is not on file...
//     int rc = jobs::post(c, p);   // then the error flag and message of c
//
// What it promises
//   * `prepare` reads the definition (institution of the account key,
//     definition code, variant) with get-equal through OPERA01 and closes
//     the routine; a definition that is not on file, or an amount or field
//     that does not fit the request, is refused with a reason and nothing
//     is posted.
//   * The request carries the account key, the amount and the fields
//     given; its operating office is the account's office unless one is
//     given, its operation time the system time unless one is given, and
//     its kind digit the definition's.  Fields the driver does not read
//     are blank.
//   * The block is blank but for the origin letter (blank: the journal
//     step reads it as "V") and the batch marker ("B" when asked for).
//   * `post` returns OAHOR191's return code; the driver's outcome is in
//     the common area's error flag and message text.  A flag '1' with the
//     return code operations::kPostedChargeFailed
//     (programa/operations/driver_result.h) is an operation posted whose
//     charge collection failed afterwards; any other flag '1' is an
//     operation of which nothing is kept.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "layouts/common_area.h"
#include "layouts/operation_records.h"

namespace vq::jobs {

struct PostRequest {
    std::string account_key;          // the 21-character ACCOUNT-KEY
    std::string definition;           // 4 digits
    std::string variant = "0";        // 1 digit
    std::string amount = "0";         // a decimal with at most 2 decimals, 0 to 9,999,999,999,999.99
    std::string operating_office;     // 3; empty: the account's office
    std::string operation_date = "00000000";  // YYYYMMDD; "00000000" none
    std::string operation_time;       // HHMMSSCC; empty: the system time
    std::string start_date;           // accrual start of an account the driver creates; empty: process date
    std::string operation_number = "000000";
    std::string reference_2 = "000";
    std::string reference_3;
    std::string reference_4;          // 10 digits: the item number of codes "02", "15", "20", "04" to "07"
    std::string item_count = "000";   // the series size of code "20"
    std::string detail_code = "00";
    std::string description;          // 15
    char origin_letter = ' ';
    bool batch = false;
};

struct Posting {
    block::Record block;
    operation::Record operation;
    std::vector<std::uint8_t> request = std::vector<std::uint8_t>(request::kMinSize, ' ');
};

bool prepare(ca::CommonArea c, const PostRequest& r, Posting& p, std::string& error);

int post(ca::CommonArea c, Posting& p);

}  // namespace vq::jobs

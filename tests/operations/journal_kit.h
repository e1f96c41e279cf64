// The journal call as the journal steps make it: 14 areas over one journal
// record, and an ordinary line to store.
#pragma once

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "layouts/common_area.h"
#include "layouts/journal_record.h"
#include "platform/host/runtime.h"

namespace vq::operations_kit {

// The object owns the buffers that the routine reads and writes, so it must outlive the call. A
// test sets `line`, then calls; the same object can be used again with another line or another
// routine.
struct JournalCall {
    journal_record::Record line;
    std::array<std::vector<std::uint8_t>, 8> areas;
    // These are fixed-width digit fields without a terminating null, so they must be handled by
    // length. call() fills `function` before the routine runs and reads `result` after it.
    char function[5], result[7], key_number[4] = {'0', '0', '0', '0'}, mode[3] = {'0', '0', '0'};
    JournalCall() {
        for (std::size_t i = 0; i < 8; ++i) areas[i].assign(journal_record::kAreaSizes[i], ' ');
    }
    // The result of one call of `routine` with function `f`.
    int call(ca::CommonArea c, std::string_view routine, int f) {
        // Adding 100000 and dropping the first digit pads with zeros: function 2 becomes "100002"
        // and then "00002". This holds for functions 0 to 99999.
        std::string digits = std::to_string(100000 + f).substr(1);
        std::memcpy(function, digits.data(), 5);
        // The routine receives its areas by position: common area, function, line, the eight
        // areas, then result, key number and mode, which makes 14.
        std::vector<call_args::Area> args{c.area(), call_args::area(function), call_args::area(line.span())};
        for (auto& a : areas) args.push_back(call_args::area(std::span<std::uint8_t>(a)));
        for (call_args::Area a : {call_args::area(result), call_args::area(key_number), call_args::area(mode)}) args.push_back(a);
        host::call(routine, call_args::Args(args.data(), args.size()));
        // The seven characters are copied into a string first because atoi needs a terminated
        // text.
        return std::atoi(std::string(result, 7).c_str());
    }
};

// An ordinary line of a deposit on account 001-001-000-0000012-7, every
// field filled as the journal step fills it.
inline journal_record::Record line_of(const char* code, const char* time, std::int64_t cents) {
    namespace jr = journal_record;
    jr::Record j;
    jr::institution_code.set(j, "0001");
    jr::office.set(j, "001");
    jr::process_date.set(j, 20261231);
    jr::user_number.set(j, 1);
    jr::currency.set(j, "000");
    jr::group.set(j, "004");
    jr::operation_code.set(j, code);
    // Derived from the code, so a test that changes the code or wants another class must set
    // line_class itself.
    jr::line_class.set(j, jr::line_class_of(code));
    jr::product.set(j, "001");
    jr::zeros_1.set(j, 0);
    jr::zeros_2.set(j, 0);
    jr::definition_code.set(j, "0050");
    jr::second_definition_code.set(j, "0000");
    jr::line_kind.set(j, "0");
    jr::zeros_3.set(j, 0);
    jr::zeros_4.set(j, 0);
    jr::account_office.set(j, "001");
    jr::account_number.set(j, 12);
    jr::check_character.set(j, "7");
    jr::operation_number.set(j, 1);
    jr::station_number.set(j, 1);
    jr::time.set(j, Decimal::parse(time));
    jr::description.set(j, "DEPOSITO EN EFECTIVO");
    jr::operation_reference_2.set(j, "000");
    jr::operation_reference_3.set(j, "");
    jr::operation_reference_4.set(j, "");
    // Puts a packed zero with two decimals in each eight-byte amount. The line amount is set after
    // this loop so that the zeros cannot overwrite it.
    for (std::size_t k = 0; k < static_cast<std::size_t>(jr::kAmountCount); ++k)
        fld::packed_set(j.span().subspan(jr::kAmountsOffset + 8 * k, 8), Decimal(), 2, true);
    // The amount is given in cents: 10000 is stored as 100.00.
    jr::line_amount.set(j, Decimal(cents, 2));
    jr::mark.set(j, "1");
    jr::system_date.set(j, 20261231);
    return j;
}

}  // namespace vq::operations_kit

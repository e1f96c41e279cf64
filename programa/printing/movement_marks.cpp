/*
 * Derives a voucher mark by letting a fixed series of tests overwrite one string. The credit test
 * supplies the starting value, and movement_mark then runs down its whole list without stopping,
 * so the last test that matches decides the result. Both functions depend on their arguments
 * alone.
 */
#include "programa/printing/movement_marks.h"

#include "layouts/movement_record.h"

namespace vq::marks {

bool is_credit(std::string_view code) {
    for (std::string_view c : {"01", "05", "06", "21", "22", "25", "27", "30"})
        if (code == c) return true;
    return false;
}

std::string movement_mark(fld::CBytes m, std::string_view account_product) {
    const std::string_view code = movement::movement_code.get(m);
    const std::string_view sub = movement::movement_kind.text(m);
    const std::string_view six = movement::operation.get(m);
    const std::string_view three = movement::operation_reference_2.get(m);
    std::string mark = is_credit(code) ? "DE" : "RE";
    auto rule = [&](bool match, const char* to) {
        if (match) mark = to;
    };
    rule(code == "20", "TA");
    rule(code == "24", "SO");
    rule(code == "25", "DT");
    rule(code == "27", "DC");
    rule(code == "02" && account_product == "003", "OP");
    rule(code == "03", "CA");
    rule(code == "04", "ED");
    rule(code == "05", "ER");
    rule(code == "06", "EA");
    rule(code == "07", "EC");
    rule(code == "01" && three != "000", "CH");
    // Looks at the sub-code alone and can still be replaced below: code "18" with sub-code "7"
    // goes from RE to NC and ends as PI.
    rule(kNoteSubCodes.find(sub) != std::string_view::npos, "NC");
    rule(code == "01" && sub == "2", "GE");
    rule(code == "01" && sub == "0", "AI");
    // Must follow the AI line, whose condition it narrows: "01", "0" and "009872" give AI first
    // and then CA.
    rule(code == "01" && sub == "0" && six == "009872", "CA");
    rule(code == "02" && six == "000000", "DI");
    rule(code == "02" && three != "000", "CH");
    rule(code == "21", "NA");
    rule(code == "16", "NC");
    rule(code == "02" && sub == "2", "GE");
    rule(code == "02" && sub == "0", "CI");
    rule(code == "01" && six == "000000" && sub == "4", "DP");
    rule(code == "18", "PI");
    rule(code == "19", "EI");
    rule(code == "29", "IT");
    rule(code == "30", "ET");
    return mark;
}

}  // namespace vq::marks

/*
 * Classifies operation codes and finds journal routines by linear search over short fixed lists.
 */
#include "layouts/journal_record.h"

namespace vq::journal_record {

std::string_view line_class_of(std::string_view code) {
    for (std::string_view c : {"01", "04", "07", "19", "21", "22", "25", "30"})
        if (code == c) return "1";
    for (std::string_view c : {"02", "03", "05", "06", "15", "16", "18", "20", "29"})
        if (code == c) return "2";
    return "";
}

std::string_view routine_of(char letter) {
    // Done before the search because the table has no blank or "Z" row; both then match "V".
    if (letter == ' ' || letter == 'Z') letter = 'V';
    for (const auto& o : kOriginTable)
        if (o.letter == letter) return o.routine;
    return "";
}

}  // namespace vq::journal_record

/*
 * Reads an account's schedule rows through the file's own key, reduces them to due dates, and cuts
 * the log file into record images of one fixed size.
 */
#include "schedule_rows_kit.h"

#include "procedures/access_call.h"
#include "procedures/integra_log.h"
#include "testkit/testkit.h"

namespace vq::fixedterm_kit {

std::vector<schedule::Record> rows_of(ca::CommonArea c, const char* account_key) {
    std::vector<schedule::Record> out;
    schedule::Record r;
    schedule::account_key.set(r, account_key);
    schedule::due_date.set(r, std::int64_t{0});
    int result = access::call(c, "OAHOA87", rm::kGetGreaterOrEqual, r, {});
    // The search sets no upper bound, so the walk ends at the first row of another account or the
    // first nonzero result. The guard stops a walk that would not end.
    for (int guard = 0; guard < 100000 && result == 0 && schedule::account_key.equals(r, account_key); ++guard) {
        out.push_back(r);
        result = access::call(c, "OAHOA87", rm::kGetNext, r, {});
    }
    return out;
}

std::vector<std::int64_t> due_dates(ca::CommonArea c, const char* account_key) {
    std::vector<std::int64_t> out;
    for (const schedule::Record& r : rows_of(c, account_key)) out.push_back(schedule::due_date.num(r));
    return out;
}

std::vector<std::string> images(ca::CommonArea c) {
    return testkit::records(std::string(ca::log_file_path.str(c)), integra::kSize, c);
}

}  // namespace vq::fixedterm_kit

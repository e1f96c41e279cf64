/*
 * Passes account file calls to the routine that the common area selects, asked anew on each call.
 * `call` and `to_close` both list the key areas from key2 to key7, and the two lists must stay in
 * the same order.
 */
#include "procedures/account_file.h"

namespace vq::account_file {

std::string_view routine(ca::CommonArea c) { return account::file_routine(c); }

int call(ca::CommonArea c, run::Frame& f, int function, account::Record& record, KeyAreas& areas, int key_number,
         int mode) {
    return f.access(c, routine(c), function, record,
                    {areas.key2, areas.key3, areas.key4, areas.key5, areas.key6, areas.key7}, key_number, mode);
}

void close(ca::CommonArea c, run::Frame& f, account::Record& record, KeyAreas& areas) {
    call(c, f, rm::kClose, record, areas, 0, 0);
}

run::FileToClose to_close(ca::CommonArea c, account::Record& record, KeyAreas& areas) {
    return {routine(c), record.span(), {areas.key2, areas.key3, areas.key4, areas.key5, areas.key6, areas.key7}};
}

}  // namespace vq::account_file

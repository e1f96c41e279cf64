/*
 * Makes record-manager calls and keeps their trace in the program's Items: the operation is stored
 * before the call and the status after it, which is what report_unexpected later hands to SCONR31.
 * It also paces the retries of callers that wait out a lock.
 */
#include "procedures/direct_call.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstring>

#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"

namespace vq::direct {

void Items::set_label(std::string_view label) {
    std::memset(file_label, ' ', sizeof file_label);
    std::memcpy(file_label, label.data(), std::min(label.size(), sizeof file_label));
}

void load_on_first_call(Items& items) {
    if (items.first_call_flag != 0) return;
    // The flag is set before the load, so a load that fails is not tried again while these items
    // live.
    items.first_call_flag = 1;
    items.load_result = host::load_library("odbcrw32");
}

int report_unexpected(Items& items, ca::CommonArea c, std::string_view label, int operation, bool release) {
    items.set_label(label);
    items.set_operation(operation);
    // The status item goes out as the last call left it, so no other record-manager call may come
    // between the failure and this report.
    const int rc = host::call("SCONR31", {c.area(), call_args::area(items.file_label), call_args::area(items.operation_item),
                                          call_args::area(items.status_item)});
    if (release) host::cancel("SCONR31");
    return rc;
}

// One object serves the whole process; a change made through the reference alters every later
// pause.
LockWait& lock_wait() {
    static LockWait w;
    return w;
}

bool pause_before_retry(int tries) {
    const LockWait& w = lock_wait();
    if (tries >= w.max_tries) return false;
    int pause = w.first_pause_ms;
    // The pause doubles per try up to the cap. With the defaults, tries 1, 2 and 3 wait 1, 2 and 4
    // ms, try 7 waits 64, and try 8 reaches 128 and is cut to 100. Try 6000 returns false without
    // waiting.
    for (int i = 1; i < tries && pause < w.longest_pause_ms; ++i) pause *= 2;
    if (pause > w.longest_pause_ms) pause = w.longest_pause_ms;
    if (pause > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    return true;
}

int call(Items& items, ca::CommonArea c, int operation, std::uint8_t* position_block, std::span<std::uint8_t> data,
         std::uint16_t& data_length, std::span<std::uint8_t> key, int key_number) {
    items.set_operation(operation);
    const int status = rm::call(operation, position_block, data, data_length, key, key_number, c);
    items.set_status(status);
    return status;
}

int call(Items& items, ca::CommonArea c, File& file, int operation, std::span<std::uint8_t> data,
         std::span<std::uint8_t> key) {
    // For these three operations the caller's key argument is ignored.
    const bool by_path = operation == rm::kOpen || operation == rm::kCreate || operation == rm::kClose;
    return call(items, c, operation, file.position_block, data, file.data_length, by_path ? file.path_key() : key,
                file.key_number);
}

File::File() { std::memset(path, ' ', sizeof path); }

void File::set_path(std::string_view p) {
    std::memset(path, ' ', sizeof path);
    std::memcpy(path, p.data(), std::min(p.size(), sizeof path));
}

std::string_view File::path_text() const {
    std::string_view v(path, sizeof path);
    const auto end = v.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : v.substr(0, end + 1);
}

}  // namespace vq::direct

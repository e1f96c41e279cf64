/*
 * Fills a blank common area from the session options, mapping the drive first when a data root is
 * given. Programs then receive that same buffer through `area()` or `ca()`, so what they write
 * stays in it for later calls. Destruction resets working data across the process.
 */
#include "platform/host/session.h"

#include <cstring>

#include "platform/host/paths.h"
#include "platform/host/runtime.h"

namespace vq::host {

Session::Session(const SessionOptions& o) : options_(o), area_(ca::kSize, ' ') {
    if (!o.data_root.empty()) {
        // With an empty `data_root` the drive mapping stays as it was.
        set_drive_root(o.drive, o.data_root);
        set_default_drive(o.drive);
    }
    auto c = ca();
    ca::institution_code.set(c, o.institution);
    ca::process_date.set(c, Decimal::parse(o.process_date));
    ca::second_process_date.set(c, Decimal::parse(o.process_date));
    ca::host_date.set(c, Decimal::parse(o.process_date));
    ca::run_mode.set(c, std::string(1, o.run_mode));
    ca::user_number.set(c, Decimal::parse(o.user_number));
    ca::station_number.set(c, Decimal::parse(o.station_number));
    ca::user_identification.set(c, o.user_identification);
    ca::run_description.set(c, o.run_description);
    ca::institution_name.set(c, o.institution_name);
    ca::institution_taxpayer_number.set(c, o.taxpayer_number);
    ca::national_currency_symbol.set(c, o.currency_symbol);
    ca::national_currency_name.set(c, o.currency_name);
    ca::voucher_heading_text.set(c, o.voucher_heading_text);
    ca::data_drive_letter.set(c, std::string(1, o.drive));
    ca::error_flag.set(c, "0");
    ca::message_code.set(c, std::int64_t{0});
    ca::log_selector.set(c, std::string(1, o.log_selector));
    // For drive 'D' and no path given, this yields D:\VARQ\DATOS\INTEGRA.DAT.
    ca::log_file_path.set(c, o.log_file_path.empty() ? std::string(1, o.drive) + ":\\VARQ\\DATOS\\INTEGRA.DAT"
                                                     : o.log_file_path);
    ca::log_key_number.set(c, 0);
    ca::log_data_length.set(c, 3571);
    // The constructor's fill left blanks here; 128 matches `rm::kPositionBlockSize`, and memset
    // does not check the field's length.
    std::memset(ca::log_position_block.span(c.bytes()).data(), 0, 128);
    ca::rm_client_number.set(c, 1);
    ca::rm_client_text.set(c, "VARQ");
    // The general pair starts equal to the narrow one, 60 lines; wide pages take 45.
    ca::page_format.set(c, std::int64_t{1});
    ca::lines_per_page.set(c, std::int64_t{60});
    ca::narrow_page_format.set(c, std::int64_t{1});
    ca::narrow_lines_per_page.set(c, std::int64_t{60});
    ca::wide_page_format.set(c, std::int64_t{2});
    ca::wide_lines_per_page.set(c, std::int64_t{45});
    ca::narrow_width_limit.set(c, std::int64_t{132});
    // Otherwise the marker keeps its initial blanks.
    if (o.automatic_close) ca::automatic_close_marker.set(c, "CIERRE AUTOMATICO");
    ca::text_copy_switch.set(c, o.text_copy ? "S" : "N");
    ca::locate_function.set(c, std::int64_t{0});
    ca::locate_key_number.set(c, std::int64_t{0});
    ca::locate_mode.set(c, std::int64_t{0});
}

// Runs while `area_` still exists, and also discards working data used by any other live Session.
Session::~Session() { end_session(); }

}  // namespace vq::host

// What the suite's host does before it calls a program of the library: a
// common area filled with the session's values, and the data drive mapped
// onto a data root folder.  The host command and the tests build their
// calls through this.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "layouts/common_area.h"

namespace vq::host {

struct SessionOptions {
    std::filesystem::path data_root;      // folder that stands for the drive
    char drive = 'C';
    std::string institution = "0001";
    std::string process_date = "20261231";  // YYYYMMDD
    char run_mode = '1';
    std::string user_number = "00000001";
    std::string station_number = "00000001";
    std::string user_identification = "OPERADOR";
    std::string run_description = "PROCESO DE PRUEBA";
    std::string institution_name = "BANCO DE DEMOSTRACION S.A.";
    std::string taxpayer_number = "20100000001";
    // The institution's values the host keeps in the system module's
    // configuration (the host command reads them from the data root): the
    // national currency's symbol and name, the voucher heading text.
    std::string currency_symbol;
    std::string currency_name;
    std::string voucher_heading_text;
    std::string log_file_path;             // record-image log; default under the root
    char log_selector = '2';
    bool automatic_close = false;
    bool text_copy = true;
};

// A common area the way the host hands it over: blanks everywhere, the
// session's values in their fields, '0' in the error flag, zeros in the
// numeric fields the library reads, and the page pairs of a 66-line page.
// When the session ends, the working data of every program and stand-in
// goes with it (host::end_session).
class Session {
public:
    explicit Session(const SessionOptions& options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ca::CommonArea ca() { return ca::CommonArea{area_.data()}; }
    call_args::Area area() { return call_args::Area{area_.data(), area_.size()}; }
    const SessionOptions& options() const { return options_; }

private:
    SessionOptions options_;
    std::vector<std::uint8_t> area_;
};

}  // namespace vq::host

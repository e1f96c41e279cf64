// The steps of the capitalisation run, shared by its two source files
// (capitalisation_run.cpp, capitalisation_groups.cpp); see
// capitalisation.h for what the run does.
#pragma once

#include <string>
#include <string_view>

#include "layouts/common_area.h"
#include "layouts/fixed.h"
#include "programa/close-runs/capitalisation.h"

namespace vq::close_runs {

inline constexpr std::size_t kWidth = 152;

class Capitalisation {
public:
    Capitalisation(ca::CommonArea c, Working& w, const Entry& e);
    int run();

private:
    // Start-up.
    void start_up();
    bool read_account_list();
    bool check_exchange_rates();
    bool rate_exists(std::string_view routine, fld::Bytes record);
    bool open_listing();

    // The walk and one account.
    int read_account(int function);
    void walk_accounts();
    bool take_account();
    bool listed() const;
    bool take_operation_number();
    bool read_product_context();
    bool read_class(std::string_view institution, std::string_view product, bool in_walk);
    bool capitalise_account();
    bool negative_balance();
    bool write_movement(const Amount& interest);
    bool write_hold(const Amount& interest);
    bool rewrite_account();
    void image(std::string_view routine, std::string_view kind, fld::CBytes record);
    // An operating error: the flag '1' and the message; false.
    bool failed(std::string_view routine, int function, int status, bool with_account);

    // Groups, vouchers and the listing.
    bool begin_group_work();
    bool change_group();
    bool read_office();
    bool close_group();
    bool post_vouchers();
    void add_to_group(const Amount& balance, const Amount& accrued, const Amount& interest, const Amount& new_balance);
    void detail_line(const Decimal& printed_rate, const Amount& new_balance);
    void totals_line();
    void headings();
    void hold_line(std::string_view carriage_control, std::string_view text);
    void end_line();
    int close_down();

    ca::CommonArea c_;
    Working& w_;
    const Entry& e_;
    run::Frame& f_;
    std::string program_;  // the entry's id in messages
    std::string institution_;
    std::string process_date_;
};

}  // namespace vq::close_runs

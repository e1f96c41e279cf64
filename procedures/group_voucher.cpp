#include "procedures/group_voucher.h"

namespace vq::group_voucher {

Voucher::Voucher() { items.arg_8_width = 20; }

void Voucher::start_run() { posting.line.fill('0'); }

void Voucher::close_down(ca::CommonArea c, run::Frame& f) {
    voucher::close_down_call(c, f, posting, std::span<std::uint8_t>(items.origin, 1));
}

void post(ca::CommonArea c, run::Frame& f, Voucher& v, std::span<const Entry> entries) {
    const voucher::FormItems form = voucher::run_form(v.items);
    for (const Entry& e : entries) {
        if (!e.posts) continue;
        e.fill(v.posting.line);
        voucher::post_line(c, f, v.posting, form);
    }
    voucher::close_voucher(c, f, v.posting, form);
}

}  // namespace vq::group_voucher

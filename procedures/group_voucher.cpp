/*
 * Builds accounting voucher lines in one reused buffer and posts them, then closes the voucher
 * with one further call. Both line fills share a head and a tail helper and differ in whether they
 * write the ledger account, entry kind and amount. The buffer carries state between calls: a field
 * that a fill leaves alone keeps its earlier bytes.
 */
#include "procedures/group_voucher.h"

#include <cstring>

#include "platform/host/clock.h"

namespace vq::group_voucher {
namespace {

// The fields before the ledger account, in line order.
void fill_head(ca::CommonArea c, voucher::Line& l, const LineValues& v) {
    using namespace voucher;
    institution_code.set(l, v.institution);
    currency_code.set(l, v.currency);
    office_codes.set(l, v.offices);
    operation_reference.set(l, std::int64_t{0});
    fld::copy_bytes(accounting_date, l, ca::process_date, c);
    entry_class.set(l, v.entry_class);
    voucher_number.set(l, v.voucher_number);
}

// The fields after the amount, in line order.
void fill_tail(ca::CommonArea c, voucher::Line& l, const LineValues& v) {
    using namespace voucher;
    second_amount.set(l, Decimal(0, 2));
    // Set as characters through the field's bytes, since a run may want blanks here, which a
    // number could not give.
    fld::text_set(fld::bytes_of(zeros_120, l.span()), v.text_120);
    reference_1.set(l, std::int64_t{0});
    reference_2.set(l, std::int64_t{0});
    operation_field_144.set(l, std::int64_t{0});
    operation_field_151.set(l, "");
    operation_field_171.set(l, std::int64_t{0});
    user_number.set(l, ca::user_number.get(c));
    account_key.fill(l, '0');
    blanks_203.set(l, "");
    operation_code_block.set(l, v.operation_code);
    fld::text_set(fld::bytes_of(operation_definition, l.span()), v.operation_definition);
    second_description.set(l, v.second_description);
    station_number.set(l, ca::station_number.get(c));
    // One clock reading serves both date and time, so the two cannot fall on either side of
    // midnight.
    const host::Stamp now = host::now();
    if (v.stamp_date == StampDate::Process)
        posting_date.set(l, ca::process_date.get(c));
    else
        posting_date.set(l, Decimal::parse(now.date));
    line_marker.set(l, "1");
    // With the clock at "14302575", 8 digits give 14302575 and 6 give 143025, dropping the
    // hundredths.
    posting_time.set(l, Decimal::parse(std::string_view(now.time).substr(0, v.time_digits)));
}

}  // namespace

Voucher::Voucher() { items.arg_8_width = 20; }

void Voucher::start_run() { posting.line.fill('0'); }

void Voucher::close_down(ca::CommonArea c, run::Frame& f) {
    voucher::close_down_call(c, f, posting, std::span<std::uint8_t>(items.origin, 1));
}

void fill_line(ca::CommonArea c, voucher::Line& l, const LineValues& v) {
    using namespace voucher;
    fill_head(c, l, v);
    ledger_account.set(l, v.ledger_account);
    zeros_64.set(l, std::int64_t{0});
    entry_kind.set(l, v.entry_kind);
    description.set(l, v.description);
    amount.set(l, v.amount);
    fill_tail(c, l, v);
}

// If the current group posted no entry, the three fields left alone still hold an earlier group's
// values, or the "0" characters of `start_run`.
void fill_group_fields(ca::CommonArea c, voucher::Line& l, const LineValues& v) {
    using namespace voucher;
    fill_head(c, l, v);
    zeros_64.set(l, std::int64_t{0});
    description.set(l, v.description);
    fill_tail(c, l, v);
}

bool post(ca::CommonArea c, run::Frame& f, voucher::Posting& p, const voucher::FormItems& form,
          std::span<const Entry> entries, const Steps& steps) {
    const auto after_routine = [&] {
        if (!steps.program.empty()) ca::enter_program(c, steps.program);
    };
    for (const Entry& e : entries) {
        if (!e.posts) continue;
        if (!e.context.empty()) ca::set_context(c, e.context);
        e.fill(p.line);
        // Copies the full width of the argument whatever the view's length, so a non-empty module
        // must be at least that long. Nothing here restores the previous code for later entries.
        if (!e.module.empty()) std::memcpy(p.module_7, e.module.data(), sizeof p.module_7);
        voucher::post_line(c, f, p, form);
        after_routine();
        if (!e.context.empty()) ca::clear_context(c);
        // Tested after the context is cleared, so an early end leaves no context word set. If the
        // second of three entries raises the flag, the third is neither filled nor posted.
        if (steps.ends_at_error_flag && !ca::ok(c)) return false;
    }
    if (steps.before_close) steps.before_close(p.line);
    voucher::close_voucher(c, f, p, form);
    after_routine();
    // True even if the close itself raised the error flag; a caller that cares must test the flag.
    return true;
}

bool post(ca::CommonArea c, run::Frame& f, Voucher& v, std::span<const Entry> entries, const Steps& steps) {
    return post(c, f, v.posting, voucher::run_form(v.items), entries, steps);
}

}  // namespace vq::group_voucher

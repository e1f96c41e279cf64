// OAHOR180: the deposit certificate of one deposit account, printed for the
// client when the deposit is made (or again, as a copy, when OAHOT176 asks
// for a re-issue).  Called with the OPERATION-PARAMETER-SET of the deposit
// operation; the deposited amount is the block's operation amount (0x54).
//
// Two ways to print it, chosen by the templates of the folder
// <drive>:\VARQ\modelos\ of the data drive:
//   * from the template "Certificado.Txt" ("Certificado-Copia.Txt" for a
//     copy, or "Certificado.Txt" when the copy template is not there): the
//     interpreter of programa/printing/certificate_template.h fills it
//     with the account's values; document code "0250";
//   * without a template, the fixed layout for pre-printed stationery: 29
//     lines of 90 characters (28 when the amount in words fits in 60), each
//     ended by LF and CR and blank-padded to 125; document code "0125";
//     "COPIA" and "PRACTICAS" on line 9 for a copy and in practice mode.
// Document name "Boleta de Depositos "; codes "00", "00", then the user's
// printer set-up codes; its font; the last code the set-up's, or the
// template's format code once a format line has set one.  One "98" ends
// the document; a line the printer refuses gets one "98" and ends it.
//
// For template printing the interest engine runs with both process dates
// at the account's maturity (put back on every path), and the certificate
// interest is what the account's pending schedule rows due by maturity
// still owe (accrued less settled interest); the final amount adds it to
// the deposit.  The fixed layout shows the rate of the account's term
// tier.  In the amount in words the asterisks SCONR17 leaves are filled
// with the currency's name (the national currency's for "000"), later
// ones blanked, on both layouts.  The caller's records keep what the call leaves in them, as the
// suite's callers expect: the product's 0x866 and first tier rate from
// the tier match, the account fields the engine writes, the currency name
// {MONEDA} reads.
//
// Where it goes beyond the routine it replaces
//   * The template path is made from the data drive letter, which must be
//     a letter, and the program's own folder and file names: nothing else
//     of the caller's text enters it, and it resolves only inside the data
//     root (a link leading out of it is no template).  A drive that is not
//     a letter ends the call with flag '1' and a message, nothing printed.
//   * An amount or a rate that the fixed layout or the template's edit
//     would print with integer digits lost refuses the certificate before
//     its first line: flag '1', a message naming it, nothing printed.
//   * The error flag is tested after the interest engine: a certificate
//     whose interest the engine failed to bring up to date is not printed,
//     and the engine's message stays.  A schedule row read that fails
//     (other than the end of the rows) ends the call with flag '1' and a
//     message naming OAHOA87.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/currency_record.h"
#include "layouts/dates.h"
#include "layouts/edited.h"
#include "layouts/operation_records.h"
#include "layouts/product_records.h"
#include "layouts/schedule_record.h"
#include "layouts/statement_records.h"
#include "layouts/system_records.h"
#include "platform/host/files.h"
#include "platform/host/runtime.h"
#include "procedures/failure.h"
#include "procedures/interest_call.h"
#include "procedures/note_print.h"
#include "procedures/printing.h"
#include "procedures/run_frame.h"
#include "programa/printing/certificate.h"
#include "programa/printing/certificate_template.h"
#include "programa/printing/operation_items.h"

namespace vq::printing {
namespace {

constexpr std::string_view kProgram = "OAHOR180";
constexpr std::string_view kCopyCaller = "OAHOT176";
constexpr std::string_view kDocumentName = "Boleta de Depositos ";
constexpr std::string_view kTemplateCode = "0250";
constexpr std::string_view kFixedCode = "0125";
constexpr std::string_view kTemplateFolder = ":\\VARQ\\modelos\\";
constexpr std::string_view kTemplate = "Certificado.Txt";
constexpr std::string_view kCopyTemplate = "Certificado-Copia.Txt";
constexpr std::string_view kOpenFailed = "Error al abrir modelo del certificado";

constexpr std::size_t kFixedWidth = 90;
constexpr std::size_t kFixedSent = 125;  // the line, LF, CR, blanks
constexpr int kFixedAmountDigits = 9;
constexpr int kRateDigits = 3;

struct Working {
    run::Frame frame;
    print::Setup setup;
    print::Document document;
    place_names::Record places;
    co_holder::Record co_holders;
    schedule::Record row;
    std::uint8_t currency_area[currency::kKeyAreaSize];
    interest_call::WorkAmount work_amount;
    std::uint8_t engine_item[2] = {'0', '0'};
    std::uint8_t amount[15];
    std::uint8_t words[100];
    std::uint8_t words_status[2] = {'9', '9'};
    Working() { std::memset(currency_area, ' ', sizeof currency_area); }
};

class Certificate {
public:
    Certificate(const parameter_set::ParameterSet& p, Working& w, bool copy)
        : p_(p), c_(p.c), account_(p.account), w_(w), copy_(copy) {}

    void work() {
        ca::print_key_second.set(c_, "0" + std::string(block::operating_office.get(p_.block)));
        read_place();
        currency_symbol_ = account::currency.equals(account_, currency::kNational)
                               ? std::string(ca::national_currency_symbol.get(c_))
                               : std::string(currency::symbol.get(p_.currency)) + " ";
        print::look_up_setup(c_, w_.frame, w_.setup);
        amount_in_words();
        rate_ = certificate::match_tier(p_.product, account_).value_or(account::account_rate.get(account_));
        const std::optional<std::string> folder = template_folder();
        if (!folder) return;
        if (const std::optional<std::string> path = choose_template(*folder)) print_from_template(*path);
        else print_fixed_layout();
    }

private:
    Decimal deposit() const { return block::slot_amount(p_.block, 1); }
    std::string_view holder_type() const { return account::holder_type.get(account_); }
    bool joint() const { return holder_type() == "2" || holder_type() == "3" || holder_type() == "5"; }

    // The place of the date line: the first place name of the institution
    // that is not blank, from the city down to the district.
    void read_place() {
        place_names::institution_code.set(w_.places, account::institution.get(account_));
        if (w_.frame.access(c_, "SCONA17", rm::kGetEqual, w_.places, {}, 0, -2) != rm::kOk) return;
        for (std::string_view name : {place_names::place_4.get(w_.places), place_names::place_3.get(w_.places),
                                      place_names::place_2.get(w_.places), place_names::place_1.get(w_.places)}) {
            if (fld::trimmed(name).empty()) continue;
            place_ = std::string(name.substr(0, 3)) + ", ";
            return;
        }
    }

    void amount_in_words() {
        fld::display_set(fld::Bytes(w_.amount), deposit().abs(), 2, false);
        std::memset(w_.words, ' ', sizeof w_.words);
        host::call("SCONR17", {c_.area(), call_args::area(w_.amount), call_args::area(w_.words), call_args::area(w_.words_status),
                               call_args::area(fld::bytes_of(account::currency, account_))});
        host::cancel("SCONR17");
        ca::current_program_name.set(c_, kProgram);
        words_.assign(reinterpret_cast<const char*>(w_.words), sizeof w_.words);
        // The asterisks hold the place of the currency's name.
        note_print::fill_currency_name(words_, currency_name());
    }

    // "<drive>:\VARQ\modelos\" of the data drive; the drive must be a
    // letter.
    std::optional<std::string> template_folder() {
        const char drive = ca::drive_letter(c_);
        if ((drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z')) return std::string(1, drive) + std::string(kTemplateFolder);
        ca::fail(c_, std::string(kProgram) + ": la unidad de datos (codigo " +
                         std::to_string(static_cast<unsigned char>(drive)) +
                         ") no es una letra; no se imprimio el certificado (cuenta " + account::display_key(account_) +
                         ")");
        return std::nullopt;
    }

    // The template to print from, or none for the fixed layout.
    std::optional<std::string> choose_template(const std::string& folder) const {
        auto present = [](const std::string& path) {
            char status[2];
            host::exist(path, status);
            return std::string_view(status, 2) == "00";
        };
        const std::string first = folder + std::string(copy_ ? kCopyTemplate : kTemplate);
        if (present(first)) return first;
        if (copy_ && present(folder + std::string(kTemplate))) return folder + std::string(kTemplate);
        return std::nullopt;
    }

    void set_form(std::string_view code) {
        w_.document.set_form({kDocumentName, code, "00", "00", w_.setup.third_code(), w_.setup.font_name(),
                              w_.setup.second_code(), w_.setup.first_code()});
    }

    bool print(std::string_view line) {
        if (w_.document.print_line(c_, line)) return true;
        w_.document.end_after_failure(c_);
        return false;
    }

    void refuse(const std::string& what) {
        ca::fail(c_, std::string(kProgram) + ": " + what + " no cabe en el certificado; no se imprimio (cuenta " +
                         account::display_key(account_) + ")");
    }

    void read_co_holders() {
        co_holders_found_ = false;
        if (!joint()) return;
        co_holder::account_key.set(w_.co_holders, account::key.get(account_));
        co_holders_found_ = w_.frame.access(c_, "OAHOA27", rm::kGetEqual, w_.co_holders, {}, 0, -2) == rm::kOk;
    }
    std::string co_holder(int n) const {
        if (!co_holders_found_) return std::string(40, ' ');
        return std::string(co_holder::entry::name.get(co_holder::entry_of(fld::CBytes(w_.co_holders), n)));
    }

    // --- Template printing ------------------------------------------------

    void print_from_template(const std::string& path) {
        set_form(kTemplateCode);
        certificate::accrue_at_maturity({c_, p_.product, account_, p_.product_class, fld::Bytes(w_.work_amount.bytes),
                                         operation::code.span(p_.operation), fld::Bytes(w_.engine_item)});
        ca::current_program_name.set(c_, kProgram);
        if (!ca::ok(c_)) return;  // the engine's message stays
        read_co_holders();
        const std::optional<Decimal> interest = schedule_interest();
        if (!interest) return;

        std::vector<std::string> records;
        {
            host::LineFile file;
            if (!file.open_input(path)) {
                ca::fail(c_, kOpenFailed);
                return;
            }
            std::string record(certificate_template::kRecordSize, ' ');
            while (file.read(std::span<char>(record.data(), record.size()))) records.push_back(record);
            file.close();
        }
        certificate_template::Values v{account_, p_.block, *interest, deposit() + *interest,
                                       words_,   co_holders_found_, {}, [this] { return currency_name(); }};
        for (int n = 1; n <= co_holder::kEntries; ++n) v.co_holders[static_cast<std::size_t>(n - 1)] = co_holder(n);
        const certificate_template::Document d =
            certificate_template::interpret(records, v, w_.setup.first_code());
        if (!d.lost.empty()) return refuse("el importe " + d.lost);
        for (const certificate_template::Line& l : d.lines) {
            print_request::code_5.set(w_.document.request, l.format_code);
            if (!print(l.text)) return;
        }
        w_.document.end(c_);
    }

    // What the pending rows due by maturity still owe; none when a row read
    // failed (the flag and message say so).
    std::optional<Decimal> schedule_interest() {
        schedule::Record& r = w_.row;
        r.fill('0');
        schedule::account_key.set(r, account::key.get(account_));
        Decimal sum;
        int status = w_.frame.access(c_, "OAHOA87", rm::kGetGreaterOrEqual, r, {}, 0, -2);
        while (status == rm::kOk && schedule::account_key.get(r) == account::key.get(account_)) {
            if (schedule::due_date.text(r) > account::maturity_date.text(account_)) return sum;
            if (schedule::is_pending(r)) sum += schedule::period_interest.get(r) - schedule::interest_paid.get(r);
            status = w_.frame.access(c_, "OAHOA87", rm::kGetNext, r, {}, 0, -2);
        }
        if (status == rm::kOk || status == rm::kEndOfFile || status == rm::kNotOpen || status == rm::kKeyNotFound)
            return sum;
        failure::fail_status(c_, kProgram, "OAHOA87", w_.frame.function(), status, account::display_key(account_));
        return std::nullopt;
    }

    // {MONEDA}: the local currency's name for "000", else the currency
    // file's name (the code when the file has no record).
    std::string currency_name() {
        fld::Bytes cur = p_.currency;
        if (account::currency.equals(account_, currency::kNational)) {
            currency::name.set(cur, ca::national_currency_name.get(c_));
        } else {
            currency::institution_code.set(cur, account::institution.get(account_));
            currency::currency_code.set(cur, account::currency.get(account_));
            currency::name.set(cur, account::currency.get(account_));
            w_.frame.access(c_, "FCONA15", rm::kGetEqual, cur, {w_.currency_area}, 0, -2);
        }
        return std::string(currency::name.get(cur));
    }

    // --- Fixed layout -----------------------------------------------------

    static edit::PrintLine line(std::size_t width = kFixedWidth) { return edit::PrintLine(width); }

    std::string account_line() const {
        edit::PrintLine l = line();
        if (copy_) l.at(14, "COPIA");
        l.at(41, std::string(account::office.get(account_).substr(1)) + "-" + std::string(account::product.get(account_)) +
                     "-" + std::string(account::currency.get(account_)) + "-" +
                     std::string(account::number_text.get(account_).substr(2)) + "-" +
                     std::string(account::check_character.get(account_)));
        if (ca::is_practice(c_)) l.at(73, "PRACTICAS");
        return l.text();
    }
    std::string co_holder_line(int n) const {
        const std::string name = co_holder(n);
        if (fld::trimmed(name).empty()) return line().text();
        const std::string_view conjunction = holder_type() == "5" ? "Y/O" : (holder_type() == "2" || holder_type() == "3") ? "Y" : "";
        return line().at(21, conjunction).at(25, name).text();
    }
    std::string amount_line() const {
        return line(85)
            .at(13, currency_symbol_)
            .at(17, edit::numeric(deposit().abs(), "***,***,***.**"))
            .at(37, edit::numeric(account::term_days.num(account_), "Z,ZZZ"))
            .at(57, edit::date_slashed(account::maturity_date.text(account_), true))
            .at(69, edit::numeric(rate_, "ZZZ.ZZZZZ"))
            .text();
    }
    std::string date_line() const {
        const std::string_view date = ca::process_date.text(c_);
        std::string day(date.substr(6, 2));
        if (day[0] == '0') day[0] = ' ';
        const int month = (date[4] - '0') * 10 + (date[5] - '0');
        return line()
            .at(21, place_)
            .at(26, day)
            .at(28, " DE")
            .at(32, dates::centred_month_name(month))
            .at(42, "DE ")
            .at(45, date.substr(0, 4))
            .text();
    }

    std::vector<std::string> fixed_lines() const {
        const std::string blank = line().text();
        std::vector<std::string> lines(8, blank);
        lines.push_back(account_line());
        lines.push_back(line().at(21, account::holder_name.get(account_)).text());
        lines.insert(lines.end(), 5, blank);
        lines.push_back(co_holder_line(1));
        lines.push_back(co_holder_line(2));
        const std::string_view words = words_;
        lines.push_back(line().at(21, words.substr(0, 60)).text());
        lines.push_back(blank);
        if (!fld::trimmed(words.substr(60, 40)).empty()) lines.push_back(line().at(21, words.substr(60, 40)).text());
        lines.push_back(amount_line());
        lines.insert(lines.end(), 5, blank);
        lines.push_back(line().at(79, " ANUAL").text());
        lines.push_back(date_line());
        lines.push_back(blank);
        return lines;
    }

    void print_fixed_layout() {
        set_form(kFixedCode);
        read_co_holders();
        if (!edit::integer_fits(deposit(), kFixedAmountDigits)) return refuse("el importe " + deposit().str());
        if (!edit::integer_fits(rate_, kRateDigits)) return refuse("la tasa " + rate_.str());
        for (std::string l : fixed_lines()) {
            l += "\n\r";
            l.resize(kFixedSent, ' ');
            if (!print(l)) return;
        }
        w_.document.end(c_);
    }

    const parameter_set::ParameterSet& p_;
    ca::CommonArea c_;
    fld::Bytes account_;
    Working& w_;
    bool copy_;
    bool co_holders_found_ = false;
    std::string place_ = "     ";
    std::string currency_symbol_;
    std::string words_;
    Decimal rate_;
};

int oahor180(call_args::Args args, Working& w) {
    const auto p = received_items(args, kProgram);
    if (!p) return 1;
    const bool copy = ca::current_program_name.equals(p->c, kCopyCaller);
    run::start_up(p->c, w.frame, kProgram);
    Certificate certificate(*p, w, copy);
    return failure::with_close_down([&] { certificate.work(); }, [&] { return run::finish(p->c, w.frame); });
}

}  // namespace
}  // namespace vq::printing

VQ_PROGRAM(OAHOR180, vq::printing::Working, vq::printing::oahor180)

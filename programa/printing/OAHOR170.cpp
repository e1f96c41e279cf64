// OAHOR170: the account-opening document.
//
// Printed for the client when a savings account is opened: the passbook
// number, the holder and any legal representative or co-holders, the
// client code, the office, the kind of holder, the opening date and a
// closing line with the place and the date of printing.  One document of
// 80-character lines through the printer routine, document name
// "Apertura de cuenta deposito ", form code "0080", codes "00", "00", "11",
// font "Courier New ", code 4 "00", code 5 "08".  The suite's menu calls it
// right after the account is opened.
//
// Parameters: COMMON-AREA; an item not used; the ACCOUNT-RECORD of the new
// account; the CO-HOLDER-RECORD (466 bytes), read into the caller's area
// for joint, associative and solidary accounts; an item not used.
//
// The co-holder read's result is not examined: when the account has no
// co-holder record the first co-holder line shows what the caller's area
// holds, as the caller gave it.
//
// Where it goes beyond the routine it replaces
//   * An office record that cannot be read, or an institution record read
//     with a result other than 0, 3 and 4, ends the program before anything
//     is printed with the error flag and a message naming the routine and
//     the result: a document that was never printed is not reported as
//     printed.
//   * When the printer set-up look-up or the document's end call leaves
//     the error flag set, the message text the failing routine gave is
//     kept; only a blank one is replaced by a message of this program, so
//     the caller never receives a failure without its explanation.
//   * A line the printer routine refuses ends the printing with no end
//     call, as before, and the flag and message as the printer routine left
//     them.
#include <cstring>
#include <string>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/dates.h"
#include "layouts/edited.h"
#include "layouts/statement_records.h"
#include "layouts/system_records.h"
#include "platform/host/runtime.h"
#include "procedures/failure.h"
#include "procedures/printing.h"
#include "procedures/run_frame.h"

namespace vq::printing {
namespace {

constexpr std::string_view kProgram = "OAHOR170";
constexpr std::size_t kWidth = 80;
constexpr print::Form kForm{"Apertura de cuenta deposito ", "0080", "00", "00", "11", "Courier New ", "00", "08"};

struct Working {
    run::Frame frame;
    office::Record office;
    std::uint8_t office_area[office::kKeyAreaSize];
    place_names::Record places;
    print::Setup setup;
    print::Document document;
    Working() { std::memset(office_area, ' ', sizeof office_area); }
};

class OpeningDocument {
public:
    OpeningDocument(ca::CommonArea c, fld::Bytes account, fld::Bytes co_holders, Working& w)
        : c_(c), account_(account), co_holders_(co_holders), w_(w) {}

    int run() {
        read_co_holders();
        if (read_office() && read_place()) {
            print::look_up_setup(c_, w_.frame, w_.setup);
            if (!ca::ok(c_)) keep_explanation("la configuracion de impresion no pudo leerse");
            else print_document();
        }
        return close_down();
    }

private:
    std::string_view holder_type() const { return account::holder_type.get(account_); }
    bool has_co_holders() const { return holder_type() == "2" || holder_type() == "3" || holder_type() == "5"; }

    void read_co_holders() {
        if (!has_co_holders()) return;
        co_holder::account_key.set(co_holders_, account::key.get(account_));
        w_.frame.access(c_, "OAHOA27", rm::kGetEqual, co_holders_, {}, 0, -2);
    }

    bool read_office() {
        office::institution_code.set(w_.office, account::institution.get(account_));
        office::office_code.set(w_.office, account::office.get(account_));
        const int status = w_.frame.access(c_, "SCONA05", rm::kGetEqual, w_.office, {w_.office_area}, 0, -2);
        if (status == rm::kOk) return true;
        failure::fail_status(c_, kProgram, "SCONA05", rm::kGetEqual, status, account::display_key(account_));
        return false;
    }

    // The place printed on the closing line: the first place name that is
    // not blank, from the city down to the district.
    bool read_place() {
        place_names::institution_code.set(w_.places, account::institution.get(account_));
        const int status = w_.frame.access(c_, "SCONA17", rm::kGetEqual, w_.places, {}, 0, -2);
        if (status == rm::kNotOpen || status == rm::kKeyNotFound) return true;
        if (status != rm::kOk) {
            failure::fail_status(c_, kProgram, "SCONA17", rm::kGetEqual, status, account::display_key(account_));
            return false;
        }
        const std::string_view city = place_names::place_4.get(w_.places).substr(0, 20);
        for (std::string_view name : {city, place_names::place_3.get(w_.places), place_names::place_2.get(w_.places),
                                      place_names::place_1.get(w_.places)}) {
            if (fld::trimmed(name).empty()) continue;
            place_ = std::string(name);
            place_.resize(20, ' ');
            break;
        }
        return true;
    }

    // --- The lines ------------------------------------------------------

    static edit::PrintLine line() { return edit::PrintLine(kWidth); }

    std::string passbook_line() const {
        return line().at(1, "N\xA7 DE LIBRETA  :").at(18, account::listing_key(account_)).text();
    }
    std::string holder_line() const {
        return line().at(1, "TITULAR        :").at(18, account::holder_name.get(account_)).text();
    }
    std::string representative_line() const {
        return line()
            .at(1, "APODERADO")
            .at(22, account::second_party_document_kind.get(account_))
            .at(25, account::second_party_document_number.get(account_))
            .at(43, account::second_party_name.get(account_).substr(0, 38))
            .text();
    }
    std::string co_holder_line(fld::CBytes entry) const {
        return line()
            .at(18, " Y  ")
            .at(22, co_holder::entry::document_type.get(entry))
            .at(25, co_holder::entry::document_number.get(entry))
            .at(43, co_holder::entry::name.get(entry).substr(0, 38))
            .text();
    }
    std::string client_code_line() const {
        return line().at(1, "CODIGO UNICO   :").at(18, account::client_number.text(account_)).text();
    }
    std::string office_line() const { return line().at(1, "OFICINA        :").at(18, office::name.get(w_.office)).text(); }
    std::string holder_type_line() const {
        const std::string_view t = holder_type();
        const std::string_view text = t == "1"   ? "INDIVIDUAL"
                                      : t == "2" ? "MANCOMUNADA"
                                      : t == "3" ? "ASOCIATIVA"
                                      : t == "4" ? "MENOR"
                                      : t == "5" ? "SOLIDARIA"
                                                 : "";
        return line().at(1, "TIPO AHORRISTA :").at(18, text).text();
    }
    std::string opening_date_line() const {
        return line()
            .at(1, "FECHA APERTURA :")
            .at(18, edit::date_slashed(account::accrual_start_date.text(account_), true))
            .text();
    }
    std::string place_and_date_line() const {
        const std::string_view date = ca::process_date.text(c_);
        const int month = (date[4] - '0') * 10 + (date[5] - '0');
        std::string day(date.substr(6, 2));
        if (day[0] == '0') day[0] = ' ';
        edit::PrintLine l = line();
        if (!place_.empty()) l.at(15, place_).at(35, ", ");
        return l.at(37, day)
            .at(39, " DE")
            .at(43, dates::centred_month_name(month))
            .at(53, "DE ")
            .at(56, date.substr(0, 4))
            .text();
    }

    std::vector<std::string> document_lines() const {
        const std::string blank(kWidth, ' ');
        std::vector<std::string> lines = {passbook_line(), holder_line()};
        int parties = 0;  // the representative and co-holder lines
        if (holder_type() == "4" && !account::second_party_name.equals(account_, "")) {
            lines.push_back(blank);
            lines.push_back(representative_line());
            ++parties;
        }
        if (has_co_holders()) {
            for (int n = 1; n <= co_holder::kEntries; ++n) {
                const fld::CBytes entry = co_holder::entry_of(fld::CBytes(co_holders_), n);
                if (n > 1 && co_holder::entry::document_number.equals(entry, "")) continue;
                lines.push_back(co_holder_line(entry));
                ++parties;
            }
        }
        if (account::client_number.text(account_) != "00000000") {
            lines.push_back(blank);
            lines.push_back(client_code_line());
        }
        for (const std::string& l : {blank, office_line(), blank, holder_type_line(), blank, opening_date_line()})
            lines.push_back(l);
        // The closing line keeps its place on the form.
        const int spacing = parties == 0 ? 6 : parties == 1 ? 2 : 1;
        lines.insert(lines.end(), static_cast<std::size_t>(spacing), blank);
        lines.push_back(place_and_date_line());
        return lines;
    }

    void print_document() {
        w_.document.set_form(kForm);
        for (const std::string& l : document_lines())
            if (!w_.document.print_line(c_, l)) return;
        if (!w_.document.end(c_)) keep_explanation("el documento no pudo terminarse en la impresora");
    }

    void keep_explanation(std::string_view what) {
        if (ca::message_text.equals(c_, ""))
            ca::fail(c_, std::string(kProgram) + ": " + std::string(what) + " (cuenta " +
                             account::display_key(account_) + ")");
    }

    int close_down() {
        return run::close_down(c_, w_.frame, {{"SCONA05", w_.office, {w_.office_area}}, {"SCONA17", w_.places}});
    }

    ca::CommonArea c_;
    fld::Bytes account_;
    fld::Bytes co_holders_;
    Working& w_;
    std::string place_;  // the place name padded to 20, or empty
};

int oahor170(call_args::Args args, Working& w) {
    if (args.empty() || args[0].data == nullptr || args[0].size < ca::kSize) return 1;
    ca::CommonArea c = ca::from_args(args);
    if (args.size() < 4 || args[2].size < account::kSize || args[3].size < co_holder::kSize) {
        ca::fail(c, "OAHOR170: llamada sin la cuenta y el registro de cotitulares");
        return 1;
    }
    run::start_up(c, w.frame, kProgram);
    return OpeningDocument(c, fld::Bytes(args[2].data, account::kSize), fld::Bytes(args[3].data, co_holder::kSize), w)
        .run();
}

}  // namespace
}  // namespace vq::printing

VQ_PROGRAM(OAHOR170, vq::printing::Working, vq::printing::oahor170)

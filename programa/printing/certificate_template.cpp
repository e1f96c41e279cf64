/*
 * Fills a text template with the values of one deposit certificate. Records are taken in order: a
 * bracketed control record can change the format code of the lines after it, a blank record passes
 * through, and other records go through a TextLine, which copies characters and swaps brace
 * keywords for values of fixed width. Input and output columns are counted apart, because a
 * keyword may use up more or fewer columns than its value fills. Finished lines gather in one
 * Document, together with the first amount too large for its edit picture; the caller gets that
 * Document back even when an amount did not fit.
 */
#include "programa/printing/certificate_template.h"

#include <algorithm>
#include <cctype>

#include "layouts/account_record.h"
#include "layouts/edited.h"
#include "layouts/operation_records.h"

namespace vq::certificate_template {
namespace {

enum class Key {
    kCoHolders, kIdentification, kHolder, kOfficeCode, kOfficeName, kAccount, kOpening, kTerm, kHolderType,
    kPeriod, kPayment, kDeposit, kCurrency, kRate, kMaturity, kInterest, kFinalAmount, kAddress, kWords,
};

struct Keyword {
    Key key;
    std::string_view name;
    std::size_t span;   // template columns replaced, from the brace
    std::size_t width;  // columns of the value
};

// The span covers the name and the template columns behind it: {TITULAR} has 9 characters but uses
// up 41 columns and writes 40, so the text after it moves one column left. Table order counts too,
// since after a hit the scan goes on with the entries below it, at the last column of the span.
constexpr Keyword kKeywords[] = {
    {Key::kCoHolders, "{MANCOMUNADOS}", 15, 100}, {Key::kIdentification, "{IDENTI}", 9, 8},
    {Key::kHolder, "{TITULAR}", 41, 40},          {Key::kOfficeCode, "{C}", 4, 3},
    {Key::kOfficeName, "{OFICINA}", 26, 25},      {Key::kAccount, "{CUENTA}", 21, 20},
    {Key::kOpening, "{APERTURA}", 11, 10},        {Key::kTerm, "{PL}", 5, 4},
    {Key::kHolderType, "{TIPOCUENTA}", 12, 11},   {Key::kPeriod, "{PI}", 5, 4},
    {Key::kPayment, "{PAGOINTERES}", 15, 14},     {Key::kDeposit, "{DEPOSITO}", 21, 20},
    {Key::kCurrency, "{MONEDA}", 21, 20},         {Key::kRate, "{TASAIN}", 9, 9},
    {Key::kMaturity, "{VENCIMIE}", 11, 10},       {Key::kInterest, "{MONTOINTERES}", 15, 14},
    {Key::kFinalAmount, "{MONTOFINAL}", 21, 20},  {Key::kAddress, "{DOMICILIO}", 41, 40},
    {Key::kWords, "{MONTOLETR}", 101, 100},
};

constexpr std::string_view kEdit20 = "Z,ZZZ,ZZZ,ZZZ,ZZZ.ZZ";  // 13 integer positions
constexpr std::string_view kEdit14 = "ZZZ,ZZZ,ZZZ.ZZ";        // 9
constexpr std::string_view kRateEdit = "ZZ9.99999";           // 3
constexpr std::string_view kInterestPaidInAdvance = "9999";

// An unlisted type gives an empty text, which put_value pads to blanks across the field.
std::string holder_type_name(std::string_view type) {
    return type == "1"   ? "INDIVIDUAL"
           : type == "2" ? "MANCOMUNADA"
           : type == "3" ? "ASOCIATIVA"
           : type == "4" ? "MENOR EDAD"
           : type == "5" ? "SOLIDARIA"
                         : "";
}

// One text line under interpretation: the 300-column input and output,
// and the lines it has printed itself (co-holder lines).
class TextLine {
public:
    TextLine(std::string record, const Values& v, Document& d, const std::string& format_code)
        : in_(std::move(record)), v_(v), d_(d), format_code_(format_code) {
        in_.resize(kLineSize, ' ');
    }

    void interpret() {
        std::size_t i = 0;  // 0-based column of the input
        while (i < kInterpretedColumns) {
            if (in_[i] != '{') {
                put(in_[i]);
                ++i;
                continue;
            }
            for (const Keyword& k : kKeywords) {
                if (in_.compare(i, k.name.size(), k.name) != 0) continue;
                replace(k, i);
                i += k.span - 1;
                // A long span near the right edge can carry i beyond the string, where
                // std::string::compare would throw on the next entry.
                if (i >= kLineSize) break;
            }
            // Leaves the last column of a span, or a brace that opens no listed keyword; such a
            // brace is not copied, so the text after it shifts one column left.
            ++i;
        }
        if (!suppressed_) d_.lines.push_back({out_, format_code_});
    }

private:
    void put(char ch) {
        if (j_ < kLineSize) out_[j_] = ch;
        // Counts on past the edge, so characters that no longer fit are dropped instead of
        // overwriting earlier columns.
        ++j_;
    }
    void put_value(std::string value, std::size_t width) {
        value.resize(width, ' ');
        for (char ch : value) put(ch);
    }
    // Keeps the first loss only; later ones in the same document do not replace it.
    void lose(const Keyword& k, const Decimal& amount) {
        if (d_.lost.empty()) d_.lost = std::string(k.name) + " " + amount.str();
    }
    // An amount that does not fit is still edited and printed, so the caller has to look at the
    // document's lost text before using the lines. The sign is dropped from the printed value.
    void amount(const Keyword& k, const Decimal& a, std::string_view edit, int integer_digits) {
        if (!edit::integer_fits(a, integer_digits)) lose(k, a);
        put_value(edit::numeric(a.abs(), edit), k.width);
    }

    // Prints one line per non-blank name and suppresses the keyword's own line. Names go by the
    // input column of the brace, not by j_: a brace at column 4 puts the name in columns 5 to 104.
    // If the names are all blank, the line prints normally with the keyword taken out.
    void co_holders(std::size_t brace) {
        if (!v_.co_holders_found) {
            suppressed_ = true;
            return;
        }
        for (const std::string& name : v_.co_holders) {
            if (fld::trimmed(name).empty()) continue;
            suppressed_ = true;
            std::string value = name;
            value.resize(100, ' ');
            out_.replace(brace + 1, 100, value);
            d_.lines.push_back({out_, format_code_});
            // Clearing both buffers means that only the first name's line carries the template
            // text before the keyword, and that nothing after the keyword is printed.
            in_.assign(kLineSize, ' ');
            out_.assign(kLineSize, ' ');
        }
    }

    void replace(const Keyword& k, std::size_t brace) {
        const fld::CBytes a = v_.account;
        switch (k.key) {
            case Key::kCoHolders: return co_holders(brace);
            case Key::kIdentification:
                return put_value(std::string(account::holder_document_number.get(a).substr(0, 8)), k.width);
            case Key::kHolder: return put_value(std::string(account::holder_name.get(a)), k.width);
            case Key::kOfficeCode: return put_value(std::string(block::operating_office.get(v_.block)), k.width);
            case Key::kOfficeName: return put_value(std::string(block::office_name.get(v_.block)), k.width);
            case Key::kAccount:
                // The first character of the number text is left out, and put_value cuts or pads
                // the joined key to 20 columns.
                return put_value(std::string(account::office.get(a)) + "-" + std::string(account::product.get(a)) +
                                     "-" + std::string(account::currency.get(a)) + "-" +
                                     std::string(account::number_text.get(a).substr(1)) + "-" +
                                     std::string(account::check_character.get(a)),
                                 k.width);
            case Key::kOpening:
                return put_value(edit::date_slashed(account::accrual_start_date.text(a), true), k.width);
            case Key::kTerm: return put_value(edit::numeric(account::term_days.num(a), "ZZZ9"), k.width);
            case Key::kHolderType: return put_value(holder_type_name(account::holder_type.get(a)), k.width);
            case Key::kPeriod:
                // The period "9999" is a marker, not a length: it prints as 0 here and as
                // "Adelantado" under kPayment, so both cases must test the same constant.
                return put_value(account::interest_period.text(a) == kInterestPaidInAdvance
                                     ? std::string("   0")
                                     : edit::numeric(account::interest_period.num(a), "ZZZ9"),
                                 k.width);
            case Key::kPayment:
                return put_value(account::interest_period.text(a) == kInterestPaidInAdvance ? "Adelantado"
                                                                                             : "Al Vencimiento",
                                 k.width);
            case Key::kDeposit: return amount(k, block::slot_amount(v_.block, 1), kEdit20, 13);
            // The name is asked for only when the template holds this keyword; with no function
            // set the field is blank.
            case Key::kCurrency: return put_value(v_.currency_name ? v_.currency_name() : std::string(), k.width);
            case Key::kRate: {
                const Decimal rate = account::account_rate.get(a);
                if (!edit::integer_fits(rate, 3)) lose(k, rate);
                return put_value(edit::numeric(rate, kRateEdit), k.width);
            }
            case Key::kMaturity:
                return put_value(edit::date_slashed(account::maturity_date.text(a), true), k.width);
            case Key::kInterest: return amount(k, v_.interest, kEdit14, 9);
            case Key::kFinalAmount: return amount(k, v_.final_amount, kEdit20, 13);
            case Key::kAddress: return put_value(std::string(account::holder_address.get(a)), k.width);
            case Key::kWords: return put_value(std::string(v_.words), k.width);
        }
    }

    std::string in_;
    std::string out_ = std::string(kLineSize, ' ');
    std::size_t j_ = 0;  // output columns written
    // Set when co-holder lines took this line's place or no co-holders were found; the scan still
    // runs to the end, but its result is not added.
    bool suppressed_ = false;
    const Values& v_;
    Document& d_;
    const std::string& format_code_;
};

// The cast is needed because isdigit is undefined for negative char values, which accented letters
// can have.
bool is_digit(char ch) { return std::isdigit(static_cast<unsigned char>(ch)) != 0; }

}  // namespace

Document interpret(const std::vector<std::string>& records, const Values& values, std::string_view format_code) {
    Document d;
    std::string code(format_code);
    for (const std::string& r : records) {
        std::string record = r.substr(0, std::min(r.size(), kRecordSize));
        record.resize(kLineSize, ' ');
        // "[ 5]" sets code "05" and "[12]" sets "12"; with anything else between the brackets,
        // such as "[AB]", the code stays as it was. Either way the record prints nothing.
        if (record[0] == '[' && record[3] == ']') {
            if ((record[1] == ' ' || is_digit(record[1])) && is_digit(record[2]))
                code = std::string(1, record[1] == ' ' ? '0' : record[1]) + record[2];
            continue;
        }
        if (record.find_first_not_of(' ') == std::string::npos) {
            d.lines.push_back({record, code});
            continue;
        }
        TextLine(std::move(record), values, d, code).interpret();
    }
    return d;
}

}  // namespace vq::certificate_template

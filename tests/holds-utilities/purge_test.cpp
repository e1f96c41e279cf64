// The account purge over a catalogue of a dozen files: what each file keeps,
// the images, the messages and the ends of the walk; and the purge table
// against the savings file table.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "holds_kit.h"
#include "layouts/catalogue_record.h"
#include "modules/system/catalogue.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "procedures/file_definitions.h"
#include "programa/holds-utilities/purge_table.h"

using namespace vq;
using namespace vq::holds_kit;

namespace {

std::string path_of(const std::string& file) { return "C:\\VARQ\\DATOS\\" + file + ".DAT"; }

// A record of `length` bytes: `head` then `fill`.
std::string record(const std::string& head, std::size_t length, char fill = '.') {
    std::string r = head;
    // Also cuts a head longer than the length, so the result can be compared with what left()
    // returns.
    r.resize(length, fill);
    return r;
}

class PurgeTest : public ::testing::Test {
protected:
    // With an empty list only the image log is catalogued and created; each test adds its own
    // files with file().
    PurgeTest() : bank({}, false) {}

    // A catalogue entry, and (with `layout_of`) its file created with the keys
    // of that routine's row and `records` in it.
    void file(const std::string& name, const std::string& layout_of, const std::vector<std::string>& records,
              char flag_p = ' ', char flag_t = ' ', int record_length = 0) {
        const std::string file_name = name == "OAHOB03" ? "OAHOB03" : name;
        catalogue::Record e;
        catalogue::logical_name.set(e, name);
        catalogue::path.set(e, path_of(file_name));
        catalogue::alternate_path.set(e, "");
        catalogue::flag_p.set(e, std::string(1, flag_p));
        catalogue::flag_t.set(e, std::string(1, flag_t));
        // An entry without a file borrows the layout of OAHOA03, only to have a record length to
        // catalogue.
        const file_definitions::CatalogueEntry* def = file_definitions::find_file(layout_of.empty() ? "OAHOA03" : layout_of);
        ASSERT_NE(def, nullptr);
        rm::FileDefinition layout = def->layout();
        // Changed in a copy of the layout and before both uses, so the catalogue and the created
        // file agree on the length.
        if (record_length != 0) layout.record_length = record_length;
        catalogue::record_length.set(e, std::int64_t{layout.record_length});
        catalogue::page_size.set(e, std::int64_t{1024});
        std::string error;
        ASSERT_TRUE(sys::put_configuration_record('C', "SCONA02", e.span(), &error)) << error;
        if (layout_of.empty()) return;
        ASSERT_EQ(rm::create(path_of(file_name), layout), rm::kOk) << name;
        rm::File f;
        ASSERT_EQ(f.open(path_of(file_name)), rm::kOk);
        for (std::string r : records) {
            // Pads or cuts to the record length. A dot sorts below '0', so where a key runs past
            // the text given, the tests spell out its zeros; otherwise the record could lie before
            // the purge's search.
            r.resize(static_cast<std::size_t>(layout.record_length), '.');
            ASSERT_EQ(f.insert(std::span(reinterpret_cast<std::uint8_t*>(r.data()), r.size())), rm::kOk) << name;
        }
        f.close();
    }

    std::vector<std::string> left(const std::string& file_name, std::size_t length) {
        std::vector<std::string> out;
        // The first 30 characters are enough to tell the test records apart. The length must cover
        // a whole record, since a buffer that is too short ends the read early.
        for (const std::string& r : file_records(path_of(file_name), length)) out.push_back(r.substr(0, 30));
        return out;
    }

    int purge(const account::Record& a) {
        // The program receives writable bytes, so the caller's record is kept apart from them.
        account::Record copy = a;
        int rc = host::call("OAHOR243", {bank.ca().area(), call_args::area(copy.bytes)});
        host::cancel("OAHOR243");
        return rc;
    }

    std::map<std::string, int> images() {
        std::map<std::string, int> out;
        for (const std::string& r : bank.images()) {
            // Each image is checked while it is counted: "99" at offset 44 and the program's name
            // at 51, with the file name at 18.
            EXPECT_EQ(r.substr(44, 2), "99");
            EXPECT_EQ(r.substr(51, 10), "OAHOR243  ");
            ++out[fld::trimmed(r.substr(18, 10))];
        }
        return out;
    }

    std::vector<std::string> log_lines(const std::string& what) {
        std::vector<std::string> out;
        for (const std::string& l : bank.system_log())
            if (l.find(what) != std::string::npos) out.push_back(l);
        return out;
    }

    // The account whose records go, of product 002, holder "01" 20000001,
    // and its neighbour of the same product.
    account::Record k = make_account("001", "002", "0000501", "01", "20000001", "0.00");
    // Differs from k in number and holder but shares office and product, so a search comparing too
    // little of the key would take its records as well.
    account::Record n = make_account("001", "002", "0000502", "01", "20000002", "10.00");
    // Members are initialised in the order they are declared, so the keys must come after the
    // accounts they are read from.
    std::string kk = std::string(account::key.get(k));
    std::string nk = std::string(account::key.get(n));
    // The rate and term files' order: institution, product, currency,
    // office, number and check character.
    std::string rate_key(const std::string& key, const char* office) {
        // For account k and office "001" this gives 0001 002000 001 00005015 00000000 without the
        // spaces, 29 characters. The office stands before the number, so these files sort by
        // office first.
        return key.substr(0, 4) + key.substr(7, 6) + office + key.substr(13, 8) + "00000000";
    }
    // The one-digit-product layout.
    std::string digit_key(const std::string& key) { return key.substr(0, 7) + key.substr(9, 12); }

    Bank bank;
};

TEST_F(PurgeTest, DeletesTheAccountsRecordsFileByFile) {
    const std::string holder_k = "0001" + std::string(account::holder_identification.get(k));
    // The attachments file is keyed by holder and not by account, so its records are built from
    // the institution and the document.
    const std::string holder_n = "0001" + std::string(account::holder_identification.get(n));
    file("OAHOA01", "", {});
    file("OAHOA02", "OAHOA02", {std::string(k.view()), std::string(n.view())});
    file("OAHOA03", "OAHOA03", {rate_key(kk, "001"), rate_key(kk, "009"), rate_key(nk, "001")});
    // The last record is nines up to offset 42 and fills the 171 bytes itself; it sorts after both
    // accounts and must survive.
    file("OAHOA04", "OAHOA04",
         {kk + "20261201", kk + "20261202", nk + "20261201", std::string(42, '9') + std::string(129, '0')});
    file("OAHOA05", "OAHOA05", {kk + "99999999", kk + "20270101", kk + "        ", nk + "99999999"});
    file("OAHOA06", "OAHOA06", {kk + "0000"}, ' ', 'T');
    file("OAHOA08", "OAHOA08", {kk}, 'P');
    file("OAHOA09", "OAHOA09", {kk}, ' ', ' ', 60);  // records longer than the purge's area
    file("OAHOA17", "OAHOA17", {digit_key(kk), digit_key(nk)});
    file("OAHOA61", "", {});  // catalogued, no file
    file("OAHOA72", "OAHOA72", {kk + "00000000"});
    file("OAHOA90A", "", {});
    file("OAHOA104", "OAHOA104", {holder_k + "00" + "20261201", holder_k + "98" + "20261101", holder_n + "00"});
    file("OAHOA110", "OAHOA110", {std::string(k.view()), std::string(n.view())});
    file("OAHOB03", "OAHOA03", {rate_key(kk, "001")});  // after the savings files: never reached
    file("SPOLA01", "", {});

    // Set beforehand so that the check at the end shows the purge leaves the flag down, even with
    // a file that failed.
    ca::error_flag.set(bank.ca(), "0");
    purge(k);

    EXPECT_EQ(left("OAHOA02", 434).size(), 2u) << "the account master is excluded";
    // The neighbour comes first because its office 001 sorts before 009. Keys have 29 characters,
    // hence the one dot of padding.
    EXPECT_EQ(left("OAHOA03", 260), (std::vector<std::string>{rate_key(nk, "001").substr(0, 29) + ".",
                                                              rate_key(kk, "009").substr(0, 29) + "."}))
        << "another office's rate record stays";
    EXPECT_EQ(left("OAHOA04", 171), (std::vector<std::string>{record(nk + "20261201", 30), std::string(30, '9')}));
    EXPECT_EQ(left("OAHOA05", 150), (std::vector<std::string>{record(kk + "        ", 30), record(nk + "99999999", 30)}))
        << "a hold whose key goes on below '0' lies before the search and stays";
    EXPECT_EQ(left("OAHOA06", 129).size(), 1u) << "flagged T";
    EXPECT_EQ(left("OAHOA08", 427).size(), 1u) << "flagged P";
    EXPECT_EQ(left("OAHOA09", 60).size(), 1u) << "a record longer than the area is not deleted";
    EXPECT_EQ(left("OAHOA17", 108), (std::vector<std::string>{record(digit_key(nk), 30)}));
    EXPECT_EQ(left("OAHOA72", 102).size(), 1u) << "excluded";
    EXPECT_EQ(left("OAHOA104", 132), (std::vector<std::string>{record(holder_n + "00", 30)}))
        << "every attachment of the holder goes";
    EXPECT_EQ(left("OAHOA110", 434), (std::vector<std::string>{std::string(n.view()).substr(0, 30)}));
    EXPECT_EQ(left("OAHOB03", 260).size(), 1u) << "the walk ends at the first name that is not OAHOA";

    // One image for each record deleted, nine in all. OAHOA09 has none, although its record was
    // found, because nothing was deleted there.
    EXPECT_EQ(images(), (std::map<std::string, int>{
                            {"OAHOA03", 1}, {"OAHOA04", 2}, {"OAHOA05", 2}, {"OAHOA17", 1}, {"OAHOA104", 2},
                            {"OAHOA110", 1}}));
    for (const std::string& r : bank.images())
        if (r.substr(18, 8) == "OAHOA110") {
            // The record's image starts at offset 61 in an area of 3500 characters; after the 434
            // of the account, the other 3066 are blanks.
            EXPECT_EQ(r.substr(61, 434), std::string(k.view()));
            EXPECT_EQ(r.substr(61 + 434, 3500 - 434), std::string(3500 - 434, ' '));
        }

    const auto unhandled = log_lines("000002707");
    // Only these two names are reported as unhandled. The excluded, the flagged and the missing
    // files pass without such a line.
    ASSERT_EQ(unhandled.size(), 2u);
    EXPECT_NE(unhandled[0].find("OAHOA01"), std::string::npos) << unhandled[0];
    EXPECT_NE(unhandled[1].find("OAHOA90A"), std::string::npos) << unhandled[1];
    const auto shown = log_lines("SCONR31");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("Oahoa09"), std::string::npos) << shown[0];
    // Operation 9 is get-greater-or-equal and status 22 means the data buffer is too short, so the
    // failure comes from the search and not from a delete.
    EXPECT_NE(shown[0].find("(9) estado 22"), std::string::npos) << shown[0];

    EXPECT_TRUE(ca::context_is(bank.ca(), "UTILIDADES"));
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "0");
    EXPECT_EQ(ca::current_program_name.str(bank.ca()), "Oahor243");
    const auto runs = bank.run_records();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(fld::trimmed(runs[0].substr(262, 20)), "Oahor243");
}

TEST_F(PurgeTest, ProductsOfTwoDigitsKeepTheirOneDigitRecords) {
    // The one-digit layout cannot tell product 012 from 002, so a purge of 012 must leave these
    // files alone.
    account::Record wide = make_account("001", "012", "0000601", "01", "20000001", "0.00");
    const std::string wk = std::string(account::key.get(wide));
    file("OAHOA17", "OAHOA17", {digit_key(wk)});
    file("OAHOA38", "OAHOA38", {digit_key(kk) + "00", digit_key(wk) + "00"});
    file("OAHOA43", "OAHOA43", {digit_key(wk)});
    purge(wide);
    EXPECT_EQ(left("OAHOA17", 108).size(), 1u);
    // Both records stay, including the one that carries the purged account's own number.
    EXPECT_EQ(left("OAHOA38", 30).size(), 2u);
    EXPECT_EQ(left("OAHOA43", 30).size(), 1u);
    purge(k);
    // The remaining record has the same digit 2 and is spared by its account number, 0000601
    // against 0000501.
    EXPECT_EQ(left("OAHOA38", 30), (std::vector<std::string>{record(digit_key(wk) + "00", 30)}))
        << "product 002 is searched with its digit 2";
}

TEST_F(PurgeTest, FailuresEndTheFileOrTheWalk) {
    file("OAHOA04", "OAHOA04", {kk + "20261201"});
    file("OAHOA05", "OAHOA05", {kk + "99999999", kk + "20270101"});
    file("OAHOA06", "OAHOA06", {kk + std::string(21, '0')});
    file("OAHOA08", "OAHOA08", {kk});
    // Names compare as text, so OAHOA113 comes before OAHOA23, and the walk must get past it to
    // reach the last file.
    file("OAHOA113", "OAHOA113", {kk});
    file("OAHOA23", "OAHOA23", {kk});

    // A locked search ends that file only; the marked OAHOA113 is not even
    // opened (its open would fail), and the walk reaches OAHOA23.
    rm::inject_status("OAHOA05.DAT", rm::kGetGreaterOrEqual, rm::kLocked, 1);
    rm::inject_status("OAHOA113.DAT", rm::kOpen, 20, 1);
    // The marker line names the program OAHOT113, and the purge leaves the file with that number
    // alone.
    ca::process_marker_line.set(bank.ca(), "OAHOT113");
    purge(k);
    // The open failure set for OAHOA113 was never used, as the purge did not open the file; left()
    // below would run into it.
    rm::clear_injections();
    EXPECT_TRUE(left("OAHOA04", 171).empty());
    // The failed search comes before any delete, so both holds are still there.
    EXPECT_EQ(left("OAHOA05", 150).size(), 2u);
    EXPECT_TRUE(left("OAHOA06", 129).empty());
    EXPECT_EQ(left("OAHOA113", 708).size(), 1u);
    EXPECT_TRUE(left("OAHOA23", 142).empty());
    auto shown = log_lines("SCONR31");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("Oahoa05"), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find("estado 84"), std::string::npos) << shown[0];

    // An open that fails with 20 ends the walk: what went before stays
    // deleted, what comes after is not looked at.
    file("OAHOA04", "OAHOA04", {kk + "20261201"});
    file("OAHOA06", "OAHOA06", {kk + std::string(21, '0')});
    file("OAHOA08", "OAHOA08", {kk});
    file("OAHOA23", "OAHOA23", {kk});
    rm::inject_status("OAHOA06.DAT", rm::kOpen, 20, 1);
    // Clears the mark of the first run, so that only the injected status decides where this walk
    // stops.
    ca::process_marker_line.set(bank.ca(), "");
    purge(k);
    EXPECT_TRUE(left("OAHOA04", 171).empty());
    // This file was not filled again: these are the two holds the locked search had spared, now
    // deleted.
    EXPECT_TRUE(left("OAHOA05", 150).empty());
    EXPECT_EQ(left("OAHOA06", 129).size(), 1u);
    EXPECT_EQ(left("OAHOA08", 427).size(), 1u);
    EXPECT_EQ(left("OAHOA23", 142).size(), 1u);
    shown = log_lines("SCONR31");
    // The log keeps growing over both runs: one line from the locked search and one from the
    // failed open.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[1].find("OAHOA06 apertura (0) estado 20"), std::string::npos) << shown[1];
    // A run that ends early still leaves its run record.
    EXPECT_EQ(bank.run_records().size(), 2u);
}

TEST(PurgeTable, AgreesWithTheSavingsFileTable) {
    for (const purge::Row& row : purge::rows()) {
        const std::string name = "OAHOA" + std::string(row.number);
        const file_definitions::CatalogueEntry* e = file_definitions::find_file(name);
        ASSERT_NE(e, nullptr) << name;
        ASSERT_NE(e->row, nullptr) << name;
        EXPECT_EQ(row.area, e->record_length) << name;
        const rm::KeyDefinition& key0 = e->row->keys[0];
        // Positions count from 1, so the first key must begin at the record's first byte, where
        // the search text is laid.
        EXPECT_EQ(key0.segments.front().position, 1) << name;
        EXPECT_GE(row.search_length, key0.length()) << name << ": the search fills the whole key";
        // Together with the check above, this bounds the search text: at least as long as the key
        // and never longer than the area that holds it.
        EXPECT_LE(row.search_length, row.area) << name;
    }
}

}  // namespace

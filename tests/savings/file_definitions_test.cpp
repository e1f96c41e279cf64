// The savings file table: rows, exact name matching, key attributes, and
// the catalogue entries the set-up writes from it.
#include <gtest/gtest.h>

#include "procedures/file_definitions.h"

namespace vq::savings {
namespace {

TEST(FileDefinitions, KeysAndSegmentsPerRow) {
    struct Case {
        const char* name;
        std::size_t keys, segments;
    };
    // Data lengths of the create request are 16 + 16 per segment: 480 for
    // the accounts, 256 for the movements, 864 for OAHOA12.
    const Case cases[] = {
        {"OAHOA01 ", 2, 4},  {"OAHOA02 ", 8, 29}, {"OAHOA110", 8, 29}, {"OAHOA04 ", 5, 15},
        {"OAHOA05 ", 3, 7},  {"OAHOA12 ", 9, 53}, {"OAHOA53 ", 1, 1},  {"OAHOA87 ", 1, 1},
        {"OAHOA90 ", 2, 3},  {"OAHOA50 ", 2, 3},  {"OAHOA03 ", 2, 3},  {"OAHOA77 ", 3, 7},
        {"OAHOA48 ", 1, 1},  {"OAHOA63 ", 3, 5},
    };
    for (const auto& c : cases) {
        const file_definitions::FileRow* d = file_definitions::find_row(c.name);
        ASSERT_NE(d, nullptr) << c.name;
        EXPECT_EQ(d->keys.size(), c.keys) << c.name;
        EXPECT_EQ(d->segment_count(), c.segments) << c.name;
    }
}

TEST(FileDefinitions, SharedRowsAndExactNames) {
    EXPECT_EQ(file_definitions::find_row("OAHOA46 "), file_definitions::find_row("OAHOA04 "));
    EXPECT_EQ(file_definitions::find_row("OAHOA04A"), file_definitions::find_row("OAHOA86 "));
    EXPECT_EQ(file_definitions::find_row("OAHOA54A"), file_definitions::find_row("OAHOA54 "));
    EXPECT_EQ(file_definitions::find_row("OAHOA02A"), file_definitions::find_row("OAHOA113"));
    // OAHOA110 has its own row with the same keys as OAHOA02.
    ASSERT_NE(file_definitions::find_row("OAHOA110"), file_definitions::find_row("OAHOA02 "));
    EXPECT_EQ(file_definitions::find_row("OAHOA110")->segment_count(), file_definitions::find_row("OAHOA02 ")->segment_count());
    for (const char* name : {"oahoa02 ", "OAHOA02X", "OAHOA02", "OAHOA02  ", "OAHOA99 ", "OAHOA17 ", "OAHOA90A"})
        EXPECT_EQ(file_definitions::find_row(name, /*creatable_only=*/true), nullptr) << name;
    // The set-up's own rows are there for the routines and the set-up.
    ASSERT_NE(file_definitions::find_row("OAHOA99 "), nullptr);
    EXPECT_EQ(file_definitions::find_row("OAHOA43 ")->keys[0].length(), 19u);
}

TEST(FileDefinitions, KeyFlagsAndValues) {
    const file_definitions::FileRow* m = file_definitions::find_row("OAHOA04 ");
    const rm::KeyDefinition& k1 = m->keys[1];  // 1/37 + 51/6 + 38/3 + 41/2 dup
    EXPECT_EQ(k1.length(), 48u);
    EXPECT_EQ(k1.flags(0), 19);
    EXPECT_EQ(k1.flags(3), 3);
    EXPECT_EQ(file_definitions::find_row("OAHOA01 ")->keys[0].flags(0), 2);
    // The unit counter: institution, year and office (bytes 1 to 11), unique.
    const rm::KeyDefinition& counter = file_definitions::find_row("OAHOA48 ")->keys[0];
    EXPECT_EQ(counter.length(), 11u);
    EXPECT_FALSE(counter.duplicates);
    // The fixed-term entries: the fixed-term account key, duplicates,
    // modifiable.
    const rm::KeyDefinition& entry = file_definitions::find_row("OAHOA80 ")->keys[0];
    EXPECT_EQ(entry.length(), 21u);
    EXPECT_TRUE(entry.duplicates);
    EXPECT_TRUE(entry.modifiable);
    // Key 3: account, value date (bytes 121-128), bytes 29-41.
    std::string r(171, '.');
    r.replace(0, 21, std::string(21, 'A'));
    r.replace(121, 8, "20260315");
    r.replace(29, 13, "1234567800102");
    std::span<const std::uint8_t> rec(reinterpret_cast<const std::uint8_t*>(r.data()), r.size());
    EXPECT_EQ(m->keys[3].value(rec), std::string(21, 'A') + "20260315" + "1234567800102");
}

TEST(FileDefinitions, CatalogueEntries) {
    const file_definitions::CatalogueEntry* spool = file_definitions::find_file("SPOLA01 ");
    ASSERT_NE(spool, nullptr);
    EXPECT_EQ(spool->record_length, 208);
    EXPECT_EQ(spool->creation, file_definitions::Creation::kNotCreated);
    EXPECT_EQ(file_definitions::find_file("SPOLA02")->record_length, 318);
    EXPECT_EQ(file_definitions::find_file("SPOLA03")->record_length, 96);
    EXPECT_EQ(file_definitions::find_file("INTEGRA")->record_length, 3571);
    EXPECT_EQ(file_definitions::windows_path(*file_definitions::find_file("oahoa02"), 'D'), "D:\\VARQ\\DATOS\\OAHOA02.DAT");
    struct Case {
        const char* name;
        int record_length;
        std::vector<int> area_keys;
    };
    const Case cases[] = {
        {"OAHOA02", 434, {2, 3, 4, 5, 6, 7}}, {"OAHOA113", 708, {2, 3, 4, 5, 6, 7}}, {"OAHOA04", 171, {1, 3, 4}},
        {"OAHOA04A", 171, {1, 3, 4}},          {"OAHOA01", 2155, {1}},                {"OAHOA05", 150, {1, 2}},
        {"OAHOA87", 100, {}},                  {"OAHOA90A", 1855, {}},                {"OAHOA99", 129, {}},
    };
    for (const auto& c : cases) {
        const file_definitions::CatalogueEntry* e = file_definitions::find_file(c.name);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(e->record_length, c.record_length) << c.name;
        EXPECT_EQ(e->key_area_keys, c.area_keys) << c.name;
    }
    EXPECT_EQ(file_definitions::find_file("OAHOA04")->creation, file_definitions::Creation::kMovementFile);
    EXPECT_EQ(file_definitions::find_file("OAHOA46")->creation, file_definitions::Creation::kDataFile);
    // Every key of every file lies inside its record.
    for (const auto& e : file_definitions::catalogue_entries()) {
        if (e.row == nullptr) continue;
        for (const auto& k : e.row->keys)
            for (const auto& s : k.segments) EXPECT_LE(s.position + s.length - 1, e.record_length) << e.name;
    }
}

}  // namespace
}  // namespace vq::savings

// The pending-operation file through OAHOA99: the driver's emptying, the
// rows one operation writes, the settlement's walk and the journal's walk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layouts/pending_operation_record.h"
#include "platform/rm/btrieve.h"
#include "procedures/pending_operations.h"
#include "savings/savings_kit.h"

namespace vq {
namespace {

const std::string kBefore = "0001001001000" "0000011" "7";
const std::string kMine = "0001001001000" "0000012" "7";
const std::string kAfter = "0001001001000" "0000013" "7";

class PendingFile : public savings::kit::SavingsRoot {
protected:
    void SetUp() override {
        pending::Record row;
        ASSERT_FALSE(pending_operations::empty_file(ca(), row).failed());
    }
    void TearDown() override {
        rm::clear_injections();
        savings::kit::SavingsRoot::TearDown();
    }
    // A row as a writer fills it; the cents tell the rows apart.
    static pending::Record row_of(const std::string& key, const char* type, std::int64_t cents) {
        pending::Record r;
        pending::account_key.set(r, key);
        pending::entry_date.set(r, 20261231);
        pending::row_type.set(r, type);
        pending::sub_type.set(r, "0");
        pending::detail_code.set(r, 0);
        pending::operation_number.set(r, 0);
        pending::operation_reference_2.set(r, "000");
        pending::operation_reference_3.set(r, "");
        pending::operation_reference_4.set(r, "");
        pending::amount.set(r, Decimal(cents, 2));
        pending::operation_date.set(r, 20261231);
        pending::description.set(r, "");
        pending_operations::stamp(r, ca(), 20261231);
        return r;
    }
    static void insert(const std::string& key, const char* type, std::int64_t cents) {
        auto r = row_of(key, type, cents);
        ASSERT_EQ(pending_operations::insert(ca(), r), rm::kOk) << key << " " << type;
    }
    // The cents of the rows a walk gives, and how it ended.
    static std::vector<std::int64_t> walk(const std::string& key, pending_operations::WalkRules rules,
                                          pending_operations::Walk::End& end) {
        pending::Record row;
        pending_operations::Walk w(ca(), fld::CBytes(reinterpret_cast<const std::uint8_t*>(key.data()), 21), row, rules);
        std::vector<std::int64_t> seen;
        while (w.next()) seen.push_back(static_cast<std::int64_t>(pending::amount.get(row).units()));
        end = w.end();
        return seen;
    }
};

using End = pending_operations::Walk::End;

TEST_F(PendingFile, EmptyingDeletesTheRowsOfEveryAccount) {
    insert(kBefore, "05", 100);
    insert(kMine, "05", 200);
    insert(kMine, "29", 1);
    insert(kAfter, "06", 300);
    pending::Record row;
    ASSERT_FALSE(pending_operations::empty_file(ca(), row).failed());
    for (const auto* key : {&kBefore, &kMine, &kAfter}) {
        End end;
        EXPECT_TRUE(walk(*key, pending_operations::kJournalWalk, end).empty());
        EXPECT_EQ(end, End::kEmpty);
    }
}

TEST_F(PendingFile, AFailedDeleteIsReportedWithItsFunctionAndStatus) {
    insert(kMine, "05", 200);
    rm::inject_status("OAHOA99", rm::kDelete, rm::kLocked, 1);
    pending::Record row;
    pending_operations::Failure f = pending_operations::empty_file(ca(), row);
    EXPECT_EQ(f.function, rm::kDelete);
    EXPECT_EQ(f.status, rm::kLocked);
}

TEST_F(PendingFile, OneOperationsRowsWithTheSameLeadingBytesAreAllKeptInTheOrderWritten) {
    // Four rows of one account and entry date, types in no key order.
    insert(kMine, "18", 1);
    insert(kMine, "01", 2);
    insert(kMine, "07", 3);
    insert(kMine, "18", 4);
    End end;
    EXPECT_EQ(walk(kMine, pending_operations::kSettlementWalk, end), (std::vector<std::int64_t>{2, 3, 1, 4}));
    EXPECT_EQ(end, End::kEndOfFile);
}

TEST_F(PendingFile, TheSettlementStopsAtAnotherAccountsRowAndTheJournalSkipsIt) {
    insert(kBefore, "05", 100);
    insert(kMine, "05", 200);
    insert(kMine, "29", 7);
    insert(kAfter, "06", 300);
    End end;
    // The walk starts on the first row of the file: another account's.
    EXPECT_TRUE(walk(kMine, pending_operations::kSettlementWalk, end).empty());
    EXPECT_EQ(end, End::kOtherAccount);
    EXPECT_EQ(walk(kMine, pending_operations::kJournalWalk, end), (std::vector<std::int64_t>{200, 7}));
    EXPECT_EQ(end, End::kEndOfFile);
    // Rows of the first account, then another account's: the settlement has
    // the account's rows and ends on the other's.
    EXPECT_EQ(walk(kBefore, pending_operations::kSettlementWalk, end), (std::vector<std::int64_t>{100}));
    EXPECT_EQ(end, End::kOtherAccount);
}

TEST_F(PendingFile, TheJournalSkipsZeroAmountsUnlessTheOperationIsASeriesIssue) {
    insert(kMine, "05", 0);
    insert(kMine, "29", 5);
    End end;
    EXPECT_EQ(walk(kMine, pending_operations::journal_walk("05"), end), (std::vector<std::int64_t>{5}));
    EXPECT_EQ(walk(kMine, pending_operations::journal_walk("20"), end), (std::vector<std::int64_t>{0, 5}));
    EXPECT_EQ(walk(kMine, pending_operations::kSettlementWalk, end), (std::vector<std::int64_t>{0, 5}));
}

TEST_F(PendingFile, FirstReadResultsByWalk) {
    End end;
    EXPECT_TRUE(walk(kMine, pending_operations::kSettlementWalk, end).empty());
    EXPECT_EQ(end, End::kEmpty) << "9 on the first read: nothing to read";

    // 3 is an empty file for the journal, a failure for the settlement.  (The
    // routine opens its file again once on a 3, so the read answers 3 when
    // the record manager does so twice.)
    insert(kMine, "05", 200);
    rm::inject_status("OAHOA99", rm::kGetGreaterOrEqual, rm::kNotOpen, 2);
    EXPECT_TRUE(walk(kMine, pending_operations::kJournalWalk, end).empty());
    EXPECT_EQ(end, End::kEmpty);
    rm::inject_status("OAHOA99", rm::kGetGreaterOrEqual, rm::kNotOpen, 2);
    pending::Record row;
    pending_operations::Walk w(ca(), fld::CBytes(reinterpret_cast<const std::uint8_t*>(kMine.data()), 21), row,
                    pending_operations::kSettlementWalk);
    EXPECT_FALSE(w.next());
    EXPECT_EQ(w.end(), End::kFailure);
    EXPECT_EQ(w.function(), rm::kGetGreaterOrEqual);
    EXPECT_EQ(w.status(), rm::kNotOpen);

    // A get-next that fails ends either walk as a failure.
    insert(kMine, "29", 7);
    rm::inject_status("OAHOA99", rm::kGetNext, rm::kLocked, 1);
    pending_operations::Walk j(ca(), fld::CBytes(reinterpret_cast<const std::uint8_t*>(kMine.data()), 21), row,
                    pending_operations::kJournalWalk);
    EXPECT_TRUE(j.next());
    EXPECT_FALSE(j.next());
    EXPECT_EQ(j.end(), End::kFailure);
    EXPECT_EQ(j.function(), rm::kGetNext);
    EXPECT_EQ(j.status(), rm::kLocked);
}

TEST_F(PendingFile, TheWritersStampIsPacked) {
    auto r = row_of(kMine, "05", 100);
    EXPECT_EQ(pending::stamp_user.num(r), 1);
    EXPECT_EQ(pending::stamp_station.num(r), 1);
    EXPECT_EQ(pending::stamp_date.num(r), 20261231);
    EXPECT_EQ(r.bytes[pending::stamp_date.offset + 4] & 0x0F, 0x0F);
}

}  // namespace
}  // namespace vq

// The record manager's operations, statuses, keys and position blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "layouts/common_area.h"
#include "platform/host/paths.h"
#include "platform/host/runtime.h"
#include "rm_kit.h"

namespace vq::rmtest {
namespace {

// Drives the record manager through its two entrances, the `_BTRV` call with its nine raw areas
// and the direct `rm::call` with its helpers, and checks statuses, buffers and positions after
// each step. The spool tests pack operation, lengths and key number into bytes and compare a
// hand-built create buffer with the one the builder makes. Most other tests create a small file,
// open it into a position block and step through it, so each call depends on the position the one
// before it left. Data lengths go in and come out, which is why tests set them again before the
// next call.
const std::string kSpool = R"(C:\VARQ\SPOOL\SPOLA01.DAT)";

// The nine areas of one `_BTRV` call, as a program's working data holds them.
struct BtrvCall {
    // The numeric areas are two bytes each, low byte first, so a value is the first byte plus 256
    // times the second.
    std::uint8_t op[2] = {};
    std::uint8_t status[2] = {0x15, 0};  // 21 until the first call sets it
    std::uint8_t* block;
    std::uint8_t length[2] = {};
    std::uint8_t key_number[2] = {};
    char client_text[15];
    std::uint8_t client_number[2] = {1, 0};

    // The block is borrowed, not owned: it must outlive this object, and the session lasts across
    // calls because each one passes the same block.
    explicit BtrvCall(std::uint8_t* b) : block(b) { std::memset(client_text, ' ', 15); }
    // Packs the numbers, makes the call and returns the status it left. `data_length` is what the
    // call is told and is independent of `data.size()`, the area's real extent, so the two can
    // disagree. A negative key number goes out in two's complement: -1 becomes ff ff.
    int operator()(int operation, Bytes& data, int data_length, Bytes& key, int keynum) {
        op[0] = static_cast<std::uint8_t>(operation);
        op[1] = 0;
        length[0] = static_cast<std::uint8_t>(data_length & 0xff);
        length[1] = static_cast<std::uint8_t>(data_length >> 8);
        key_number[0] = static_cast<std::uint8_t>(keynum & 0xff);
        key_number[1] = static_cast<std::uint8_t>((keynum >> 8) & 0xff);
        // The block's extent is stated as 128 bytes, not measured from the pointer, so whatever
        // was given to the constructor must really be that long.
        host::call("_BTRV", {call_args::area(op), call_args::area(status), call_args::Area{block, 128}, call_args::area(std::span(data)),
                             call_args::area(length), call_args::area(std::span(key)), call_args::area(key_number),
                             call_args::area(client_text), call_args::area(client_number)});
        return status[0] | (status[1] << 8);
    }
    // The length area after the call holds what the call left there, so after a get this is the
    // length of the record returned, not the length asked for.
    int data_length() const { return length[0] | (length[1] << 8); }
};

// The spool header file's create buffer exactly as the spool
// builds it: all "0", then the items.
Bytes spool_header_layout() {
    // 80 bytes are a 16-byte head and four segments of 16 bytes each. Items that are not put keep
    // the character "0" (0x30), not a zero byte, and the comparison with the builder's buffer
    // depends on that.
    Bytes layout(80, '0');
    // Writes one item low byte first: `put(2, 1024)` stores 00 at offset 2 and 04 at offset 3.
    auto put = [&](int at, int v) {
        layout[at] = static_cast<std::uint8_t>(v & 0xff);
        layout[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    put(0, 208);
    put(2, 1024);
    put(4, 2);
    put(10, 32);
    // Position, length and flags of each segment. The first row is key 0 whole; the other three
    // make up key 1. Flags 19 are 16 + 3: 3 allows duplicates and changes, and 16 says that the
    // key goes on in the next segment, so the last segment of a key carries plain 3.
    int seg[4][3] = {{1, 11, 2}, {1, 3, 19}, {143, 8, 19}, {4, 8, 3}};
    for (int i = 0; i < 4; ++i) {
        put(16 + 16 * i, seg[i][0]);
        put(18 + 16 * i, seg[i][1]);
        put(20 + 16 * i, seg[i][2]);
    }
    return layout;
}

// A spool header record: key 0 = bytes 1-11, key 1 = 1-3 + 143-150 + 4-11.
Bytes header(const std::string& code3, const std::string& number8, const std::string& user8, char fill = '.') {
    // Key positions count from 1 and offsets from 0, so position 143 is `r[142]`. Each string must
    // hold at least the 3 or 8 bytes copied from it; a shorter one would be read past its end.
    Bytes r(208, static_cast<std::uint8_t>(fill));
    std::memcpy(&r[0], code3.data(), 3);
    std::memcpy(&r[3], number8.data(), 8);
    std::memcpy(&r[142], user8.data(), 8);
    return r;
}

using Core = RmFixture;

TEST_F(Core, SpoolHeaderFileThroughBtrv) {
    rm::PositionBlock pb;
    BtrvCall btrv(pb.bytes);
    // Create and open take the path from the key area, padded with trailing filler to a fixed
    // width as a program's field would be.
    Bytes path = padded(kSpool, 42);
    Bytes layout = spool_header_layout();
    ASSERT_EQ(btrv(rm::kCreate, layout, 80, path, 0), 0);
    EXPECT_TRUE(rm::file_exists(kSpool));
    EXPECT_TRUE(rm::file_exists(R"(c:\varq\spool\spola01.dat)")) << "one file, however it is spelt";
    EXPECT_FALSE(std::filesystem::exists(local("VARQ/SPOOL/SPOLA01.DAT"))) << "the file lives in the root's store";

    Bytes rec = header("CTL", "00000000", "00000000");
    ASSERT_EQ(btrv(rm::kOpen, rec, 208, path, 0), 0);

    // Control records: one per header code.
    for (const char* code : {"CTL", "CTM"}) {
        rec = header(code, "00000000", "00000000");
        // A key area of its own, exactly the 11 bytes of key 0, so this insert does not use the
        // record as its key buffer.
        Bytes key(rec.begin(), rec.begin() + 11);
        EXPECT_EQ(btrv(rm::kInsert, rec, 208, key, 0), 0) << code;
    }
    // Read by get equal with the record area as key buffer, then update
    // and unlock as the report numbering does.
    Bytes area = header("CTL", "00000000", "        ", ' ');
    // One area serves as key and data: its first 11 bytes are the search key, then the whole
    // record is laid over them. The user field is blank beforehand, so the zeros found in it
    // afterwards can only have come from the file.
    ASSERT_EQ(btrv(rm::kGetEqual, area, 208, area, 0), 0);
    EXPECT_EQ(text(area), text(header("CTL", "00000000", "00000000")));
    EXPECT_EQ(btrv.data_length(), 208);
    // Offset 20 lies outside both keys, which cover bytes 1-11 and 143-150, so this update changes
    // contents only and no key rule comes into play.
    std::memcpy(&area[20], "00000042", 8);
    EXPECT_EQ(btrv(rm::kUpdate, area, 208, area, 0), 0);
    EXPECT_EQ(btrv(rm::kUnlock, area, 208, area, 0), 0);

    // A fresh area, so that the number found in it was read from the file and is not left over
    // from the update.
    Bytes again = header("CTL", "00000000", "        ", ' ');
    ASSERT_EQ(btrv(rm::kGetEqual, again, 208, again, 0), 0);
    EXPECT_EQ(std::string(again.begin() + 20, again.begin() + 28), "00000042");

    // A second header with the same key 0 is refused.
    Bytes dup = header("CTL", "00000000", "99999999");
    // Only key 0 can refuse this record: its user field differs, so its key 1 is new, and key 1
    // would allow duplicates anyway.
    EXPECT_EQ(btrv(rm::kInsert, dup, 208, dup, 0), rm::kDuplicateKey);
    EXPECT_EQ(btrv(rm::kClose, rec, 208, path, 0), 0);
    EXPECT_EQ(btrv(rm::kGetEqual, again, 208, again, 0), rm::kNotOpen);
}

// Bytes 5-8 of each record lie outside the key and number the inserts, so the order among equal
// keys can be read from the results. The inserts alternate between the two groups, so plain
// insertion order would fail as well as key order with the equals shuffled.
TEST_F(Core, DuplicatesComeBackInInsertionOrder) {
    File g;
    ASSERT_EQ(rm::create(R"(C:\VARQ\DATOS\DUPS.DAT)",
                         rm::FileDefinition(20, 512).key({{1, 4}}, rm::kFlagDuplicates | rm::kFlagModifiable)),
              0);
    ASSERT_EQ(g.open(R"(C:\VARQ\DATOS\DUPS.DAT)"), 0);
    for (const char* r : {"BBBB0001xxxxxxxxxxxx", "AAAA0002xxxxxxxxxxxx", "BBBB0003xxxxxxxxxxxx",
                          "AAAA0004xxxxxxxxxxxx", "BBBB0005xxxxxxxxxxxx"}) {
        Bytes rec = bytes(r);
        ASSERT_EQ(g.insert(rec), 0);
    }
    std::vector<std::string> order;
    Bytes rec(20), key(4);
    // The loop stops at any status but 0, not only at the end of the file; a walk broken off by an
    // error shows up as a list that is too short.
    for (int st = g.get(rm::kGetFirst, rec, key); st == 0; st = g.get(rm::kGetNext, rec, key))
        order.push_back(text(rec).substr(0, 8));
    EXPECT_EQ(order, (std::vector<std::string>{"AAAA0002", "AAAA0004", "BBBB0001", "BBBB0003", "BBBB0005"}));
    // And backwards from the end.
    order.clear();
    for (int st = g.get(rm::kGetLast, rec, key); st == 0; st = g.get(rm::kGetPrevious, rec, key))
        order.push_back(text(rec).substr(0, 8));
    EXPECT_EQ(order, (std::vector<std::string>{"BBBB0005", "BBBB0003", "BBBB0001", "AAAA0004", "AAAA0002"}));
    // Get equal finds the first of equals.
    key = bytes("BBBB");
    ASSERT_EQ(g.get(rm::kGetEqual, rec, key), 0);
    EXPECT_EQ(text(rec).substr(0, 8), "BBBB0001");
    // A delete inside a chain of equals: the walk goes on with the next one.
    ASSERT_EQ(g.erase(), 0);
    ASSERT_EQ(g.get(rm::kGetNext, rec, key), 0);
    EXPECT_EQ(text(rec).substr(0, 8), "BBBB0003");
    ASSERT_EQ(g.get(rm::kGetPrevious, rec, key), 0);
    EXPECT_EQ(text(rec).substr(0, 8), "AAAA0004");
}

// A small file with a unique key 0 (1/4) and a segmented, out-of-order,
// overlapping duplicates key 1 (7/2 + 1/2 + 2/2).
struct Keys : RmFixture {
    File f;
    const std::string path = R"(C:\VARQ\DATOS\KEYS.DAT)";
    void SetUp() override {
        RmFixture::SetUp();
        ASSERT_EQ(rm::create(path, rm::FileDefinition(10, 512)
                                       .key({{1, 4}}, rm::kFlagModifiable)
                                       .key({{7, 2}, {1, 2}, {2, 2}}, rm::kFlagDuplicates | rm::kFlagModifiable)),
                  0);
        ASSERT_EQ(f.open(path), 0);
    }
    // The assertion leaves only this helper: a failed insert marks the test as failed, but the
    // test's own body goes on.
    void put(std::string_view r) {
        Bytes rec = bytes(r);
        ASSERT_EQ(f.insert(rec), 0) << r;
    }
};

// Key 1 puts bytes 7-8 first, so record 0002 with AA comes before 0001 with ZZ. The byte 0x80 is
// 128 unsigned and sorts after "Z" (0x5a); compared as a signed char it would be -128 and come
// first.
TEST_F(Keys, KeysAreSegmentsInOrderComparedAsUnsignedBytes) {
    put("0001..ZZ..");
    put("0002..AA..");
    Bytes high = bytes("0003..AA..");
    high[6] = 0x80;  // above every ASCII byte
    ASSERT_EQ(f.insert(high), 0);
    Bytes rec(10), key(6);
    ASSERT_EQ(f.get(rm::kGetFirst, rec, key, 1), 0);
    EXPECT_EQ(text(key), "AA0000");  // 7/2 + 1/2 + 2/2
    EXPECT_EQ(text(rec), "0002..AA..");
    ASSERT_EQ(f.get(rm::kGetNext, rec, key, 1), 0);
    EXPECT_EQ(text(rec), "0001..ZZ..");
    ASSERT_EQ(f.get(rm::kGetNext, rec, key, 1), 0);
    EXPECT_EQ(rec, high);
    EXPECT_EQ(f.get(rm::kGetNext, rec, key, 1), rm::kEndOfFile);
}

// The cases run on one session in order, so a failed get usually follows one that found a record.
// The erase and update after it therefore show that the failure dropped the earlier position; had
// it been kept, the erase would remove a record later cases look for.
TEST_F(Keys, SearchOperationsAndEnds) {
    put("0010......");
    put("0020......");
    put("0030......");
    struct Case {
        int op;
        const char* key;
        int status;
        const char* found;
    } cases[] = {
        {rm::kGetEqual, "0020", 0, "0020"},        {rm::kGetEqual, "0025", rm::kKeyNotFound, ""},
        {rm::kGetGreater, "0020", 0, "0030"},      {rm::kGetGreater, "0030", rm::kEndOfFile, ""},
        {rm::kGetGreaterOrEqual, "0020", 0, "0020"}, {rm::kGetGreaterOrEqual, "0025", 0, "0030"},
        {rm::kGetGreaterOrEqual, "0031", rm::kEndOfFile, ""}, {rm::kGetLess, "0020", 0, "0010"},
        {rm::kGetLess, "0010", rm::kEndOfFile, ""}, {rm::kGetLessOrEqual, "0025", 0, "0020"},
        {rm::kGetFirst, "", 0, "0010"},            {rm::kGetLast, "", 0, "0030"},
    };
    for (const auto& c : cases) {
        // The record starts as question marks to show whether it was touched. For get first and
        // get last the key is only filler going in, and comes back holding the key of the record
        // found.
        Bytes rec(10, '?'), key = padded(c.key, 4);
        int st = f.get(c.op, rec, key);
        EXPECT_EQ(st, c.status) << "op " << c.op << " key " << c.key;
        if (st == 0) {
            EXPECT_EQ(text(rec).substr(0, 4), c.found) << "op " << c.op << " key " << c.key;
            EXPECT_EQ(text(key), c.found);
        } else {
            EXPECT_EQ(text(rec), std::string(10, '?')) << "a failed get leaves the buffer alone";
            // ...and leaves no current record.
            EXPECT_EQ(f.erase(), rm::kNoCurrentRecord);
            EXPECT_EQ(f.update(rec), rm::kNoCurrentRecord);
        }
    }
}

// Meeting the end and having no position are different states. After the end there is no record to
// delete, yet the session still stands past the last one, so a step back gives 0020 and not 0010.
// A failed get equal drops the position altogether, and the next step then has no current record
// instead of the end of the file.
TEST_F(Keys, WalkStandsAtTheEndItMet) {
    put("0010......");
    put("0020......");
    Bytes rec(10), key(4);
    ASSERT_EQ(f.get(rm::kGetLast, rec, key), 0);
    EXPECT_EQ(f.get(rm::kGetNext, rec, key), rm::kEndOfFile);
    EXPECT_EQ(f.erase(), rm::kNoCurrentRecord);
    ASSERT_EQ(f.get(rm::kGetPrevious, rec, key), 0);
    EXPECT_EQ(text(rec).substr(0, 4), "0020");
    // Without a position, a step has nothing to follow.
    key = bytes("9999");
    EXPECT_EQ(f.get(rm::kGetEqual, rec, key), rm::kKeyNotFound);
    EXPECT_EQ(f.get(rm::kGetNext, rec, key), rm::kNoCurrentRecord);
}

// Each erase removes the record just read, and the next step must still find the one after it:
// 0010, 0020, 0030, then the end. The second erase in each turn shows that the place kept for
// walking does not count as a current record.
TEST_F(Keys, DeleteKeepsTheWalkGoing) {
    for (const char* r : {"0010......", "0020......", "0030......"}) put(r);
    Bytes rec(10), key = bytes("0000");
    ASSERT_EQ(f.get(rm::kGetGreaterOrEqual, rec, key), 0);
    std::vector<std::string> seen;
    int st = 0;
    // The guard ends the loop after ten turns, so a walk that never meets its end fails the test
    // instead of hanging it.
    for (int guard = 0; st == 0 && guard < 10; ++guard) {
        seen.push_back(text(rec).substr(0, 4));
        ASSERT_EQ(f.erase(), 0);
        EXPECT_EQ(f.erase(), rm::kNoCurrentRecord);
        st = f.get(rm::kGetNext, rec, key);
    }
    EXPECT_EQ(st, rm::kEndOfFile);
    EXPECT_EQ(seen, (std::vector<std::string>{"0010", "0020", "0030"}));
    EXPECT_EQ(f.get(rm::kGetFirst, rec, key), rm::kEndOfFile);
}

TEST_F(Keys, UniqueAndModifiableRules) {
    put("0010..AA..");
    put("0020..BB..");
    Bytes dup = bytes("0010..CC..");
    EXPECT_EQ(f.insert(dup), rm::kDuplicateKey);
    Bytes rec(10), key = bytes("0020");
    ASSERT_EQ(f.get(rm::kGetEqual, rec, key), 0);
    Bytes clash = bytes("0010..BB..");
    // A refused update keeps the record current, which is why the following update needs no new
    // get. That one moves the record from 0020 to 0015, so the old key must then find nothing.
    EXPECT_EQ(f.update(clash), rm::kDuplicateKey);
    Bytes moved = bytes("0015..BB..");
    EXPECT_EQ(f.update(moved), 0);
    key = bytes("0015");
    ASSERT_EQ(f.get(rm::kGetEqual, rec, key), 0);
    EXPECT_EQ(text(rec), "0015..BB..");
    key = bytes("0020");
    EXPECT_EQ(f.get(rm::kGetEqual, rec, key), rm::kKeyNotFound);

    // A key without the modifiable flag cannot change.
    const std::string fixed = R"(C:\VARQ\DATOS\FIXED.DAT)";
    ASSERT_EQ(rm::create(fixed, rm::FileDefinition(10, 512).key({{1, 4}}, 0)), 0);
    File g;
    ASSERT_EQ(g.open(fixed), 0);
    Bytes r = bytes("0001......");
    ASSERT_EQ(g.insert(r), 0);
    Bytes changed = bytes("0002......");
    // No get comes before this update: the insert left its record current, and after the refusal
    // the record is still current for the next update, which keeps bytes 1-4 and so passes.
    EXPECT_EQ(g.update(changed), rm::kKeyNotModifiable);
    Bytes body = bytes("0001XXXXXX");
    EXPECT_EQ(g.update(body), 0);
}

// Both sessions read the same record before either writes. The first update to arrive wins; the
// other session's update and delete are then refused with a conflict, because the stored record is
// no longer the one it read. Only a new get lets it write again.
TEST_F(Keys, ChangeSinceTheReadIsNotOverwritten) {
    put("0010..AA..");
    File other;
    ASSERT_EQ(other.open(path), 0);
    Bytes mine(10), theirs(10), key = bytes("0010");
    ASSERT_EQ(f.get(rm::kGetEqual, mine, key), 0);
    ASSERT_EQ(other.get(rm::kGetEqual, theirs, key), 0);
    theirs[9] = 'T';
    ASSERT_EQ(other.update(theirs), 0);
    mine[9] = 'M';
    EXPECT_EQ(f.update(mine), rm::kConflict);
    EXPECT_EQ(f.erase(), rm::kConflict);
    Bytes now(10);
    ASSERT_EQ(f.get(rm::kGetEqual, now, key), 0);
    EXPECT_EQ(now[9], 'T');
    now[9] = 'M';
    EXPECT_EQ(f.update(now), 0) << "after a fresh read the update goes in";
}

TEST_F(Keys, KeyWriteBackWhenKeyBufferIsTheRecord) {
    Bytes rec = bytes("0042..QQ..");
    ASSERT_EQ(f.insert(rec), 0);
    EXPECT_EQ(text(rec), "0042..QQ..") << "the key of key 0 lies on the record's first bytes";
    Bytes area = bytes("0042      ");
    // The first four bytes are the search key; the spaces after them are overwritten by the record
    // that is found.
    ASSERT_EQ(f.get_in_place(rm::kGetEqual, area), 0);
    EXPECT_EQ(text(area), "0042..QQ..");
    // Insert with key number 1 writes key 1 into the key buffer.
    Bytes r2 = bytes("0043..RR..");
    Bytes k1(6, '?');
    std::uint16_t dl = 10;
    // The key buffer receives the key that the key number names, here key 1: from 0043..RR.. come
    // RR (7/2), 00 (1/2) and 04 (2/2), which gives RR0004.
    ASSERT_EQ(rm::call(rm::kInsert, f.block.bytes, r2, dl, k1, 1, {nullptr}), 0);
    EXPECT_EQ(text(k1), "RR0004");
    EXPECT_EQ(f.get(rm::kGetNext, r2, k1), rm::kEndOfFile) << "insert set the key path 1";
}

TEST_F(Keys, NothingPassesTheCallersBuffers) {
    put("0001......");
    // Data length claims more than the buffer holds; the record does not fit.
    Bytes big(20, '#');
    // The span shows the call 6 bytes of a 20-byte buffer, so anything written past the span would
    // land in the remaining 14 and be seen. What counts is the smaller of the span and the claimed
    // length: 6 bytes cannot hold a record of 10, whatever the 4000 says.
    std::span<std::uint8_t> short_data(big.data(), 6);
    Bytes key = bytes("0001");
    std::uint16_t dl = 4000;
    EXPECT_EQ(rm::call(rm::kGetEqual, f.block.bytes, short_data, dl, key, 0, {nullptr}), rm::kDataBufferTooShort);
    EXPECT_EQ(text(big), std::string(20, '#'));
    // The key exists, but a get that cannot deliver its record leaves none current.
    EXPECT_EQ(f.erase(), rm::kNoCurrentRecord);
    // A data length larger than the buffer but a buffer that fits is fine.
    Bytes rec(10);
    // Set again because a call may write the length: after this get it is 10, the record's own
    // length.
    dl = 4000;
    ASSERT_EQ(rm::call(rm::kGetEqual, f.block.bytes, rec, dl, key, 0, {nullptr}), 0);
    EXPECT_EQ(dl, 10);
    // Insert and update take exactly the record length from a buffer that holds it.
    Bytes r = bytes("0002......");
    // Inserts are strict where gets are lenient: 11 and 9 are both refused for a record of 10. A
    // length of exactly 10 is refused too when the buffer behind it holds only 8 bytes.
    dl = 11;
    EXPECT_EQ(rm::call(rm::kInsert, f.block.bytes, r, dl, r, 0, {nullptr}), rm::kDataBufferTooShort);
    dl = 9;
    EXPECT_EQ(rm::call(rm::kInsert, f.block.bytes, r, dl, r, 0, {nullptr}), rm::kDataBufferTooShort);
    std::span<std::uint8_t> short_rec(r.data(), 8);
    dl = 10;
    EXPECT_EQ(rm::call(rm::kInsert, f.block.bytes, short_rec, dl, r, 0, {nullptr}), rm::kDataBufferTooShort);
    // A key buffer shorter than the key.
    Bytes k3 = bytes("000");
    EXPECT_EQ(f.get(rm::kGetEqual, rec, k3), rm::kKeyBufferTooShort);
    EXPECT_EQ(f.get(rm::kGetEqual, rec, key, 7), rm::kInvalidKeyNumber);
}

TEST_F(Core, StatusesOfFilesNotOpenOrMissing) {
    File f;
    Bytes rec(10), key(10);
    // A block never opened, then one closed: every call answers 3.
    for (int round = 0; round < 2; ++round) {
        for (int op : {rm::kClose, rm::kInsert, rm::kUpdate, rm::kDelete, rm::kGetEqual, rm::kGetNext, rm::kGetFirst,
                       rm::kGetGreaterOrEqual, rm::kUnlock, rm::kStat}) {
            std::uint16_t dl = 10;
            EXPECT_EQ(rm::call(op, f.block.bytes, rec, dl, key, 0, {nullptr}), rm::kNotOpen) << "op " << op;
        }
        ASSERT_EQ(rm::create(R"(C:\VARQ\DATOS\A.DAT)", rm::FileDefinition(10, 512).key({{1, 4}}, 2)), 0);
        ASSERT_EQ(f.open(R"(C:\VARQ\DATOS\A.DAT)"), 0);
        ASSERT_EQ(f.close(), 0);
    }
    // A missing file, a missing folder and a path that climbs with ".." all answer an open the
    // same way. The creates below answer an I/O error for such folders and paths instead.
    EXPECT_EQ(f.open(R"(C:\VARQ\DATOS\MISSING.DAT)"), rm::kFileNotFound);
    EXPECT_EQ(f.open(R"(C:\VARQ\NOFOLDER\MISSING.DAT)"), rm::kFileNotFound);
    EXPECT_EQ(f.open(R"(C:\VARQ\..\..\etc\passwd)"), rm::kFileNotFound);
    EXPECT_EQ(rm::create(R"(C:\VARQ\..\OUT.DAT)", rm::FileDefinition(10, 512).key({{1, 4}}, 2)), rm::kIoError);
    EXPECT_EQ(rm::create(R"(C:\VARQ\NOFOLDER\X.DAT)", rm::FileDefinition(10, 512).key({{1, 4}}, 2)), rm::kIoError);
    // On open the key number carries the open mode, so it has its own range: -1 is accepted and 5
    // is not.
    EXPECT_EQ(f.open(R"(C:\VARQ\DATOS\A.DAT)", 5), rm::kInvalidKeyNumber);
    EXPECT_EQ(f.open(R"(C:\VARQ\DATOS\A.DAT)", -1), 0) << "accelerated open";
    EXPECT_EQ(f.simple(rm::kUnlock), 0) << "no lock held";
    EXPECT_EQ(f.simple(16), rm::kInvalidOperation);
    // A file of the folder is not a record-manager file; a store that is
    // not this record manager's is not either.
    {
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the open looks for it.
        std::ofstream(local("VARQ/DATOS/TEXT.DAT")) << "not a record-manager file\n";
    }
    File g;
    EXPECT_EQ(g.open(R"(C:\VARQ\DATOS\TEXT.DAT)"), rm::kFileNotFound);
    // A second root whose store file already exists with foreign contents. It is written before
    // the drive is mapped, so the first open on Q meets it. The open says that it is not a
    // record-manager file, the create fails, and the bytes must stay as they were.
    testkit::TempDir other;
    std::filesystem::create_directories(other.path() / "VARQ" / "DATOS");
    std::ofstream(other.path() / "vq-records.db") << "not a record-manager store, not even a database\n";
    host::set_drive_root('Q', other.path());
    EXPECT_EQ(g.open(R"(Q:\VARQ\DATOS\A.DAT)"), rm::kNotRecordManagerFile);
    EXPECT_EQ(rm::create(R"(Q:\VARQ\DATOS\A.DAT)", rm::FileDefinition(10, 512).key({{1, 4}}, 2)), rm::kIoError);
    EXPECT_EQ(testkit::read_file(other.path() / "vq-records.db"),
              "not a record-manager store, not even a database\n")
        << "nothing of another's is overwritten";
}

TEST_F(Core, CreateBufferIsChecked) {
    // Each refused layout breaks one rule, so its status names that rule. Positions count from 1:
    // a segment of 4 at position 8 would end at byte 11 of a 10-byte record, and position 0 does
    // not exist. The last case stands for what must still be accepted.
    struct Case {
        const char* what;
        rm::FileDefinition layout;
        int status;
    } cases[] = {
        {"page size not a multiple of 512", rm::FileDefinition(10, 1000).key({{1, 4}}, 2), rm::kPageSizeError},
        {"page size zero", rm::FileDefinition(10, 0).key({{1, 4}}, 2), rm::kPageSizeError},
        {"no keys", rm::FileDefinition(10, 512), rm::kNumberOfKeysError},
        {"segment past the record", rm::FileDefinition(10, 512).key({{8, 4}}, 2), rm::kKeyPositionError},
        {"position 0", rm::FileDefinition(10, 512).key({{0, 4}}, 2), rm::kKeyPositionError},
        {"empty segment", rm::FileDefinition(10, 512).key({{1, 0}}, 2), rm::kKeyLengthError},
        {"binary key flag", rm::FileDefinition(10, 512).key({{1, 4}}, 4 | 2), rm::kKeyFlagsError},
        {"record length 0", rm::FileDefinition(0, 512).key({{1, 4}}, 2), rm::kRecordLengthError},
        {"largest sound file", rm::FileDefinition(3571, 4096).key({{1, 61}}, 2).key({{1, 255}}, 3), 0},
    };
    for (auto& c : cases)
        EXPECT_EQ(rm::create(R"(C:\VARQ\DATOS\FORMA.DAT)", c.layout), c.status) << c.what;
    // The data length must cover every segment the keys announce.
    Bytes layout = rm::FileDefinition(10, 512).key({{1, 2}, {3, 2}}, 3).buffer();
    Bytes path = padded(R"(C:\VARQ\DATOS\SHORT.DAT)", 44);
    rm::PositionBlock pb;
    std::uint16_t dl = 32;
    EXPECT_EQ(rm::call(rm::kCreate, pb.bytes, layout, dl, path, 0, {nullptr}), rm::kDataBufferTooShort);
    EXPECT_FALSE(rm::file_exists(R"(C:\VARQ\DATOS\SHORT.DAT)"));
    dl = 48;
    EXPECT_EQ(rm::call(rm::kCreate, pb.bytes, layout, dl, path, 0, {nullptr}), 0);
}

// The builder must match the hand-built buffer byte for byte, filler included, and set the flag
// for a continued key itself. Its key count is 2 although the keys have four segments between
// them.
TEST_F(Core, FileDefinitionBuildsTheCreateBufferAsTheProgramsDo) {
    auto layout = rm::FileDefinition(208, 1024, 32)
                    .key({{1, 11}}, rm::kFlagModifiable)
                    .key({{1, 3}, {143, 8}, {4, 8}}, rm::kFlagDuplicates | rm::kFlagModifiable);
    EXPECT_EQ(layout.buffer(), spool_header_layout());
    EXPECT_EQ(layout.number_of_keys(), 2);
}

// The largest savings file definition: 9 keys of 53 segments, key 7 of 11
// segments out of position order.
TEST_F(Core, NineKeysOfFiftyThreeSegments) {
    using Seg = rm::KeySegment;
    // The segments overlap, repeat parts of the record and stand out of position order, so a key
    // has to be put together in the order listed here. With 53 of them the buffer is 16 + 53 * 16
    // = 864 bytes.
    const std::vector<std::vector<Seg>> keys = {
        {{1, 55}},
        {{1, 7}, {11, 45}},
        {{1, 4}, {20, 8}, {8, 12}, {28, 27}, {5, 3}, {55, 1}},
        {{1, 4}, {20, 15}, {5, 6}, {14, 6}, {35, 21}},
        {{1, 7}, {11, 3}, {35, 16}, {8, 3}, {41, 4}, {20, 8}, {14, 6}, {28, 7}, {55, 1}},
        {{1, 7}, {11, 3}, {20, 8}, {28, 1}, {35, 20}, {8, 3}, {55, 1}},
        {{1, 7}, {11, 3}, {20, 8}, {35, 16}, {8, 3}, {55, 1}, {28, 7}, {41, 4}, {14, 6}},
        {{1, 4}, {111, 5}, {5, 3}, {11, 3}, {20, 8}, {35, 16}, {8, 3}, {55, 1}, {28, 7}, {41, 4}, {14, 6}},
        {{1, 4}, {111, 5}, {5, 55}},
    };
    rm::FileDefinition layout(120, 4096);
    for (std::size_t k = 0; k < keys.size(); ++k)
        layout.key(keys[k], k == 0 ? rm::kFlagModifiable : rm::kFlagDuplicates | rm::kFlagModifiable);
    ASSERT_EQ(layout.buffer().size(), 864u);
    const std::string p = R"(C:\VARQ\DATOS\OAHOA12.DAT)";
    ASSERT_EQ(rm::create(p, layout), 0);
    File f;
    ASSERT_EQ(f.open(p), 0);
    // Builds the key a record should have independently of the record manager, joining its
    // segments in listed order; positions count from 1, hence the minus one.
    auto key_of = [&](const Bytes& r, int k) {
        std::string out;
        for (const auto& s : keys[k]) out += text(r).substr(s.position - 1, s.length);
        return out;
    };
    std::vector<Bytes> recs;
    for (int i = 0; i < 6; ++i) {
        Bytes r(120);
        // Letters that vary with the byte and the record. The first bytes run A, N, A, N, A, N and
        // the second H, V, J, X, L, Z, so no two records share a key here and the sorted order (0,
        // 2, 4, 1, 3, 5) differs from the insertion order.
        for (int b = 0; b < 120; ++b) r[b] = static_cast<std::uint8_t>('A' + (b * 7 + i * 13 + (b % 5) * i) % 26);
        ASSERT_EQ(f.insert(r), 0);
        recs.push_back(r);
    }
    for (int k : {4, 7, 8}) {
        std::vector<std::string> expected, walked;
        for (const auto& r : recs) expected.push_back(key_of(r, k));
        std::sort(expected.begin(), expected.end());
        // The key buffer only has to be at least as long as the key, so one of 255 bytes serves
        // all three walks.
        Bytes rec(120), key(255);
        for (int st = f.get(rm::kGetFirst, rec, key, k); st == 0; st = f.get(rm::kGetNext, rec, key, k))
            walked.push_back(key_of(rec, k));
        EXPECT_EQ(walked, expected) << "key " << k;
    }
}

TEST_F(Core, CreateReplacesAnExistingFile) {
    const std::string p = R"(C:\VARQ\DATOS\R.DAT)";
    ASSERT_EQ(rm::create(p, rm::FileDefinition(10, 512).key({{1, 4}}, 2)), 0);
    File f;
    ASSERT_EQ(f.open(p), 0);
    Bytes r = bytes("0001......");
    ASSERT_EQ(f.insert(r), 0);
    // The second create changes record length, key length and flags while a session is still open
    // on the file. That session ends, and a new open finds the file empty under the new layout.
    ASSERT_EQ(rm::create(p, rm::FileDefinition(12, 512).key({{1, 6}}, 3)), 0);
    EXPECT_EQ(f.insert(r), rm::kNotOpen) << "sessions on the replaced file end";
    File g;
    ASSERT_EQ(g.open(p), 0);
    Bytes rec(12), key(6);
    EXPECT_EQ(g.get(rm::kGetFirst, rec, key), rm::kEndOfFile);
    Bytes twelve = bytes("000001......");
    EXPECT_EQ(g.insert(twelve), 0);
    EXPECT_EQ(g.insert(twelve), 0) << "the new key allows duplicates";
    // A file of the folder by that name is left as it is.
    std::ofstream(local("VARQ/DATOS/JUNK.DAT")) << "junk";
    EXPECT_EQ(rm::create(R"(C:\VARQ\DATOS\JUNK.DAT)", rm::FileDefinition(10, 512).key({{1, 4}}, 2)), 0);
    File h;
    EXPECT_EQ(h.open(R"(C:\VARQ\DATOS\JUNK.DAT)"), 0);
    EXPECT_EQ(testkit::read_file(local("VARQ/DATOS/JUNK.DAT")), "junk");
}

TEST_F(Core, StatDescribesTheFile) {
    const std::string p = R"(C:\VARQ\DATOS\S.DAT)";
    ASSERT_EQ(rm::create(p, rm::FileDefinition(30, 1024).key({{1, 4}}, 2).key({{5, 3}, {1, 2}}, 3)), 0);
    File f;
    ASSERT_EQ(f.open(p), 0);
    for (const char* r : {"AAAA", "BBBB"}) {
        Bytes rec = padded(r, 30);
        ASSERT_EQ(f.insert(rec), 0);
    }
    // One head and three segments make 16 + 3 * 16 = 64 bytes, the size a stat needs here; 40 is
    // refused below. The 0xee filling keeps a byte that was never written from passing for a
    // result.
    Bytes st(64, 0xee), key(64);
    std::uint16_t dl = 64;
    ASSERT_EQ(rm::call(rm::kStat, f.block.bytes, st, dl, key, 0, {nullptr}), 0);
    EXPECT_EQ(dl, 64);
    EXPECT_EQ(st[0] | st[1] << 8, 30);
    EXPECT_EQ(st[2] | st[3] << 8, 1024);
    EXPECT_EQ(st[4], 2);
    EXPECT_EQ(st[6], 2) << "two records";
    EXPECT_EQ(st[10], 32);
    // The second segment starts at 16 + 16 = 32 with its position, and its flags follow at 36: 19,
    // since key 1 goes on. The third segment's flags, at 48 + 4 = 52, are plain 3 because the key
    // ends there.
    EXPECT_EQ(st[32] | st[33] << 8, 5);
    EXPECT_EQ(st[36], 19);
    EXPECT_EQ(st[52], 3);
    dl = 40;
    EXPECT_EQ(rm::call(rm::kStat, f.block.bytes, st, dl, key, 0, {nullptr}), rm::kDataBufferTooShort);
}

// The record-image log: the caller holds the log open in the common area's
// block; a called program opens the log again into the same block and
// closes it; the caller's next insert answers 3, and after its reopen the
// insert goes in.
TEST_F(Core, SharedLogBlockReopenedAndClosedByACalledProgram) {
    const std::string p = R"(C:\VARQ\DATOS\INTEGRA.DAT)";
    ASSERT_EQ(rm::create(p, rm::FileDefinition(3571, 4096).key({{1, 61}}, 2)), 0);
    auto c = host.ca();
    // Both programs' calls go through this one pointer into the common area, so whatever one does
    // to the session the other meets.
    std::uint8_t* block = ca::log_position_block.span(c.bytes()).data();
    Bytes path = padded(p, 44);
    Bytes record(3571, ' ');
    // The length is set afresh for each call, since a call may change it. Inserts pass the record
    // as its own key buffer; open and close pass the path.
    auto log_call = [&](int op, Bytes& key) {
        std::uint16_t dl = 3571;
        return rm::call(op, block, record, dl, key, 0, c);
    };
    ASSERT_EQ(log_call(rm::kOpen, path), 0);                       // caller opens
    std::memcpy(record.data(), "CALLER", 6);
    ASSERT_EQ(log_call(rm::kInsert, record), 0);
    // The second open takes over the block, so it holds one session and not two. The single close
    // below therefore leaves the caller without one.
    ASSERT_EQ(log_call(rm::kOpen, path), 0);                       // called program opens again
    std::memcpy(record.data(), "CALLED", 6);
    ASSERT_EQ(log_call(rm::kInsert, record), 0);
    ASSERT_EQ(log_call(rm::kClose, path), 0);                      // and closes in its close-down
    std::memcpy(record.data(), "CALLR2", 6);
    EXPECT_EQ(log_call(rm::kInsert, record), rm::kNotOpen);        // the caller's next insert
    ASSERT_EQ(log_call(rm::kOpen, path), 0);
    // The same record goes in now. Key 0 allows no duplicates, so this also shows that the refused
    // insert stored nothing.
    EXPECT_EQ(log_call(rm::kInsert, record), 0);
    EXPECT_EQ(log_call(rm::kClose, path), 0);
    EXPECT_EQ(log_call(rm::kClose, path), rm::kNotOpen);           // the second close of the step

    // A session in a block of its own reads the log back. The walk is in key order, not insertion
    // order: CALLED comes before CALLER although it was inserted second.
    File f;
    ASSERT_EQ(f.open(p), 0);
    Bytes rec(3571), key(61);
    std::vector<std::string> seen;
    for (int st = f.get(rm::kGetFirst, rec, key); st == 0; st = f.get(rm::kGetNext, rec, key))
        seen.push_back(text(rec).substr(0, 6));
    EXPECT_EQ(seen, (std::vector<std::string>{"CALLED", "CALLER", "CALLR2"}));
}

TEST_F(Core, SeveralSessionsPerFileAndStaleOnesReclaimed) {
    const std::string p = R"(C:\VARQ\DATOS\M.DAT)";
    ASSERT_EQ(rm::create(p, rm::FileDefinition(10, 512).key({{1, 4}}, 3)), 0);
    File a, b;
    ASSERT_EQ(a.open(p), 0);
    ASSERT_EQ(b.open(p), 0);
    for (const char* r : {"0001......", "0002......"}) {
        Bytes rec = bytes(r);
        ASSERT_EQ(a.insert(rec), 0);
    }
    // Each block keeps its own position.
    Bytes rec(10), key(4);
    ASSERT_EQ(a.get(rm::kGetFirst, rec, key), 0);
    ASSERT_EQ(b.get(rm::kGetLast, rec, key), 0);
    // With a shared position this step would start from the last record, where the other session
    // stands, and meet the end; it gives 0002 because `a` still stands on 0001.
    ASSERT_EQ(a.get(rm::kGetNext, rec, key), 0);
    EXPECT_EQ(text(rec).substr(0, 4), "0002");
    EXPECT_EQ(b.get(rm::kGetNext, rec, key), rm::kEndOfFile);

    // Blocks abandoned without a close (a program released) do not pile up:
    // past the limit the oldest are reclaimed, the ones in use stay.
    std::vector<rm::PositionBlock> abandoned(rm::kSessionLimit + 8);
    for (auto& pb : abandoned) {
        Bytes path = padded(p, 30), owner(1);
        std::uint16_t dl = 0;
        ASSERT_EQ(rm::call(rm::kOpen, pb.bytes, owner, dl, path, 0, {nullptr}), 0);
        // The unlock does nothing to the file; it counts as a use, so `a` is never among the
        // sessions idle longest. `b` makes no further calls and is not relied on afterwards.
        ASSERT_EQ(a.simple(rm::kUnlock), 0);  // `a` stays in use
    }
    std::uint16_t dl = 10;
    EXPECT_EQ(rm::call(rm::kGetFirst, abandoned.front().bytes, rec, dl, key, 0, {nullptr}), rm::kNotOpen);
    EXPECT_EQ(rm::call(rm::kGetFirst, abandoned.back().bytes, rec, dl, key, 0, {nullptr}), 0);
    EXPECT_EQ(a.get(rm::kGetFirst, rec, key), 0);
    // The statuses are ignored on purpose: the reclaimed blocks answer that they are not open, the
    // others close.
    for (auto& pb : abandoned) {
        Bytes none(1);
        dl = 0;
        rm::call(rm::kClose, pb.bytes, none, dl, none, 0, {nullptr});
    }
}

TEST_F(Core, BtrvRefusesAreasTooSmall) {
    std::uint8_t op[2] = {rm::kGetFirst, 0}, status[2] = {0, 0}, len[2] = {10, 0}, kn[2] = {0, 0};
    // 16 bytes where the other calls pass 128: the call must refuse the block by its stated size
    // and still report through the status area.
    std::uint8_t small_block[16] = {};
    Bytes data(10), key(4);
    char ct[15];
    std::uint8_t cn[2] = {};
    host::call("_BTRV", {call_args::area(op), call_args::area(status), call_args::area(small_block), call_args::area(std::span(data)),
                         call_args::area(len), call_args::area(std::span(key)), call_args::area(kn), call_args::area(ct), call_args::area(cn)});
    EXPECT_EQ(status[0], rm::kInvalidOperation);
    // Overwrites the earlier answer, so the status checked next must come from the second call.
    // That call passes three areas of the nine, the last of them the block that is too small.
    status[0] = 0x55;
    host::call("_BTRV", {call_args::area(op), call_args::area(status), call_args::area(small_block)});
    EXPECT_EQ(status[0], rm::kInvalidOperation);
}

}  // namespace
}  // namespace vq::rmtest

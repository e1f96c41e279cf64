// The record manager: the store behind the single entry `_BTRV`.
//
// Every record-manager file of the suite (the savings data files, the
// catalogue, the spool, the record-image log, work files) lives in the
// store of its data root: one embedded SQLite database at the top of the
// root ("vq-records.db"), where a file is known by its path under the root
// regardless of case (platform/rm/store.h has the layout).  Business code
// never sees SQLite: it calls `_BTRV` by name with the nine areas of the
// original, or `rm::call` from C++, with the original operation codes and
// statuses.
//
// Why one store per root
//   A transaction over several files is one commit: Btrieve's transactions
//   are atomic across files and the operation processing relies on it.
//   SQLite commits atomically within one database (across attached
//   databases only without its write-ahead log, and ten at most), so the
//   files of a root share one database, keeping the log, readers that
//   never wait and durable commits.  Measured against one database per file
//   on one machine at one time (bench_stations: durable single inserts and
//   three-file transactions, writes per second of all stations):
//                        one database per file      one store per root
//     2 stations, own files       3,536                    1,611
//     2 stations, one file        2,836 (one has 35 %)     1,864 (even)
//     2 stations, 3-file txns     1,178 (not atomic)       1,314
//     8 stations, own files       7,996                    2,449
//     8 stations, one file        3,269 (6 of 8 starved,   3,323 (even)
//                                  10 answers of 84)
//     8 stations, 3-file txns     2,050 (not atomic)       2,324
//   and the main job over 20,000 accounts of every kind took 3.5 to 5.1 s
//   before, 2.6 to 3.0 s now (the same listing).  Stations writing into
//   files of their own lose about half to two thirds of their combined
//   rate (they take turns on one log instead of flushing side by side);
//   everything else gains, and transactions become atomic.
//
// What it promises
//   * Operations (the Btrieve numbers): 0 open, 1 close, 2 insert, 3 update,
//     4 delete, 5 get equal, 6 get next, 7 get previous, 8 get greater,
//     9 get greater or equal, 10 get less, 11 get less or equal, 12 get
//     first, 13 get last, 14 create, 15 stat, 19 begin, 20 end and 21 abort
//     transaction, 27 unlock.  Any other code answers 1.
//   * Files.  Create (14) takes the file's definition in the data
//     buffer: a 16-byte file block (record length @0, page size @2, number
//     of keys @4, file flags @10) and one 16-byte block per key segment
//     (position counted from 1 @0, length @2, key flags @4); all binaries
//     2 bytes low byte first; every other byte is ignored (programs fill
//     them with "0").  The definition is stored in the file, so an open
//     needs no create buffer.  A create over an existing file replaces its
//     records and definition; the create leaves no file open.
//   * Keys.  A key is the concatenation of its segments in the order given
//     (segments may overlap and need not be in position order), compared
//     byte by byte as unsigned bytes, ascending.  Key flags: 1 duplicates
//     allowed, 2 modifiable, 16 another segment of the same key follows.
//     Records with equal values of a duplicates key keep the order of
//     their insertion.  A unique key refuses a second equal value with 5,
//     on insert and on update, across every process that uses the file.
//     An update that changes a key not flagged modifiable answers 10.
//   * Position blocks.  An open stores a session handle in the caller's
//     128-byte position block; the program never reads or changes it and
//     passes the same block to every call on that file until the close.
//     Opening into a block that is already open closes the old session and
//     replaces it.  Any call on a block that is not open (never opened,
//     closed, reset by CANCEL, opened in another process) answers 3.  A
//     process may hold any number of sessions on one file.  Sessions whose
//     blocks were abandoned (a program released without closing) are
//     reclaimed, oldest first, once a process holds more than
//     `kSessionLimit` sessions.  At the end of the process (exit or return
//     from main) every file still open is closed and a transaction still
//     open is rolled back.
//   * Current record and key path.  Every get that succeeds makes its
//     record the current one and its key the key path; get next and get
//     previous follow the key path of the last get (the key number passed
//     to them is not used), through duplicates in insertion order, and
//     answer 9 past either end.  Update and delete act on the current
//     record.  A get that fails leaves no current record, so an update or
//     delete after it answers 8 instead of touching another record.  After
//     a delete there is no current record, but get next and get previous
//     go on from where the deleted record stood.
//   * Key buffer.  Get equal, greater, greater or equal, less and less or
//     equal read the key from the leading bytes of the key buffer.  Every
//     get and insert that succeeds writes the record's key on the key path
//     back into the key buffer.  The key buffer may be the data buffer
//     itself (the usual case: the record area with its key in front); the
//     record is copied first and the key afterwards, so a key that begins
//     at the record's first byte leaves the record unchanged.
//   * Data length.  Nothing is ever read or written past the caller's
//     areas.  On insert and update the data length must equal the file's
//     record length and fit the data buffer, otherwise 22.  On a get, the
//     record must fit in both the data length and the data buffer,
//     otherwise 22 and no current record; on success the data length is
//     set to the record length.
//   * Open (0): the path is the key buffer, read up to the first blank;
//     key number 0 (normal) or -1 (accelerated, the same here).  The data
//     buffer may carry an owner name; it is accepted and never logged,
//     shown or stored.  A file that does not exist, or a path that does not
//     resolve under the data root, answers 12.
//   * Durability and sharing.  The store is in write-ahead-log mode: an
//     operation that answered 0 outside a transaction (an end that answered
//     0) is on disk, and survives the process being killed.  Several
//     processes may use one root at once.  One process at a time writes
//     into a root (writer_lock.h): writers wait for their turn in the order
//     they came, and a writer kept out by another process's transaction for
//     `kBusyWaitMs` answers 84; no call ever hangs.  A commit writes the
//     log under the lock and flushes it to disk after letting the next
//     writer in, so the flushes of several stations overlap; the call
//     answers only once its commit is on disk.  Outside a transaction reads
//     never wait, and every call sees what other processes committed
//     before it.  A call made under a flush hold (FlushHold) answers 0
//     before its commit is flushed; the hold's release flushes them all,
//     before its holder answers its own caller.  The other exception is a
//     set-up of the root
//     (begin_root_setup to complete_root_setup, in the process that runs
//     it): its commits are kept and atomic but reach the disk together with
//     the commit that marks the root complete.  Until then the root is
//     refused, so a set-up cut short by a crash loses nothing anyone may
//     use.  The indexes of duplicates keys of the files it makes are built
//     in that last commit too, each in one sorted pass: a large load then
//     costs the same for each further record instead of more as indexes
//     filled in another key order outgrow the page cache.  Meanwhile a
//     read on such a key gives the same answers, only slower.
//   * A get asked again is answered from the file's last reads.  Each file
//     keeps the answers of its last 16 gets that sought their record (a
//     step along an open walk is not kept, so a long walk costs nothing
//     more), and a get with the same operation, key and bound bytes (the
//     key buffer's value, or the position it steps from) is given that
//     answer (the record, or 4 or 9) without reading the store, the
//     session left as the read would leave it.  Only while nothing could
//     have changed it: no change by this process to the file since (any
//     session), no commit by another process to the root since (the
//     root's commit count less this process's own), no rollback of this
//     process's transaction on the root since, and the file neither
//     removed nor re-created.  Another process's commit becomes visible a
//     moment before it raises the count; until then an answer kept from
//     before it is given, as a walk kept open then goes on in the read it
//     stands in; an answer is marked with the count its read began at, so
//     the first call after the raise reads afresh.  A writer that finds
//     the lock's last holder killed raises the count for it.  This is what
//     makes the product-level rate records, read again for every account,
//     cost no read of the store.
//   * Transactions (19, 20, 21) belong to the process and take in every
//     file it touches while one is active: the root's store joins at its
//     first call (open, read or write) and holds the root's writer lock
//     from then to the end or abort, so other processes' writers on the
//     root wait meanwhile (and answer 84 past the wait).  The end commits
//     every file of the root at once: a process killed at any moment, or a
//     commit that fails (a full disk), leaves the whole transaction or
//     nothing of it.  Begin while active answers 37; end or abort without
//     one answers 39; create inside one answers 41.  A part of the
//     transaction may doom it (doom_transaction): its end then rolls it all
//     back and answers 2.
//   * Files are checked on every read: a file removed or re-created since
//     the session opened it answers 3 (by this process or another); a
//     record whose key bytes disagree with its index entry, or a get next
//     or previous that would not move on in key order, answers 2 instead
//     of a record (a damaged file never walks in a circle).
//   * A store removed from its root (or replaced there) while sessions
//     have its files open takes no more writes: an insert, update or
//     delete answers 2, and so does the end of a transaction begun before
//     the removal; nothing answers 0 for a write into the removed file.
//   * Insertion counters only grow: a record inserted after the last one
//     was deleted never takes its number, so a walk standing on a deleted
//     record meets every record inserted after it.
//   * Stat (15) writes the Btrieve statistics layout into the data buffer:
//     the file block (record length, page size, number of keys, number of
//     records as 4 bytes @6, file flags @10) and one block per segment.
//
// Statuses, as the original numbers them
//   0 success; 1 invalid operation; 2 input/output error (also a create at a
//   path that does not resolve, or a file that cannot be written); 3 file
//   not open; 4 key value not found (get equal); 5 duplicate key value;
//   6 invalid key number; 8 no current record (update, delete, get next or
//   previous without a position); 9 end of file (get next, previous, first,
//   last, greater, greater or equal, less, less or equal with no such
//   record); 10 key not modifiable; 12 file not found; 21 key buffer
//   shorter than the key; 22 data buffer or data length too short or not
//   the record length; 24 page size not a multiple of 512 from 512 to
//   16384; 26 number of keys not 1 to 24; 27 a key segment outside the
//   record; 28 record length 0; 29 key length 0 or over 255; 30 not a
//   record-manager file (a store that is not this record manager's); 37, 39, 41
//   transaction misuse; 45 key flags this manager does not support; 80 the
//   current record was changed or deleted by another session since it was
//   read; 84 record or file locked by another process.
//
// Caveats (where this knowingly differs from the original)
//   * The on-disk format is SQLite's, not the original's; files of the
//     original cannot be opened and these files cannot be read by it.
//   * The page size is checked and stored, never used for storage; file
//     flags are stored and have no effect (balanced indexes are what SQLite
//     does anyway).
//   * Only plain string keys are supported: the binary, null-value and
//     alternate-collating key flags (4, 8, 32) and extended types answer 45
//     on create.  The library never asks for them.
//   * Duplicates keep the order in which the records were inserted; an
//     update that gives a record a new value of a duplicates key keeps it
//     in that insertion order among its new equals instead of placing it
//     after them.
//   * get less and get less or equal answer the last record (in key path
//     order) among equal keys, as a backward walk meets it.
//   * No record or file locks are ever taken (the library never asks for
//     one): unlock (27) answers 0 on an open file.  An update or delete
//     whose record another session changed since it was read answers 80
//     rather than overwriting that change.
//   * A transaction commits once per data root: a transaction over files of
//     two roots (two drive letters mapped onto different folders) commits
//     root by root, each whole.
//   * One writer per root at a time: stations writing into different files
//     of one root take turns on the store's log, and a long transaction
//     keeps every other station's writes on the root waiting, not only
//     those on its files.
//   * A transaction must end on the thread that began it (the writer lock
//     belongs to a thread).
//   * A flush that fails after its commit was written (an error of the
//     disk) answers 2 although other processes may already read the
//     commit; nothing is lost that was answered 0.
//   * The store only grows: the pages of removed files and deleted records
//     are used again, never given back to the file system.
//   * A file that is not in the store is not a record-manager file here,
//     even when a file of that name lies in the folder: open answers 12
//     and the folder's file is never touched.
//   * Sessions live in the process.  A position block copied to another
//     process, or inherited through fork(), answers 3 there.  As with any
//     SQLite database, a child made by fork() may use only data roots its
//     parent held no file open on at the fork (separate programs have no
//     such limit).  A root's store stays open after its last file closes
//     (the few roots used last), so the next open finds it ready; it is
//     closed before a fork when no file of it is open, at the end of the
//     process, and let go at its next use when the root was removed or
//     made anew meanwhile.
//   * The original refuses to create over a file that is open; here a
//     create replaces it all the same.  Sessions on the old file, of this
//     process or another, answer 3 at their next call.
//   * The two client arguments are accepted and not interpreted.
//   * Each store a process holds open may keep up to 256 MiB of its pages
//     in the process's memory (grown only with the pages touched).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "layouts/common_area.h"

namespace vq::rm {

// The Btrieve operation numbers, the one set every caller uses: the record
// manager's own calls, the file-access routines' function items and the
// operation-code table the programs carry.  Extend (16), set and get
// directory (17, 18), get position and get direct (22, 23), step next (24)
// and reset (28) are numbered because the programs carry them; this record
// manager answers them 1.
enum Op : int {
    kOpen = 0,
    kClose = 1,
    kInsert = 2,
    kUpdate = 3,
    kDelete = 4,
    kGetEqual = 5,
    kGetNext = 6,
    kGetPrevious = 7,
    kGetGreater = 8,
    kGetGreaterOrEqual = 9,
    kGetLess = 10,
    kGetLessOrEqual = 11,
    kGetFirst = 12,
    kGetLast = 13,
    kCreate = 14,
    kStat = 15,
    kExtend = 16,
    kSetDirectory = 17,
    kGetDirectory = 18,
    kBeginTransaction = 19,
    kEndTransaction = 20,
    kAbortTransaction = 21,
    kGetPosition = 22,
    kGetDirect = 23,
    kStepNext = 24,
    kUnlock = 27,
    kReset = 28,
};

// The statuses, as above; the file-access routines' results carry them too.
enum Status : int {
    kOk = 0,
    kInvalidOperation = 1,
    kIoError = 2,
    kNotOpen = 3,
    kKeyNotFound = 4,
    kDuplicateKey = 5,
    kInvalidKeyNumber = 6,
    kNoCurrentRecord = 8,
    kEndOfFile = 9,
    kKeyNotModifiable = 10,
    kFileNotFound = 12,
    kKeyBufferTooShort = 21,
    kDataBufferTooShort = 22,
    kPageSizeError = 24,
    kNumberOfKeysError = 26,
    kKeyPositionError = 27,
    kRecordLengthError = 28,
    kKeyLengthError = 29,
    kNotRecordManagerFile = 30,
    kTransactionActive = 37,
    kNoTransaction = 39,
    kNotInTransaction = 41,
    kKeyFlagsError = 45,
    kConflict = 80,
    kLocked = 84,
};

// Key flags of a key segment (the Btrieve key flag bits).  This manager
// carries duplicates, modifiable and segmented; a create that asks for
// binary, null-value or alternate-collating keys answers 45.
inline constexpr int kFlagDuplicates = 1;
inline constexpr int kFlagModifiable = 2;
inline constexpr int kFlagBinary = 4;
inline constexpr int kFlagNull = 8;
inline constexpr int kFlagSegmented = 16;
inline constexpr int kFlagAlternateCollating = 32;

// File flags: balanced indexes, the flag every file of the suite is created
// with (stored, of no effect here).
inline constexpr int kFileFlagBalancedIndexes = 32;

inline constexpr std::size_t kPositionBlockSize = 128;
inline constexpr int kBusyWaitMs = 1500;      // wait for another writer before 84
inline constexpr std::size_t kSessionLimit = 4096;

// One call of the record manager.  `position_block` is the caller's
// 128-byte block (may be null for begin, end and abort transaction).  The
// spans bound every read and write; `data_length` is the data length item.
// The common area supplies the client text and number (may be {nullptr}).
int call(int op, std::uint8_t* position_block, std::span<std::uint8_t> data, std::uint16_t& data_length,
         std::span<std::uint8_t> key, int key_number, ca::CommonArea c);

// A position block as working data holds one.
struct PositionBlock {
    std::uint8_t bytes[kPositionBlockSize] = {};
};

// One segment of a key: position counted from 1, length, and the key flags
// as the create buffer carries them on that segment.
struct KeySegment {
    int position;
    int length;
    int flags = 0;
};

// One key of a file: its segments in order.  The key's value in a record is
// the concatenation of its segments.
struct KeyDefinition {
    std::vector<KeySegment> segments;
    bool duplicates = false;  // some segment carries flag 1
    bool modifiable = false;  // some segment carries flag 2

    KeyDefinition() = default;
    // A key of `segments` with `flags` (duplicates, modifiable) on every
    // segment and the segmented flag on all but the last, as the programs
    // build their create buffers.
    KeyDefinition(std::vector<KeySegment> segments, int flags);

    std::size_t length() const;
    int flags(std::size_t segment) const { return segments[segment].flags; }
    // Writes the key's value in `record` into `out` (at most out.size()
    // bytes; bytes past the end of the record read as blanks) and returns
    // the number of bytes written.
    std::size_t copy_value(std::span<const std::uint8_t> record, std::span<std::uint8_t> out) const;
    std::string value(std::span<const std::uint8_t> record) const;
};

// A file's definition: the record length, page size, file flags and
// keys that a create carries in its data buffer and the file keeps.  The
// one form of a file's definition for the record manager, the tables of
// the stand-ins and the host command's utility.
//
//     auto layout = rm::FileDefinition(208, 1024)
//                     .key({{1, 11}}, rm::kFlagModifiable)
//                     .key({{1, 3}, {143, 8}, {4, 8}}, rm::kFlagDuplicates | rm::kFlagModifiable);
//     rm::create(R"(C:\VARQ\SPOOL\SPOLA01.DAT)", layout);
struct FileDefinition {
    int record_length = 0;
    int page_size = 0;
    int file_flags = kFileFlagBalancedIndexes;
    std::vector<KeyDefinition> keys;

    FileDefinition() = default;
    FileDefinition(int record_length, int page_size, int file_flags = kFileFlagBalancedIndexes);
    // Adds one key of one or more segments (see KeyDefinition's constructor).
    FileDefinition& key(std::initializer_list<KeySegment> segments, int flags);
    FileDefinition& key(const std::vector<KeySegment>& segments, int flags);

    int number_of_keys() const { return static_cast<int>(keys.size()); }
    std::size_t segment_count() const;
    // The create buffer as the programs build it: the whole buffer filled
    // with "0", then the items set; 16 bytes plus 16 per segment.
    std::vector<std::uint8_t> buffer() const;
    // Reads a create buffer; the status (0 when sound, else the status a
    // create answers: 22, 24, 26, 27, 28, 29 or 45).  `out` is changed only
    // when it is sound.
    static int parse(std::span<const std::uint8_t> buffer, FileDefinition& out);
};

// Creates (or replaces) the file at a Windows-form host path; the status.
int create(std::string_view host_path, const FileDefinition& layout, ca::CommonArea c = {nullptr});

// A record-manager file as code that is not a program holds it: the other
// modules' stand-ins, the data-root set-up and loaders, the host command.
// It keeps its own position block and open state and closes the file when
// it goes.  (Programs keep the items of their procedure instead:
// procedures/direct_call.h.)
class File {
public:
    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    // Opens the file at a Windows-form host path; the status.  A file still
    // open on this handle is closed first.
    int open(std::string_view host_path, ca::CommonArea c = {nullptr}, int key_number = 0);
    // One call on the open file: `data` is the data buffer (its size the
    // data length), `key` the key buffer.
    int call(int op, std::span<std::uint8_t> data, std::span<std::uint8_t> key, int key_number,
             ca::CommonArea c = {nullptr});
    // Inserts `record` by key 0, with a key buffer of its own (the record
    // is not written to).
    int insert(std::span<std::uint8_t> record, ca::CommonArea c = {nullptr});
    // Closes the file; 0 when it was not open.
    int close(ca::CommonArea c = {nullptr});
    // The record manager ended the session (it answered 3): the file counts
    // as closed, without a call.
    void lost() { open_ = false; }
    // See keep_inserts().
    int keep_inserts();
    bool is_open() const { return open_; }

private:
    PositionBlock block_;
    bool open_ = false;
};

// Begin, end and abort of a transaction over every file the process
// touches (operations 19, 20 and 21).
int begin_transaction(ca::CommonArea c = {nullptr});
int end_transaction(ca::CommonArea c = {nullptr});
int abort_transaction(ca::CommonArea c = {nullptr});

// Whether a transaction is active in this process.
bool transaction_active();
// Dooms the active transaction (a part of it failed): its end rolls it all
// back and answers 2, as its abort does with 0.  Nothing without one.
void doom_transaction();

// A flush hold: while one lives, the commits of this process are kept and
// atomic as always and visible to other processes at once, but are not
// flushed to disk one by one; its release flushes the log of every store
// of the process once (a store closed meanwhile flushes at its close).
// For a call that commits several times before it answers its caller (an
// operation, then its charges, then the run log of each program): the
// caller learns the outcome only after that one flush, so an answer of 0
// still means on disk.  A crash of the machine before the flush loses the
// newest of those commits and never an older one without the newer (the
// log is replayed in order up to its last whole commit), so what is left
// is what a crash at an earlier moment would have left.  A process killed
// loses nothing: its commits are in the log already.  Holds nest; the
// outermost release flushes.  Not shared with a child made by fork().
class FlushHold {
public:
    FlushHold();
    FlushHold(const FlushHold&) = delete;
    FlushHold& operator=(const FlushHold&) = delete;
    // Releases the hold at its end, without a status (call release() for it).
    ~FlushHold();
    // Releases the hold: 0, or 2 when a store's log could not be flushed
    // (its commits are made but may not be on disk).  Once only.
    int release();

private:
    bool released_ = false;
    long pid_ = 0;
};

// The inserts made through the session of `position_block` while a
// transaction is active outlive its rollback: after an abort, a doomed end
// or a failed commit they are made again, in a transaction of their own
// (the run log records a run whose work was undone); when one of them
// cannot be made again, none of that store's is, and the end of the
// transaction (abort, end, failed commit) answers that status instead of 0.
// 3 when the block is not open.
int keep_inserts(std::uint8_t* position_block);

// The host's file routines on record-manager files.  Whether the file of
// a host path is in its root's store (EXIST); its removal (REMOVE): 0, 12
// when the store holds no such file, 84 when the root's writer lock is
// kept past the wait.  Inside a transaction a removal joins it.
bool file_exists(std::string_view host_path);
int remove(std::string_view host_path);

// The set-up state of a data root.  A set-up begins by making the root's
// store marked incomplete and marks it complete at its very end, so a
// set-up stopped half way (killed, failed) leaves a root that the commands
// refuse.  A store made otherwise (by a create) is complete.
enum class RootState {
    kNone,        // the root has no store
    kIncomplete,  // a set-up of it did not end (or its store cannot be read)
    kComplete,
};
RootState root_state(const std::filesystem::path& root);
// Makes the store of `root` (a folder that exists), marked incomplete.
int begin_root_setup(const std::filesystem::path& root);
int complete_root_setup(const std::filesystem::path& root);

// How many times this process's writes may have been undone: transactions
// rolled back (aborted, or a commit that failed) and forks (a child does
// not own its parent's writes).  A caller that remembers what it last wrote
// trusts that memory only while this count stands still.
std::uint64_t undone_transactions();

// Test hook: the next `count` calls of `op` on a file whose host path (as
// given to open or create) contains `file_name_substring`, compared
// regardless of case, answer `status` and do nothing else; with `skip`,
// the first `skip` of those calls are carried out first (a failure on the
// third write is skip 2).  An empty substring matches every call, also
// those without a file (transactions).
void inject_status(std::string_view file_name_substring, int op, int status, int count, int skip = 0);
void clear_injections();

// Test aid: an observer that sees every call's operation, host path (open
// and create: the path in the key buffer; other operations: the open
// file's, empty when there is none) and key number before the call is
// carried out.  Null by default; while unset a call only tests one pointer.
// It runs under the engine's lock, so it must not call the record manager.
// Tests clear it with set_call_observer({}).
using CallObserver = std::function<void(int op, std::string_view host_path, int key_number)>;
void set_call_observer(CallObserver observer);

}  // namespace vq::rm

/*
 * Gives tests their surroundings and ways to look into them: temporary data roots with sessions,
 * shell runs with captured output, and reads and writes of records. Records are reached at three
 * levels: through the access routines, through the record manager's file calls, or by SQL on the
 * store itself. A ready data root is built once per process and copied for each caller. Helpers
 * differ in how they report failure: some throw, while others return a status, false or an empty
 * result.
 */
#include "testkit/testkit.h"

#include <sqlite3.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>
#include <vector>

#include "modules/savings/file_access.h"
#include "platform/host/paths.h"
#include "modules/savings/setup.h"
#include "procedures/access_call.h"
#include "platform/rm/btrieve.h"

namespace vq::testkit {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "varq-test-XXXXXX").string();
    // mkdtemp writes the unique name over the X's in the string's own buffer, so tmpl holds the
    // real path afterwards.
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form reports failure without throwing, which a destructor must not do.
    std::filesystem::remove_all(path_, ec);
}

// The options' data root is overwritten with the fixture's own folder. The session is declared
// after root, so it is destroyed first, while the folder still exists.
HostFixture::HostFixture(host::SessionOptions options) {
    options.data_root = root.path();
    session = std::make_unique<host::Session>(options);
}

// Bytes come back unchanged; a file that cannot be opened gives an empty string.
std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Reads to the end of the output before pclose waits, so a command that fills the pipe is not left
// blocked. A shell exit of 3 gives status 3; a failed popen leaves -1.
HostRun run_command(const std::string& command) {
    HostRun r;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int w = pclose(p);
    r.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
    return r;
}

HostRun run_host(const std::string& arguments) {
    TempDir dir;
    const std::filesystem::path err = dir.path() / "stderr";
    HostRun r = run_command(std::string(VARQ_HOST_BIN) + " " + arguments + " 2>'" + err.string() + "'");
    // popen carries standard output only, so standard error goes through a file, read before dir
    // removes it on return.
    r.err = read_file(err);
    return r;
}

namespace {

// The set-up data root that every test of the process copies: made once, on
// first use, and removed with the process's other statics at exit, so that a
// test process leaves nothing behind in the temporary folder.
struct SetUpTemplate {
    TempDir dir;

    SetUpTemplate() {
        // The set-up maps the drive onto the template for a while; the
        // caller's mapping comes back afterwards.
        const char drive = host::default_drive();
        const auto previous = host::drive_root(drive);
        {
            // This scope ends the session, with its files closed, before the drive is mapped back
            // and before anything copies the folder.
            host::SessionOptions so;
            so.data_root = dir.path();
            host::Session session(so);
            savings::SetupReport report;
            std::string error;
            if (!savings::set_up_data_root(session.ca(), dir.path(), {}, report, error))
                throw std::runtime_error("data root set-up failed: " + error);
            savings::close_all_files(session.ca());
        }
        if (previous) host::set_drive_root(drive, *previous);
    }
};

}  // namespace

void copy_set_up_root(const std::filesystem::path& root) {
    // Built on the first call, even with several threads; if the constructor throws, the next call
    // tries again.
    static const SetUpTemplate made;
    // Without an overwrite option the copy throws when a file already exists in root; an existing
    // empty folder is fine.
    std::filesystem::copy(made.dir.path(), root, std::filesystem::copy_options::recursive);
}

namespace {

// Sizes in bytes, in the order the areas are passed. call_routine handles lists of 0, 1, 3 or 6
// sizes, so a list of another length needs a new case there.
std::vector<std::size_t> key_areas_of(std::string_view routine) {
    if (routine == "OAHOA02" || routine == "OAHOA110") return {29, 12, 44, 24, 22, 21};
    if (routine == "OAHOA04") return {48, 42, 42};
    if (routine == "OAHOA01") return {10};
    if (routine == "OAHOA50") return {34};
    if (routine == "FCONA15") return {24};
    if (routine == "OCLIA49") return {21};
    return {};
}

}  // namespace

// The blank areas live only for this call: OAHOA04, for example, gets 48, 42 and 42 spaces. What a
// routine writes into them is dropped, and the caller sees the result and the record.
int call_routine(ca::CommonArea c, std::string_view routine, int function, fld::Bytes record) {
    std::vector<std::vector<std::uint8_t>> keys;
    for (auto n : key_areas_of(routine)) keys.emplace_back(n, ' ');
    switch (keys.size()) {
        case 0: return access::call(c, routine, function, record, {}, 0, 0);
        case 1: return access::call(c, routine, function, record, {keys[0]}, 0, 0);
        case 3: return access::call(c, routine, function, record, {keys[0], keys[1], keys[2]}, 0, 0);
        default:
            return access::call(c, routine, function, record, {keys[0], keys[1], keys[2], keys[3], keys[4], keys[5]},
                                0, 0);
    }
}

void insert_record(ca::CommonArea c, std::string_view routine, fld::Bytes record,
                   std::initializer_list<std::size_t> key_area_sizes) {
    std::vector<std::vector<std::uint8_t>> areas;
    for (std::size_t n : key_area_sizes) areas.emplace_back(n, ' ');
    // The spans view the bytes held by areas, which must outlive the call.
    std::vector<std::span<std::uint8_t>> spans(areas.begin(), areas.end());
    int r = -1;
    // A braced list has its length fixed in the source, hence one case per count. Four, five or
    // more than six areas throw before anything is inserted.
    switch (spans.size()) {
        case 0: r = access::call(c, routine, rm::kInsert, record, {}, 0, 0); break;
        case 1: r = access::call(c, routine, rm::kInsert, record, {spans[0]}, 0, 0); break;
        case 2: r = access::call(c, routine, rm::kInsert, record, {spans[0], spans[1]}, 0, 0); break;
        case 3: r = access::call(c, routine, rm::kInsert, record, {spans[0], spans[1], spans[2]}, 0, 0); break;
        case 6:
            r = access::call(c, routine, rm::kInsert, record,
                             {spans[0], spans[1], spans[2], spans[3], spans[4], spans[5]}, 0, 0);
            break;
        default: throw std::invalid_argument("insert_record: unexpected number of key areas");
    }
    if (r != 0) throw std::runtime_error("insert into " + std::string(routine) + " answered " + std::to_string(r));
}

std::vector<std::string> records(const std::string& host_path, std::size_t record_size, ca::CommonArea c) {
    std::vector<std::string> out;
    rm::File file;
    if (file.open(host_path, c) != rm::kOk) return out;
    std::vector<std::uint8_t> data(record_size, ' ');
    std::vector<std::uint8_t> key(255, ' ');
    // Starts with kGetFirst and goes on with kGetNext, using the same data and key buffers so the
    // position carries over. The first status other than kOk ends the walk.
    for (int op = rm::kGetFirst; file.call(op, data, key, 0, c) == rm::kOk; op = rm::kGetNext)
        out.emplace_back(data.begin(), data.end());
    return out;
}

bool store_sql(const std::filesystem::path& root, const std::string& sql) {
    sqlite3* db = nullptr;
    // Without the create flag a missing store makes the open fail instead of leaving a new empty
    // database.
    bool ok = sqlite3_open_v2((root / "vq-records.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    if (ok) {
        // Waits up to 5000 ms for a lock held by another connection.
        sqlite3_busy_timeout(db, 5000);
        ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // Needed after a failed open too, since SQLite usually still hands out a handle; closing null
    // does nothing.
    sqlite3_close(db);
    return ok;
}

std::string store_table(const std::filesystem::path& root, const std::string& identity) {
    sqlite3* db = nullptr;
    std::string table;
    if (sqlite3_open_v2((root / "vq-records.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT id FROM vq_files WHERE path = ?1", -1, &s, nullptr) == SQLITE_OK) {
            // Binding the identity keeps its backslashes and quotes out of the SQL text.
            sqlite3_bind_text(s, 1, identity.c_str(), -1, SQLITE_TRANSIENT);
            // The table is named after the file's row id: id 12 gives "f12".
            if (sqlite3_step(s) == SQLITE_ROW) table = "f" + std::to_string(sqlite3_column_int64(s, 0));
        }
        // Must come before the close, which refuses while a statement is open; on a failed prepare
        // s is null and this does nothing.
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return table;
}

}  // namespace vq::testkit

// Test kit: a fresh data root per test and a session over it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "layouts/fields.h"
#include "platform/host/session.h"

namespace vq::testkit {

// A temporary folder removed at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A data root with a session whose drive maps onto it.
struct HostFixture {
    TempDir root;
    std::unique_ptr<host::Session> session;
    explicit HostFixture(host::SessionOptions options = {});
    ca::CommonArea ca() { return session->ca(); }
};

std::string read_file(const std::filesystem::path& p);

// Runs `sql` straight on the record-manager store of the data root `root`
// (to damage a file as a disk or a person could); true when it ran.
bool store_sql(const std::filesystem::path& root, const std::string& sql);
// The table that holds the records of the record-manager file `identity`
// ("VARQ\DATOS\OAHOA02.DAT") in the store of `root`; empty when none.
std::string store_table(const std::filesystem::path& root, const std::string& identity);

// The host command run as people run it: `arguments` go through the shell
// after the command's path (quote paths); its standard output and standard
// error are kept apart.
struct HostRun {
    int status = -1;  // the exit status; -1 when it did not exit
    std::string out;
    std::string err;
};
HostRun run_host(const std::string& arguments);
// Any command line through the shell; `err` stays empty (standard error
// goes where the command line sends it).
HostRun run_command(const std::string& command_line);

// Copies into `root` a data root made by the set-up (folders, catalogue,
// savings data files with their keys, system files), made once per test
// program: setting one up takes far longer than copying it.
void copy_set_up_root(const std::filesystem::path& root);

// Inserts `record` through the file-access routine `routine`, passing key
// areas of the given sizes; throws when the result is not 0.
void insert_record(ca::CommonArea c, std::string_view routine, fld::Bytes record,
                   std::initializer_list<std::size_t> key_area_sizes = {});

// One ACCESS-CALL of `routine` with blank key areas of the sizes its
// callers pass (the account routines six, OAHOA04 three, OAHOA01,
// OAHOA50, FCONA15 and OCLIA49 one, others none), key number 0, mode 0;
// the result.
int call_routine(ca::CommonArea c, std::string_view routine, int function, fld::Bytes record);

// Every record of a record-manager file in key-0 order (none when it
// cannot be opened).
std::vector<std::string> records(const std::string& host_path, std::size_t record_size, ca::CommonArea c);

}  // namespace vq::testkit

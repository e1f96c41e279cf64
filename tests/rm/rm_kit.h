// Small helpers for the record-manager tests: a file handle over one
// position block, records built from text, and the spool header file.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/rm/btrieve.h"
#include "testkit/testkit.h"

namespace vq::rmtest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }
inline Bytes padded(std::string_view s, std::size_t n, char fill = ' ') {
    Bytes b(n, static_cast<std::uint8_t>(fill));
    std::memcpy(b.data(), s.data(), std::min(n, s.size()));
    return b;
}
inline std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// One open file: its position block and the calls on it.
struct File {
    rm::PositionBlock block;
    ca::CommonArea c{nullptr};

    int open(const std::string& host_path, int key_number = 0) {
        Bytes path = padded(host_path, host_path.size() + 4);
        Bytes owner = padded("", 9);
        std::uint16_t dl = static_cast<std::uint16_t>(owner.size());
        return rm::call(rm::kOpen, block.bytes, owner, dl, path, key_number, c);
    }
    int close() {
        Bytes none(1);
        std::uint16_t dl = 0;
        return rm::call(rm::kClose, block.bytes, none, dl, none, 0, c);
    }
    int insert(Bytes& record, int key_number = 0) {
        std::uint16_t dl = static_cast<std::uint16_t>(record.size());
        return rm::call(rm::kInsert, block.bytes, record, dl, record, key_number, c);
    }
    int update(Bytes& record) {
        std::uint16_t dl = static_cast<std::uint16_t>(record.size());
        return rm::call(rm::kUpdate, block.bytes, record, dl, record, 0, c);
    }
    int erase() {
        Bytes none(1);
        std::uint16_t dl = 0;
        return rm::call(rm::kDelete, block.bytes, none, dl, none, 0, c);
    }
    // A get with its own key buffer: `key` in, the found key out.
    int get(int op, Bytes& record, Bytes& key, int key_number = 0) {
        std::uint16_t dl = static_cast<std::uint16_t>(record.size());
        return rm::call(op, block.bytes, record, dl, key, key_number, c);
    }
    // A get whose key buffer is the record area itself.
    int get_in_place(int op, Bytes& record, int key_number = 0) {
        std::uint16_t dl = static_cast<std::uint16_t>(record.size());
        return rm::call(op, block.bytes, record, dl, record, key_number, c);
    }
    // Its inserts inside a transaction outlive a rollback (rm::keep_inserts).
    int keep_inserts() { return rm::keep_inserts(block.bytes); }
    int simple(int op) {
        Bytes none(1);
        std::uint16_t dl = 0;
        return rm::call(op, block.bytes, none, dl, none, 0, c);
    }
};

// Pipes between a test and the processes it forks.  A child that cannot
// write ends at once.
inline void write_all(int fd, const void* p, std::size_t n) {
    const char* c = static_cast<const char*>(p);
    while (n > 0) {
        ssize_t w = ::write(fd, c, n);
        if (w <= 0) _exit(99);
        c += w;
        n -= static_cast<std::size_t>(w);
    }
}

inline bool read_all(int fd, void* p, std::size_t n) {
    char* c = static_cast<char*>(p);
    while (n > 0) {
        ssize_t r = ::read(fd, c, n);
        if (r <= 0) return false;
        c += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

// Another process for a test, with a pipe each way.  start() forks: true
// in the child (which ends with _exit), false in the test.  Each side
// closes the ends it does not use, so a side that dies early gives the
// other end of file, not a hang.  send() and receive() go to and come
// from the other side.  A test that ends before wait() (a failed
// assertion) kills the child.
class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (pid_ > 0) {
            close_ends();
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    bool start() {
        if (pipe(to_parent_) != 0 || pipe(to_child_) != 0) return false;
        pid_ = fork();
        if (pid_ < 0) return false;
        const bool child = pid_ == 0;
        ::close(child ? to_parent_[0] : to_parent_[1]);
        ::close(child ? to_child_[1] : to_child_[0]);
        out_ = child ? to_parent_[1] : to_child_[1];
        in_ = child ? to_child_[0] : to_parent_[0];
        return child;
    }
    bool started() const { return pid_ >= 0; }

    template <class T>
    void send(const T& value) { write_all(out_, &value, sizeof value); }
    template <class T>
    bool receive(T& value) { return read_all(in_, &value, sizeof value); }

    // The test's side: closes its ends (a child reading on then meets end
    // of file) and waits for the child; its exit status, -1 when it did not
    // exit of itself.
    int wait() {
        close_ends();
        int ws = 0;
        const bool waited = waitpid(pid_, &ws, 0) == pid_;
        pid_ = -1;
        return waited && WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    }

private:
    void close_ends() {
        for (int* fd : {&out_, &in_})
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
    }
    int to_parent_[2] = {-1, -1}, to_child_[2] = {-1, -1};
    int out_ = -1, in_ = -1;
    pid_t pid_ = -1;
};

// A data root with the record manager's folders.
struct RmFixture : ::testing::Test {
    testkit::HostFixture host;
    void SetUp() override {
        rm::clear_injections();
        for (const char* d : {"VARQ/SPOOL", "VARQ/DATOS", "VARQ/SISTEMAS"})
            std::filesystem::create_directories(host.root.path() / d);
    }
    void TearDown() override { rm::clear_injections(); }
    std::filesystem::path local(const std::string& rel) { return host.root.path() / rel; }
};

}  // namespace vq::rmtest

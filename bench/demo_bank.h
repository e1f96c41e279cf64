// The demo bank a bench runs its passes on: built once in a temporary
// folder with VARQ_BENCH_ACCOUNTS accounts (default 100,000) at the
// process date given, removed at the end; VARQ_BENCH_ROOT names an existing
// demo bank to copy instead (kept).  Each pass works on a fresh copy.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "modules/savings/file_access.h"
#include "modules/savings/setup.h"
#include "platform/host/session.h"

#include <unistd.h>

namespace vq::bench {

inline long accounts_wanted() {
    const char* e = std::getenv("VARQ_BENCH_ACCOUNTS");
    long n = e ? std::atol(e) : 100000;
    return n > 0 ? n : 100000;
}

class DemoBank {
public:
    // `bench` names the bench in the temporary folders' names.
    DemoBank(std::string bench, const char* process_date) : bench_(std::move(bench)) {
        if (const char* given = std::getenv("VARQ_BENCH_ROOT")) {
            root_ = given;
            keep_ = true;
            return;
        }
        root_ = scratch("bank");
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        host::SessionOptions so;
        so.data_root = root_;
        so.process_date = process_date;
        host::Session session(so);
        savings::SetupOptions demo;
        demo.demo = true;
        demo.accounts = accounts_wanted();
        savings::SetupReport report;
        std::string error;
        std::fprintf(stderr, "building a demo bank of %ld accounts in %s\n", demo.accounts, root_.c_str());
        if (!savings::set_up_data_root(session.ca(), root_, demo, report, error)) {
            std::fprintf(stderr, "the demo bank could not be set up: %s\n", error.c_str());
            std::abort();
        }
        savings::close_all_files(session.ca());
    }
    DemoBank(const DemoBank&) = delete;
    ~DemoBank() {
        std::error_code ec;
        if (!keep_) std::filesystem::remove_all(root_, ec);
    }
    // A fresh copy of the bank for one pass, `what` in its folder's name.
    std::filesystem::path copy(const char* what) const {
        const std::filesystem::path to = scratch(what);
        std::filesystem::remove_all(to);
        std::filesystem::copy(root_, to, std::filesystem::copy_options::recursive);
        return to;
    }

private:
    std::filesystem::path scratch(const char* what) const {
        return std::filesystem::temp_directory_path() /
               ("varq-bench-" + bench_ + "-" + std::string(what) + "-" + std::to_string(::getpid()));
    }
    std::string bench_;
    std::filesystem::path root_;
    bool keep_ = false;
};

}  // namespace vq::bench

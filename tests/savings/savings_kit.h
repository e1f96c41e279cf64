// Test kit of the savings files: a data root set up once per test suite,
// and short forms of the ACCESS-CALL for the tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "procedures/access_call.h"
#include "modules/savings/file_access.h"
#include "modules/savings/setup.h"
#include "testkit/testkit.h"

namespace vq::savings::kit {

// A data root set up (catalogue, data files, system files) once for the
// suite; every test closes the routines it used.
class SavingsRoot : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        fixture_ = std::make_unique<testkit::HostFixture>();
        SetupReport report;
        std::string error;
        ASSERT_TRUE(set_up_data_root(fixture_->ca(), fixture_->root.path(), SetupOptions{}, report, error)) << error;
    }
    static void TearDownTestSuite() {
        close_all_files(fixture_->ca());
        fixture_.reset();
    }
    void TearDown() override { close_all_files(ca()); }
    static ca::CommonArea ca() { return fixture_->ca(); }
    static std::filesystem::path root() { return fixture_->root.path(); }

    static inline std::unique_ptr<testkit::HostFixture> fixture_;
};

inline std::span<std::uint8_t> bytes(std::string& s) {
    return std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(s.data()), s.size());
}
inline std::string text(std::span<const std::uint8_t> b) { return std::string(b.begin(), b.end()); }

}  // namespace vq::savings::kit

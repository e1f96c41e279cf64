/*
 * Builds the data root that the spool tests run on and reads the spool files back as plain record
 * strings. set_up_spool_root makes the system files and folders and then registers the three spool
 * files; the SpoolFixture constructor calls it and names the report program. Failures throw, so a
 * half-made root ends the test before its body runs.
 */
#include "spool_kit.h"

#include <stdexcept>

#include "modules/system/catalogue.h"
#include "procs_kit.h"

namespace vq::procs_test {

void catalogue_entry(const std::string& name, const std::string& path, int record_length, int page_size) {
    std::string error;
    if (!sys::add_catalogue_entry('C', name, path, record_length, page_size, &error))
        throw std::runtime_error("catalogue entry " + name + ": " + error);
}

void set_up_spool_root(const std::filesystem::path& root) {
    std::string error;
    if (!sys::create_system_files('C', &error)) throw std::runtime_error("system files: " + error);
    // Makes the parent folders as well and accepts folders that already exist.
    std::filesystem::create_directories(root / "VARQ" / "SPOOL");
    std::filesystem::create_directories(root / "VARQ" / "TEXTOS");
    // The lengths 208, 318 and 96 have to agree with the record sizes of the spool; an entry of
    // another length makes the open of the file fail.
    catalogue_entry("SPOLA01", kHeaderPath, 208);
    catalogue_entry("SPOLA02", "C:\\VARQ\\SPOOL\\SPOLA02.DAT", 318, 2048);
    catalogue_entry("SPOLA03", kCopyPath, 96);
}

SpoolFixture::SpoolFixture() {
    // Relies on fx being declared first in the struct: the root folder exists by the time this
    // body runs.
    set_up_spool_root(fx.root.path());
    report.set_program("OAHOR88", "10", 80);
}

std::vector<std::string> SpoolFixture::headers() const {
    // Goes through the session because SpoolFixture::ca() is not const and cannot be called from
    // here.
    return records(kHeaderPath, spool::header::kSize, fx.session->ca());
}

std::vector<std::string> SpoolFixture::lines(const std::string& lines_file) const {
    return records("C:\\VARQ\\SPOOL\\" + lines_file, spool::line::kSize, fx.session->ca());
}

std::vector<std::string> SpoolFixture::copies() const {
    return records(kCopyPath, spool::copy::kSize, fx.session->ca());
}

}  // namespace vq::procs_test

#include "Quillary/Launch/FileMigrationOperations.hpp"

namespace fs = std::filesystem;

namespace quillary::app {

bool RealFileMigrationOperations::directoryExists(const fs::path& at) {
    std::error_code ignored;
    return fs::is_directory(at, ignored);
}

bool RealFileMigrationOperations::isDirectory(const fs::path& at) {
    std::error_code ignored;
    return fs::is_directory(fs::symlink_status(at, ignored));
}

std::vector<fs::path> RealFileMigrationOperations::contents(const fs::path& of) {
    std::vector<fs::path> children;
    for (const fs::directory_entry& entry : fs::directory_iterator(of)) children.push_back(entry.path());
    return children;
}

void RealFileMigrationOperations::createDirectory(const fs::path& at) { fs::create_directories(at); }

void RealFileMigrationOperations::move(const fs::path& from, const fs::path& to) {
    // rename(2) replaces an empty folder at the target; the migration only
    // moves onto a missing one.
    if (fs::exists(to)) throw fs::filesystem_error("the target already exists", from, to,
                                                   std::make_error_code(std::errc::file_exists));
    fs::rename(from, to);
}

void RealFileMigrationOperations::copyFile(const fs::path& from, const fs::path& to) {
    fs::copy_file(from, to, fs::copy_options::none);
}

void RealFileMigrationOperations::remove(const fs::path& at) { fs::remove_all(at); }

std::optional<std::uintmax_t> RealFileMigrationOperations::fileSize(const fs::path& of) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(of, error);
    if (error) return std::nullopt;
    return size;
}

}  // namespace quillary::app

#include "QuillaryCore/State/FileBackup.hpp"

#include <chrono>

#include <fmt/format.h>

#include "Platform/Files/FileError.hpp"

namespace quillary::FileBackup {

std::filesystem::path copyAside(const std::filesystem::path& url, std::string_view label) {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
    std::filesystem::path backup = url.parent_path() / fmt::format("{}.{}-{}.bak", url.stem().string(), label, seconds);
    std::error_code error;
    std::filesystem::copy_file(url, backup, std::filesystem::copy_options::skip_existing, error);
    if (error) throw platform::files::FileError(platform::files::FileError::Kind::copy, url, error.message());
    return backup;
}

}  // namespace quillary::FileBackup

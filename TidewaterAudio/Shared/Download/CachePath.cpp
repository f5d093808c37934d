#include "TidewaterAudio/Shared/Download/CachePath.hpp"

#include <string>

#include "Platform/Files/ContainedPath.hpp"
#include "TidewaterAudio/Shared/Download/DownloadError.hpp"

namespace tidewater {

bool CachePath::isSafeRelative(std::string_view path) {
    return platform::files::containedPath(std::filesystem::path(), path).has_value();
}

void CachePath::check(std::string_view path) {
    if (!isSafeRelative(path)) throw DownloadError::unsafePath(std::string(path));
}

std::filesystem::path CachePath::inside(const std::filesystem::path& folder, std::string_view relative) {
    auto path = platform::files::containedPath(folder, relative);
    if (!path) throw DownloadError::unsafePath(std::string(relative));
    return *path;
}

}  // namespace tidewater

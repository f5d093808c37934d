#include "TidewaterAudio/Shared/Download/CachePath.hpp"

#include <string>

#include "TidewaterAudio/Shared/Download/DownloadError.hpp"

namespace tidewater {

bool CachePath::isSafeRelative(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos) return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        const std::string_view component = path.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (component.empty() || component == "." || component == "..") return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

void CachePath::check(std::string_view path) {
    if (!isSafeRelative(path)) throw DownloadError::unsafePath(std::string(path));
}

std::filesystem::path CachePath::inside(const std::filesystem::path& folder, std::string_view relative) {
    check(relative);
    return folder / std::filesystem::path(std::string(relative));
}

}  // namespace tidewater

#pragma once

#include <filesystem>
#include <string_view>

namespace tidewater {

// Paths that come from a hub listing, a repository id or a caller's model
// name, before any of them names a file in the model cache.
class CachePath {
public:
    // Relative and inside: see platform::files::containedPath.
    static bool isSafeRelative(std::string_view path);
    // folder / relative; DownloadError::unsafePath unless isSafeRelative.
    static std::filesystem::path inside(const std::filesystem::path& folder, std::string_view relative);
    // Throws DownloadError::unsafePath unless isSafeRelative.
    static void check(std::string_view path);
};

}  // namespace tidewater

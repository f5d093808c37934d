#include "QuillaryCore/State/WatchlistFileCoordinator.hpp"

#include "Platform/Files/FileIO.hpp"

namespace quillary {

std::filesystem::path WatchlistFileCoordinator::lockFileURL(const std::filesystem::path& url) {
    return url.parent_path() / (url.filename().string() + ".lock");
}

Watchlist WatchlistFileCoordinator::read(const std::filesystem::path& url) {
    platform::files::FileLock lock = lockFor(url, platform::files::FileLock::Mode::shared);
    return Watchlist::load(url);
}

platform::files::FileLock WatchlistFileCoordinator::lockFor(const std::filesystem::path& url,
                                                            platform::files::FileLock::Mode mode) {
    platform::files::createFolders(url.parent_path());
    return platform::files::FileLock(lockFileURL(url), mode);
}

}  // namespace quillary

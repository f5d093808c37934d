#include "QuillaryCore/Foundation/Paths.hpp"

#include <mutex>

#include "Platform/XDG/XDGPaths.hpp"

namespace quillary::Paths {
namespace {

constexpr const char* kDataDirName = "Quillary";
constexpr const char* kLegacyDataDirName = "Palimer";

std::mutex& overrideLock() {
    static std::mutex lock;
    return lock;
}

std::optional<std::filesystem::path>& overrideFolder() {
    static std::optional<std::filesystem::path> folder;
    return folder;
}

std::filesystem::path created(std::filesystem::path folder) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

}  // namespace

std::filesystem::path userDataDir() {
    if (auto folder = testOverrideUserDataDir()) return created(*folder);
    return created(userDataDirWithoutCreating());
}

std::filesystem::path userDataDirWithoutCreating() { return platform::xdg::dataHome() / kDataDirName; }
std::filesystem::path legacyDataDir() { return platform::xdg::dataHome() / kLegacyDataDirName; }

std::filesystem::path stateDatabaseURL() { return userDataDir() / "state.sqlite"; }
std::filesystem::path notificationsDatabaseURL() { return userDataDir() / "notifications.sqlite"; }
std::filesystem::path settingsURL() { return userDataDir() / "settings.yaml"; }
std::filesystem::path watchlistURL() { return userDataDir() / "watchlist.yaml"; }
std::filesystem::path libraryCollectionsURL() { return userDataDir() / "library_collections.json"; }
std::filesystem::path youtubeExplorerHistoryURL() { return userDataDir() / "youtube_explorer_history.json"; }
std::filesystem::path mediaDir() { return userDataDir() / "media"; }

std::filesystem::path toolsDir() { return userDataDir() / "bin"; }
std::filesystem::path trashDir() { return userDataDir() / "trash"; }
std::filesystem::path snapshotsDir() { return platform::xdg::cacheHome() / kDataDirName / "snapshots"; }

std::filesystem::path expandingTilde(const std::string& path) {
    if (path == "~") return platform::xdg::homeDir();
    if (path.rfind("~/", 0) == 0) return platform::xdg::homeDir() / path.substr(2);
    return path;
}

std::filesystem::path userDefaultsURL() {
    if (auto folder = testOverrideUserDataDir()) return *folder / "user-defaults.json";
    return platform::xdg::configHome() / "Quillary" / "user-defaults.json";
}

void setTestOverrideUserDataDir(std::optional<std::filesystem::path> folder) {
    std::lock_guard guard(overrideLock());
    overrideFolder() = std::move(folder);
}

std::optional<std::filesystem::path> testOverrideUserDataDir() {
    std::lock_guard guard(overrideLock());
    return overrideFolder();
}

}  // namespace quillary::Paths

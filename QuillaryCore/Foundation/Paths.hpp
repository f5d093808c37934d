#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quillary::Paths {

// The data folder, $XDG_DATA_HOME/Quillary (or the test override), created
// with its parents on every call; a failure to create it is left for the
// caller's own file operation to report.
std::filesystem::path userDataDir();
// The real data folder; creates nothing and ignores the override.
std::filesystem::path userDataDirWithoutCreating();
// The former product's data folder, $XDG_DATA_HOME/Palimer; creates nothing.
std::filesystem::path legacyDataDir();

std::filesystem::path stateDatabaseURL();
std::filesystem::path notificationsDatabaseURL();
std::filesystem::path settingsURL();
std::filesystem::path watchlistURL();
std::filesystem::path libraryCollectionsURL();
std::filesystem::path youtubeExplorerHistoryURL();
// Downloaded media, one folder per show.
std::filesystem::path mediaDir();
// One folder per trash item.
std::filesystem::path trashDir();
// Where the tool manager installs and finds yt-dlp, ffmpeg and reelpull.
std::filesystem::path toolsDir();
// The reader's snapshot copies of the library, $XDG_CACHE_HOME/Quillary/
// snapshots: the user's own, never the shared temporary folder. Creates nothing.
std::filesystem::path snapshotsDir();

// A leading "~" or "~/" stands for the home folder (the output-folder setting
// is written that way); any other text is taken as it is.
std::filesystem::path expandingTilde(const std::string& path);
// The per-user preferences file, $XDG_CONFIG_HOME/Quillary/user-defaults.json;
// creates nothing.
std::filesystem::path userDefaultsURL();

// Points every location above at a scratch folder. Nothing in the shipped
// program sets it; set it before anything reads a location.
void setTestOverrideUserDataDir(std::optional<std::filesystem::path> folder);
std::optional<std::filesystem::path> testOverrideUserDataDir();

}  // namespace quillary::Paths

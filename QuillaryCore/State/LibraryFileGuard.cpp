#include "QuillaryCore/State/LibraryFileGuard.hpp"

#include <algorithm>

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryCore/State/SettingsStore.hpp"

namespace quillary {
namespace {

namespace fs = std::filesystem;

fs::path resolved(const fs::path& path) {
    std::error_code error;
    fs::path result = fs::weakly_canonical(path, error);
    if (error) result = path.lexically_normal();
    // "/a/b/" and "/a/b" name the same folder.
    if (!result.has_filename() && result.has_relative_path()) result = result.parent_path();
    return result;
}

bool isStrictlyInside(const fs::path& path, const fs::path& root) {
    auto [rootEnd, pathAt] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return rootEnd == root.end() && pathAt != path.end();
}

std::string settingsOutputRoot() {
    try {
        return SettingsStore::load(Paths::settingsURL(), false).outputRoot;
    } catch (const std::exception& error) {
        Log::warn("Maintenance", "Settings unreadable — guarding the default output folder",
                  {{"error", LogRedaction::errorLogText(error)}});
        return Settings::defaultOutputRoot;
    }
}

}  // namespace

LibraryFileGuard::LibraryFileGuard(fs::path mediaDir, fs::path trashDir, fs::path outputRoot) : mediaDir_(mediaDir) {
    for (const fs::path& root : {mediaDir, trashDir, outputRoot}) {
        if (!root.empty() && root.is_absolute()) roots_.push_back(resolved(root));
    }
}

LibraryFileGuard LibraryFileGuard::over(const std::vector<fs::path>& folders) {
    LibraryFileGuard guard({}, {}, {});
    for (const fs::path& root : folders) {
        if (!root.empty() && root.is_absolute()) guard.roots_.push_back(resolved(root));
    }
    return guard;
}

LibraryFileGuard LibraryFileGuard::production() {
    return LibraryFileGuard(Paths::mediaDir(), Paths::trashDir(), Paths::expandingTilde(settingsOutputRoot()));
}

bool LibraryFileGuard::contains(const fs::path& path) const {
    if (path.empty() || !path.is_absolute()) return false;
    const fs::path candidate = resolved(path);
    return std::any_of(roots_.begin(), roots_.end(),
                       [&](const fs::path& root) { return isStrictlyInside(candidate, root); });
}

bool LibraryFileGuard::permits(const fs::path& path, std::string_view action, const std::string& component) const {
    if (contains(path)) return true;
    Log::warn(component, "Refused to touch a file outside the library folders",
              {{"action", std::string(action)}, {"path", path.string()}});
    return false;
}

}  // namespace quillary

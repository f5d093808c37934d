#include "TidewaterAudio/Shared/Download/ModelCache.hpp"

#include <algorithm>

#include "Platform/Files/FileError.hpp"
#include "Platform/Files/FileIO.hpp"
#include "TidewaterAudio/Shared/AppLogger.hpp"
#include "TidewaterAudio/Shared/Download/CachePath.hpp"
#include "TidewaterAudio/Shared/Download/DownloadError.hpp"

namespace tidewater {
namespace {

namespace fs = std::filesystem;
using platform::files::FileError;

const AppLogger& logger() {
    static const AppLogger instance("DownloadUtils");
    return instance;
}

// Whether `path` lies below `root`, compared component by component.
bool isStrictlyInside(const fs::path& path, const fs::path& root) {
    const fs::path relative = path.lexically_normal().lexically_relative(root.lexically_normal());
    return !relative.empty() && relative != "." && *relative.begin() != "..";
}

void replaceFileByFolder(const fs::path& blocking) {
    logger().warning("Removing file blocking directory creation: " + blocking.string());
    std::error_code error;
    fs::remove(blocking, error);
    if (error) throw FileError(FileError::Kind::replace, blocking, error.message());
    fs::create_directory(blocking, error);
    if (error) throw FileError(FileError::Kind::createFolder, blocking, error.message());
}

}  // namespace

std::vector<std::string> ModelCache::missingModels(const fs::path& folder, const std::set<std::string>& models) {
    std::vector<std::string> missing;
    for (const std::string& name : models) {
        std::error_code error;
        if (!fs::exists(fs::symlink_status(CachePath::inside(folder, name), error))) missing.push_back(name);
    }
    std::sort(missing.begin(), missing.end());
    return missing;
}

void ModelCache::verifyModelsPresent(const fs::path& folder, const std::set<std::string>& models) {
    const auto missing = missingModels(folder, models);
    if (!missing.empty()) throw DownloadError::modelNotFound(missing.front());
}

void ModelCache::validateCompiledModelLayout(const fs::path& bundle, const std::string& name) {
    std::error_code error;
    const fs::file_status status = fs::status(bundle, error);
    if (!fs::exists(status)) {
        throw LayoutError(LayoutError::fileNoSuchFile, bundle, "Model file not found: " + name);
    }
    if (!fs::is_directory(status)) {
        throw LayoutError(LayoutError::fileReadCorruptFile, bundle, "Model path is not a directory: " + name);
    }
    const fs::path data = bundle / "coremldata.bin";
    if (!fs::exists(fs::status(data, error))) {
        logger().error("Missing coremldata.bin in " + name);
        throw LayoutError(LayoutError::fileReadCorruptFile, data, "Missing coremldata.bin in model: " + name);
    }
}

void ModelCache::purgeCorruptedCache(const fs::path& folder) {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(folder, error))) return;
    fs::remove_all(folder, error);
    if (!error) {
        logger().info("Successfully deleted corrupted cache at " + folder.string());
        return;
    }
    logger().warning("Failed to delete cache: " + error.message());
    logger().info("Will attempt to overwrite during re-download");
}

void ModelCache::createDirectoryRobustly(const fs::path& folder, const fs::path& cacheRoot) {
    std::error_code error;
    if (fs::is_directory(folder, error)) return;
    if (!isStrictlyInside(folder, cacheRoot)) {
        throw FileError(FileError::Kind::createFolder, folder, "it lies outside the model cache " + cacheRoot.string());
    }
    fs::path partial;
    bool behindLink = false;
    for (const fs::path& component : folder.lexically_normal()) {
        partial /= component;
        if (partial == partial.root_path()) continue;
        const fs::file_status status = fs::symlink_status(partial, error);
        if (!fs::exists(status)) {
            platform::files::createFolders(folder);
            return;
        }
        if (fs::is_symlink(status)) {
            behindLink = true;
            if (fs::is_directory(partial, error)) continue;
        } else if (fs::is_directory(status)) {
            continue;
        } else if (fs::is_regular_file(status) && !behindLink && isStrictlyInside(partial, cacheRoot)) {
            replaceFileByFolder(partial);
            continue;
        }
        platform::files::createFolders(folder);  // fails with the file system's reason
        return;
    }
}

}  // namespace tidewater

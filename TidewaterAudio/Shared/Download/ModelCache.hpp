#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Platform/Errors/Error.hpp"

namespace tidewater {

// The file-system checks and repairs of the model cache.
class ModelCache {
public:
    // A cached bundle that is not a well-formed compiled bundle.
    class LayoutError : public platform::Error {
    public:
        // The Cocoa codes the callers test: no such file, corrupt file.
        static constexpr int fileNoSuchFile = 4;
        static constexpr int fileReadCorruptFile = 259;

        LayoutError(int code, std::filesystem::path path, const std::string& description)
            : platform::Error(description), code_(code), path_(std::move(path)) {}
        int code() const { return code_; }
        const std::filesystem::path& path() const { return path_; }

    private:
        int code_;
        std::filesystem::path path_;
    };

    // The names with nothing at folder / name, ascending. A name that would
    // lead outside the folder throws DownloadError::unsafePath.
    static std::vector<std::string> missingModels(const std::filesystem::path& folder,
                                                  const std::set<std::string>& models);
    // DownloadError::modelNotFound with the first missing name.
    static void verifyModelsPresent(const std::filesystem::path& folder, const std::set<std::string>& models);
    // A folder holding "coremldata.bin", else LayoutError.
    static void validateCompiledModelLayout(const std::filesystem::path& bundle, const std::string& name);
    // Removes the folder; logs instead of throwing.
    static void purgeCorruptedCache(const std::filesystem::path& folder);
    // Creates the folder. A plain file standing where one of its folders must
    // go is replaced by a folder, but only strictly inside `cacheRoot` and
    // never behind a symbolic link: nothing outside the cache is removed.
    // Throws platform::files::FileError.
    static void createDirectoryRobustly(const std::filesystem::path& folder, const std::filesystem::path& cacheRoot);
};

}  // namespace tidewater

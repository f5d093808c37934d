#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quillary {

// Finds media files in a folder that were not taken in yet, and tells when a
// file has stopped changing so that one still being copied is left alone.
class FolderScan {
public:
    FolderScan() = delete;

    struct FileStabilitySnapshot {
        std::int64_t size = 0;
        std::optional<std::filesystem::file_time_type> modificationDate;

        bool operator==(const FileStabilitySnapshot&) const = default;

        // None when the file's attributes cannot be read.
        static std::optional<FileStabilitySnapshot> current(const std::filesystem::path& url);
    };

    // Audio and video extensions, lower case with the leading dot.
    static const std::set<std::string>& mediaExtensions();

    // The last extension, lower-cased, with a dot in front, is in the set.
    static bool isIngestable(const std::filesystem::path& url, const std::set<std::string>& extensions);

    // Regular media files under the folder, at any depth, in enumeration
    // order, leaving out hidden entries and files whose resolved, normalised
    // or enumerated path is known. An unreadable folder gives none.
    static std::vector<std::filesystem::path> newMediaFiles(const std::filesystem::path& folder,
                                                            const std::set<std::string>& knownPaths);

    // Both present and equal.
    static bool isStable(const std::optional<FileStabilitySnapshot>& current,
                         const std::optional<FileStabilitySnapshot>& previous);
};

}  // namespace quillary

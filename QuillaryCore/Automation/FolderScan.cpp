#include "QuillaryCore/Automation/FolderScan.hpp"

#include <system_error>

#include "Platform/Unicode/CaseMapping.hpp"

namespace quillary {

namespace fs = std::filesystem;

namespace {

// The text after the last dot of the last component, lower-cased; empty
// for a name without one and for hidden names such as ".mp3".
std::string lowercasedExtension(const fs::path& url) {
    std::string extension = url.extension().string();
    if (extension.size() <= 1) return "";
    return platform::unicode::lowercased(extension.substr(1));
}

bool isHidden(const fs::path& entry) { return entry.filename().string().starts_with("."); }

bool isKnown(const fs::path& entry, const std::set<std::string>& knownPaths) {
    std::error_code error;
    const fs::path resolved = fs::canonical(entry, error);
    if (!error && knownPaths.contains(resolved.string())) return true;
    return knownPaths.contains(entry.lexically_normal().string()) || knownPaths.contains(entry.string());
}

}  // namespace

const std::set<std::string>& FolderScan::mediaExtensions() {
    static const std::set<std::string> extensions{".mp3", ".m4a", ".m4b", ".wav", ".aiff", ".aif",
                                                  ".flac", ".ogg", ".oga", ".opus", ".mp4", ".m4v",
                                                  ".mov", ".mkv", ".webm", ".avi", ".wmv"};
    return extensions;
}

bool FolderScan::isIngestable(const fs::path& url, const std::set<std::string>& extensions) {
    const std::string extension = lowercasedExtension(url);
    return !extension.empty() && extensions.contains("." + extension);
}

std::vector<fs::path> FolderScan::newMediaFiles(const fs::path& folder, const std::set<std::string>& knownPaths) {
    std::vector<fs::path> files;
    std::error_code error;
    fs::recursive_directory_iterator entries(folder, fs::directory_options::skip_permission_denied, error);
    if (error) return files;
    for (auto entry = fs::begin(entries); entry != fs::end(entries); entry.increment(error)) {
        if (error) break;
        if (isHidden(entry->path())) {
            if (entry->is_directory(error)) entry.disable_recursion_pending();
            continue;
        }
        std::error_code typeError;
        if (!entry->is_regular_file(typeError) || typeError) continue;
        if (!isIngestable(entry->path(), mediaExtensions())) continue;
        if (isKnown(entry->path(), knownPaths)) continue;
        files.push_back(entry->path());
    }
    return files;
}

std::optional<FolderScan::FileStabilitySnapshot> FolderScan::FileStabilitySnapshot::current(const fs::path& url) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(url, error);
    if (error) return std::nullopt;
    FileStabilitySnapshot snapshot{static_cast<std::int64_t>(size), std::nullopt};
    const fs::file_time_type modified = fs::last_write_time(url, error);
    if (!error) snapshot.modificationDate = modified;
    return snapshot;
}

bool FolderScan::isStable(const std::optional<FileStabilitySnapshot>& current,
                          const std::optional<FileStabilitySnapshot>& previous) {
    return current && previous && *current == *previous;
}

}  // namespace quillary

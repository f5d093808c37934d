#include "QuillaryCore/Pipeline/LibraryMaintenanceLocator.hpp"

#include "QuillaryCore/Pipeline/Engines/URLSessionDownloader.hpp"
#include "QuillaryCore/Pipeline/LibraryIndex.hpp"

namespace quillary {

std::vector<std::filesystem::path> LibraryMaintenanceLocator::expectedMediaPaths(const std::filesystem::path& mediaDir,
                                                                                 const std::string& showSlug,
                                                                                 const std::string& guid) const {
    const std::filesystem::path folder = URLSessionDownloader::showFolder(mediaDir, showSlug);
    const std::string current = URLSessionDownloader::mediaStem(guid);
    const std::string plain = URLSessionDownloader::makeSlug(guid);
    std::vector<std::filesystem::path> paths{folder / (current + ".mp3")};
    if (plain != current) paths.push_back(folder / (plain + ".mp3"));
    return paths;
}

std::optional<std::filesystem::path> LibraryMaintenanceLocator::transcriptFile(
    const Episode& episode, const std::vector<std::filesystem::path>& roots) const {
    const auto found = LibraryIndex::resolveTranscriptURL(episode, roots);
    if (!found) return std::nullopt;
    return found->url;
}

}  // namespace quillary

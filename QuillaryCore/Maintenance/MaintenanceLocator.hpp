#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "QuillaryCore/Models/Episode.hpp"

namespace quillary {

// Where the library keeps an episode's files, as the downloader and the
// library writer name them. The maintenance pass asks for it here because
// those namings live with the pipeline, above it; the pipeline's
// LibraryMaintenanceLocator is the implementation.
class MaintenanceLocator {
public:
    virtual ~MaintenanceLocator() = default;

    // The places a download of the episode may have been saved under the
    // media folder, most likely first.
    virtual std::vector<std::filesystem::path> expectedMediaPaths(const std::filesystem::path& mediaDir,
                                                                  const std::string& showSlug,
                                                                  const std::string& guid) const = 0;
    // The episode's transcript in the first of the roots that holds it.
    virtual std::optional<std::filesystem::path> transcriptFile(
        const Episode& episode, const std::vector<std::filesystem::path>& roots) const = 0;
};

}  // namespace quillary

#pragma once

#include "QuillaryCore/Maintenance/MaintenanceLocator.hpp"

namespace quillary {

// The maintenance pass's view of the library's file names: media as the
// downloader names them (its current stem, then the plain stem older
// downloads used), transcripts as the library index finds them.
class LibraryMaintenanceLocator : public MaintenanceLocator {
public:
    std::vector<std::filesystem::path> expectedMediaPaths(const std::filesystem::path& mediaDir,
                                                          const std::string& showSlug,
                                                          const std::string& guid) const override;
    std::optional<std::filesystem::path> transcriptFile(
        const Episode& episode, const std::vector<std::filesystem::path>& roots) const override;
};

}  // namespace quillary

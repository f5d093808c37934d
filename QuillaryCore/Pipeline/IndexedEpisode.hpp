#pragma once

#include <filesystem>
#include <optional>

#include "QuillaryCore/Models/Episode.hpp"

namespace quillary {

// An episode row with the Markdown transcript the library index found for it.
struct IndexedEpisode {
    Episode episode;
    // Absent when no file was found.
    std::optional<std::filesystem::path> transcriptURL;

    bool operator==(const IndexedEpisode&) const = default;
};

}  // namespace quillary

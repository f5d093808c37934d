#pragma once

#include <optional>
#include <string>

#include "QuillaryCore/Models/EpisodeStatus.hpp"

namespace quillary {

// How one pipeline run left its episode.
struct PipelineResult {
    std::string guid;
    EpisodeStatus finalStatus = EpisodeStatus::pending;
    std::optional<std::string> transcriptPath;  // only for done

    bool operator==(const PipelineResult&) const = default;
};

}  // namespace quillary

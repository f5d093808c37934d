#pragma once

#include <filesystem>
#include <optional>

#include "QuillaryCore/Models/Episode.hpp"

namespace quillary {

// Finds an episode's Markdown transcript in the output folder (the library
// index implements it). Never throws; none when no transcript is found.
class TranscriptLocator {
public:
    virtual ~TranscriptLocator() = default;
    virtual std::optional<std::filesystem::path> resolveTranscriptURL(const Episode& episode,
                                                                       const std::filesystem::path& outputRoot) const = 0;
};

}  // namespace quillary

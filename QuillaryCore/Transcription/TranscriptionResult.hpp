#pragma once

#include <optional>
#include <string>
#include <vector>

#include "QuillaryCore/Transcription/TranscriptOrigin.hpp"
#include "QuillaryCore/Transcription/TranscriptionSegment.hpp"

namespace quillary {

// The outcome of one transcription. A result without an origin stores no
// origin for its episode.
struct TranscriptionResult {
    std::string text;
    std::vector<TranscriptionSegment> segments;  // may be empty for text-only engines
    std::optional<std::string> language;
    std::optional<TranscriptOrigin> origin;

    TranscriptionResult withOrigin(TranscriptOrigin newOrigin) const {
        return TranscriptionResult{text, segments, language, std::move(newOrigin)};
    }

    bool operator==(const TranscriptionResult&) const = default;
};

}  // namespace quillary

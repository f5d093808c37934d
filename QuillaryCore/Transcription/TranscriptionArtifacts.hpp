#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quillary {

// What the self-contained Whisper path gives for one episode.
struct TranscriptionArtifacts {
    std::string text;
    std::string srtContent;
    std::string markdownContent;
    std::int64_t wordCount = 0;
    std::optional<double> meanConfidence;  // no engine estimates it
    std::optional<std::string> detectedLanguage;

    bool operator==(const TranscriptionArtifacts&) const = default;
};

}  // namespace quillary

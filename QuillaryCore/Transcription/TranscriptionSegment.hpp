#pragma once

#include <optional>
#include <string>

namespace quillary {

// One timed piece of a transcript, in the order the engine produced it.
// Nothing sorts or validates segments; `end` may precede `start`.
struct TranscriptionSegment {
    double start = 0;
    double end = 0;
    std::string text;  // may hold line breaks
    std::optional<double> noSpeechProb;  // only the Whisper engine estimates it
    std::optional<double> avgLogprob;
    std::optional<int> speaker;  // counted from 0; set by speaker assignment

    bool operator==(const TranscriptionSegment&) const = default;
};

}  // namespace quillary

#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "SpeechVAD/Config/VADConfig.hpp"

namespace qwen3asr {

// How a recording is cut into regions and decoded, region by region.
struct StreamingASRConfig {
    float maxSegmentDuration = 10.0f;  // seconds; an open region is cut at this length
    speechvad::VADConfig vadConfig = speechvad::VADConfig::sileroDefault();
    std::optional<std::string> language;
    std::int64_t maxTokens = 448;
    bool emitPartialResults = false;
    float partialResultInterval = 1.0f;  // seconds
    std::optional<std::string> context;

    static StreamingASRConfig defaultConfig() { return {}; }
};

// One timed piece of a streamed transcript: finals numbered 0, 1, 2 … as
// delivered; a partial carries the number of the final to come.
struct TranscriptionSegment {
    std::string text;
    float startTime = 0;
    float endTime = 0;
    bool isFinal = false;
    std::int64_t segmentIndex = 0;

    bool operator==(const TranscriptionSegment&) const = default;
};

}  // namespace qwen3asr

#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/CoreML/MLMultiArray.hpp"
#include "Susurrant/Core/DecodingOptions.hpp"
#include "Susurrant/Core/DecodingResult.hpp"
#include "Susurrant/Core/TranscriptionSegment.hpp"
#include "Susurrant/Core/TranscriptionTimings.hpp"
#include "Susurrant/Core/WhisperTokenizer.hpp"

namespace susurrant {

// The segment stage as the transcribe task holds it; a caller may put its
// own in its place.
class SegmentSeeking {
public:
    virtual ~SegmentSeeking() = default;

    // The next seek point and the window's segments; none when the window
    // is skipped as silence.
    virtual std::pair<int, std::optional<std::vector<TranscriptionSegment>>> findSeekPointAndSegments(
        const DecodingResult& decodingResult, const DecodingOptions& options, int allSegmentsCount, int currentSeek,
        int segmentSize, int sampleRate, int timeToken, const WhisperTokenizer& tokenizer) const = 0;

    // The segments with their words placed in time; `seek` is the window's
    // seek point in 16 kHz samples, `lastSpeechTimestamp` in seconds.
    virtual std::optional<std::vector<TranscriptionSegment>> addWordTimestamps(
        const std::vector<TranscriptionSegment>& segments, const platform::coreml::MLMultiArray& alignmentWeights,
        const WhisperTokenizer& tokenizer, int seek, int segmentSize, const std::string& prependPunctuations,
        const std::string& appendPunctuations, float lastSpeechTimestamp, const DecodingOptions& options,
        const TranscriptionTimings& timings) const = 0;
};

}  // namespace susurrant

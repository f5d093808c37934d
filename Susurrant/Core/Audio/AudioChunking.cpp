#include "Susurrant/Core/Audio/AudioChunking.hpp"

#include <algorithm>

#include "HollowfenCore/Logging/Logging.hpp"
#include "Susurrant/Utilities/TranscriptionUtilities.hpp"

namespace susurrant {

using hollowfen::Logging;

TranscriptionResultList AudioChunking::updateSeekOffsetsForResults(
    const std::vector<Outcome<TranscriptionResultList>>& chunkedResults, const std::vector<AudioChunk>& audioChunks) {
    if (chunkedResults.size() != audioChunks.size()) {
        Logging::error("Chunk results and chunks differ in number: " + std::to_string(chunkedResults.size()) + " and " +
                       std::to_string(audioChunks.size()) + "; only the pairs present are placed");
    }
    TranscriptionResultList placed;
    std::size_t pairs = std::min(chunkedResults.size(), audioChunks.size());
    for (std::size_t i = 0; i < pairs; ++i) {
        const auto& outcome = chunkedResults[i];
        if (!outcome.isSuccess()) {
            Logging::debug("Error transcribing chunk " + std::to_string(i) + ": " + outcome.errorDescription());
            continue;
        }
        float seekTime = static_cast<float>(audioChunks[i].seekOffsetIndex) / 16000.0f;
        for (const auto& result : outcome.value()) {
            std::vector<TranscriptionSegment> segments;
            for (const auto& segment : result->segments()) segments.push_back(TranscriptionUtilities::updateSegmentTimings(segment, seekTime));
            result->setSeekTime(seekTime);
            result->setSegments(std::move(segments));
            placed.push_back(result);
        }
    }
    return placed;
}

}  // namespace susurrant

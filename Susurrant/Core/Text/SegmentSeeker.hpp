#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "Platform/CoreML/MLMultiArray.hpp"
#include "Susurrant/Core/DecodingOptions.hpp"
#include "Susurrant/Core/DecodingResult.hpp"
#include "Susurrant/Core/TranscriptionSegment.hpp"
#include "Susurrant/Core/WhisperTokenizer.hpp"

namespace susurrant {

struct AlignmentPath {
    std::vector<int> textIndices;
    std::vector<int> timeIndices;
};

// Cuts a window's tokens into timed segments and finds where the next
// window starts; aligns tokens with audio frames for word times. Stateless.
class SegmentSeeker {
public:
    // The next seek point and the window's segments; none when the window
    // is skipped as silence.
    std::pair<int, std::optional<std::vector<TranscriptionSegment>>> findSeekPointAndSegments(
        const DecodingResult& decodingResult, const DecodingOptions& options, int allSegmentsCount, int currentSeek,
        int segmentSize, int sampleRate, int timeToken, const WhisperTokenizer& tokenizer) const;

    // The cheapest path through the negated weights of an [N, M] matrix.
    // Throws WhisperError::segmentingFailed for another shape.
    AlignmentPath dynamicTimeWarping(const platform::coreml::MLMultiArray& matrix) const;
    static std::pair<double, int> minCostAndTrace(double costDiagonal, double costUp, double costLeft, double matrixValue);
    static AlignmentPath backtrace(const std::vector<std::vector<int>>& trace);

    // Word start and end times (seconds in the window) and probabilities.
    std::vector<WordTiming> findAlignment(const std::vector<int>& wordTokenIds,
                                          const platform::coreml::MLMultiArray& alignmentWeights,
                                          const std::vector<float>& tokenLogProbs, const WhisperTokenizer& tokenizer) const;
    // The median word duration, at most 0.7 s, and twice that.
    static std::pair<float, float> calculateWordDurationConstraints(const std::vector<WordTiming>& alignment);
    static std::vector<WordTiming> truncateLongWordsAtSentenceBoundaries(std::vector<WordTiming> alignment,
                                                                         float maxDuration);

private:
    TranscriptionSegment makeSegment(const DecodingResult& result, const DecodingOptions& options, std::size_t begin,
                                     std::size_t end, std::int64_t id, int currentSeek, float start, float finish,
                                     const WhisperTokenizer& tokenizer) const;
};

}  // namespace susurrant

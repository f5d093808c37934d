#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "Platform/CoreML/MLMultiArray.hpp"
#include "Susurrant/Core/Text/SegmentSeeking.hpp"

namespace susurrant {

struct AlignmentPath {
    std::vector<int> textIndices;
    std::vector<int> timeIndices;
};

// Cuts a window's tokens into timed segments and finds where the next
// window starts; aligns tokens with audio frames for word times. Stateless.
class SegmentSeeker : public SegmentSeeking {
public:
    std::pair<int, std::optional<std::vector<TranscriptionSegment>>> findSeekPointAndSegments(
        const DecodingResult& decodingResult, const DecodingOptions& options, int allSegmentsCount, int currentSeek,
        int segmentSize, int sampleRate, int timeToken, const WhisperTokenizer& tokenizer) const override;

    // Words aligned over the rows of the window's tokens. The alignment
    // weights hold one row per decoder position, so the rows are offset by
    // the previous-text prompt the options put before the start of
    // transcript; rows beyond the weights stay zero. Throws
    // WhisperError::segmentingFailed for weights without a shape.
    std::optional<std::vector<TranscriptionSegment>> addWordTimestamps(
        const std::vector<TranscriptionSegment>& segments, const platform::coreml::MLMultiArray& alignmentWeights,
        const WhisperTokenizer& tokenizer, int seek, int segmentSize, const std::string& prependPunctuations,
        const std::string& appendPunctuations, float lastSpeechTimestamp, const DecodingOptions& options,
        const TranscriptionTimings& timings) const override;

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

    // Opening marks joined to the word after them, closing marks to the word
    // before; lone marks dropped.
    static std::vector<WordTiming> mergePunctuations(const std::vector<WordTiming>& alignment,
                                                     const std::string& prepended, const std::string& appended);
    // The words placed in their segments on the recording's time line, with
    // the segment bounds and word bounds drawn towards each other.
    static std::vector<TranscriptionSegment> updateSegmentsWithWordTimings(
        std::vector<TranscriptionSegment> segments, const std::vector<WordTiming>& mergedAlignment, int seek,
        float lastSpeechTimestamp, float constrainedMedianDuration, float maxDuration, const WhisperTokenizer& tokenizer);

private:
    TranscriptionSegment makeSegment(const DecodingResult& result, const DecodingOptions& options, std::size_t begin,
                                     std::size_t end, std::int64_t id, int currentSeek, float start, float finish,
                                     const WhisperTokenizer& tokenizer) const;
};

}  // namespace susurrant

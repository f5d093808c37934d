#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Susurrant/Core/TranscriptionResult.hpp"

namespace susurrant {

// Helpers for finished results that callers of the package use.
struct TranscriptionUtilities {
    // Moved `seekTime` seconds later; `seek` by the same time in 16 kHz samples.
    static TranscriptionSegment updateSegmentTimings(const TranscriptionSegment& segment, float seekTime);
    static std::vector<std::string> formatSegments(const std::vector<TranscriptionSegment>& segments, bool withTimestamps);
    // The second list's words while the two agree, ignoring case, hyphens,
    // punctuation and spacing.
    static std::vector<WordTiming> findLongestCommonPrefix(const std::vector<WordTiming>& first,
                                                           const std::vector<WordTiming>& second);
    static std::vector<WordTiming> findLongestDifferentSuffix(const std::vector<WordTiming>& first,
                                                              const std::vector<WordTiming>& second);
    // One new result from the partial ones in order; absent entries are
    // skipped except that they count as empty texts.
    static std::shared_ptr<TranscriptionResult> mergeTranscriptionResults(
        const std::vector<std::shared_ptr<TranscriptionResult>>& results,
        const std::optional<std::vector<WordTiming>>& confirmedWords = std::nullopt);
};

}  // namespace susurrant

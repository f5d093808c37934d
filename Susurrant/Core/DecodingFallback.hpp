#pragma once

#include <optional>
#include <string>

#include "Susurrant/Core/DecodingOptions.hpp"

namespace susurrant {

// Whether a window must be decoded again at the next temperature, and why.
struct DecodingFallback {
    bool needsFallback = false;
    std::string fallbackReason;

    // The first test that fires decides; strict comparisons, so a value at
    // its threshold or a NaN fires nothing. Nothing when no test fires.
    static std::optional<DecodingFallback> decide(const DecodingOptions& options, bool isFirstTokenLogProbTooLow,
                                                  float noSpeechProb, float compressionRatio, float avgLogProb);
};

}  // namespace susurrant

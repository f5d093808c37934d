#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/CoreML/MLMultiArray.hpp"
#include "Susurrant/Core/DecodingFallback.hpp"
#include "Susurrant/Core/TranscriptionTimings.hpp"

namespace susurrant {

// The decoder's caches and alignment weights: one step's outputs, or the
// running values at the end of a window.
struct DecodingCache {
    std::optional<platform::coreml::MLMultiArray> keyCache;
    std::optional<platform::coreml::MLMultiArray> valueCache;
    std::optional<platform::coreml::MLMultiArray> alignmentWeights;
};

// The outcome of decoding one window, or of language detection.
struct DecodingResult {
    std::string language;
    std::map<std::string, float> languageProbs;
    std::vector<std::int64_t> tokens;
    std::vector<std::map<std::int64_t, float>> tokenLogProbs;
    std::string text;
    float avgLogProb = 0;
    float noSpeechProb = 0;
    float temperature = 0;
    float compressionRatio = 0;
    std::optional<DecodingCache> cache;
    std::optional<TranscriptionTimings> timings;
    std::optional<DecodingFallback> fallback;

    static DecodingResult emptyResults() { return DecodingResult{}; }
};

}  // namespace susurrant

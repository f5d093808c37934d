#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Susurrant/Core/WordTiming.hpp"

namespace susurrant {

// One timed piece of transcript; `seek` is in 16 kHz samples, times in seconds.
struct TranscriptionSegment {
    std::int64_t id = 0;
    std::int64_t seek = 0;
    float start = 0;
    float end = 0;
    std::string text;
    std::vector<std::int64_t> tokens;
    // One single-member map per token: token id to its log-probability.
    std::vector<std::map<std::int64_t, float>> tokenLogProbs;
    float temperature = 0;
    float avgLogprob = 0;
    float compressionRatio = 0;
    float noSpeechProb = 0;
    std::optional<std::vector<WordTiming>> words;

    float duration() const { return end - start; }
    bool operator==(const TranscriptionSegment&) const = default;
};

void to_json(nlohmann::json& json, const TranscriptionSegment& segment);
void from_json(const nlohmann::json& json, TranscriptionSegment& segment);

// Whether some segment starts exactly where `segment` does.
bool containsSegment(const std::vector<TranscriptionSegment>& segments, const TranscriptionSegment& segment);

}  // namespace susurrant

template <>
struct std::hash<susurrant::TranscriptionSegment> {
    std::size_t operator()(const susurrant::TranscriptionSegment& segment) const;
};

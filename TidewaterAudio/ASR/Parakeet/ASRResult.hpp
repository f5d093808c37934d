#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TidewaterAudio/Shared/ASRPerformanceMetrics.hpp"

namespace tidewater {

// One emitted token; a piece that begins a word starts with "▁".
struct TokenTiming {
    std::string token;
    std::int64_t tokenId = 0;
    double startTime = 0;
    double endTime = 0;
    float confidence = 0;

    nlohmann::ordered_json toJSON() const;
    static TokenTiming fromJSON(const nlohmann::json& json);
    bool operator==(const TokenTiming&) const = default;
};

struct WordTiming {
    std::string word;
    double startTime = 0;
    double endTime = 0;

    nlohmann::ordered_json toJSON() const;
    static WordTiming fromJSON(const nlohmann::json& json);
    bool operator==(const WordTiming&) const = default;
};

// The outcome of one transcription.
struct ASRResult {
    std::string text;
    float confidence = 0;
    double duration = 0;
    double processingTime = 0;
    std::optional<std::vector<TokenTiming>> tokenTimings;
    std::optional<ASRPerformanceMetrics> performanceMetrics;
    std::optional<std::vector<std::string>> ctcDetectedTerms;
    std::optional<std::vector<std::string>> ctcAppliedTerms;

    // Seconds of audio per second of processing, unguarded.
    float rtfx() const { return static_cast<float>(duration) / static_cast<float>(processingTime); }

    ASRResult withRescoring(std::string newText, std::optional<std::vector<std::string>> detected,
                            std::optional<std::vector<std::string>> applied) const;

    nlohmann::ordered_json toJSON() const;
    // Throws nlohmann's error when a required key is missing or mistyped.
    static ASRResult fromJSON(const nlohmann::json& json);
};

}  // namespace tidewater

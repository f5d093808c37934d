#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace susurrant {

enum class DecodingTask { transcribe, translate };

std::string description(DecodingTask task);
const std::vector<DecodingTask>& allDecodingTasks();

enum class ChunkingStrategy { none, vad };

std::string rawValue(ChunkingStrategy strategy);
// Exact, case-sensitive match of "none" or "vad".
std::optional<ChunkingStrategy> chunkingStrategy(const std::string& rawValue);
const std::vector<ChunkingStrategy>& allChunkingStrategies();

// How a caller steers one Whisper run. Absent thresholds stay absent here;
// their readers decide what absence means.
struct DecodingOptions {
    bool verbose = false;
    DecodingTask task = DecodingTask::transcribe;
    std::optional<std::string> language;
    float temperature = 0.0f;
    float temperatureIncrementOnFallback = 0.2f;
    std::int64_t temperatureFallbackCount = 5;
    std::int64_t sampleLength = 224;
    std::int64_t topK = 5;
    bool usePrefillPrompt = true;
    bool detectLanguage = false;
    bool skipSpecialTokens = false;
    bool withoutTimestamps = false;
    bool wordTimestamps = false;
    std::optional<float> maxInitialTimestamp;
    std::optional<std::int64_t> maxWindowSeek;
    std::vector<float> clipTimestamps;
    float windowClipTime = 1.0f;
    std::optional<std::vector<std::int64_t>> promptTokens;
    std::optional<std::vector<std::int64_t>> prefixTokens;
    bool suppressBlank = false;
    std::vector<std::int64_t> suppressTokens;
    std::optional<float> compressionRatioThreshold = 2.4f;
    std::optional<float> logProbThreshold = -1.0f;
    std::optional<float> firstTokenLogProbThreshold = -1.5f;
    std::optional<float> noSpeechThreshold = 0.6f;
    std::int64_t concurrentWorkerCount = 16;
    std::optional<ChunkingStrategy> chunkingStrategy;

    // The default options, except that an absent `detectLanguage` follows
    // `usePrefillPrompt` the other way round.
    static DecodingOptions withPrefillPrompt(bool usePrefillPrompt, std::optional<bool> detectLanguage = std::nullopt);

    // Clip times as sample pairs at 16 kHz; an odd last start runs to
    // `contentFrames`. Pairs are passed on unchecked.
    std::vector<std::pair<std::int64_t, std::int64_t>> prepareSeekClips(std::int64_t contentFrames) const;

    bool operator==(const DecodingOptions&) const = default;
};

// The coded form: field names as keys, absent optionals omitted, `task` as
// {"<case>": {}}, in field order. Decoding throws JSONDecodingError.
void to_json(nlohmann::ordered_json& json, const DecodingOptions& options);
void from_json(const nlohmann::json& json, DecodingOptions& options);

}  // namespace susurrant

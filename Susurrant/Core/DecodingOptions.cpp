#include "Susurrant/Core/DecodingOptions.hpp"

#include <cmath>
#include <stdexcept>

#include "Susurrant/Utilities/JSONReading.hpp"

namespace susurrant {

namespace {

using namespace jsonreading;

DecodingTask readTask(const nlohmann::json& value) {
    if (!value.is_object()) throw JSONDecodingError(JSONDecodingError::Kind::typeMismatch, "The member \"task\" must be an object.");
    bool transcribe = value.contains("transcribe");
    bool translate = value.contains("translate");
    if (transcribe == translate) {
        throw JSONDecodingError(JSONDecodingError::Kind::typeMismatch, "Invalid number of keys found, expected one.");
    }
    const char* key = transcribe ? "transcribe" : "translate";
    if (!value.at(key).is_object()) {
        throw JSONDecodingError(JSONDecodingError::Kind::typeMismatch, std::string("The task \"") + key + "\" must hold an object.");
    }
    return transcribe ? DecodingTask::transcribe : DecodingTask::translate;
}

std::optional<ChunkingStrategy> readChunkingStrategy(const nlohmann::json& object) {
    auto text = readOptional<std::string>(object, "chunkingStrategy");
    if (!text) return std::nullopt;
    auto strategy = chunkingStrategy(*text);
    if (!strategy) {
        throw JSONDecodingError(JSONDecodingError::Kind::dataCorrupted,
                                "Unknown chunking strategy \"" + *text + "\"; expected \"none\" or \"vad\".");
    }
    return strategy;
}

template <typename Value>
void writeOptional(nlohmann::ordered_json& object, const char* key, const std::optional<Value>& value) {
    if (value) object[key] = *value;
}

}  // namespace

std::string description(DecodingTask task) { return task == DecodingTask::transcribe ? "transcribe" : "translate"; }

const std::vector<DecodingTask>& allDecodingTasks() {
    static const std::vector<DecodingTask> cases{DecodingTask::transcribe, DecodingTask::translate};
    return cases;
}

std::string rawValue(ChunkingStrategy strategy) { return strategy == ChunkingStrategy::none ? "none" : "vad"; }

std::optional<ChunkingStrategy> chunkingStrategy(const std::string& rawValue) {
    if (rawValue == "none") return ChunkingStrategy::none;
    if (rawValue == "vad") return ChunkingStrategy::vad;
    return std::nullopt;
}

const std::vector<ChunkingStrategy>& allChunkingStrategies() {
    static const std::vector<ChunkingStrategy> cases{ChunkingStrategy::none, ChunkingStrategy::vad};
    return cases;
}

DecodingOptions DecodingOptions::withPrefillPrompt(bool usePrefillPrompt, std::optional<bool> detectLanguage) {
    DecodingOptions options;
    options.usePrefillPrompt = usePrefillPrompt;
    options.detectLanguage = detectLanguage.value_or(!usePrefillPrompt);
    return options;
}

std::vector<std::pair<std::int64_t, std::int64_t>> DecodingOptions::prepareSeekClips(std::int64_t contentFrames) const {
    std::vector<std::int64_t> points;
    points.reserve(clipTimestamps.size() + 2);
    for (float seconds : clipTimestamps) {
        float samples = std::round(seconds * 16000.0f);
        // Beyond these the product has no sample index; the clip is refused.
        if (!std::isfinite(samples) || std::fabs(samples) >= 9.2e18f) {
            throw std::invalid_argument("A clip time must be a finite number of seconds.");
        }
        points.push_back(static_cast<std::int64_t>(samples));
    }
    if (points.empty()) points.push_back(0);
    if (points.size() % 2 == 1) points.push_back(contentFrames);
    std::vector<std::pair<std::int64_t, std::int64_t>> clips;
    for (std::size_t i = 0; i + 1 < points.size(); i += 2) clips.emplace_back(points[i], points[i + 1]);
    return clips;
}

void to_json(nlohmann::ordered_json& out, const DecodingOptions& o) {
    out = nlohmann::ordered_json::object();
    out["verbose"] = o.verbose;
    out["task"] = {{description(o.task), nlohmann::ordered_json::object()}};
    writeOptional(out, "language", o.language);
    out["temperature"] = o.temperature;
    out["temperatureIncrementOnFallback"] = o.temperatureIncrementOnFallback;
    out["temperatureFallbackCount"] = o.temperatureFallbackCount;
    out["sampleLength"] = o.sampleLength;
    out["topK"] = o.topK;
    out["usePrefillPrompt"] = o.usePrefillPrompt;
    out["detectLanguage"] = o.detectLanguage;
    out["skipSpecialTokens"] = o.skipSpecialTokens;
    out["withoutTimestamps"] = o.withoutTimestamps;
    out["wordTimestamps"] = o.wordTimestamps;
    writeOptional(out, "maxInitialTimestamp", o.maxInitialTimestamp);
    writeOptional(out, "maxWindowSeek", o.maxWindowSeek);
    out["clipTimestamps"] = o.clipTimestamps;
    out["windowClipTime"] = o.windowClipTime;
    writeOptional(out, "promptTokens", o.promptTokens);
    writeOptional(out, "prefixTokens", o.prefixTokens);
    out["suppressBlank"] = o.suppressBlank;
    out["suppressTokens"] = o.suppressTokens;
    writeOptional(out, "compressionRatioThreshold", o.compressionRatioThreshold);
    writeOptional(out, "logProbThreshold", o.logProbThreshold);
    writeOptional(out, "firstTokenLogProbThreshold", o.firstTokenLogProbThreshold);
    writeOptional(out, "noSpeechThreshold", o.noSpeechThreshold);
    out["concurrentWorkerCount"] = o.concurrentWorkerCount;
    if (o.chunkingStrategy) out["chunkingStrategy"] = rawValue(*o.chunkingStrategy);
}

void from_json(const nlohmann::json& json, DecodingOptions& options) {
    DecodingOptions o;
    o.verbose = read<bool>(json, "verbose");
    o.task = readTask(required(json, "task"));
    o.language = readOptional<std::string>(json, "language");
    o.temperature = read<float>(json, "temperature");
    o.temperatureIncrementOnFallback = read<float>(json, "temperatureIncrementOnFallback");
    o.temperatureFallbackCount = read<std::int64_t>(json, "temperatureFallbackCount");
    o.sampleLength = read<std::int64_t>(json, "sampleLength");
    o.topK = read<std::int64_t>(json, "topK");
    o.usePrefillPrompt = read<bool>(json, "usePrefillPrompt");
    o.detectLanguage = read<bool>(json, "detectLanguage");
    o.skipSpecialTokens = read<bool>(json, "skipSpecialTokens");
    o.withoutTimestamps = read<bool>(json, "withoutTimestamps");
    o.wordTimestamps = read<bool>(json, "wordTimestamps");
    o.maxInitialTimestamp = readOptional<float>(json, "maxInitialTimestamp");
    o.maxWindowSeek = readOptional<std::int64_t>(json, "maxWindowSeek");
    o.clipTimestamps = read<std::vector<float>>(json, "clipTimestamps");
    o.windowClipTime = read<float>(json, "windowClipTime");
    o.promptTokens = readOptional<std::vector<std::int64_t>>(json, "promptTokens");
    o.prefixTokens = readOptional<std::vector<std::int64_t>>(json, "prefixTokens");
    o.suppressBlank = read<bool>(json, "suppressBlank");
    o.suppressTokens = read<std::vector<std::int64_t>>(json, "suppressTokens");
    o.compressionRatioThreshold = readOptional<float>(json, "compressionRatioThreshold");
    o.logProbThreshold = readOptional<float>(json, "logProbThreshold");
    o.firstTokenLogProbThreshold = readOptional<float>(json, "firstTokenLogProbThreshold");
    o.noSpeechThreshold = readOptional<float>(json, "noSpeechThreshold");
    o.concurrentWorkerCount = read<std::int64_t>(json, "concurrentWorkerCount");
    o.chunkingStrategy = readChunkingStrategy(json);
    options = std::move(o);
}

}  // namespace susurrant

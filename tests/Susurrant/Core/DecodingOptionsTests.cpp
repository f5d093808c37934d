#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Susurrant/Core/DecodingOptions.hpp"
#include "Susurrant/Utilities/JSONDecodingError.hpp"

namespace susurrant {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

json encoded(const DecodingOptions& options) {
    ordered_json out = options;
    return json::parse(out.dump());
}

TEST(DecodingOptionsTest, DefaultsMatchTheTable) {
    DecodingOptions o;
    EXPECT_FALSE(o.verbose);
    EXPECT_EQ(o.task, DecodingTask::transcribe);
    EXPECT_FALSE(o.language);
    EXPECT_EQ(o.temperature, 0.0f);
    EXPECT_EQ(o.temperatureIncrementOnFallback, 0.2f);
    EXPECT_EQ(o.temperatureFallbackCount, 5);
    EXPECT_EQ(o.sampleLength, 224);
    EXPECT_EQ(o.topK, 5);
    EXPECT_TRUE(o.usePrefillPrompt);
    EXPECT_FALSE(o.detectLanguage);
    EXPECT_TRUE(o.clipTimestamps.empty());
    EXPECT_EQ(o.windowClipTime, 1.0f);
    EXPECT_TRUE(o.suppressTokens.empty());
    EXPECT_EQ(o.compressionRatioThreshold, 2.4f);
    EXPECT_EQ(o.logProbThreshold, -1.0f);
    EXPECT_EQ(o.firstTokenLogProbThreshold, -1.5f);
    EXPECT_EQ(o.noSpeechThreshold, 0.6f);
    EXPECT_EQ(o.concurrentWorkerCount, 16);
    EXPECT_FALSE(o.chunkingStrategy);
}

TEST(DecodingOptionsTest, DetectLanguageFollowsPrefillWhenLeftOut) {
    EXPECT_TRUE(DecodingOptions::withPrefillPrompt(false).detectLanguage);
    EXPECT_FALSE(DecodingOptions::withPrefillPrompt(true).detectLanguage);
    EXPECT_FALSE(DecodingOptions::withPrefillPrompt(false, false).detectLanguage);
}

TEST(DecodingOptionsTest, DefaultOptionsEncodeWithoutOptionalKeysAndRoundTrip) {
    DecodingOptions defaults;
    json coded = encoded(defaults);
    for (const char* key : {"language", "maxInitialTimestamp", "maxWindowSeek", "promptTokens", "prefixTokens", "chunkingStrategy"}) {
        EXPECT_FALSE(coded.contains(key)) << key;
    }
    EXPECT_EQ(coded["task"], json({{"transcribe", json::object()}}));
    EXPECT_EQ(coded.size(), 21u);
    EXPECT_EQ(coded.get<DecodingOptions>(), defaults);

    ordered_json ordered = defaults;
    EXPECT_EQ(ordered.begin().key(), "verbose");
    EXPECT_EQ((--ordered.end()).key(), "concurrentWorkerCount");
}

TEST(DecodingOptionsTest, EveryFieldSurvivesARoundTrip) {
    DecodingOptions o;
    o.verbose = true;
    o.task = DecodingTask::translate;
    o.language = "de";
    o.temperature = 0.4f;
    o.maxInitialTimestamp = 1.5f;
    o.maxWindowSeek = 320000;
    o.clipTimestamps = {1.0f, 2.5f};
    o.promptTokens = std::vector<std::int64_t>{50361, 440};
    o.prefixTokens = std::vector<std::int64_t>{};
    o.suppressTokens = {220, 50257};
    o.compressionRatioThreshold = std::nullopt;
    o.chunkingStrategy = ChunkingStrategy::vad;
    json coded = encoded(o);
    EXPECT_EQ(coded["task"], json({{"translate", json::object()}}));
    EXPECT_EQ(coded["chunkingStrategy"], "vad");
    EXPECT_FALSE(coded.contains("compressionRatioThreshold"));
    EXPECT_EQ(coded.get<DecodingOptions>(), o);
}

TEST(DecodingOptionsTest, DecodingKeepsAbsentThresholdsAbsentAndIgnoresUnknownKeys) {
    json coded = encoded(DecodingOptions{});
    coded.erase("logProbThreshold");
    coded["noSpeechThreshold"] = nullptr;
    coded["somethingElse"] = 3;
    auto decoded = coded.get<DecodingOptions>();
    EXPECT_FALSE(decoded.logProbThreshold);
    EXPECT_FALSE(decoded.noSpeechThreshold);
    EXPECT_EQ(decoded.compressionRatioThreshold, 2.4f);
}

TEST(DecodingOptionsTest, MalformedObjectsFail) {
    struct Case {
        const char* what;
        std::function<void(json&)> change;
        std::string message;  // empty: any message
    };
    const std::vector<Case> cases{
        {"no verbose", [](json& j) { j.erase("verbose"); }, ""},
        {"verbose as text", [](json& j) { j["verbose"] = "yes"; }, ""},
        {"topK as text", [](json& j) { j["topK"] = "5"; }, ""},
        {"empty task", [](json& j) { j["task"] = json::object(); }, "Invalid number of keys found, expected one."},
        {"task with two keys", [](json& j) { j["task"] = {{"transcribe", json::object()}, {"translate", json::object()}}; },
         "Invalid number of keys found, expected one."},
        {"task payload not an object", [](json& j) { j["task"] = {{"translate", 1}}; }, ""},
        {"strategy in capitals", [](json& j) { j["chunkingStrategy"] = "VAD"; }, ""},
        {"suppressTokens missing", [](json& j) { j.erase("suppressTokens"); }, ""},
    };
    for (const auto& c : cases) {
        json coded = encoded(DecodingOptions{});
        c.change(coded);
        try {
            coded.get<DecodingOptions>();
            ADD_FAILURE() << c.what << " decoded";
        } catch (const JSONDecodingError& error) {
            if (!c.message.empty()) {
                EXPECT_EQ(std::string(error.what()), c.message) << c.what;
            }
        }
    }
}

TEST(DecodingOptionsTest, TaskKeysBesideTheCaseAreIgnored) {
    json coded = encoded(DecodingOptions{});
    coded["task"] = {{"translate", {{"ignored", 1}}}, {"other", 2}};
    EXPECT_EQ(coded.get<DecodingOptions>().task, DecodingTask::translate);
}

TEST(DecodingOptionsTest, SeekClips) {
    using Clips = std::vector<std::pair<std::int64_t, std::int64_t>>;
    struct Case {
        std::vector<float> times;
        Clips expected;
    };
    const std::vector<Case> cases{
        {{}, {{0, 1000}}},
        {{1.5f}, {{24000, 1000}}},
        {{0.0f, 2.5f}, {{0, 40000}}},
        {{1.0f, 2.0f, 3.0f}, {{16000, 32000}, {48000, 1000}}},
        {{0.00390625f, -0.00390625f}, {{63, -63}}},
    };
    for (const auto& c : cases) {
        DecodingOptions o;
        o.clipTimestamps = c.times;
        EXPECT_EQ(o.prepareSeekClips(1000), c.expected);
    }
}

TEST(DecodingOptionsTest, ClipTimesThatAreNoSampleIndexAreRefused) {
    DecodingOptions o;
    o.clipTimestamps = {std::numeric_limits<float>::infinity()};
    EXPECT_THROW(o.prepareSeekClips(1000), std::invalid_argument);
}

TEST(DecodingOptionsTest, EnumerationTexts) {
    EXPECT_EQ(description(DecodingTask::translate), "translate");
    EXPECT_EQ(allDecodingTasks(), (std::vector<DecodingTask>{DecodingTask::transcribe, DecodingTask::translate}));
    EXPECT_EQ(chunkingStrategy("vad"), ChunkingStrategy::vad);
    EXPECT_EQ(chunkingStrategy("none"), ChunkingStrategy::none);
    EXPECT_FALSE(chunkingStrategy("Vad"));
    EXPECT_EQ(allChunkingStrategies().size(), 2u);
}

}  // namespace
}  // namespace susurrant

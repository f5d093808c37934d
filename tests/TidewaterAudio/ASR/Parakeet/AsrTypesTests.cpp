#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "TidewaterAudio/ASR/Parakeet/ASRConfig.hpp"
#include "TidewaterAudio/ASR/Parakeet/ASRError.hpp"
#include "TidewaterAudio/ASR/Parakeet/ASRResult.hpp"
#include "TidewaterAudio/ASR/Parakeet/WordTimings.hpp"

namespace tidewater {
namespace {

TokenTiming token(const std::string& text, double start, double end) { return TokenTiming{text, 0, start, end, 0.9f}; }

struct WordCase {
    const char* name;
    std::vector<TokenTiming> tokens;
    std::vector<WordTiming> words;
};

TEST(BuildWordTimingsTest, GroupsTokensAtWordMarks) {
    const std::vector<WordCase> cases = {
        {"empty", {}, {}},
        {"marks", {token("▁the", 0, 1), token("▁c", 1, 2), token("at", 2, 3)}, {{"the", 0, 1}, {"cat", 1, 3}}},
        {"no mark", {token("c", 0, 1), token("a", 1, 2), token("t", 2, 3)}, {{"cat", 0, 3}}},
        {"blank and pad ignored",
         {token("▁c", 1, 2), token("<blank>", 2, 9), token("<pad>", 2, 9), token("at", 2, 3)},
         {{"cat", 1, 3}}},
        {"lone mark", {token("▁a", 0, 1), token("▁", 1, 2), token("x", 5, 6)}, {{"a", 0, 1}, {"x", 5, 6}}},
        {"mark then space only", {token("▁ ", 0, 1)}, {}},
        {"space starts word", {token("▁a", 0, 1), token(" b", 1, 2), token("c", 2, 3)}, {{"a", 0, 1}, {"bc", 1, 3}}},
    };
    for (const auto& c : cases) EXPECT_EQ(buildWordTimings(c.tokens), c.words) << c.name;
}

TEST(ASRConfigTest, DefaultsAndWorkerFloor) {
    const auto& config = ASRConfig::defaultConfig();
    EXPECT_EQ(config.sampleRate(), 16000);
    EXPECT_EQ(config.tdtConfig(), TdtConfig::defaultConfig());
    EXPECT_EQ(config.encoderHiddenSize(), 1024);
    EXPECT_EQ(config.parallelChunkConcurrency(), 4);
    EXPECT_TRUE(config.streamingEnabled());
    EXPECT_EQ(config.streamingThreshold(), 480000);
    EXPECT_TRUE(config.melChunkContext());
    EXPECT_FALSE(config.dualDecodeArbitration());

    const auto& tdt = TdtConfig::defaultConfig();
    EXPECT_EQ(tdt.durationBins, (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(tdt.blankId, 8192);
    EXPECT_EQ(tdt.maxSymbolsPerStep, 10);
    EXPECT_EQ(tdt.maxTokensPerChunk, 150);
    EXPECT_EQ(tdt.consecutiveBlankLimit, 5);

    for (auto [given, stored] : {std::pair{0, 1}, {-3, 1}, {8, 8}}) {
        ASRConfig built(16000, tdt, 1024, given, true, 480000, true, false);
        EXPECT_EQ(built.parallelChunkConcurrency(), stored) << given;
    }
}

TEST(ASRResultTest, RtfxIsUnguarded) {
    ASRResult result;
    result.duration = 60;
    result.processingTime = 2;
    EXPECT_FLOAT_EQ(result.rtfx(), 30.0f);
    result.processingTime = 0;
    EXPECT_EQ(result.rtfx(), std::numeric_limits<float>::infinity());
    result.duration = 0;
    EXPECT_TRUE(std::isnan(result.rtfx()));
}

TEST(ASRResultTest, RescoringKeepsTimingsAndReplacesTerms) {
    ASRResult result{"old", 0.5f, 3, 1, std::vector<TokenTiming>{token("▁a", 0, 1)}, ASRPerformanceMetrics{},
                     std::vector<std::string>{"x"}, std::vector<std::string>{"x"}};
    auto rescored = result.withRescoring("new", std::vector<std::string>{"y"}, std::nullopt);
    EXPECT_EQ(rescored.text, "new");
    EXPECT_EQ(rescored.tokenTimings, result.tokenTimings);
    EXPECT_TRUE(rescored.performanceMetrics.has_value());
    EXPECT_EQ(rescored.ctcDetectedTerms, (std::vector<std::string>{"y"}));
    EXPECT_FALSE(rescored.ctcAppliedTerms.has_value());
    EXPECT_EQ(rescored.confidence, 0.5f);
}

TEST(ASRResultTest, JSONLeavesOutAbsentFieldsAndRoundTrips) {
    ASRResult bare{"hi", 0.25f, 2.5, 0.5, {}, {}, {}, {}};
    auto json = bare.toJSON();
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"text", "confidence", "duration", "processingTime"}));
    auto back = ASRResult::fromJSON(nlohmann::json::parse(json.dump()));
    EXPECT_FALSE(back.tokenTimings || back.performanceMetrics || back.ctcDetectedTerms || back.ctcAppliedTerms);

    ASRPerformanceMetrics metrics{0.1, 0.2, 0.3, 0.6, 10, 100, std::nullopt};
    ASRResult full{"hi", 0.25f, 2.5, 0.5, std::vector<TokenTiming>{{"▁hi", 7, 0, 0.08, 0.5f}}, metrics,
                   std::vector<std::string>{"a"}, std::vector<std::string>{}};
    auto again = ASRResult::fromJSON(nlohmann::json::parse(full.toJSON().dump()));
    EXPECT_EQ(again.tokenTimings, full.tokenTimings);
    EXPECT_EQ(again.performanceMetrics->totalProcessingTime, 0.6);
    EXPECT_FALSE(again.performanceMetrics->gpuUtilization.has_value());
    EXPECT_EQ(again.ctcAppliedTerms, std::vector<std::string>{});

    auto missing = nlohmann::json::parse(R"({"text":"a","confidence":1,"duration":1})");
    EXPECT_THROW(ASRResult::fromJSON(missing), nlohmann::json::exception);
}

TEST(ASRPerformanceMetricsTest, SummaryAndRequiredKeys) {
    ASRPerformanceMetrics metrics{0.1234, 1.5, 2, 4, 120.26f, 512, std::nullopt};
    EXPECT_EQ(metrics.summary(),
              "Performance Metrics:\n- Preprocessor: 0.123s\n- Encoder: 1.500s\n- Decoder: 2.000s\n- Total: 4.000s\n"
              "- RTFx: 120.3x real-time\n- Peak Memory: 512.0 MB\n- GPU Utilization: N/A");
    metrics.gpuUtilization = 37.26f;
    EXPECT_TRUE(metrics.summary().ends_with("- GPU Utilization: 37.3%"));

    auto json = nlohmann::json::parse(metrics.toJSON().dump());
    json.erase("gpuUtilization");
    EXPECT_FALSE(ASRPerformanceMetrics::fromJSON(json).gpuUtilization.has_value());
    json.erase("rtfx");
    EXPECT_THROW(ASRPerformanceMetrics::fromJSON(json), nlohmann::json::exception);
}

TEST(ASRErrorTest, Descriptions) {
    const std::vector<std::pair<ASRError, std::string>> cases = {
        {ASRError::processingFailed("x"), "ASR processing failed: x"},
        {ASRError::unsupportedPlatform("no"), "no"},
        {ASRError::streamingConversionFailed("bad"), "Streaming audio conversion failed: bad"},
        {ASRError::fileAccessFailed("/tmp/a.wav", "gone"), "Failed to access audio file at /tmp/a.wav: gone"},
        {ASRError::encoderInstantiationFailed("m"), "Encoder ANE program failed to instantiate: m"},
        {ASRError::notInitialized(), "AsrManager not initialized. Call initialize() first."},
        {ASRError::invalidAudioData(), "Invalid audio data provided. Must be at least 300ms of 16kHz audio."},
        {ASRError::modelLoadFailed(), "Failed to load Parakeet CoreML models."},
        {ASRError::modelCompilationFailed(), "CoreML model compilation failed after recovery attempts."},
    };
    for (const auto& [error, text] : cases) EXPECT_EQ(error.what(), text);
}

}  // namespace
}  // namespace tidewater

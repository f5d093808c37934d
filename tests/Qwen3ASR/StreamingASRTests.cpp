#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "Qwen3ASR/Streaming/StreamingASR.hpp"
#include "tests/Qwen3ASR/TinyModels.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace qwen3asr {
namespace {

// Speech wherever a chunk carries energy, so regions are known exactly.
class EnergyVAD : public audiocommon::StreamingVADProvider {
public:
    std::int64_t inputSampleRate() const override { return 16000; }
    std::int64_t chunkSize() const override { return 512; }
    float processChunk(const std::vector<float>& chunk) override {
        double energy = 0;
        for (float s : chunk) energy += double(s) * s;
        return std::sqrt(energy / static_cast<double>(chunk.size())) > 0.02 ? 0.9f : 0.05f;
    }
    void resetState() override {}
};

// Silence and noise bursts: (seconds, loud) pieces in order.
std::vector<float> recording(const std::vector<std::pair<float, bool>>& pieces) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> uniform(-0.3f, 0.3f);
    std::vector<float> samples;
    for (const auto& [seconds, loud] : pieces)
        for (int i = 0; i < static_cast<int>(seconds * 16000); ++i) samples.push_back(loud ? uniform(random) : 0.0f);
    return samples;
}

class StreamingASRTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<testsupport::TempDir>();
        testing::writeModelWeights(folder->path(), "echo", 3, testing::loadTokenizer()->getTokenId("Hello").value());
        testing::writeTokenizerFiles(folder->path());
        model = Qwen3ASRModel::fromFolder("test/tiny", folder->path(), testing::tinyEncoderConfig(),
                                          testing::tinyDecoderConfig());
    }
    static void TearDownTestSuite() {
        model.reset();
        folder.reset();
    }

    StreamingASR streaming() { return StreamingASR(model, std::make_shared<EnergyVAD>()); }

    static inline std::unique_ptr<testsupport::TempDir> folder;
    static inline std::shared_ptr<Qwen3ASRModel> model;
};

TEST_F(StreamingASRTest, NothingWithoutSpeech) {
    EXPECT_TRUE(streaming().transcribeStream({}, 16000).empty());
    EXPECT_TRUE(streaming().transcribeStream(recording({{3.0f, false}}), 16000).empty());
}

TEST_F(StreamingASRTest, OneUtteranceIsOneFinalOnTheVoiceGrid) {
    std::vector<TranscriptionSegment> segments =
        streaming().transcribeStream(recording({{1.0f, false}, {2.0f, true}, {1.0f, false}}), 16000);
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].text, "Hello");
    EXPECT_TRUE(segments[0].isFinal);
    EXPECT_EQ(segments[0].segmentIndex, 0);
    EXPECT_NEAR(segments[0].startTime, 1.0f, 0.033f);
    EXPECT_NEAR(segments[0].endTime, 3.0f, 0.033f);
    EXPECT_NEAR(std::round(segments[0].startTime / 0.032f) * 0.032f, segments[0].startTime, 1e-4f);
}

TEST_F(StreamingASRTest, LongSpeechIsCutIntoNumberedFinals) {
    std::vector<TranscriptionSegment> segments =
        streaming().transcribeStream(recording({{25.0f, true}, {1.0f, false}}), 16000);
    ASSERT_EQ(segments.size(), 3u);
    for (std::int64_t i = 0; i < 3; ++i) {
        EXPECT_EQ(segments[i].segmentIndex, i);
        EXPECT_TRUE(segments[i].isFinal);
    }
    EXPECT_NEAR(segments[0].endTime, 10.0f, 0.05f);
    EXPECT_NEAR(segments[1].startTime, segments[0].endTime, 1e-4f);
    EXPECT_NEAR(segments[1].endTime, 20.0f, 0.1f);
    EXPECT_NEAR(segments[2].startTime, segments[1].endTime, 1e-4f);
    EXPECT_NEAR(segments[2].endTime, 25.0f, 0.05f);
}

TEST_F(StreamingASRTest, PartialsCarryTheComingIndex) {
    StreamingASRConfig config;
    config.emitPartialResults = true;
    std::vector<TranscriptionSegment> segments =
        streaming().transcribeStream(recording({{0.5f, false}, {3.5f, true}, {1.0f, false}}), 16000, config);
    ASSERT_GE(segments.size(), 3u);
    for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
        EXPECT_FALSE(segments[i].isFinal);
        EXPECT_EQ(segments[i].segmentIndex, 0);
        EXPECT_EQ(segments[i].text, "Hello");
    }
    EXPECT_TRUE(segments.back().isFinal);
    EXPECT_EQ(segments.back().segmentIndex, 0);
}

}  // namespace
}  // namespace qwen3asr

// The small Whisper decoder with its caches in states decodes the same
// greedy tokens with the states kept in half precision as in float32.
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/CoreML/CoreMLError.hpp"
#include "Platform/CoreML/HalfPrecisionCaches.hpp"
#include "Platform/CoreML/MLModel.hpp"
#include "tests/Susurrant/Support/WhisperBundles.hpp"
#include "tests/TestSupport/GreedyAgreement.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace susurrant {
namespace {

using namespace platform::coreml;

// The "test" bundles' decoder sizes (whisper_bundles.py).
constexpr std::int64_t kWidth = 32;
constexpr std::int64_t kFrames = 100;
constexpr std::int64_t kContext = 224;
constexpr std::int32_t kStartOfTranscript = 50257;

class StatefulDecoderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<testsupport::TempDir>();
        susurrant::testing::generateWhisperBundles(folder->path() / "bundles");
    }
    static void TearDownTestSuite() { folder.reset(); }

    static std::filesystem::path decoderBundle() { return folder->path() / "bundles" / "StatefulTextDecoder.mlmodelc"; }

    // The decoder loaded with half-precision states set to `on`.
    static std::unique_ptr<MLModel> loadDecoder(bool on) {
        const bool before = halfPrecisionCaches();
        setHalfPrecisionCaches(on);
        auto model = std::make_unique<MLModel>(decoderBundle());
        setHalfPrecisionCaches(before);
        return model;
    }

    // One window's encoder output, the same for every run.
    static MLMultiArray encoderOutput() {
        MLMultiArray embeds({1, kWidth, 1, kFrames}, MLMultiArrayDataType::float32);
        std::mt19937 random(11);
        std::normal_distribution<float> normal(0.0f, 1.0f);
        auto* values = static_cast<float*>(embeds.dataPointer());
        for (std::int64_t i = 0; i < embeds.count(); ++i) values[i] = normal(random);
        return embeds;
    }

    // `token` at `position`, the padding mask open up to it.
    static MLDictionaryFeatureProvider stepInputs(std::int32_t tokenId, int position, const MLMultiArray& embeds) {
        MLMultiArray token({1}, MLMultiArrayDataType::int32);
        MLMultiArray length({1}, MLMultiArrayDataType::int32);
        MLMultiArray padding({1, kContext}, MLMultiArrayDataType::float32);
        static_cast<std::int32_t*>(token.dataPointer())[0] = tokenId;
        static_cast<std::int32_t*>(length.dataPointer())[0] = position;
        auto* mask = static_cast<float*>(padding.dataPointer());
        for (std::int64_t i = 0; i < kContext; ++i) mask[i] = i <= position ? 0.0f : -10000.0f;
        return MLDictionaryFeatureProvider({{"input_ids", token},
                                            {"cache_length", length},
                                            {"encoder_output_embeds", embeds},
                                            {"decoder_key_padding_mask", padding}});
    }

    // 100 greedy steps into a fresh state.
    static testsupport::GreedyRun greedyDecoding(const MLModel& model) {
        MLState state = model.newState();
        const MLMultiArray embeds = encoderOutput();
        return testsupport::greedyRun(
            [&](std::int32_t tokenId, int position) {
                const auto output = model.prediction(stepInputs(tokenId, position, embeds), state);
                const MLMultiArray logits = *output.featureValue("logits")->multiArrayValue();
                const auto* values = static_cast<const float*>(logits.dataPointer());
                return std::vector<float>(values, values + logits.count());
            },
            kStartOfTranscript, 100);
    }

    static inline std::unique_ptr<testsupport::TempDir> folder;
};

TEST_F(StatefulDecoderTest, HalfPrecisionStatesDecodeTheFloat32Tokens) {
    const auto float32 = loadDecoder(false);
    const auto half = loadDecoder(true);
    // The half model keeps its caches in halves: a float32 state is not its own.
    MLState float32State = float32->newState();
    EXPECT_THROW(half->prediction(stepInputs(kStartOfTranscript, 0, encoderOutput()), float32State), CoreMLError);
    const testsupport::GreedyAgreement agreement = testsupport::compareGreedy(greedyDecoding(*float32), greedyDecoding(*half));
    EXPECT_TRUE(agreement.holds()) << agreement.describe();
}

}  // namespace
}  // namespace susurrant

// The small Whisper decoder in the converted form, its caches passed in as
// fp16 inputs each step and updated by the engine, decodes the same greedy
// tokens with its caches read in half precision as with them widened to
// float32.
#include <cstdint>
#include <memory>
#include <random>

#include <gtest/gtest.h>

#include "Platform/CoreML/HalfPrecisionCaches.hpp"
#include "Susurrant/Core/TextDecoder.hpp"
#include "tests/Susurrant/Support/GreedyTextDecoding.hpp"
#include "tests/Susurrant/Support/WhisperBundles.hpp"
#include "tests/TestSupport/GreedyAgreement.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace susurrant {
namespace {

using namespace platform::coreml;

// The "test" bundles' decoder sizes (whisper_bundles.py).
constexpr std::int64_t kWidth = 32;
constexpr std::int64_t kFrames = 100;
constexpr std::int32_t kStartOfTranscript = 50257;

class TextDecoderCachesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<testsupport::TempDir>();
        susurrant::testing::generateWhisperBundles(folder->path() / "bundles");
    }
    static void TearDownTestSuite() { folder.reset(); }

    // The decoder loaded with half-precision caches set to `on`.
    static std::unique_ptr<TextDecoder> loadDecoder(bool on) {
        const bool before = halfPrecisionCaches();
        setHalfPrecisionCaches(on);
        auto decoder = std::make_unique<TextDecoder>();
        decoder->loadModel(folder->path() / "bundles" / "TextDecoder.mlmodelc", MLComputeUnits::cpuOnly, false);
        setHalfPrecisionCaches(before);
        return decoder;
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

    static inline std::unique_ptr<testsupport::TempDir> folder;
};

TEST_F(TextDecoderCachesTest, HalfPrecisionCacheInputsDecodeTheFloat32Tokens) {
    const auto float32 = loadDecoder(false);
    const auto half = loadDecoder(true);
    const testsupport::GreedyAgreement agreement = testsupport::compareGreedy(
        susurrant::testing::greedyTextDecoding(*float32, encoderOutput(), kStartOfTranscript, 100),
        susurrant::testing::greedyTextDecoding(*half, encoderOutput(), kStartOfTranscript, 100));
    EXPECT_TRUE(agreement.holds()) << agreement.describe();
}

}  // namespace
}  // namespace susurrant

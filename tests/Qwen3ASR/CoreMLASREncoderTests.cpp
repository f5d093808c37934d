#include <cstdlib>

#include <gtest/gtest.h>

#include "AudioCommon/Errors/AudioModelError.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"
#include "Qwen3ASR/CoreML/CoreMLASREncoder.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace qwen3asr {
namespace {

namespace coreml = platform::coreml;
namespace mlx = platform::mlx;
using testsupport::TempDir;

std::shared_ptr<CoreMLASREncoder> standIn(const TempDir& folder, int rowOffset = 0) {
    const std::string command = "/usr/bin/python3 " + std::string(QUILLARY_SOURCE_DIR) +
                                "/tests/Qwen3ASR/make_coreml_encoder.py " + folder.path().string() + " " +
                                std::to_string(rowOffset);
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return CoreMLASREncoder::load(folder.path(), coreml::MLComputeUnits::cpuOnly);
}

// Value bin · 1000 + frame, bin-major.
std::vector<float> numberedMel(std::int64_t bins, std::int64_t frames) {
    std::vector<float> values(static_cast<std::size_t>(bins * frames));
    for (std::int64_t b = 0; b < bins; ++b)
        for (std::int64_t t = 0; t < frames; ++t) values[b * frames + t] = static_cast<float>(b * 1000 + t + 1);
    return values;
}

TEST(CoreMLASREncoderTest, PadsToTheFixedShapeAndReadsTheRealRows) {
    TempDir folder;
    auto encoder = standIn(folder);
    encoder->warmUp();
    // 200 real frames: rows 0 to 199 hold them, the rest the zero padding.
    CoreMLASREncoder::EncodedAudio encoded = encoder->encode(numberedMel(128, 200), 128, 200);
    EXPECT_EQ(encoded.outputLength, 26);
    EXPECT_EQ(encoded.embeddings.shape(), (std::vector<std::int64_t>{1, 390, 8}));
    EXPECT_EQ(encoded.embeddings.value({0, 199, 3}), 3200.0);
    EXPECT_EQ(encoded.embeddings.value({0, 200, 0}), 0.0);
    EXPECT_EQ(encoder->encode(numberedMel(128, 3000), 128, 3000).outputLength, 390);

    mlx::MLXArray mel(numberedMel(128, 50), {128, 50});
    auto [embeddings, rows] = encoder->encode(mel);
    EXPECT_EQ(rows, 6);
    EXPECT_EQ(embeddings.shape(), (mlx::Shape{1, 390, 8}));
    EXPECT_EQ(embeddings.toVector<float>()[49 * 8 + 2], 2050.0f);
}

TEST(CoreMLASREncoderTest, LongInputIsRefusedAndNegativeLengthsAreZero) {
    TempDir folder;
    auto encoder = standIn(folder, 5);
    try {
        encoder->encode(numberedMel(128, 3001), 128, 3001);
        ADD_FAILURE() << "encoded";
    } catch (const audiocommon::AudioModelError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Inference failed during CoreML encoder: Audio too long: 3001 mel frames exceeds fixed shape 3000. "
                  "Segment with SpeechVAD or process in 30s windows.");
    }
    EXPECT_EQ(encoder->encode(std::vector<float>{}, 128, 0).outputLength, 0);
}

TEST(CoreMLASREncoderTest, HalfPrecisionArraysConvertToTheSameValues) {
    coreml::MLMultiArray half({1, 2, 2}, coreml::MLMultiArrayDataType::float16, 0.0);
    coreml::MLMultiArray single({1, 2, 2}, coreml::MLMultiArrayDataType::float32, 0.0);
    for (std::int64_t i = 0; i < 4; ++i) {
        half.setValue(i, 0.5 * static_cast<double>(i) - 1.0);
        single.setValue(i, 0.5 * static_cast<double>(i) - 1.0);
    }
    EXPECT_EQ(CoreMLASREncoder::multiArrayToMLXArray(half).toVector<float>(),
              CoreMLASREncoder::multiArrayToMLXArray(single).toVector<float>());
}

TEST(CoreMLASREncoderTest, AFolderWithoutTheModelFailsToLoad) {
    TempDir folder;
    try {
        CoreMLASREncoder::load(folder.path(), coreml::MLComputeUnits::cpuOnly);
        ADD_FAILURE() << "loaded";
    } catch (const audiocommon::AudioModelError& error) {
        EXPECT_EQ(std::string(error.what()), "Failed to load model 'encoder': CoreML encoder not found at " +
                                                 (folder.path() / "encoder.mlmodelc").string());
    }
}

}  // namespace
}  // namespace qwen3asr

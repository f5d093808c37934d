#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "AudioCommon/Errors/AudioModelError.hpp"
#include "Qwen3ASR/CoreML/CoreMLASRModel.hpp"
#include "Qwen3ASR/Model/Qwen3ASRModel.hpp"
#include "tests/Qwen3ASR/TinyModels.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace qwen3asr {
namespace {

namespace coreml = platform::coreml;
using testsupport::TempDir;

void run(const std::string& script, const std::string& arguments) {
    const std::string command = "/usr/bin/python3 " + std::string(QUILLARY_SOURCE_DIR) + "/tests/Qwen3ASR/" + script +
                                " " + arguments;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(CoreMLTextDecoderTest, BatchesAreRightAlignedWithPaddingInTheScratchArea) {
    TempDir folder;
    run("make_coreml_decoder.py", folder.path().string() + " 7 128 1024");
    auto decoder = CoreMLTextDecoder::load(folder.path(), coreml::MLComputeUnits::cpuOnly);
    EXPECT_EQ(decoder->sizes().batchSize, 128);
    std::vector<float> rows(8 * 128, 1.0f);
    decoder->writeChunk(rows.data(), 10);
    CoreMLTextDecoder::Batch step = decoder->writeChunk(rows.data(), 1);
    EXPECT_EQ(decoder->currentPosition(), 11);
    EXPECT_EQ(step.positions.value(0), 897.0);
    EXPECT_EQ(step.positions.value(126), 1023.0);
    EXPECT_EQ(step.positions.value(127), 10.0);
    EXPECT_EQ(step.attentionMask.value({0, 0, 127, 10}), 0.0);
    EXPECT_EQ(step.attentionMask.value({0, 0, 127, 11}), -10000.0);
    EXPECT_EQ(step.attentionMask.value({0, 0, 126, 0}), -10000.0);
    EXPECT_EQ(step.inputEmbeds.value({0, 126, 0}), 0.0);
    EXPECT_EQ(step.inputEmbeds.value({0, 127, 0}), 1.0);

    // A full batch has no padding; the last usable position is 896.
    decoder->resetCache();
    CoreMLTextDecoder::Batch full = decoder->writeChunk(rows.data(), 128);
    EXPECT_EQ(full.positions.value(0), 0.0);
    EXPECT_EQ(full.attentionMask.value({0, 0, 0, 0}), 0.0);
    EXPECT_EQ(full.attentionMask.value({0, 0, 0, 1}), -10000.0);
    for (int i = 0; i < 5; ++i) decoder->writeChunk(rows.data(), 128);
    decoder->writeChunk(rows.data(), 128);
    EXPECT_EQ(decoder->currentPosition(), 896);
    EXPECT_EQ(decoder->remainingPositions(), 1);
    EXPECT_NO_THROW(decoder->writeChunk(rows.data(), 1));
    EXPECT_THROW(decoder->writeChunk(rows.data(), 1), audiocommon::AudioModelError);
    EXPECT_THROW(decoder->writeChunk(rows.data(), 0), audiocommon::AudioModelError);
}

TEST(CoreMLTextDecoderTest, ConfigDefaultsAndBatchSize) {
    TempDir folder;
    testsupport::writeFile(folder / "a.json", R"({"enumerated_t": [64, 1], "hidden_size": "wide"})");
    testsupport::writeFile(folder / "b.json", R"({"enumerated_t": []})");
    testsupport::writeFile(folder / "c.json", "[1, 2]");
    CoreMLTextDecoder::Sizes a = CoreMLTextDecoder::readSizes(folder / "a.json");
    EXPECT_EQ(a.batchSize, 64);
    EXPECT_EQ(a.hiddenSize, 1024);
    EXPECT_EQ(CoreMLTextDecoder::readSizes(folder / "b.json").batchSize, 128);
    CoreMLTextDecoder::Sizes none = CoreMLTextDecoder::readSizes(folder / "missing.json");
    EXPECT_EQ(none.maxSeqLength, 1024);
    EXPECT_EQ(none.vocabSize, 151936);
    EXPECT_EQ(CoreMLTextDecoder::readSizes(folder / "c.json").batchSize, 128);
}

TEST(CoreMLTextDecoderTest, ArgmaxRules) {
    auto logits = [](std::vector<float> values, coreml::MLMultiArrayDataType type) {
        coreml::MLMultiArray array({1, static_cast<std::int64_t>(values.size())}, type, 0.0);
        for (std::size_t i = 0; i < values.size(); ++i) array.setValue(static_cast<std::int64_t>(i), values[i]);
        return array;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (auto type : {coreml::MLMultiArrayDataType::float32, coreml::MLMultiArrayDataType::float16}) {
        EXPECT_EQ(CoreMLTextDecoder::argmax(logits({1, 5, 5}, type)), 1);
        EXPECT_EQ(CoreMLTextDecoder::argmax(logits({1, 5, 5}, type), 1), 2);
        EXPECT_EQ(CoreMLTextDecoder::argmax(logits({nan, nan}, type)), 0);
        EXPECT_EQ(CoreMLTextDecoder::argmax(logits({0.5f, nan, 2.0f}, type)), 2);
        EXPECT_FLOAT_EQ(CoreMLTextDecoder::logit(logits({0.5f, 1.5f}, type), 1), 1.5f);
    }
}

TEST(CoreMLTextDecoderTest, RowsAreCopiedThroughTheirStrides) {
    std::vector<float> storage = {1, 9, 2, 9, 3, 9};
    coreml::MLMultiArray strided(storage.data(), {1, 1, 3}, coreml::MLMultiArrayDataType::float32, {6, 6, 2});
    std::vector<float> row(3);
    CoreMLTextDecoder::copyRow(strided, 0, 3, row.data(), 0);
    EXPECT_EQ(row, (std::vector<float>{1, 2, 3}));
    coreml::MLMultiArray audio({1, 2, 3}, coreml::MLMultiArrayDataType::float32, 0.0);
    for (int i = 0; i < 6; ++i) audio.setValue(i, i);
    coreml::MLMultiArray second = CoreMLTextDecoder::audioEmbeddingFromMultiArray(audio, 1);
    EXPECT_EQ(second.shape(), (std::vector<std::int64_t>{1, 1, 3}));
    EXPECT_EQ(second.value(2), 5.0);
}

class CoreMLASRModelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<TempDir>();
        hello = testing::loadTokenizer()->getTokenId("Hello").value();
        run("make_coreml_encoder.py", folder->path().string());
        run("make_coreml_decoder.py", folder->path().string() + " " + std::to_string(hello) + " 4 512");
    }
    static void TearDownTestSuite() { folder.reset(); }

    static std::shared_ptr<CoreMLASRModel> model() {
        return std::make_shared<CoreMLASRModel>(
            CoreMLASREncoder::load(folder->path(), coreml::MLComputeUnits::cpuOnly),
            CoreMLTextDecoder::load(folder->path(), coreml::MLComputeUnits::cpuOnly), testing::loadTokenizer());
    }

    static inline std::unique_ptr<TempDir> folder;
    static inline int hello = 0;
};

std::vector<float> noise(std::size_t count) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> uniform(-0.2f, 0.2f);
    std::vector<float> samples(count);
    for (float& s : samples) s = uniform(random);
    return samples;
}

TEST_F(CoreMLASRModelTest, BothPathsTranscribeEveryWindow) {
    auto recognizer = model();
    recognizer->warmUp();
    EXPECT_EQ(recognizer->transcribe(noise(16000 * 2), 16000, std::string("en")), "Hello");
    EXPECT_EQ(recognizer->transcribeWithoutMLX(noise(16000), 16000, std::nullopt, 448), "Hello");
    EXPECT_EQ(recognizer->transcribe(noise(44100), 44100, std::nullopt, 1), "Hello");
    // 40 s is more than the encoder's fixed input: two windows, both transcribed.
    EXPECT_EQ(recognizer->transcribe(noise(16000 * 40), 16000, std::nullopt), "Hello Hello");
}

TEST_F(CoreMLASRModelTest, PromptPiecesAndLanguageHint) {
    auto recognizer = model();
    EXPECT_EQ(CoreMLASRModel::promptPrefix(),
              (std::vector<std::int32_t>{151644, 8948, 198, 151645, 198, 151644, 872, 198, 151669}));
    std::vector<std::int32_t> expected = {151670, 151645, 198, 151644, 77091, 198};
    for (int id : testing::loadTokenizer()->encode("language German")) expected.push_back(id);
    expected.push_back(151704);
    EXPECT_EQ(recognizer->promptSuffix(std::string("de")), expected);
    EXPECT_EQ(recognizer->promptSuffix(std::nullopt).back(), 151704);
    EXPECT_EQ(recognizer->promptSuffix(std::nullopt).size(), 7u);
}

TEST_F(CoreMLASRModelTest, FailuresAreErrorsNeverText) {
    CoreMLASRModel withoutTokenizer(CoreMLASREncoder::load(folder->path(), coreml::MLComputeUnits::cpuOnly),
                                    CoreMLTextDecoder::load(folder->path(), coreml::MLComputeUnits::cpuOnly), nullptr);
    EXPECT_THROW(withoutTokenizer.transcribe(noise(16000), 16000, std::nullopt), audiocommon::AudioModelError);
    TempDir empty;
    try {
        CoreMLTextDecoder::load(empty.path(), coreml::MLComputeUnits::cpuOnly);
        ADD_FAILURE() << "loaded";
    } catch (const audiocommon::AudioModelError& error) {
        EXPECT_EQ(std::string(error.what()), "Failed to load model 'embedding': CoreML embedding not found in " +
                                                 empty.path().string());
    }
}

TEST_F(CoreMLASRModelTest, CoreMLEncoderInFrontOfTheMLXDecoder) {
    TempDir mlxFolder, encoderFolder;
    testing::writeModelWeights(mlxFolder.path(), "echo", 3, hello);
    testing::writeTokenizerFiles(mlxFolder.path());
    run("make_coreml_encoder.py", encoderFolder.path().string() + " 0 64");
    auto encoder = CoreMLASREncoder::load(encoderFolder.path(), coreml::MLComputeUnits::cpuOnly);
    auto mlxModel = Qwen3ASRModel::fromFolder("test/tiny", mlxFolder.path(), testing::tinyEncoderConfig(),
                                              testing::tinyDecoderConfig());
    EXPECT_EQ(CoreMLASRModel::transcribeWithCoreMLEncoder(*mlxModel, noise(16000 * 3), 16000, std::nullopt, 448, *encoder),
              "Hello");
    Qwen3ASRModel bare(testing::tinyEncoderConfig(), testing::tinyDecoderConfig());
    EXPECT_THROW(CoreMLASRModel::transcribeWithCoreMLEncoder(bare, noise(16000), 16000, std::nullopt, 448, *encoder),
                 audiocommon::AudioModelError);
}

}  // namespace
}  // namespace qwen3asr

#include <gtest/gtest.h>

#include "Platform/MLX/Ops/Creation.hpp"
#include "Platform/MLX/Ops/Indexing.hpp"
#include "Platform/MLX/Ops/Random.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"
#include "Qwen3ASR/Encoder/Qwen3AudioEncoder.hpp"
#include "Qwen3ASR/Weights/WeightLoader.hpp"
#include "tests/Qwen3ASR/TinyModels.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace qwen3asr {
namespace {

namespace mlx = platform::mlx;

class AudioEncoderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<testsupport::TempDir>();
        testing::writeModelWeights(folder->path(), "recognizer", 11);
    }
    static void TearDownTestSuite() { folder.reset(); }

    std::unique_ptr<Qwen3AudioEncoder> loadedEncoder() {
        auto encoder = std::make_unique<Qwen3AudioEncoder>(testing::tinyEncoderConfig());
        WeightLoader::loadWeights(*encoder, folder->path());
        return encoder;
    }

    static mlx::MLXArray randomMel(std::int64_t frames) {
        mlx::random::seed(static_cast<std::uint64_t>(frames));
        return mlx::random::uniform(-1.0, 1.0, {1, 128, frames});
    }

    static inline std::unique_ptr<testsupport::TempDir> folder;
};

TEST_F(AudioEncoderTest, MatchesTheReferenceAcrossChunksAndWindows) {
    auto encoder = loadedEncoder();
    // One short chunk; a padded last chunk; ten chunks in two attention windows.
    for (std::int64_t frames : {37, 250, 1000}) {
        mlx::MLXArray mel = randomMel(frames);
        mlx::MLXArray out = (*encoder)(mel);
        mlx::MLXArray expected = testing::numpyReference(
            "encoder", {{"mel", mlx::squeeze(mel, {0})}},
            {{"model", (folder->path() / "model.safetensors").string()}, {"prefix", "audio_tower."}, {"encoder_heads", "4"}});
        ASSERT_EQ(out.shape(), expected.shape()) << frames;
        EXPECT_LT(testing::maxDifference(out, expected), 2e-4f) << frames;
    }
}

TEST_F(AudioEncoderTest, WindowsKeepDistantChunksApart) {
    auto encoder = loadedEncoder();
    mlx::MLXArray mel = randomMel(1000);
    std::vector<float> changed = mel.toVector<float>();
    // Alter only the last two chunks (frames 800 to 999) of every bin.
    for (std::int64_t bin = 0; bin < 128; ++bin)
        for (std::int64_t t = 800; t < 1000; ++t) changed[bin * 1000 + t] += 0.5f;
    std::vector<float> before = (*encoder)(mel).toVector<float>();
    std::vector<float> after = (*encoder)(mlx::MLXArray(changed, {1, 128, 1000})).toVector<float>();
    const std::size_t width = 64;
    for (std::size_t i = 0; i < 104 * width; ++i) ASSERT_FLOAT_EQ(before[i], after[i]) << "row " << i / width;
    EXPECT_NE(before[110 * width], after[110 * width]);
    EXPECT_EQ(encoder->attentionWindows(1000), (std::vector<std::int64_t>{0, 104, 130}));
}

TEST_F(AudioEncoderTest, OnlyTheFirstBatchItemIsEncoded) {
    auto encoder = loadedEncoder();
    mlx::MLXArray first = randomMel(120), second = randomMel(121);
    mlx::MLXArray pair = mlx::concatenate({first, mlx::sliceAxis(second, 2, 0, 120)}, 0);
    EXPECT_EQ((*encoder)(pair).toVector<float>(), (*encoder)(first).toVector<float>());
}

TEST(AudioEncoderShapeTest, OutputLengthsAndWindows) {
    Qwen3AudioEncoder encoder(testing::tinyEncoderConfig());
    const std::vector<std::pair<std::int64_t, std::int64_t>> lengths = {
        {100, 13}, {101, 14}, {108, 14}, {109, 15}, {200, 26}, {250, 33}, {1000, 130}, {37, 5}, {8, 1}, {9, 2}};
    for (const auto& [frames, rows] : lengths) EXPECT_EQ(encoder.getOutputLength(frames), rows) << frames;
    EXPECT_EQ(encoder.attentionWindows(37), (std::vector<std::int64_t>{0, 5}));
    EXPECT_EQ(encoder.attentionWindows(250), (std::vector<std::int64_t>{0, 33}));
    EXPECT_EQ(encoder.attentionWindows(100), (std::vector<std::int64_t>{0, 13}));
}

TEST(AudioEncoderShapeTest, PositionTablesStartAtZeroAndAreCachedPerLength) {
    std::vector<float> table = Qwen3AudioEncoder::createSinusoidalPositionEmbeddings(3, 8).toVector<float>();
    EXPECT_EQ(std::vector<float>(table.begin(), table.begin() + 8),
              (std::vector<float>{0, 0, 0, 0, 1, 1, 1, 1}));
    Qwen3AudioEncoder encoder(testing::tinyEncoderConfig());
    encoder(mlx::zeros({1, 128, 300}));
    encoder(mlx::zeros({1, 128, 100}));
    EXPECT_EQ(encoder.cachedPositionTableCount(), 1u);
    encoder(mlx::zeros({1, 128, 37}));
    EXPECT_EQ(encoder.cachedPositionTableCount(), 2u);
}

}  // namespace
}  // namespace qwen3asr

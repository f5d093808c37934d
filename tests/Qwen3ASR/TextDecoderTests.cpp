#include <gtest/gtest.h>

#include "Platform/MLX/HalfPrecisionCaches.hpp"
#include "Platform/MLX/Ops/Creation.hpp"
#include "Platform/MLX/Ops/Indexing.hpp"
#include "Platform/MLX/Ops/Quantized.hpp"
#include "Platform/MLX/Ops/Random.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"
#include "Qwen3ASR/Decoder/FloatTextModel.hpp"
#include "Qwen3ASR/Decoder/QuantizedTextModel.hpp"
#include "Qwen3ASR/Model/Qwen3TokenDecoding.hpp"
#include "Qwen3ASR/Weights/WeightLoader.hpp"
#include "tests/Qwen3ASR/TinyModels.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace qwen3asr {
namespace {

namespace mlx = platform::mlx;

class TextDecoderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The references are float32; the half cache is judged by greedy decoding (GreedyDecodingTests).
        halfCachesBefore = mlx::halfPrecisionCaches();
        mlx::setHalfPrecisionCaches(false);
        folder = std::make_unique<testsupport::TempDir>();
        testing::writeModelWeights(folder->path(), "recognizer", 5);
        decoder = std::make_unique<QuantizedTextModel>(testing::tinyDecoderConfig());
        WeightLoader::loadTextDecoderWeights(*decoder, folder->path());
    }
    static void TearDownTestSuite() {
        decoder.reset();
        folder.reset();
        mlx::setHalfPrecisionCaches(halfCachesBefore);
    }

    static mlx::MLXArray randomEmbeds(std::int64_t length, std::uint64_t seed) {
        mlx::random::seed(seed);
        return mlx::random::uniform(-1.0, 1.0, {1, length, 64});
    }
    static std::map<std::string, std::string> settings() {
        return {{"model", (folder->path() / "model.safetensors").string()}};
    }

    static inline std::unique_ptr<testsupport::TempDir> folder;
    static inline std::unique_ptr<QuantizedTextModel> decoder;
    static inline bool halfCachesBefore = true;
};

TEST_F(TextDecoderTest, PrefillMatchesTheReference) {
    mlx::MLXArray embeds = randomEmbeds(7, 1);
    auto [hidden, cache] = decoder->decode(embeds, std::nullopt, std::nullopt);
    mlx::MLXArray expected = testing::numpyReference("decoder", {{"embeds", mlx::squeeze(embeds, {0})}}, settings());
    EXPECT_LT(testing::maxDifference(mlx::squeeze(hidden, {0}), expected), 2e-4f);
    ASSERT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache[0].first.shape(), (mlx::Shape{1, 1, 7, 32}));

    mlx::MLXArray logits = decoder->logits(mlx::sliceAxis(hidden, 1, 6, 7));
    mlx::MLXArray expectedLogits = testing::numpyReference("decoder_logits", {{"embeds", mlx::squeeze(embeds, {0})}}, settings());
    EXPECT_LT(testing::maxDifference(mlx::reshape(logits, {-1}), expectedLogits), 2e-3f);
}

TEST_F(TextDecoderTest, CachedStepsEqualThePrefill) {
    mlx::MLXArray embeds = randomEmbeds(6, 2);
    mlx::MLXArray whole = decoder->decode(embeds, std::nullopt, std::nullopt).first;
    // Four positions at once, then one, then one: the cache carries positions and rotary offsets.
    auto [head, cache] = decoder->decode(mlx::sliceAxis(embeds, 1, 0, 4), std::nullopt, std::nullopt);
    auto [fifth, cache5] = decoder->decode(mlx::sliceAxis(embeds, 1, 4, 5), std::nullopt, cache);
    auto [sixth, cache6] = decoder->decode(mlx::sliceAxis(embeds, 1, 5, 6), std::nullopt, cache5);
    EXPECT_EQ(cache6[1].second.dim(2), 6);
    EXPECT_LT(testing::maxDifference(fifth, mlx::sliceAxis(whole, 1, 4, 5)), 1e-5f);
    EXPECT_LT(testing::maxDifference(sixth, mlx::sliceAxis(whole, 1, 5, 6)), 1e-5f);
    // Several new positions against a cache are causal among themselves.
    auto [tail, unused] = decoder->decode(mlx::sliceAxis(embeds, 1, 4, 6), std::nullopt, cache);
    EXPECT_LT(testing::maxDifference(tail, mlx::sliceAxis(whole, 1, 4, 6)), 1e-5f);
}

TEST_F(TextDecoderTest, MasksAndInputsFollowTheCallerWhenGiven) {
    mlx::MLXArray embeds = randomEmbeds(3, 3);
    mlx::MLXArray ids(std::vector<std::int32_t>{1, 2, 3}, {1, 3});
    EXPECT_EQ((*decoder)(ids, embeds, std::nullopt, std::nullopt).first.toVector<float>(),
              decoder->decode(embeds, std::nullopt, std::nullopt).first.toVector<float>());
    // An all-zero mask for L = 3 lets the first position see the later ones.
    mlx::MLXArray open = decoder->decode(embeds, mlx::zeros({1, 1, 3, 3}), std::nullopt).first;
    mlx::MLXArray causal = decoder->decode(embeds, std::nullopt, std::nullopt).first;
    EXPECT_GT(testing::maxDifference(mlx::sliceAxis(open, 1, 0, 1), mlx::sliceAxis(causal, 1, 0, 1)), 1e-4f);
    EXPECT_THROW((*decoder)(std::nullopt, std::nullopt, std::nullopt, std::nullopt), std::invalid_argument);
    EXPECT_THROW(decoder->decode(embeds, std::nullopt, KVCache{}), std::invalid_argument);
}

TEST_F(TextDecoderTest, EmbeddingsAreTheDequantizedTableRows) {
    mlx::MLXArray rows = decoder->embeddings(mlx::MLXArray(std::vector<std::int32_t>{151645, 7}, {2}));
    const auto& table = decoder->embedTokens();
    mlx::MLXArray expected = mlx::dequantize(
        mlx::take(table.parameter("weight"), mlx::MLXArray(std::vector<std::int32_t>{151645, 7}, {2}), 0),
        mlx::take(table.parameter("scales"), mlx::MLXArray(std::vector<std::int32_t>{151645, 7}, {2}), 0),
        mlx::take(table.parameter("biases"), mlx::MLXArray(std::vector<std::int32_t>{151645, 7}, {2}), 0), 64, 4);
    EXPECT_EQ(rows.toVector<float>(), expected.astype(mlx::Dtype::float32).toVector<float>());
}

TEST_F(TextDecoderTest, FloatTwinWithTheDequantizedWeightsAgrees) {
    FloatTextModel twin(testing::tinyDecoderConfig());
    platform::mlx::WeightMap weights = WeightLoader::stripPrefix(WeightLoader::loadSafetensors(folder->path() / "model.safetensors"), "model.", false);
    platform::mlx::WeightMap plain;
    for (const auto& [key, array] : weights) {
        if (key.ends_with(".scales") || key.ends_with(".biases")) continue;
        const std::string stem = key.substr(0, key.size() - 7);
        if (key.ends_with(".weight") && weights.count(stem + ".scales"))
            plain.emplace(key, mlx::dequantize(array, weights.at(stem + ".scales"), weights.at(stem + ".biases"), 64, 4));
        else
            plain.emplace(key, array);
    }
    WeightLoader::applyTextDecoderComponents(
        twin, plain,
        [](TextModel& model, const std::string& prefix, const platform::mlx::WeightMap& w) {
            static_cast<FloatTextModel&>(model).embedTokens().update({{"weight", w.at(prefix + ".weight")}});
        },
        [](mlxcommon::Linear& layer, const std::string& prefix, const platform::mlx::WeightMap& w) {
            layer.update({{"weight", w.at(prefix + ".weight")}});
        });
    mlx::MLXArray embeds = randomEmbeds(5, 4);
    EXPECT_LT(testing::maxDifference(twin.decode(embeds, std::nullopt, std::nullopt).first,
                                     decoder->decode(embeds, std::nullopt, std::nullopt).first),
              1e-4f);
}

TEST_F(TextDecoderTest, TokenLoopsRespectTheBudget) {
    mlx::MLXArray embeds = randomEmbeds(4, 6);
    auto [hidden, cache] = decoder->decode(embeds, std::nullopt, std::nullopt);
    mlx::MLXArray logits = decoder->logits(mlx::sliceAxis(hidden, 1, 3, 4));
    Qwen3DecodingOptions penalised;
    penalised.repetitionPenalty = 1.3f;
    for (std::int64_t budget : {0, 1, 5}) {
        const std::vector<std::int32_t> greedy = Qwen3TokenDecoding::generateGreedy(*decoder, logits, cache, budget);
        const std::vector<std::int32_t> slow = Qwen3TokenDecoding::generateSlow(*decoder, logits, cache, budget, penalised);
        EXPECT_LE(greedy.size(), static_cast<std::size_t>(budget));
        EXPECT_LE(slow.size(), static_cast<std::size_t>(budget));
        if (budget == 1) {
            EXPECT_EQ(greedy.size(), 1u);
            EXPECT_EQ(greedy, slow);  // nothing generated yet, so nothing is penalised
        }
    }
    // Greedy ids are the arg-max of each step fed back.
    const std::vector<std::int32_t> ids = Qwen3TokenDecoding::generateGreedy(*decoder, logits, cache, 3);
    KVCache stepCache = cache;
    mlx::MLXArray next = Qwen3TokenDecoding::step(*decoder, ids[0], stepCache);
    EXPECT_EQ(Qwen3TokenDecoding::pickNextToken(next, {}, Qwen3DecodingOptions{}), ids[1]);
}

}  // namespace
}  // namespace qwen3asr

#include <gtest/gtest.h>

#include "MLXCommon/Layers/QuantizedMLP.hpp"
#include "MLXCommon/Module/Embedding.hpp"
#include "MLXCommon/Module/QuantizedLinear.hpp"
#include "MLXCommon/Weights/CommonWeightLoader.hpp"
#include "MLXCommon/Weights/WeightLoadingError.hpp"
#include "Platform/MLX/MLX.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace mlxcommon {
namespace {

namespace mlx = platform::mlx;
namespace loader = CommonWeightLoader;

mlx::MLXArray filled(const mlx::Shape& shape, float value) { return mlx::full(shape, value); }

std::vector<float> values(const Module& layer, const std::string& name) {
    return layer.parameter(name).toVector<float>();
}

TEST(CommonWeightLoaderTest, ApplyTakesThePrefixFollowedByEachSuffix) {
    struct Case { std::string prefix; bool taken; };
    mlx::WeightMap weights{{"model.proj.weight", filled({2, 3}, 1)}, {"model.proj.bias", filled({2}, 2)},
                           {".weight", filled({2, 3}, 3)}};
    for (Case c : {Case{"model.proj", true}, Case{"model.proj.", false}, Case{"model", false}, Case{"", true}}) {
        Linear layer(3, 2, true);
        loader::applyLinearWeights(layer, c.prefix, weights);
        bool changed = values(layer, "weight") != std::vector<float>(6, 0.0f);
        EXPECT_EQ(changed, c.taken) << '"' << c.prefix << '"';
    }
}

TEST(CommonWeightLoaderTest, QuantizedKeysGoOnlyToQuantizedLayers) {
    mlx::WeightMap weights{{"p.weight", mlx::zeros({4, 8}, mlx::Dtype::uint32)}, {"p.scales", filled({4, 2}, 5)},
                           {"p.biases", filled({4, 2}, 6)}};
    QuantizedLinear quantized(64, 4, false, 32, 4);
    loader::applyQuantizedLinearWeights(quantized, "p", weights);
    EXPECT_EQ(values(quantized, "scales"), std::vector<float>(8, 5.0f));

    Linear plain(8, 4, false);
    loader::applyQuantizedLinearWeights(plain, "p", {{"p.weight", filled({4, 8}, 7)}, {"p.scales", filled({4, 2}, 5)}});
    EXPECT_FALSE(plain.hasParameter("scales"));
    EXPECT_EQ(values(plain, "weight"), std::vector<float>(32, 7.0f));

    // Without scales in the map, a quantized layer takes only the plain keys.
    QuantizedLinear unscaled(64, 4, false, 32, 4);
    loader::applyMaybeQuantizedLinearWeights(unscaled, "p", {{"p.weight", mlx::ones({4, 8}, mlx::Dtype::uint32)},
                                                             {"p.biases", filled({4, 2}, 6)}});
    EXPECT_EQ(unscaled.parameter("weight").toVector<std::uint32_t>(), std::vector<std::uint32_t>(32, 1));
    EXPECT_EQ(values(unscaled, "biases"), std::vector<float>(8, 0.0f));
}

TEST(CommonWeightLoaderTest, ConvolutionWeightsArePermutedWhenAsked) {
    struct Case { bool transposed; mlx::Shape stored; mlx::Shape loaded; };
    for (Case c : {Case{false, {8, 3, 5}, {8, 5, 3}}, Case{true, {3, 8, 5}, {8, 5, 3}}}) {
        Linear layer(1, 1, true);  // any module with "weight" and "bias"
        mlx::WeightMap weights{{"conv.weight", mlx::zeros(c.stored)}};
        if (c.transposed) {
            loader::applyConvTransposed1dWeights(layer, "conv", weights, true);
        } else {
            loader::applyConv1dWeights(layer, "conv", weights, true);
        }
        EXPECT_EQ(layer.parameter("weight").shape(), c.loaded);
    }
}

TEST(CommonWeightLoaderTest, MLPAndEmbeddingsTakeTheirChildrensKeys) {
    QuantizedMLP mlp(4, 8, 32, 0);
    loader::applyQuantizedMLPWeights(mlp, "mlp", {{"mlp.gate_proj.weight", filled({8, 4}, 1)},
                                                  {"mlp.up_proj.weight", filled({8, 4}, 2)},
                                                  {"mlp.down_proj.weight", filled({4, 8}, 3)}});
    EXPECT_EQ(values(*mlp.downProj(), "weight"), std::vector<float>(32, 3.0f));
    Embedding embedding(3, 2);
    loader::applyEmbeddingWeights(embedding, "embed", {{"embed.weight", filled({3, 2}, 4)}});
    EXPECT_EQ(values(embedding, "weight"), std::vector<float>(6, 4.0f));
    PreQuantizedEmbedding table(10, 64, 32, 4);
    loader::applyQuantizedEmbeddingWeights(table, "t", {{"t.scales", filled({10, 2}, 9)}});
    EXPECT_EQ(table.parameter("scales").dtype(), mlx::Dtype::float32);
}

TEST(CommonWeightLoaderTest, AFolderOfShardsLoadsWithEveryElementType) {
    testsupport::TempDir folder;
    mlx::MLXArray base(std::vector<float>{0.5f, -1.25f, 3.0f, 8.0f}, {2, 2});
    mlx::saveSafetensors(folder / "model-00001-of-00002.safetensors",
                         {{"model.a", base.astype(mlx::Dtype::bfloat16)}, {"model.b", base.astype(mlx::Dtype::float16)}});
    mlx::saveSafetensors(folder / "model-00002-of-00002.safetensors",
                         {{"model.c", base}, {"other.d", base.astype(mlx::Dtype::uint32)}});
    testsupport::writeFile(folder / "model.safetensors.index.json", R"({"weight_map": {}})");

    mlx::WeightMap all = loader::loadAllSafetensors(folder.path());
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all.at("model.a").dtype(), mlx::Dtype::bfloat16);
    EXPECT_EQ(all.at("model.b").dtype(), mlx::Dtype::float16);
    EXPECT_EQ(all.at("other.d").dtype(), mlx::Dtype::uint32);
    for (const char* name : {"model.a", "model.b", "model.c"}) {
        EXPECT_EQ(all.at(name).toVector<float>(), base.toVector<float>()) << name;
    }

    mlx::WeightMap stripped = loader::loadAllSafetensors(folder.path(), std::string("model."), true);
    mlx::WeightMap whole = loader::loadAllSafetensors(folder.path(), std::string("model."), false);
    EXPECT_EQ(stripped.count("a") + stripped.count("b") + stripped.count("c"), 3u);
    EXPECT_EQ(stripped.size(), 3u);
    EXPECT_EQ(whole.count("model.a"), 1u);
    EXPECT_EQ(whole.count("other.d"), 0u);
}

TEST(CommonWeightLoaderTest, AFolderWithoutLowerCaseSafetensorsHasNoWeights) {
    testsupport::TempDir folder;
    mlx::saveSafetensors(folder / "MODEL.SAFETENSORS", {{"w", mlx::zeros({1})}});
    try {
        loader::loadAllSafetensors(folder.path());
        FAIL() << "loaded a folder without weights";
    } catch (const WeightLoadingError& error) {
        EXPECT_EQ(error.kind(), WeightLoadingError::Kind::noWeightsFound);
        EXPECT_EQ(std::string(error.what()), "No safetensors files found in: " + folder.path().string());
    }
    EXPECT_STREQ(WeightLoadingError::missingRequiredWeight("lm_head").what(), "Missing required weight: lm_head");
}

}  // namespace
}  // namespace mlxcommon

#include <gtest/gtest.h>

#include "MLXCommon/Layers/MaybeQuantizedLinear.hpp"
#include "MLXCommon/Layers/PreQuantizedEmbedding.hpp"
#include "MLXCommon/Layers/QuantizedMLP.hpp"
#include "MLXCommon/Module/QuantizedLinear.hpp"
#include "Platform/MLX/MLX.hpp"
#include "tests/MLXCommon/NumpyReference.hpp"

namespace mlxcommon {
namespace {

namespace mlx = platform::mlx;
using testing::maxDifference;
using testing::numpyReference;

bool isQuantized(const std::shared_ptr<Linear>& layer) {
    return std::dynamic_pointer_cast<QuantizedLinear>(layer) != nullptr;
}

TEST(MaybeQuantizedLinearTest, BitWidthChoosesThePlainOrTheQuantizedLayer) {
    struct Case { int bits; bool bias; bool quantized; };
    for (Case c : {Case{0, false, false}, Case{-1, true, false}, Case{4, false, true}, Case{8, true, true}}) {
        auto layer = makeMaybeQuantizedLinear(64, 32, c.bias, 32, c.bits);
        EXPECT_EQ(isQuantized(layer), c.quantized) << c.bits;
        EXPECT_EQ(layer->hasBias(), c.bias) << c.bits;
    }
    auto quantized = makeMaybeQuantizedLinear(64, 32, false, 32, 4);
    EXPECT_EQ(quantized->parameter("weight").shape(), (mlx::Shape{32, 8}));
    EXPECT_EQ(quantized->parameter("scales").shape(), (mlx::Shape{32, 2}));
}

TEST(QuantizedMLPTest, ChildrenFollowTheBitWidthAndTheCallIsTheGatedProduct) {
    QuantizedMLP plain(8, 16, 32, 0);
    EXPECT_FALSE(isQuantized(plain.gateProj()) || isQuantized(plain.upProj()) || isQuantized(plain.downProj()));
    EXPECT_FALSE(plain.gateProj()->hasBias());
    QuantizedMLP packed(64, 128, 64, 4);
    EXPECT_TRUE(isQuantized(packed.gateProj()) && isQuantized(packed.upProj()) && isQuantized(packed.downProj()));

    mlx::random::seed(1);
    MLP mlp(4, 6);
    mlp.update({{"gateProj.weight", mlx::random::uniform(-1, 1, {6, 4})},
                {"upProj.weight", mlx::random::uniform(-1, 1, {6, 4})},
                {"downProj.weight", mlx::random::uniform(-1, 1, {4, 6})}});
    mlx::MLXArray x = mlx::random::uniform(-1, 1, {2, 3, 4});
    mlx::MLXArray expected = (*mlp.downProj())(mlx::silu((*mlp.gateProj())(x)) * (*mlp.upProj())(x));
    EXPECT_EQ(mlp(x).shape(), x.shape());
    EXPECT_LT(maxDifference(mlp(x), expected), 1e-6f);
}

// Layers that can share a pass do; a float layer or a bias sends every
// layer its own way. Either way each result is the layer's own.
TEST(QuantizedLinearTest, LayersOfOneInputGiveWhatEachGivesAlone) {
    mlx::random::seed(4);
    auto quantizedLayer = [](std::int64_t outputs, bool bias) {
        Linear source(128, outputs, bias);
        source.update({{"weight", mlx::random::uniform(-1, 1, {outputs, 128})}});
        if (bias) source.update({{"bias", mlx::random::uniform(-1, 1, {outputs})}});
        return std::shared_ptr<Linear>(QuantizedLinear::fromLinear(source, 64, 4));
    };
    auto floatLayer = std::make_shared<Linear>(128, 5, false);
    floatLayer->update({{"weight", mlx::random::uniform(-1, 1, {5, 128})}});
    const std::vector<std::vector<std::shared_ptr<Linear>>> cases{
        {quantizedLayer(24, false), quantizedLayer(16, false), quantizedLayer(16, false)},
        {quantizedLayer(24, false), floatLayer},
        {quantizedLayer(24, false), quantizedLayer(8, true)}};
    const mlx::MLXArray x = mlx::random::uniform(-1, 1, {1, 1, 128});
    for (std::size_t c = 0; c < cases.size(); ++c) {
        std::vector<const Linear*> layers;
        for (const auto& layer : cases[c]) layers.push_back(layer.get());
        const std::vector<mlx::MLXArray> results = applyToOneInput(x, layers);
        ASSERT_EQ(results.size(), layers.size());
        for (std::size_t i = 0; i < layers.size(); ++i) {
            EXPECT_EQ(maxDifference(results[i], (*layers[i])(x)), 0.0f) << "case " << c << ", layer " << i;
        }
    }
}

TEST(QuantizedLinearTest, AQuantizedLayerAgreesWithItsDequantizedWeight) {
    mlx::random::seed(2);
    Linear source(128, 24, true);
    source.update({{"weight", mlx::random::uniform(-1, 1, {24, 128})}, {"bias", mlx::random::uniform(-1, 1, {24})}});
    auto layer = QuantizedLinear::fromLinear(source, 64, 4);
    mlx::MLXArray x = mlx::random::uniform(-1, 1, {3, 128});
    mlx::MLXArray dense = mlx::dequantize(layer->parameter("weight"), layer->parameter("scales"),
                                          layer->parameter("biases"), 64, 4);
    mlx::MLXArray expected = mlx::matmul(x, mlx::transpose(dense)) + source.parameter("bias");
    EXPECT_LT(maxDifference((*layer)(x), expected), 1e-4f);
}

// A table quantized from random values, with float32 scales so numpy sees exactly what the layer holds.
std::unique_ptr<PreQuantizedEmbedding> randomTable(std::int64_t count, std::int64_t dimensions, int group, int bits) {
    auto table = std::make_unique<PreQuantizedEmbedding>(count, dimensions, group, bits);
    mlx::QuantizedArrays packed = mlx::quantize(mlx::random::uniform(-1, 1, {count, dimensions}), group, bits);
    table->update({{"weight", packed.weight}, {"scales", packed.scales}, {"biases", packed.biases}});
    return table;
}

mlx::WeightMap tableInputs(const PreQuantizedEmbedding& table) {
    return {{"weight", table.parameter("weight")}, {"scales", table.parameter("scales")},
            {"biases", table.parameter("biases")}};
}

TEST(PreQuantizedEmbeddingTest, PlaceholdersHaveThePackedShapesAndAreFrozen) {
    PreQuantizedEmbedding table(1000, 64, 32, 4);
    EXPECT_EQ(table.parameter("weight").shape(), (mlx::Shape{1000, 8}));
    EXPECT_EQ(table.parameter("weight").dtype(), mlx::Dtype::uint32);
    EXPECT_EQ(table.parameter("scales").shape(), (mlx::Shape{1000, 2}));
    EXPECT_EQ(table.parameter("biases").dtype(), mlx::Dtype::bfloat16);
    for (const char* name : {"weight", "scales", "biases"}) EXPECT_TRUE(table.isFrozen(name)) << name;
    EXPECT_EQ(table(mlx::MLXArray(std::vector<std::int32_t>{3}, {1})).shape(), (mlx::Shape{1, 64}));
    EXPECT_EQ(table(mlx::MLXArray(std::vector<std::int32_t>{3}, {1})).dtype(), mlx::Dtype::bfloat16);
}

TEST(PreQuantizedEmbeddingTest, LookupMatchesNumpyUnpackingOfTheTable) {
    mlx::random::seed(4);
    struct Case { int group, bits; };
    for (Case c : {Case{32, 4}, Case{64, 8}, Case{64, 4}}) {
        auto table = randomTable(50, 128, c.group, c.bits);
        mlx::MLXArray ids(std::vector<std::int32_t>{0, 7, 49, 7, 12, 3, 31, 8, 9, 44}, {2, 5});
        mlx::WeightMap inputs = tableInputs(*table);
        inputs["ids"] = ids;
        mlx::MLXArray expected = numpyReference("embedding", inputs,
                                                {{"group", std::to_string(c.group)}, {"bits", std::to_string(c.bits)}});
        mlx::MLXArray vectors = (*table)(ids);
        EXPECT_EQ(vectors.shape(), (mlx::Shape{2, 5, 128}));
        EXPECT_LT(maxDifference(vectors, expected), 1e-5f) << c.bits << " bits";
    }
}

TEST(PreQuantizedEmbeddingTest, AsLinearProjectsOntoEveryRowAsNumpyDoes) {
    mlx::random::seed(6);
    auto table = randomTable(40, 64, 32, 4);
    for (std::int64_t rows : {1, 5}) {
        mlx::MLXArray x = mlx::random::uniform(-1, 1, {rows, 64});
        mlx::WeightMap inputs = tableInputs(*table);
        inputs["x"] = x;
        mlx::MLXArray expected = numpyReference("aslinear", inputs, {{"group", "32"}, {"bits", "4"}});
        mlx::MLXArray logits = table->asLinear(x);
        EXPECT_EQ(logits.shape(), (mlx::Shape{rows, 40}));
        EXPECT_LT(maxDifference(logits, expected), 1e-4f) << rows << " rows";
    }
}

}  // namespace
}  // namespace mlxcommon

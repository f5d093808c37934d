#include <cmath>

#include <gtest/gtest.h>

#include "Platform/MLX/MLX.hpp"
#include "SpeechVAD/LSTM/LSTMStack.hpp"
#include "tests/SpeechVAD/NumpyReference.hpp"

namespace speechvad {
namespace {

namespace mlx = platform::mlx;
using testing::maxDifference;
using testing::numpyReference;

mlx::MLXArray random(const mlx::Shape& shape) { return mlx::random::uniform(-0.8, 0.8, shape); }

TEST(LSTMLayerTest, StartsWithParametersWithinOneOverRootHidden) {
    mlx::random::seed(1);
    LSTMLayer layer(5, 16);
    EXPECT_EQ(layer.parameter("Wx").shape(), (mlx::Shape{64, 5}));
    EXPECT_EQ(layer.parameter("Wh").shape(), (mlx::Shape{64, 16}));
    EXPECT_EQ(layer.parameter("bias").shape(), (mlx::Shape{64}));
    for (const char* name : {"Wx", "Wh", "bias"}) {
        for (float v : layer.parameter(name).toVector<float>()) EXPECT_LE(std::abs(v), 0.25f) << name;
    }
}

TEST(LSTMLayerTest, MatchesNumpyOverSequences) {
    mlx::random::seed(7);
    struct Case { std::int64_t batch, steps, input, hidden; };
    for (Case c : {Case{1, 1, 3, 2}, Case{2, 6, 5, 4}, Case{3, 9, 4, 7}}) {
        LSTMLayer layer(c.input, c.hidden);
        mlx::MLXArray x = random({c.batch, c.steps, c.input});
        mlx::MLXArray expected = numpyReference(
            "lstm", {{"x", x}, {"Wx", layer.parameter("Wx")}, {"Wh", layer.parameter("Wh")}, {"bias", layer.parameter("bias")}});
        EXPECT_LT(maxDifference(layer(x), expected), 1e-5f) << c.steps << " steps";
    }
}

TEST(LSTMLayerTest, AcceptsAnUnbatchedSequence) {
    mlx::random::seed(9);
    LSTMLayer layer(3, 4);
    mlx::MLXArray x = random({5, 3});
    mlx::MLXArray batched = layer(mlx::expandDims(x, 0));
    EXPECT_EQ(layer(x).shape(), (mlx::Shape{5, 4}));
    EXPECT_LT(maxDifference(mlx::expandDims(layer(x), 0), batched), 1e-6f);
}

std::shared_ptr<LSTMStack> stack(int layers, std::int64_t input, std::int64_t hidden) {
    std::vector<std::shared_ptr<LSTMLayer>> list;
    for (int k = 0; k < layers; ++k) list.push_back(std::make_shared<LSTMLayer>(k == 0 ? input : 2 * hidden, hidden));
    return std::make_shared<LSTMStack>(list);
}

TEST(BiLSTMTest, MatchesNumpyLayerByLayer) {
    mlx::random::seed(11);
    auto forward = stack(2, 4, 3), backward = stack(2, 4, 3);
    mlx::MLXArray x = random({2, 7, 4});
    mlx::WeightMap inputs{{"x", x}, {"layers", mlx::MLXArray(std::vector<float>{2.0f}, {1})}};
    for (const auto& [key, value] : forward->parameters()) {
        // "layers.0.Wx" → "0.fWx"
        std::string rest = key.substr(7);
        inputs[rest.substr(0, 2) + "f" + rest.substr(2)] = value;
    }
    for (const auto& [key, value] : backward->parameters()) {
        std::string rest = key.substr(7);
        inputs[rest.substr(0, 2) + "b" + rest.substr(2)] = value;
    }
    mlx::MLXArray y = runBiLSTM(x, *forward, *backward);
    EXPECT_EQ(y.shape(), (mlx::Shape{2, 7, 6}));
    EXPECT_LT(maxDifference(y, numpyReference("bilstm", inputs)), 1e-5f);
}

TEST(BiLSTMTest, EmptyForwardStackReturnsTheInputAndShortBackwardStackIsRefused) {
    mlx::random::seed(3);
    mlx::MLXArray x = random({1, 4, 3});
    auto empty = stack(0, 3, 2), one = stack(1, 3, 2), two = stack(2, 3, 2);
    EXPECT_EQ(runBiLSTM(x, *empty, *two).toVector<float>(), x.toVector<float>());
    EXPECT_THROW(runBiLSTM(x, *two, *one), mlx::MLXError);
    EXPECT_EQ(two->parameters().count("layers.1.Wh"), 1u);
}

}  // namespace
}  // namespace speechvad

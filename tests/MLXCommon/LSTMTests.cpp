#include <gtest/gtest.h>

#include "MLXCommon/LSTM/EncodecLSTM.hpp"
#include "Platform/MLX/MLX.hpp"
#include "tests/MLXCommon/NumpyReference.hpp"

namespace mlxcommon {
namespace {

namespace mlx = platform::mlx;
using testing::maxDifference;
using testing::numpyReference;

mlx::MLXArray random(const mlx::Shape& shape) { return mlx::random::uniform(-0.8, 0.8, shape); }

void randomize(EncodecLSTMCell& cell, std::int64_t input, std::int64_t hidden) {
    cell.update({{"Wx", random({4 * hidden, input})}, {"Wh", random({4 * hidden, hidden})}, {"bias", random({4 * hidden})}});
}

TEST(EncodecLSTMCellTest, MatchesNumpyOverABatchOfSequences) {
    mlx::random::seed(7);
    struct Case { std::int64_t batch, steps, input, hidden; };
    for (Case c : {Case{1, 1, 3, 2}, Case{2, 6, 5, 4}, Case{3, 9, 4, 7}}) {
        EncodecLSTMCell cell(c.input, c.hidden);
        randomize(cell, c.input, c.hidden);
        mlx::MLXArray x = random({c.batch, c.steps, c.input});
        mlx::MLXArray expected = numpyReference(
            "lstm", {{"x", x}, {"Wx", cell.parameter("Wx")}, {"Wh", cell.parameter("Wh")}, {"bias", cell.parameter("bias")}});
        EXPECT_LT(maxDifference(cell(x), expected), 1e-5f) << c.steps << " steps";
    }
}

TEST(EncodecLSTMCellTest, ZeroWeightsGiveZeros) {
    EncodecLSTMCell cell(3, 4);
    mlx::MLXArray y = cell(random({2, 5, 3}));
    EXPECT_EQ(y.shape(), (mlx::Shape{2, 5, 4}));
    EXPECT_EQ(y.toVector<float>(), std::vector<float>(40, 0.0f));
}

TEST(BidirectionalLSTMTest, MatchesNumpyWithTheBackwardHalfReadingFromTheEnd) {
    mlx::random::seed(11);
    EncodecLSTMCell forward(4, 3), backward(4, 5);
    randomize(forward, 4, 3);
    randomize(backward, 4, 5);
    mlx::MLXArray x = random({2, 7, 4});
    mlx::MLXArray expected = numpyReference(
        "bilstm", {{"x", x}, {"fWx", forward.parameter("Wx")}, {"fWh", forward.parameter("Wh")},
                   {"fbias", forward.parameter("bias")}, {"bWx", backward.parameter("Wx")},
                   {"bWh", backward.parameter("Wh")}, {"bbias", backward.parameter("bias")}});
    mlx::MLXArray y = runBidirectional(x, forward, backward);
    EXPECT_EQ(y.shape(), (mlx::Shape{2, 7, 8}));
    EXPECT_LT(maxDifference(y, expected), 1e-5f);
}

TEST(EncodecLSTMTest, AddsTheInputToTheStackOutput) {
    mlx::random::seed(3);
    mlx::MLXArray x = random({1, 4, 3});
    EncodecLSTM empty(3, 0);
    EXPECT_EQ(empty(x).toVector<float>(), mlx::add(x, x).toVector<float>());

    EncodecLSTM stack(3, 2);
    randomize(*stack.lstm()[0], 3, 3);
    randomize(*stack.lstm()[1], 3, 3);
    mlx::MLXArray layers = (*stack.lstm()[1])((*stack.lstm()[0])(x));
    EXPECT_LT(maxDifference(stack(x), mlx::add(layers, x)), 1e-6f);
}

}  // namespace
}  // namespace mlxcommon

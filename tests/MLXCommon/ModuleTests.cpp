#include <gtest/gtest.h>

#include "MLXCommon/Layers/MLP.hpp"
#include "MLXCommon/LSTM/EncodecLSTM.hpp"
#include "MLXCommon/Module/Linear.hpp"
#include "Platform/MLX/MLX.hpp"

namespace mlxcommon {
namespace {

namespace mlx = platform::mlx;

TEST(ModuleTest, ParametersAreNamedByTheirPathThroughChildrenAndLists) {
    EncodecLSTM stack(4, 2);
    auto names = stack.parameters();
    std::vector<std::string> keys;
    for (const auto& [name, array] : names) keys.push_back(name);
    EXPECT_EQ(keys, (std::vector<std::string>{"lstm.0.Wh", "lstm.0.Wx", "lstm.0.bias", "lstm.1.Wh", "lstm.1.Wx",
                                              "lstm.1.bias"}));
    MLP mlp(8, 16);
    EXPECT_EQ(mlp.parameters().count("gateProj.weight"), 1u);
}

TEST(ModuleTest, UpdateReplacesByPathAndRefusesAPathThatNamesNoParameter) {
    EncodecLSTM stack(2, 2);
    mlx::MLXArray bias(std::vector<float>(8, 1.5f), {8});
    stack.update({{"lstm.1.bias", bias}});
    EXPECT_EQ(stack.lstm()[1]->parameter("bias").toVector<float>(), bias.toVector<float>());
    EXPECT_EQ(stack.lstm()[0]->parameter("bias").toVector<float>(), std::vector<float>(8, 0.0f));
    for (const char* wrong : {"lstm.2.bias", "lstm.x.bias", "lstm.0.gamma", "other.weight", "lstm"}) {
        EXPECT_THROW(stack.update({{wrong, bias}}), mlx::MLXError) << wrong;
    }
}

TEST(ModuleTest, MemoryIsTheSumOfEveryParameterAndClearingEmptiesThem) {
    Linear layer(3, 5, true);
    EncodecLSTM stack(4, 1);
    EXPECT_EQ(layer.parameterMemoryBytes(), (15u + 5u) * 4u);
    EXPECT_EQ(stack.parameterMemoryBytes(), (16u * 4 + 16u * 4 + 16u) * 4u);
    stack.clearParameters();
    EXPECT_EQ(stack.parameterMemoryBytes(), 0u);
    EXPECT_EQ(stack.lstm()[0]->parameter("Wx").shape(), (mlx::Shape{0}));
}

TEST(ModuleTest, LinearComputesXTimesWeightTransposedPlusBias) {
    Linear layer(2, 3, true);
    layer.update({{"weight", mlx::MLXArray(std::vector<float>{1, 2, 3, 4, 5, 6}, {3, 2})}, {"bias", mlx::MLXArray(std::vector<float>{1, 0, -1}, {3})}});
    mlx::MLXArray y = layer(mlx::MLXArray(std::vector<float>{1, 1, 2, 0}, {2, 2}));
    EXPECT_EQ(y.shape(), (mlx::Shape{2, 3}));
    EXPECT_EQ(y.toVector<float>(), (std::vector<float>{4, 7, 10, 3, 6, 9}));
}

}  // namespace
}  // namespace mlxcommon

#include "Platform/MLX/Ops/Elementwise.hpp"

#include "Platform/MLX/MLX.hpp"
#include "tests/Platform/MLX/MLXTestSupport.hpp"

#include <functional>

using namespace platform::mlx;
using mlxtest::allClose;

TEST(Elementwise, BinaryOperationsBroadcastLikeNumpy) {
    const mlxtest::References ref("elementwise.safetensors");
    const MLXArray a = ref["a"];  // [2, 1, 3]
    const MLXArray b = ref["b"];  // [4, 1]
    EXPECT_TRUE(allClose(a + b, ref["add"]));
    EXPECT_TRUE(allClose(a - b, ref["subtract"]));
    EXPECT_TRUE(allClose(a * b, ref["multiply"]));
    EXPECT_TRUE(allClose(a / b, ref["divide"]));
    EXPECT_TRUE(allClose(maximum(a, b), ref["maximum"]));
    const MLXArray above = greater(a, b);
    EXPECT_EQ(above.dtype(), Dtype::boolean);
    EXPECT_EQ(above.toVector<bool>(), ref["greater"].toVector<bool>());
    EXPECT_TRUE(allClose(where(above, a, b * 2.0), ref["where"]));
}

TEST(Elementwise, FloatFunctionsMatchNumpy) {
    const mlxtest::References ref("elementwise.safetensors");
    const struct {
        const char* name;
        std::function<MLXArray(const MLXArray&)> op;
        const char* input;
    } cases[] = {
        {"exp", [](const MLXArray& x) { return exp(x); }, "x"},
        {"tanh", [](const MLXArray& x) { return tanh(x); }, "x"},
        {"sigmoid", [](const MLXArray& x) { return sigmoid(x); }, "x"},
        {"silu", [](const MLXArray& x) { return silu(x); }, "x"},
        {"gelu", [](const MLXArray& x) { return gelu(x); }, "x"},
        {"log", [](const MLXArray& x) { return log(x); }, "y"},
        {"sqrt", [](const MLXArray& x) { return sqrt(x); }, "y"},
        {"rsqrt", [](const MLXArray& x) { return rsqrt(x); }, "y"},
    };
    for (const auto& c : cases) EXPECT_TRUE(allClose(c.op(ref[c.input]), ref[c.name], 1e-6f, 1e-5f)) << c.name;
}

TEST(Elementwise, StridedAndLowPrecisionOperands) {
    const MLXArray x = reshape(arange(0, 12, 1, Dtype::float32), {3, 4});
    const MLXArray t = transpose(x);  // [4, 3], strided
    const MLXArray sum = t + MLXArray(std::vector<float>{100, 200, 300}, {3});
    EXPECT_EQ(sum.toVector<float>()[1], 204.0f);  // t[0, 1] = x[1, 0] = 4
    const MLXArray half = x.astype(Dtype::bfloat16);
    const MLXArray doubled = half + half;
    EXPECT_EQ(doubled.dtype(), Dtype::bfloat16);
    EXPECT_TRUE(allClose(doubled, x * 2.0));
    EXPECT_EQ((arange(5) + arange(5)).toVector<std::int32_t>(), (std::vector<std::int32_t>{0, 2, 4, 6, 8}));
    EXPECT_EQ(clip(arange(5), 1, 3).toVector<std::int32_t>(), (std::vector<std::int32_t>{1, 1, 2, 3, 3}));
    EXPECT_EQ(leakyRelu(MLXArray(std::vector<float>{-2, 3}, {2}), 0.01f).toVector<float>(),
              (std::vector<float>{-0.02f, 3.0f}));
    EXPECT_EQ(relu(MLXArray(std::vector<float>{-2, 3}, {2})).toVector<float>(), (std::vector<float>{0.0f, 3.0f}));
}

#include "Platform/MLX/Ops/Linalg.hpp"

#include "Platform/MLX/MLX.hpp"
#include "tests/Platform/MLX/MLXTestSupport.hpp"

using namespace platform::mlx;
using mlxtest::allClose;

TEST(Linalg, BatchedTransposedAndVectorProductsMatchNumpy) {
    const mlxtest::References ref("linalg.safetensors");
    EXPECT_TRUE(allClose(matmul(ref["a"], ref["b"]), ref["batched"], 1e-5f, 1e-4f));  // [2,1,3,4] @ [5,4,6]
    EXPECT_TRUE(allClose(matmul(ref["x"], transpose(ref["w"])), ref["x_wt"], 1e-5f, 1e-4f));
    EXPECT_TRUE(allClose(matmul(ref["v"], sliceAxis(ref["b"], 0, 0, 1)), expandDims(ref["v_b0"], 0), 1e-5f, 1e-4f));
    EXPECT_TRUE(allClose(addmm(ref["c"], ref["x"], transpose(ref["w"]), 0.5f, 2.0f), ref["addmm"], 1e-5f, 1e-4f));
    // A strided, non-transposed left operand and a bfloat16 right operand.
    const MLXArray strided = transpose(transpose(ref["x"]));
    const MLXArray product = matmul(strided, transpose(ref["w"]).astype(Dtype::bfloat16));
    EXPECT_EQ(product.dtype(), Dtype::float32);
    EXPECT_TRUE(allClose(product, ref["x_wt"], 0.05f, 0.02f));
}

TEST(Linalg, LargeProductsSplitOverThePoolAgreeWithElementwiseSums) {
    random::seed(5);
    // Wide (split by columns) and tall (split by rows) products.
    for (const auto& [m, n] : {std::pair<std::int64_t, std::int64_t>{64, 200}, {300, 40}}) {
        const MLXArray a = random::uniform(-1, 1, {m, 256});
        const MLXArray b = random::uniform(-1, 1, {n, 256});
        const MLXArray expected = sum(expandDims(a, 1) * expandDims(b, 0), -1);
        EXPECT_TRUE(allClose(matmul(a, transpose(b)), expected, 1e-4f, 1e-4f)) << m << "x" << n;
    }
}

TEST(Linalg, RefusesShapesThatDoNotFit) {
    EXPECT_THROW(matmul(ones({2, 3}), ones({2, 3})), MLXError);
    EXPECT_THROW(matmul(ones({2, 2, 3}), ones({3, 3, 2})), MLXError);
    EXPECT_THROW(matmul(arange(3), arange(3)), MLXError);
    EXPECT_EQ(matmul(ones({0, 3}), ones({3, 2})).shape(), (Shape{0, 2}));
    EXPECT_EQ(matmul(ones({2, 0}), ones({0, 2})).toVector<float>(), (std::vector<float>{0, 0, 0, 0}));
}

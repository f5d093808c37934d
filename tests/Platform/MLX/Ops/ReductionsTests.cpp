#include "Platform/MLX/Ops/Reductions.hpp"

#include "Platform/MLX/MLX.hpp"
#include "tests/Platform/MLX/MLXTestSupport.hpp"

using namespace platform::mlx;
using mlxtest::allClose;

TEST(Reductions, MatchNumpyWithNegativeAxesAndKeepDims) {
    const mlxtest::References ref("reductions.safetensors");
    const MLXArray x = ref["x"];  // [3, 4, 5]
    EXPECT_TRUE(allClose(sum(x, {0, -1}, true), ref["sum_0_2_keep"]));
    EXPECT_TRUE(allClose(mean(x, 1), ref["mean_1"]));
    EXPECT_TRUE(allClose(max(x, -1), ref["max_last"]));
    EXPECT_TRUE(allClose(min(x, 0), ref["min_0"]));
    EXPECT_TRUE(allClose(variance(x, 1), ref["var_1"]));
    EXPECT_TRUE(allClose(logsumexp(x, -1), ref["logsumexp_last"]));
    EXPECT_TRUE(allClose(softmax(x, 1), ref["softmax_1"]));
    EXPECT_TRUE(allClose(logSoftmax(x), ref["log_softmax_last"]));
    EXPECT_TRUE(allClose(cumsum(x, 2), ref["cumsum_2"]));
    EXPECT_TRUE(allClose(cumsum(x, 1, true), ref["cumsum_1_reverse"]));
    const MLXArray positions = argmax(x, 1);
    EXPECT_EQ(positions.dtype(), Dtype::uint32);
    EXPECT_EQ(positions.toVector<std::uint32_t>(), ref["argmax_1"].toVector<std::uint32_t>());
    EXPECT_TRUE(allClose(sort(x), ref["sort_last"]));
    EXPECT_EQ(argsort(x, 0).toVector<std::uint32_t>(), ref["argsort_0"].toVector<std::uint32_t>());
}

TEST(Reductions, EdgeCases) {
    const MLXArray ties(std::vector<float>{1, 5, 5, 2}, {4});
    EXPECT_EQ(argmax(ties).item<std::uint32_t>(), 1u);  // first of equal maxima
    EXPECT_EQ(topk(ties, 2).toVector<float>(), (std::vector<float>{5, 5}));
    EXPECT_EQ(topk(MLXArray(std::vector<float>{3, 1, 4, 1, 5}, {5}), 3).toVector<float>(),
              (std::vector<float>{5, 4, 3}));
    EXPECT_EQ(sum(arange(5)).dtype(), Dtype::int32);
    EXPECT_EQ(sum(arange(5)).item<std::int32_t>(), 10);
    EXPECT_EQ(cumsum(arange(4), 0, false, false).toVector<std::int32_t>(), (std::vector<std::int32_t>{0, 0, 1, 3}));
    // A row of -inf apart from one entry puts all its mass there.
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(softmax(MLXArray(std::vector<float>{-inf, 0, -inf}, {3})).toVector<float>(),
              (std::vector<float>{0, 1, 0}));
    EXPECT_THROW(max(zeros({0})), MLXError);
    EXPECT_THROW(sum(zeros({2, 2}), 2), MLXError);
    EXPECT_EQ(mean(ones({2, 3}, Dtype::bfloat16), 1).dtype(), Dtype::bfloat16);
}

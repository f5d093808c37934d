#include <cmath>

#include <gtest/gtest.h>

#include "MLXCommon/Attention/SDPA.hpp"
#include "Platform/MLX/MLX.hpp"
#include "tests/MLXCommon/NumpyReference.hpp"

namespace mlxcommon {
namespace {

namespace mlx = platform::mlx;
using testing::maxDifference;
using testing::numpyReference;

mlx::MLXArray random(const mlx::Shape& shape) { return mlx::random::uniform(-1, 1, shape); }

TEST(SDPATest, MultiHeadAndGroupedQueriesMatchNumpy) {
    mlx::random::seed(5);
    struct Case { int batch, lq, lk, queryHeads, kvHeads, headDim; bool masked; };
    for (Case c : {Case{1, 5, 7, 2, 2, 4, false}, Case{2, 3, 6, 8, 2, 4, true}, Case{1, 4, 4, 6, 3, 8, true},
                   Case{2, 1, 9, 4, 1, 16, false}}) {
        mlx::MLXArray q = random({c.batch, c.lq, c.queryHeads * c.headDim});
        mlx::MLXArray k = random({c.batch, c.lk, c.kvHeads * c.headDim});
        mlx::MLXArray v = random({c.batch, c.lk, c.kvHeads * c.headDim});
        float scale = 1.0f / std::sqrt(static_cast<float>(c.headDim));
        mlx::WeightMap inputs{{"q", q}, {"k", k}, {"v", v}};
        std::optional<mlx::MLXArray> mask;
        if (c.masked) inputs["mask"] = *(mask = random({c.lq, c.lk}));
        mlx::MLXArray expected = numpyReference("attention", inputs,
                                                {{"queryHeads", std::to_string(c.queryHeads)},
                                                 {"kvHeads", std::to_string(c.kvHeads)},
                                                 {"headDim", std::to_string(c.headDim)},
                                                 {"scale", std::to_string(scale)}});
        mlx::MLXArray y = SDPA::multiHead(q, k, v, c.queryHeads, c.kvHeads, c.headDim, scale, mask);
        EXPECT_EQ(y.shape(), (mlx::Shape{c.batch, c.lq, c.queryHeads * c.headDim}));
        EXPECT_LT(maxDifference(y, expected), 1e-5f) << c.queryHeads << "/" << c.kvHeads << " heads";
    }
}

TEST(SDPATest, AZeroMaskAgreesWithNoMask) {
    mlx::random::seed(9);
    mlx::MLXArray q = random({1, 5, 8}), k = random({1, 7, 8}), v = random({1, 7, 8});
    mlx::MLXArray plain = SDPA::multiHead(q, k, v, 2, 4, 0.5f);
    mlx::MLXArray masked = SDPA::multiHead(q, k, v, 2, 4, 0.5f, mlx::zeros({5, 7}));
    EXPECT_EQ(plain.shape(), (mlx::Shape{1, 5, 8}));
    EXPECT_LT(maxDifference(plain, masked), 1e-6f);
}

TEST(SDPATest, MergeHeadsPutsTheHeadsSideBySide) {
    mlx::MLXArray heads = mlx::arange(0, 120, 1, mlx::Dtype::float32);
    mlx::MLXArray merged = SDPA::mergeHeads(mlx::reshape(heads, {2, 3, 4, 5}));
    EXPECT_EQ(merged.shape(), (mlx::Shape{2, 4, 15}));
    // Batch 0, position 1: head 0's row 1, then head 1's, then head 2's.
    std::vector<float> values = merged.toVector<float>();
    EXPECT_EQ(std::vector<float>(values.begin() + 15, values.begin() + 30),
              (std::vector<float>{5, 6, 7, 8, 9, 25, 26, 27, 28, 29, 45, 46, 47, 48, 49}));
}

}  // namespace
}  // namespace mlxcommon

// Products of small depth against numpy's, through B packed in strips: row
// counts that leave every remainder of the row tiles, column counts below,
// at and past a strip, B given as it is or turned (keys as [S, E]), and no
// depth at all.
#include "Platform/Accelerate/ShallowProduct.hpp"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/MLX/MLX.hpp"
#include "tests/TestSupport/NumpyReference.hpp"

namespace {

namespace mlx = platform::mlx;
namespace accelerate = platform::accelerate;

struct Case {
    std::int64_t m, n, k;
    bool turned;
};

TEST(ShallowProductTest, MatchesNumpyThroughPackedColumns) {
    const std::vector<Case> cases = {
        {1, 1, 1, false},    {2, 15, 3, true},    {5, 16, 64, false}, {7, 17, 64, true},
        {13, 40, 32, false}, {64, 1500, 64, true}, {28, 100, 64, false},
    };
    mlx::random::seed(5);
    for (const Case& p : cases) {
        const mlx::MLXArray a = mlx::random::uniform(-1, 1, {p.m, p.k});
        const mlx::MLXArray b = mlx::random::uniform(-1, 1, p.turned ? mlx::Shape{p.n, p.k} : mlx::Shape{p.k, p.n});
        const mlx::MLXArray zeros = mlx::zeros({p.m, p.n});
        std::vector<float> packed(static_cast<std::size_t>(accelerate::packedColumnsSize(p.k, p.n)));
        accelerate::packColumns(p.k, p.n, b.data<float>(), p.turned ? p.k : p.n, p.turned, packed.data());
        std::vector<float> c(static_cast<std::size_t>(p.m * p.n), -7.0f);
        accelerate::shallowProduct(p.m, p.n, p.k, a.data<float>(), p.k, packed.data(), c.data(), p.n);
        const mlx::MLXArray expected = testsupport::numpyReference(
            "tests/Platform/Accelerate/gemm_reference.py", "gemm", {{"a", a}, {"b", b}, {"c", zeros}},
            {{"transposeA", "0"}, {"transposeB", p.turned ? "1" : "0"}, {"beta", "0"}});
        EXPECT_LT(testsupport::maxDifference(mlx::MLXArray(c, {p.m, p.n}), expected), 2e-6f * static_cast<float>(p.k + 1))
            << p.m << "x" << p.n << "x" << p.k;
    }
}

TEST(ShallowProductTest, NoDepthGivesZeros) {
    std::vector<float> c(6, 3.0f);
    accelerate::shallowProduct(2, 3, 0, nullptr, 0, nullptr, c.data(), 3);
    for (float value : c) EXPECT_EQ(value, 0.0f);
}

}  // namespace

// The shared products against numpy: small ones run serially, large ones in
// tiles over the thread pool (more tiles than threads, edges that do not
// divide evenly), with and without transposes and an added beta·C, and the
// same for weights in half precision.
#include "Platform/Accelerate/Gemm.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/MLX/HalfFloat.hpp"
#include "Platform/MLX/MLX.hpp"
#include "tests/TestSupport/NumpyReference.hpp"

namespace {

namespace mlx = platform::mlx;
using platform::accelerate::gemm;
using platform::accelerate::gemmHalfWeights;

constexpr const char* kScript = "tests/Platform/Accelerate/gemm_reference.py";

struct Case {
    std::int64_t m, n, k;
    bool transposeA, transposeB;
    float beta;
};

mlx::MLXArray expectedProduct(const mlx::MLXArray& a, const mlx::MLXArray& b, const mlx::MLXArray& c, const Case& p) {
    return testsupport::numpyReference(kScript, "gemm", {{"a", a}, {"b", b}, {"c", c}},
                                       {{"transposeA", p.transposeA ? "1" : "0"},
                                        {"transposeB", p.transposeB ? "1" : "0"},
                                        {"beta", std::to_string(p.beta)}});
}

// Tolerance of a float32 sum of k products of values below one.
float tolerance(std::int64_t k) { return 2e-6f * static_cast<float>(k); }

TEST(GemmTest, MatchesNumpyInEveryLayout) {
    const std::vector<Case> cases = {
        {3, 5, 7, false, false, 0.0f},          // too small to split
        {300, 517, 1200, true, true, 0.5f},    // one tile per thread
        {600, 701, 2600, false, true, 0.0f},   // several tiles per thread
        {97, 1031, 2048, true, false, -1.0f},  // wide and short
    };
    mlx::random::seed(3);
    for (const Case& p : cases) {
        const mlx::MLXArray a = mlx::random::uniform(-1, 1, p.transposeA ? mlx::Shape{p.k, p.m} : mlx::Shape{p.m, p.k});
        const mlx::MLXArray b = mlx::random::uniform(-1, 1, p.transposeB ? mlx::Shape{p.n, p.k} : mlx::Shape{p.k, p.n});
        const mlx::MLXArray c0 = mlx::random::uniform(-1, 1, {p.m, p.n});
        std::vector<float> c = c0.toVector<float>();
        gemm(p.transposeA, p.transposeB, p.m, p.n, p.k, a.data<float>(), p.transposeA ? p.m : p.k, b.data<float>(),
             p.transposeB ? p.k : p.n, c.data(), p.n, p.beta);
        const float difference = testsupport::maxDifference(mlx::MLXArray(c, {p.m, p.n}), expectedProduct(a, b, c0, p));
        EXPECT_LT(difference, tolerance(p.k)) << p.m << "x" << p.n << "x" << p.k;
    }
}

TEST(GemmTest, HalfPrecisionWeightsMatchNumpy) {
    const std::vector<Case> cases = {
        {2, 300, 640, false, true, 0.0f},     // read directly
        {4, 77, 64, false, true, 0.5f},       // read directly, added to C
        {600, 701, 2600, false, true, 0.0f},  // converted once, then tiled
        {33, 1280, 1280, false, true, 1.0f},  // into the smaller part of the kept buffer
        {5, 3, 1, false, true, -1.0f},        // just too many rows to read directly, too small to split
        {129, 1283, 2601, false, true, 0.5f}, // larger than any before: the buffer grows
    };
    mlx::random::seed(4);
    for (const Case& p : cases) {
        const mlx::MLXArray a = mlx::random::uniform(-1, 1, {p.m, p.k});
        // Half-precision bits and the floats they stand for, which numpy multiplies.
        std::vector<float> weights = mlx::random::uniform(-1, 1, {p.n, p.k}).toVector<float>();
        std::vector<std::uint16_t> halves(weights.size());
        for (std::size_t i = 0; i < weights.size(); ++i) {
            halves[i] = mlx::floatToHalf(weights[i]);
            weights[i] = mlx::halfToFloat(halves[i]);
        }
        const mlx::MLXArray c0 = mlx::random::uniform(-1, 1, {p.m, p.n});
        std::vector<float> c = c0.toVector<float>();
        gemmHalfWeights(p.m, p.n, p.k, a.data<float>(), halves.data(), c.data(), p.beta);
        const mlx::MLXArray expected = expectedProduct(a, mlx::MLXArray(weights, {p.n, p.k}), c0, p);
        EXPECT_LT(testsupport::maxDifference(mlx::MLXArray(c, {p.m, p.n}), expected), tolerance(p.k))
            << p.m << "x" << p.n << "x" << p.k;
    }
}

// Each tile is finished once, by whoever computed it, after its values are final.
TEST(GemmTest, FinishesEveryTileOnceAfterItsProduct) {
    const std::vector<Case> cases = {
        {3, 5, 7, false, true, 0.0f},        // one serial product
        {601, 703, 1301, false, true, 0.0f}, // tiles with uneven edges
        {601, 703, 1301, false, true, 1.0f},
    };
    mlx::random::seed(5);
    for (const bool halfWeights : {false, true}) {
        for (const Case& p : cases) {
            const mlx::MLXArray a = mlx::random::uniform(-1, 1, {p.m, p.k});
            std::vector<float> weights = mlx::random::uniform(-1, 1, {p.n, p.k}).toVector<float>();
            std::vector<std::uint16_t> halves(weights.size());
            for (std::size_t i = 0; i < weights.size(); ++i) {
                halves[i] = mlx::floatToHalf(weights[i]);
                if (halfWeights) weights[i] = mlx::halfToFloat(halves[i]);
            }
            const mlx::MLXArray c0 = mlx::random::uniform(-1, 1, {p.m, p.n});
            std::vector<float> c = c0.toVector<float>();
            std::vector<int> visits(c.size(), 0);
            const platform::accelerate::TileFinish finish = [&](std::int64_t row, std::int64_t rowEnd, std::int64_t column,
                                                                std::int64_t columnEnd) {
                for (std::int64_t i = row; i < rowEnd; ++i) {
                    for (std::int64_t j = column; j < columnEnd; ++j) {
                        ++visits[static_cast<std::size_t>(i * p.n + j)];
                        c[static_cast<std::size_t>(i * p.n + j)] += 1.0f;
                    }
                }
            };
            if (halfWeights) {
                gemmHalfWeights(p.m, p.n, p.k, a.data<float>(), halves.data(), c.data(), p.beta, finish);
            } else {
                gemm(false, true, p.m, p.n, p.k, a.data<float>(), p.k, weights.data(), p.k, c.data(), p.n, p.beta, true,
                     finish);
            }
            EXPECT_EQ(std::count(visits.begin(), visits.end(), 1), static_cast<std::ptrdiff_t>(visits.size()))
                << p.m << "x" << p.n << "x" << p.k;
            const mlx::MLXArray product = expectedProduct(a, mlx::MLXArray(weights, {p.n, p.k}), c0, p);
            std::vector<float> expected = product.toVector<float>();
            for (float& value : expected) value += 1.0f;
            EXPECT_LT(testsupport::maxDifference(mlx::MLXArray(c, {p.m, p.n}), mlx::MLXArray(expected, {p.m, p.n})),
                      tolerance(p.k))
                << p.m << "x" << p.n << "x" << p.k << (halfWeights ? " half" : "");
        }
    }
}

}  // namespace

// The matrix-vector product over half-precision rows against a double sum
// over the floats the halves stand for, both ways round, with a row stride
// wider than a row and lengths that leave vector tails.
#include "Platform/Accelerate/VectorMath.hpp"

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/CoreML/Float16.hpp"

namespace {

using namespace platform::accelerate;

TEST(VectorMathTest, HalfMatrixTimesVectorMatchesADoubleSum) {
    struct Case {
        std::int64_t rows, columns, lda;
        bool transpose;
    };
    const std::vector<Case> cases = {
        {448, 64, 64, false},  // a cache's keys [S, E] times the query
        {75, 64, 64, true},    // its values [S, Ev] weighted by the scores
        {64, 37, 1500, true},  // turned keys [E, S], part of the positions
        {64, 21, 1500, false}, // turned values [Ev, S], part of the positions
        {3, 5, 7, true},
        {1, 1, 1, false},
    };
    std::mt19937 random(5);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    for (const Case& p : cases) {
        SCOPED_TRACE(std::to_string(p.rows) + "x" + std::to_string(p.columns) + (p.transpose ? " transposed" : ""));
        std::vector<std::uint16_t> a(static_cast<std::size_t>(p.rows * p.lda));
        for (std::uint16_t& half : a) half = platform::coreml::floatToHalf(uniform(random));
        const std::int64_t inputs = p.transpose ? p.rows : p.columns;
        const std::int64_t outputs = p.transpose ? p.columns : p.rows;
        std::vector<float> x(static_cast<std::size_t>(inputs));
        for (float& value : x) value = uniform(random);
        std::vector<float> y(static_cast<std::size_t>(outputs), NAN);
        matrixVectorHalf(p.transpose, p.rows, p.columns, a.data(), p.lda, x.data(), y.data());
        for (std::int64_t o = 0; o < outputs; ++o) {
            double expected = 0;
            for (std::int64_t i = 0; i < inputs; ++i) {
                const std::int64_t r = p.transpose ? i : o, c = p.transpose ? o : i;
                expected += static_cast<double>(platform::coreml::halfToFloat(a[static_cast<std::size_t>(r * p.lda + c)])) *
                            static_cast<double>(x[static_cast<std::size_t>(i)]);
            }
            EXPECT_NEAR(y[static_cast<std::size_t>(o)], expected, 1e-5 * static_cast<double>(inputs)) << "output " << o;
        }
    }
}

}  // namespace

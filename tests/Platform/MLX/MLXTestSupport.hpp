#pragma once

#include "Platform/MLX/IO/Safetensors.hpp"
#include "Platform/MLX/MLXArray.hpp"
#include "tests/TestSupport/Fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace mlxtest {

using platform::mlx::MLXArray;

// The numpy reference tensors of one fixture file (see
// tests/fixtures/mlx/generate_references.py).
class References {
public:
    explicit References(const std::string& file)
        : arrays_(platform::mlx::loadSafetensors(testsupport::fixturePath("mlx/" + file))) {}

    const MLXArray& operator[](const std::string& name) const {
        const auto found = arrays_.find(name);
        if (found == arrays_.end()) throw std::runtime_error("no reference tensor " + name);
        return found->second;
    }

private:
    platform::mlx::WeightMap arrays_;
};

// Same shape and every value within atol + rtol · |expected|.
inline ::testing::AssertionResult allClose(const MLXArray& actual, const MLXArray& expected, float atol = 1e-5f,
                                           float rtol = 1e-5f) {
    if (actual.shape() != expected.shape()) {
        return ::testing::AssertionFailure() << "shape " << platform::mlx::shapeText(actual.shape())
                                             << " != " << platform::mlx::shapeText(expected.shape());
    }
    const std::vector<float> a = actual.toVector<float>();
    const std::vector<float> e = expected.toVector<float>();
    for (std::size_t i = 0; i < a.size(); ++i) {
        const bool close = std::fabs(a[i] - e[i]) <= atol + rtol * std::fabs(e[i]);
        if (!close && !(std::isnan(a[i]) && std::isnan(e[i]))) {
            return ::testing::AssertionFailure() << "element " << i << ": " << a[i] << " != " << e[i];
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace mlxtest

#include "tests/TestSupport/NumpyReference.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "tests/TestSupport/TempDir.hpp"

namespace testsupport {

namespace mlx = platform::mlx;

mlx::MLXArray numpyReference(const std::string& script, const std::string& caseName, const mlx::WeightMap& inputs,
                             const std::map<std::string, std::string>& settings) {
    TempDir folder;
    mlx::saveSafetensors(folder / "in.safetensors", inputs, settings);
    std::string command = "/usr/bin/python3 " + std::string(QUILLARY_SOURCE_DIR) + "/" + script + " " + caseName +
                          " " + (folder / "in.safetensors").string() + " " + (folder / "out.safetensors").string();
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return mlx::loadSafetensors(folder / "out.safetensors").at("expected");
}

float maxDifference(const mlx::MLXArray& a, const mlx::MLXArray& b) {
    EXPECT_EQ(a.shape(), b.shape());
    std::vector<float> left = a.toVector<float>(), right = b.toVector<float>();
    float worst = 0;
    for (std::size_t i = 0; i < left.size() && i < right.size(); ++i) worst = std::max(worst, std::abs(left[i] - right[i]));
    return worst;
}

}  // namespace testsupport

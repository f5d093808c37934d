#include "tests/SpeechVAD/NumpyReference.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "tests/TestSupport/TempDir.hpp"

namespace speechvad::testing {

namespace mlx = platform::mlx;

mlx::MLXArray numpyReference(const std::string& caseName, const mlx::WeightMap& inputs) {
    testsupport::TempDir folder;
    mlx::saveSafetensors(folder / "in.safetensors", inputs);
    std::string command = "/usr/bin/python3 " + std::string(QUILLARY_SOURCE_DIR) + "/tests/SpeechVAD/references.py " +
                          caseName + " " + (folder / "in.safetensors").string() + " " +
                          (folder / "out.safetensors").string();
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

}  // namespace speechvad::testing

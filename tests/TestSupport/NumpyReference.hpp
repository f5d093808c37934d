#pragma once

#include <map>
#include <string>

#include "Platform/MLX/IO/Safetensors.hpp"

namespace testsupport {

// The expected output of one case of a reference script (a path below the
// source tree), which numpy computes from the same inputs at test time.
platform::mlx::MLXArray numpyReference(const std::string& script, const std::string& caseName,
                                       const platform::mlx::WeightMap& inputs,
                                       const std::map<std::string, std::string>& settings = {});

// Largest absolute difference of two float arrays of one shape.
float maxDifference(const platform::mlx::MLXArray& a, const platform::mlx::MLXArray& b);

}  // namespace testsupport

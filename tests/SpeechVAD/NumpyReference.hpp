#pragma once

#include <string>

#include "Platform/MLX/IO/Safetensors.hpp"

namespace speechvad::testing {

// The expected output of one case of tests/SpeechVAD/references.py, which
// numpy computes from the same inputs at test time.
platform::mlx::MLXArray numpyReference(const std::string& caseName, const platform::mlx::WeightMap& inputs);

// Largest absolute difference of two float arrays of one shape.
float maxDifference(const platform::mlx::MLXArray& a, const platform::mlx::MLXArray& b);

}  // namespace speechvad::testing

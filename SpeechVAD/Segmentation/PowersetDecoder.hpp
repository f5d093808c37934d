#pragma once

#include "Platform/MLX/MLXArray.hpp"

namespace speechvad::PowersetDecoder {

// Powerset class probabilities [B, frames, 7] (none, A, B, C, AB, AC, BC)
// to the probability that each of A, B, C is active: [B, frames, 3].
platform::mlx::MLXArray speakerProbabilities(const platform::mlx::MLXArray& probabilities);

}  // namespace speechvad::PowersetDecoder

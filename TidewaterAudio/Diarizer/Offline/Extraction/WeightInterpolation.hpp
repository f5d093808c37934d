#pragma once

#include <cstdint>
#include <vector>

namespace tidewater::WeightInterpolation {

// Linear resampling of frame weights in which the outer edges of the two
// grids coincide: output cell i reads input position (i + 0.5) · in / out − 0.5.
struct InterpolationCoefficients {
    // Both lengths at least 1.
    InterpolationCoefficients(std::int64_t inputLength, std::int64_t outputLength);

    // Input of more than maxSourceIndex values; an empty input gives an empty output.
    std::vector<float> interpolate(const std::vector<float>& input) const;

    std::vector<std::int64_t> lowerIndices;
    std::vector<std::int64_t> upperIndices;
    std::vector<float> lowerWeights;
    std::vector<float> upperWeights;
    std::int64_t maxSourceIndex = 0;
    std::int64_t outputLength = 0;
};

}  // namespace tidewater::WeightInterpolation

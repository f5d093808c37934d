#pragma once

#include <vector>

namespace tidewater {

// Single-precision vector operations shared by the clustering paths.
class VDSPOperations {
public:
    // The vector over its Euclidean norm (at least 1e-12), so a zero vector
    // stays zero; NaN or infinite entries give NaN.
    static std::vector<float> l2Normalize(const std::vector<float>& vector);

    // ln Σ e^x, shifted by the largest value so large inputs do not
    // overflow; −∞ for no values, NaN for any NaN or +∞ or only −∞.
    static float logSumExp(const std::vector<float>& values);
};

}  // namespace tidewater

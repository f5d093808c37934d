#include "TidewaterAudio/Diarizer/Utils/VDSPOperations.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

#include "Platform/Accelerate/Dot.hpp"
#include "Platform/Accelerate/VectorMath.hpp"

namespace tidewater {

std::vector<float> VDSPOperations::l2Normalize(const std::vector<float>& vector) {
    if (vector.empty()) return {};
    const auto count = static_cast<std::int64_t>(vector.size());
    const float norm = std::sqrt(platform::accelerate::dot(vector.data(), vector.data(), count));
    const float divisor = (norm > 1e-12f || std::isnan(norm)) ? norm : 1e-12f;
    const float scale = 1.0f / divisor;
    // A plain loop: BLAS scaling by zero writes zeros over infinities.
    std::vector<float> normalized(vector.size());
    for (std::size_t i = 0; i < vector.size(); ++i) normalized[i] = vector[i] * scale;
    return normalized;
}

float VDSPOperations::logSumExp(const std::vector<float>& values) {
    if (values.empty()) return -std::numeric_limits<float>::infinity();
    float largest = values.front();
    for (float value : values) {
        if (value > largest) largest = value;
    }
    std::vector<float> shifted(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) shifted[i] = values[i] + -largest;
    platform::accelerate::vexp(shifted.data(), shifted.data(), static_cast<std::int64_t>(shifted.size()));
    const float sum = std::accumulate(shifted.begin(), shifted.end(), 0.0f);
    return largest + std::log(sum);
}

}  // namespace tidewater

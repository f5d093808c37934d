#include "Platform/Accelerate/SoftmaxParts.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::accelerate {

void joinSoftmaxParts(const SoftmaxPart* parts, std::int64_t count, std::int64_t width, AllHidden allHidden,
                      float* out) {
    constexpr float hidden = -std::numeric_limits<float>::infinity();
    float largest = hidden;
    for (std::int64_t p = 0; p < count; ++p) largest = std::max(largest, parts[p].largest);
    if (largest == hidden) {
        std::fill(out, out + width, allHidden == AllHidden::zeros ? 0.0f : std::numeric_limits<float>::quiet_NaN());
        return;
    }
    std::fill(out, out + width, 0.0f);
    float total = 0;
    for (std::int64_t p = 0; p < count; ++p) {
        if (parts[p].largest == hidden) continue;  // adds nothing
        const float factor = std::exp(parts[p].largest - largest);
        total += factor * parts[p].total;
        for (std::int64_t c = 0; c < width; ++c) out[c] += factor * parts[p].weighed[c];
    }
    const float inverse = 1.0f / total;
    for (std::int64_t c = 0; c < width; ++c) out[c] *= inverse;
}

}  // namespace platform::accelerate

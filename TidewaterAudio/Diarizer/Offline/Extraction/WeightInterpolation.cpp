#include "TidewaterAudio/Diarizer/Offline/Extraction/WeightInterpolation.hpp"

#include <algorithm>
#include <cmath>

namespace tidewater::WeightInterpolation {

InterpolationCoefficients::InterpolationCoefficients(std::int64_t inputLength, std::int64_t outputLength)
    : outputLength(outputLength) {
    const float scale = static_cast<float>(outputLength) / static_cast<float>(inputLength);
    const std::int64_t last = inputLength - 1;
    const auto count = static_cast<std::size_t>(outputLength);
    lowerIndices.resize(count);
    upperIndices.resize(count);
    lowerWeights.resize(count);
    upperWeights.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        float p = (static_cast<float>(i) + 0.5f) / scale - 0.5f;
        if (p <= 0) p = 0;
        if (p > static_cast<float>(last)) p = static_cast<float>(last);
        const auto lower = static_cast<std::int64_t>(std::floor(p));
        const std::int64_t upper = std::min(lower + 1, last);
        const float fraction = p - static_cast<float>(lower);
        lowerIndices[i] = lower;
        upperIndices[i] = upper;
        lowerWeights[i] = 1.0f - fraction;
        upperWeights[i] = fraction;
        maxSourceIndex = std::max(maxSourceIndex, upper);
    }
}

std::vector<float> InterpolationCoefficients::interpolate(const std::vector<float>& input) const {
    if (input.empty()) return {};
    std::vector<float> output(static_cast<std::size_t>(outputLength));
    for (std::size_t i = 0; i < output.size(); ++i) {
        output[i] = input[static_cast<std::size_t>(lowerIndices[i])] * lowerWeights[i] +
                    input[static_cast<std::size_t>(upperIndices[i])] * upperWeights[i];
    }
    return output;
}

}  // namespace tidewater::WeightInterpolation

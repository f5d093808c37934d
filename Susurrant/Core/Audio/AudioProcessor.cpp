#include "Susurrant/Core/Audio/AudioProcessor.hpp"

#include <algorithm>

#include "HollowfenCore/Logging/Logging.hpp"

namespace susurrant {

using hollowfen::Logging;
using platform::coreml::MLMultiArray;
using platform::coreml::MLMultiArrayDataType;

std::optional<MLMultiArray> AudioProcessor::padOrTrimAudio(const std::vector<float>& samples, std::int64_t startAt,
                                                           std::int64_t toLength, bool) {
    auto count = static_cast<std::int64_t>(samples.size());
    if (startAt < 0 || startAt >= count) {
        Logging::error("startIndex is outside the buffer size");
        return std::nullopt;
    }
    MLMultiArray window({toLength}, MLMultiArrayDataType::float32);
    std::int64_t copied = std::min(startAt + toLength, count) - startAt;
    auto* values = static_cast<float*>(window.dataPointer());
    std::copy(samples.begin() + startAt, samples.begin() + startAt + copied, values);
    return window;
}

std::optional<MLMultiArray> AudioProcessor::padOrTrim(const std::vector<float>& samples, std::int64_t startAt,
                                                      std::int64_t toLength) const {
    return padOrTrimAudio(samples, startAt, toLength);
}

}  // namespace susurrant

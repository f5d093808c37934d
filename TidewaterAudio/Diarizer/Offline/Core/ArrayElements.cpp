#include "TidewaterAudio/Diarizer/Offline/Core/ArrayElements.hpp"

namespace tidewater {

std::vector<float> floatElements(const platform::coreml::MLMultiArray& array) {
    const std::int64_t count = array.count();
    if (array.dataType() == platform::coreml::MLMultiArrayDataType::float32 && array.isContiguous()) {
        const auto* data = static_cast<const float*>(array.dataPointer());
        return std::vector<float>(data, data + count);
    }
    std::vector<float> values(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) values[static_cast<std::size_t>(i)] = static_cast<float>(array.value(i));
    return values;
}

}  // namespace tidewater

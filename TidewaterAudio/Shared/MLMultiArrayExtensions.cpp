#include "TidewaterAudio/Shared/MLMultiArrayExtensions.hpp"

#include <algorithm>
#include <cstdint>

namespace tidewater {

void reset(const platform::coreml::MLMultiArray& array, double value) {
    const std::int64_t count = array.count();
    switch (array.dataType()) {
        case platform::coreml::MLMultiArrayDataType::float32: {
            auto* elements = static_cast<float*>(array.dataPointer());
            std::fill(elements, elements + count, static_cast<float>(value));
            break;
        }
        case platform::coreml::MLMultiArrayDataType::int32: {
            auto* elements = static_cast<std::int32_t*>(array.dataPointer());
            std::fill(elements, elements + count, static_cast<std::int32_t>(value));
            break;
        }
        default: break;
    }
}

}  // namespace tidewater

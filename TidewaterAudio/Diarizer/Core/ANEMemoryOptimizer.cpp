#include "TidewaterAudio/Diarizer/Core/ANEMemoryOptimizer.hpp"

namespace tidewater {

platform::coreml::MLMultiArray ANEMemoryOptimizer::getPooledBuffer(const std::string& key,
                                                                   const std::vector<std::int64_t>& shape,
                                                                   platform::coreml::MLMultiArrayDataType dataType) {
    std::lock_guard lock(bufferLock_);
    const auto found = bufferPool_.find(key);
    if (found != bufferPool_.end() && found->second.shape() == shape && found->second.dataType() == dataType) {
        return found->second;
    }
    platform::coreml::MLMultiArray array(shape, dataType);
    bufferPool_.insert_or_assign(key, array);
    return array;
}

}  // namespace tidewater

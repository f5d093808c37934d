#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/CoreML/MLMultiArray.hpp"

namespace tidewater {

// A pool of model input arrays by name, so that repeated predictions write
// into the same storage instead of allocating per call.
class ANEMemoryOptimizer {
public:
    // The pooled array for the key when its shape and type match; otherwise
    // a new zero-filled one that replaces it. Callers share and overwrite it.
    platform::coreml::MLMultiArray getPooledBuffer(const std::string& key, const std::vector<std::int64_t>& shape,
                                                   platform::coreml::MLMultiArrayDataType dataType);

private:
    std::mutex bufferLock_;
    std::map<std::string, platform::coreml::MLMultiArray> bufferPool_;
};

}  // namespace tidewater

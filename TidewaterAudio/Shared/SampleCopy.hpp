#pragma once

#include <cstdint>

namespace tidewater {

// The copy rule both sample sources share.
void copySampleRange(const float* samples, std::int64_t sampleCount, float* destination, std::int64_t offset,
                     std::int64_t count);

}  // namespace tidewater

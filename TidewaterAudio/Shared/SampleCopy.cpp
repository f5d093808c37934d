#include "TidewaterAudio/Shared/SampleCopy.hpp"

#include <algorithm>
#include <cstring>

namespace tidewater {

void copySampleRange(const float* samples, std::int64_t sampleCount, float* destination, std::int64_t offset,
                     std::int64_t count) {
    if (count <= 0 || sampleCount <= 0) return;
    const std::int64_t start = std::max<std::int64_t>(offset, 0);
    if (start >= sampleCount) return;
    const std::int64_t copied = std::min(count, sampleCount - start);
    std::memcpy(destination, samples + start, static_cast<std::size_t>(copied) * sizeof(float));
}

}  // namespace tidewater

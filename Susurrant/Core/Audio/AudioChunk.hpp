#pragma once

#include <cstdint>
#include <vector>

namespace susurrant {

// A stretch of the recording and where it starts in the whole sample array.
struct AudioChunk {
    std::int64_t seekOffsetIndex = 0;
    std::vector<float> audioSamples;
};

}  // namespace susurrant

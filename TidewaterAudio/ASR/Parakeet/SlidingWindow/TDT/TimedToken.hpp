#pragma once

#include <cstdint>

namespace tidewater {

// One decoded token of a chunk, on the time line of the whole audio.
struct TimedToken {
    std::int64_t token;
    // Encoder frame (1280 samples, 0.08 s).
    std::int64_t timestamp;
    float confidence;
    // Frames, 0 when the decoder gave none.
    std::int64_t duration;
    bool operator==(const TimedToken&) const = default;
};

}  // namespace tidewater

#pragma once

#include <cstdint>

namespace tidewater {

// One planned chunk start.
struct ChunkStartDecision {
    // Where the chunk's new audio begins, in samples.
    std::int64_t start;
    // The chunk may be decoded with a warm-up prefix of the audio before it.
    bool useWarmupPrefix;
    bool operator==(const ChunkStartDecision&) const = default;
};

}  // namespace tidewater

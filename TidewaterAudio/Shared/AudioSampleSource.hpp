#pragma once

#include <cstdint>

namespace tidewater {

// Mono samples read on demand, from memory or from a mapped file.
class AudioSampleSource {
public:
    virtual ~AudioSampleSource() = default;
    virtual std::int64_t sampleCount() const = 0;
    // Copies min(count, sampleCount − offset) samples from `offset` (a
    // negative offset counts as 0); the rest of `destination` is untouched.
    virtual void copySamples(float* destination, std::int64_t offset, std::int64_t count) const = 0;
};

}  // namespace tidewater

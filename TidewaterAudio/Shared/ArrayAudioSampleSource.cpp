#include "TidewaterAudio/Shared/ArrayAudioSampleSource.hpp"

#include "TidewaterAudio/Shared/SampleCopy.hpp"

namespace tidewater {

void ArrayAudioSampleSource::copySamples(float* destination, std::int64_t offset, std::int64_t count) const {
    copySampleRange(samples_.data(), sampleCount(), destination, offset, count);
}

}  // namespace tidewater

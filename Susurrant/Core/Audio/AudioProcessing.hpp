#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/AVAudio/AVAudioPCMBuffer.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Susurrant/Core/Audio/WaveformImage.hpp"

namespace susurrant {

// The seam through which the pipeline reaches audio; callers may put their
// own implementation in its place.
class AudioProcessing {
public:
    virtual ~AudioProcessing() = default;

    // One model window of samples from `startAt`, zero-padded.
    virtual std::optional<platform::coreml::MLMultiArray> padOrTrim(const std::vector<float>& samples, std::int64_t startAt,
                                                                    std::int64_t toLength) const = 0;
    // Ends any live recording; an audio stage without capture has none.
    virtual void stopRecording() {}

    // The whole file at 16 kHz mono with all channels summed; blocks the
    // calling thread. Throws WhisperError.
    static platform::avaudio::AVAudioPCMBuffer loadAudioAsync(const std::string& path);
    static std::optional<WaveformImage> createWaveformImage(const std::vector<float>& samples, double width, double height) {
        return WaveformImage::fromSamples(samples, width, height);
    }
};

}  // namespace susurrant

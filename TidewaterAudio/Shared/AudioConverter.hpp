#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "Platform/AVAudio/AVAudioFormat.hpp"
#include "Platform/AVAudio/AVAudioPCMBuffer.hpp"
#include "TidewaterAudio/Shared/AppLogger.hpp"
#include "TidewaterAudio/Shared/AudioConverterError.hpp"

namespace tidewater {

// Turns audio files, PCM buffers and sample arrays into mono float samples
// at one target rate (16 kHz unless asked otherwise). One- and two-channel
// input goes through the platform converter at its highest quality; three or
// more channels are averaged and linearly interpolated. Holds no state after
// construction, so one converter may serve several threads.
class AudioConverter {
public:
    // No format means 32-bit float, 16000 Hz, mono, non-interleaved.
    explicit AudioConverter(std::optional<platform::avaudio::AVAudioFormat> targetFormat = std::nullopt,
                            bool debug = false);
    explicit AudioConverter(double sampleRate, bool debug = false);

    const platform::avaudio::AVAudioFormat& targetFormat() const { return targetFormat_; }

    // File errors of the audio layer (AVAudioError) pass through unchanged;
    // audio longer than a day fails with conversionFailed.
    std::vector<float> resampleAudioFile(const std::filesystem::path& url) const;
    std::vector<float> resampleBuffer(const platform::avaudio::AVAudioPCMBuffer& buffer) const;
    std::vector<float> resample(std::span<const float> samples, double sampleRate) const;

private:
    bool isTargetFormat(const platform::avaudio::AVAudioFormat& format) const;
    std::vector<float> convertBuffer(const platform::avaudio::AVAudioPCMBuffer& buffer,
                                     const platform::avaudio::AVAudioFormat& format) const;
    std::vector<float> linearResample(const platform::avaudio::AVAudioPCMBuffer& buffer,
                                      const platform::avaudio::AVAudioFormat& format) const;
    std::vector<float> extractMonoFloat32(const platform::avaudio::AVAudioPCMBuffer& buffer) const;
    std::vector<float> resampleWithAVAudio(std::span<const float> samples, double from, double to) const;

    AppLogger logger_{"AudioConverter"};
    platform::avaudio::AVAudioFormat targetFormat_;
    bool debug_;
};

}  // namespace tidewater

#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "Platform/AVAudio/AVAudioTypes.hpp"

namespace platform::avaudio {

// A PCM layout: sample type, rate, channel count and whether the channels
// share one interleaved block. Like the platform's, building one can fail
// (no channels, a rate that is not a positive finite number), so the
// factories answer nothing instead of throwing.
class AVAudioFormat {
public:
    static constexpr AVAudioChannelCount maximumChannelCount = 64;
    static constexpr double maximumSampleRate = 1'536'000.0;

    static std::optional<AVAudioFormat> make(AVAudioCommonFormat commonFormat, double sampleRate,
                                             AVAudioChannelCount channels, bool interleaved);
    // Float32, non-interleaved.
    static std::optional<AVAudioFormat> standardFormat(double sampleRate, AVAudioChannelCount channels);

    AVAudioCommonFormat commonFormat() const { return commonFormat_; }
    double sampleRate() const { return sampleRate_; }
    AVAudioChannelCount channelCount() const { return channelCount_; }
    bool isInterleaved() const { return interleaved_; }
    bool isStandard() const;
    // Bytes of one frame of one channel block: all channels when interleaved,
    // one channel otherwise; 0 for otherFormat.
    std::size_t bytesPerFrame() const;
    std::size_t bytesPerSample() const;
    // "2 ch, 44100 Hz, Float32, deinterleaved"
    std::string description() const;

    bool operator==(const AVAudioFormat&) const = default;

private:
    AVAudioFormat(AVAudioCommonFormat commonFormat, double sampleRate, AVAudioChannelCount channels, bool interleaved);

    AVAudioCommonFormat commonFormat_;
    double sampleRate_;
    AVAudioChannelCount channelCount_;
    bool interleaved_;
};

}  // namespace platform::avaudio

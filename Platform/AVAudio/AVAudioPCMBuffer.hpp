#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "Platform/AVAudio/AVAudioFormat.hpp"
#include "Platform/AVAudio/AVAudioTypes.hpp"

namespace platform::avaudio {

// PCM samples in one format: room for frameCapacity frames, of which the
// first frameLength are valid. Non-interleaved formats have one block per
// channel; interleaved ones one block holding all channels (stride =
// channel count). Only the accessor of the format's sample type answers
// pointers; the others answer nullptr, as the platform's do.
class AVAudioPCMBuffer {
public:
    // Refuses an encoded (otherFormat) layout and sizes beyond maximumBytes.
    static std::optional<AVAudioPCMBuffer> make(const AVAudioFormat& format, AVAudioFrameCount frameCapacity);
    static constexpr std::size_t maximumBytes = std::size_t{1} << 34;

    AVAudioPCMBuffer(const AVAudioPCMBuffer& other);
    AVAudioPCMBuffer& operator=(const AVAudioPCMBuffer& other);
    AVAudioPCMBuffer(AVAudioPCMBuffer&&) noexcept = default;
    AVAudioPCMBuffer& operator=(AVAudioPCMBuffer&&) noexcept = default;

    const AVAudioFormat& format() const { return format_; }
    AVAudioFrameCount frameCapacity() const { return frameCapacity_; }
    AVAudioFrameCount frameLength() const { return frameLength_; }
    // Throws AVAudioError (bufferTooLarge) beyond the capacity.
    void setFrameLength(AVAudioFrameCount frameLength);
    std::size_t stride() const;

    float* const* floatChannelData() { return pointers(floatChannels_); }
    const float* const* floatChannelData() const { return pointers(floatChannels_); }
    double* const* doubleChannelData() { return pointers(doubleChannels_); }
    std::int16_t* const* int16ChannelData() { return pointers(int16Channels_); }
    const std::int16_t* const* int16ChannelData() const { return pointers(int16Channels_); }
    std::int32_t* const* int32ChannelData() { return pointers(int32Channels_); }

    // Sample c of frame f as a float in [-1, 1), whatever the layout.
    float sampleAsFloat(AVAudioChannelCount channel, AVAudioFrameCount frame) const;
    void setSampleFromFloat(AVAudioChannelCount channel, AVAudioFrameCount frame, float value);

private:
    AVAudioPCMBuffer(const AVAudioFormat& format, AVAudioFrameCount frameCapacity);
    void bindChannels();

    template <typename T>
    static T* const* pointers(const std::vector<T*>& channels) {
        return channels.empty() ? nullptr : channels.data();
    }

    AVAudioFormat format_;
    AVAudioFrameCount frameCapacity_;
    AVAudioFrameCount frameLength_ = 0;
    std::vector<double> storage_;  // double-typed so every sample type is aligned
    std::vector<float*> floatChannels_;
    std::vector<double*> doubleChannels_;
    std::vector<std::int16_t*> int16Channels_;
    std::vector<std::int32_t*> int32Channels_;
};

}  // namespace platform::avaudio

#include "Platform/AVAudio/AVAudioPCMBuffer.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "Platform/AVAudio/AVAudioError.hpp"

namespace platform::avaudio {

namespace {

std::size_t samplesPerBlock(const AVAudioFormat& format, AVAudioFrameCount frameCapacity) {
    return std::size_t{frameCapacity} * (format.isInterleaved() ? format.channelCount() : 1);
}

std::size_t blockCount(const AVAudioFormat& format) { return format.isInterleaved() ? 1 : format.channelCount(); }

std::int32_t floatToInteger(float value, double scale, double low, double high) {
    if (std::isnan(value)) return 0;
    return static_cast<std::int32_t>(std::clamp(std::nearbyint(double{value} * scale), low, high));
}

}  // namespace

AVAudioPCMBuffer::AVAudioPCMBuffer(const AVAudioFormat& format, AVAudioFrameCount frameCapacity)
    : format_(format), frameCapacity_(frameCapacity) {
    std::size_t bytes = samplesPerBlock(format, frameCapacity) * blockCount(format) * format.bytesPerSample();
    storage_.resize((bytes + sizeof(double) - 1) / sizeof(double));
    bindChannels();
}

std::optional<AVAudioPCMBuffer> AVAudioPCMBuffer::make(const AVAudioFormat& format, AVAudioFrameCount frameCapacity) {
    if (format.commonFormat() == AVAudioCommonFormat::otherFormat) return std::nullopt;
    std::size_t bytes = samplesPerBlock(format, frameCapacity) * blockCount(format) * format.bytesPerSample();
    if (bytes > maximumBytes) return std::nullopt;
    return AVAudioPCMBuffer(format, frameCapacity);
}

AVAudioPCMBuffer::AVAudioPCMBuffer(const AVAudioPCMBuffer& other)
    : format_(other.format_),
      frameCapacity_(other.frameCapacity_),
      frameLength_(other.frameLength_),
      storage_(other.storage_) {
    bindChannels();
}

AVAudioPCMBuffer& AVAudioPCMBuffer::operator=(const AVAudioPCMBuffer& other) {
    if (this == &other) return *this;
    format_ = other.format_;
    frameCapacity_ = other.frameCapacity_;
    frameLength_ = other.frameLength_;
    storage_ = other.storage_;
    bindChannels();
    return *this;
}

void AVAudioPCMBuffer::bindChannels() {
    floatChannels_.clear();
    doubleChannels_.clear();
    int16Channels_.clear();
    int32Channels_.clear();
    auto* base = reinterpret_cast<unsigned char*>(storage_.data());
    std::size_t blockBytes = samplesPerBlock(format_, frameCapacity_) * format_.bytesPerSample();
    for (std::size_t block = 0; block < blockCount(format_); ++block) {
        unsigned char* start = base + block * blockBytes;
        switch (format_.commonFormat()) {
            case AVAudioCommonFormat::pcmFormatFloat32:
                floatChannels_.push_back(reinterpret_cast<float*>(start));
                break;
            case AVAudioCommonFormat::pcmFormatFloat64:
                doubleChannels_.push_back(reinterpret_cast<double*>(start));
                break;
            case AVAudioCommonFormat::pcmFormatInt16:
                int16Channels_.push_back(reinterpret_cast<std::int16_t*>(start));
                break;
            case AVAudioCommonFormat::pcmFormatInt32:
                int32Channels_.push_back(reinterpret_cast<std::int32_t*>(start));
                break;
            case AVAudioCommonFormat::otherFormat: break;
        }
    }
}

void AVAudioPCMBuffer::setFrameLength(AVAudioFrameCount frameLength) {
    if (frameLength > frameCapacity_) {
        throw AVAudioError(AVAudioError::Code::bufferTooLarge,
                           fmt::format("A frame length of {} exceeds the buffer's capacity of {} frames; make a "
                                       "larger buffer.",
                                       frameLength, frameCapacity_));
    }
    frameLength_ = frameLength;
}

std::size_t AVAudioPCMBuffer::stride() const { return format_.isInterleaved() ? format_.channelCount() : 1; }

float AVAudioPCMBuffer::sampleAsFloat(AVAudioChannelCount channel, AVAudioFrameCount frame) const {
    std::size_t block = format_.isInterleaved() ? 0 : channel;
    std::size_t index = format_.isInterleaved() ? std::size_t{frame} * stride() + channel : frame;
    switch (format_.commonFormat()) {
        case AVAudioCommonFormat::pcmFormatFloat32: return floatChannels_[block][index];
        case AVAudioCommonFormat::pcmFormatFloat64: return static_cast<float>(doubleChannels_[block][index]);
        case AVAudioCommonFormat::pcmFormatInt16: return static_cast<float>(int16Channels_[block][index]) / 32768.0f;
        case AVAudioCommonFormat::pcmFormatInt32:
            return static_cast<float>(static_cast<double>(int32Channels_[block][index]) / 2147483648.0);
        case AVAudioCommonFormat::otherFormat: break;
    }
    return 0.0f;
}

void AVAudioPCMBuffer::setSampleFromFloat(AVAudioChannelCount channel, AVAudioFrameCount frame, float value) {
    std::size_t block = format_.isInterleaved() ? 0 : channel;
    std::size_t index = format_.isInterleaved() ? std::size_t{frame} * stride() + channel : frame;
    switch (format_.commonFormat()) {
        case AVAudioCommonFormat::pcmFormatFloat32: floatChannels_[block][index] = value; break;
        case AVAudioCommonFormat::pcmFormatFloat64: doubleChannels_[block][index] = value; break;
        case AVAudioCommonFormat::pcmFormatInt16:
            int16Channels_[block][index] = static_cast<std::int16_t>(floatToInteger(value, 32768.0, -32768.0, 32767.0));
            break;
        case AVAudioCommonFormat::pcmFormatInt32:
            int32Channels_[block][index] = floatToInteger(value, 2147483648.0, -2147483648.0, 2147483647.0);
            break;
        case AVAudioCommonFormat::otherFormat: break;
    }
}

}  // namespace platform::avaudio

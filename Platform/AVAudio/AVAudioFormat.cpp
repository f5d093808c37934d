#include "Platform/AVAudio/AVAudioFormat.hpp"

#include <cmath>

#include <fmt/format.h>

namespace platform::avaudio {

namespace {

const char* commonFormatName(AVAudioCommonFormat format) {
    switch (format) {
        case AVAudioCommonFormat::pcmFormatFloat32: return "Float32";
        case AVAudioCommonFormat::pcmFormatFloat64: return "Float64";
        case AVAudioCommonFormat::pcmFormatInt16: return "Int16";
        case AVAudioCommonFormat::pcmFormatInt32: return "Int32";
        case AVAudioCommonFormat::otherFormat: break;
    }
    return "encoded";
}

}  // namespace

AVAudioFormat::AVAudioFormat(AVAudioCommonFormat commonFormat, double sampleRate, AVAudioChannelCount channels,
                             bool interleaved)
    : commonFormat_(commonFormat), sampleRate_(sampleRate), channelCount_(channels), interleaved_(interleaved) {}

std::optional<AVAudioFormat> AVAudioFormat::make(AVAudioCommonFormat commonFormat, double sampleRate,
                                                 AVAudioChannelCount channels, bool interleaved) {
    if (!std::isfinite(sampleRate) || sampleRate <= 0.0 || sampleRate > maximumSampleRate) return std::nullopt;
    if (channels == 0 || channels > maximumChannelCount) return std::nullopt;
    // One channel has nothing to interleave; the platform reports it as not interleaved.
    return AVAudioFormat(commonFormat, sampleRate, channels, interleaved && channels > 1);
}

std::optional<AVAudioFormat> AVAudioFormat::standardFormat(double sampleRate, AVAudioChannelCount channels) {
    return make(AVAudioCommonFormat::pcmFormatFloat32, sampleRate, channels, false);
}

bool AVAudioFormat::isStandard() const {
    return commonFormat_ == AVAudioCommonFormat::pcmFormatFloat32 && !interleaved_;
}

std::size_t AVAudioFormat::bytesPerSample() const {
    switch (commonFormat_) {
        case AVAudioCommonFormat::pcmFormatFloat32: return 4;
        case AVAudioCommonFormat::pcmFormatFloat64: return 8;
        case AVAudioCommonFormat::pcmFormatInt16: return 2;
        case AVAudioCommonFormat::pcmFormatInt32: return 4;
        case AVAudioCommonFormat::otherFormat: break;
    }
    return 0;
}

std::size_t AVAudioFormat::bytesPerFrame() const {
    return interleaved_ ? bytesPerSample() * channelCount_ : bytesPerSample();
}

std::string AVAudioFormat::description() const {
    return fmt::format("{} ch, {} Hz, {}, {}", channelCount_, sampleRate_, commonFormatName(commonFormat_),
                       interleaved_ ? "interleaved" : "deinterleaved");
}

}  // namespace platform::avaudio

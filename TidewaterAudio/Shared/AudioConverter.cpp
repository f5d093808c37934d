#include "TidewaterAudio/Shared/AudioConverter.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "Platform/AVAudio/AVAudioConverter.hpp"
#include "Platform/AVAudio/AVAudioFile.hpp"
#include "TidewaterAudio/Shared/AudioLimits.hpp"

namespace tidewater {

namespace av = platform::avaudio;

namespace {

constexpr av::AVAudioFrameCount drainFrames = 4096;

av::AVAudioFormat monoFloat(double sampleRate) {
    auto format = av::AVAudioFormat::make(av::AVAudioCommonFormat::pcmFormatFloat32, sampleRate, 1, false);
    if (!format) throw AudioConverterError::failedToCreateSourceFormat();
    return *format;
}

av::AVAudioPCMBuffer makeBuffer(const av::AVAudioFormat& format, av::AVAudioFrameCount capacity) {
    auto buffer = av::AVAudioPCMBuffer::make(format, capacity);
    if (!buffer) throw AudioConverterError::failedToCreateBuffer();
    return std::move(*buffer);
}

void appendChannelZero(std::vector<float>& samples, const av::AVAudioPCMBuffer& buffer) {
    const float* const* channels = buffer.floatChannelData();
    if (channels == nullptr || buffer.frameLength() == 0) return;
    samples.insert(samples.end(), channels[0], channels[0] + buffer.frameLength());
}

av::AVAudioConverterOutputStatus convertInto(av::AVAudioConverter& converter, av::AVAudioPCMBuffer& output,
                                             const av::AVAudioConverterInputBlock& input) {
    std::optional<av::AVAudioError> error;
    const auto status = converter.convert(output, error, input);
    if (status == av::AVAudioConverterOutputStatus::error) {
        throw AudioConverterError::conversionFailed(error ? std::optional<std::string>(error->what()) : std::nullopt);
    }
    return status;
}

av::AVAudioFrameCount frameCount(std::size_t count) {
    if (count > std::numeric_limits<av::AVAudioFrameCount>::max()) throw AudioConverterError::failedToCreateBuffer();
    return static_cast<av::AVAudioFrameCount>(count);
}

// One rate conversion over a mono signal handed over block by block, so a
// long file never needs its source-rate samples in memory at once.
class MonoResampler {
public:
    MonoResampler(double from, double to)
        : input_(monoFloat(from)), output_(monoFloat(to)), converter_(av::AVAudioConverter::make(input_, output_)) {
        if (!converter_) throw AudioConverterError::failedToCreateConverter();
        converter_->setSampleRateConverterAlgorithm(av::AVSampleRateConverterAlgorithm_Mastering);
        converter_->setSampleRateConverterQuality(127);
    }

    void push(const std::vector<float>& block, std::vector<float>& result) {
        if (block.empty()) return;
        av::AVAudioPCMBuffer buffer = makeBuffer(input_, frameCount(block.size()));
        buffer.setFrameLength(frameCount(block.size()));
        std::copy(block.begin(), block.end(), buffer.floatChannelData()[0]);
        bool supplied = false;
        const av::AVAudioConverterInputBlock input = [&](av::AVAudioPacketCount,
                                                         av::AVAudioConverterInputStatus& status) {
            status = supplied ? av::AVAudioConverterInputStatus::noDataNow : av::AVAudioConverterInputStatus::haveData;
            const av::AVAudioPCMBuffer* handed = supplied ? nullptr : &buffer;
            supplied = true;
            return handed;
        };
        while (convertInto(*converter_, output(), input) != av::AVAudioConverterOutputStatus::inputRanDry) {
            appendChannelZero(result, *outputBuffer_);
        }
    }

    void finish(std::vector<float>& result) {
        const av::AVAudioConverterInputBlock ended = [](av::AVAudioPacketCount,
                                                        av::AVAudioConverterInputStatus& status) {
            status = av::AVAudioConverterInputStatus::endOfStream;
            return static_cast<const av::AVAudioPCMBuffer*>(nullptr);
        };
        av::AVAudioConverterOutputStatus status;
        do {
            status = convertInto(*converter_, output(), ended);
            if (status != av::AVAudioConverterOutputStatus::endOfStream && outputBuffer_->frameLength() == 0) {
                throw AudioConverterError::conversionFailed("the converter stopped before the end of the audio");
            }
            appendChannelZero(result, *outputBuffer_);
        } while (status != av::AVAudioConverterOutputStatus::endOfStream);
    }

private:
    av::AVAudioPCMBuffer& output() {
        if (!outputBuffer_) outputBuffer_ = makeBuffer(output_, 16384);
        return *outputBuffer_;
    }

    av::AVAudioFormat input_;
    av::AVAudioFormat output_;
    std::optional<av::AVAudioConverter> converter_;
    std::optional<av::AVAudioPCMBuffer> outputBuffer_;
};

}  // namespace

AudioConverter::AudioConverter(std::optional<av::AVAudioFormat> targetFormat, bool debug)
    : targetFormat_(targetFormat ? *targetFormat : monoFloat(16000)), debug_(debug) {}

AudioConverter::AudioConverter(double sampleRate, bool debug) : targetFormat_(monoFloat(sampleRate)), debug_(debug) {}

bool AudioConverter::isTargetFormat(const av::AVAudioFormat& format) const {
    return format.sampleRate() == targetFormat_.sampleRate() && format.channelCount() == targetFormat_.channelCount() &&
           format.commonFormat() == targetFormat_.commonFormat() &&
           format.isInterleaved() == targetFormat_.isInterleaved();
}

std::vector<float> AudioConverter::resampleBuffer(const av::AVAudioPCMBuffer& buffer) const {
    if (!isTargetFormat(buffer.format())) return convertBuffer(buffer, targetFormat_);
    std::vector<float> samples;
    appendChannelZero(samples, buffer);
    return samples;
}

std::vector<float> AudioConverter::convertBuffer(const av::AVAudioPCMBuffer& buffer,
                                                 const av::AVAudioFormat& format) const {
    if (buffer.format().channelCount() >= 3) return linearResample(buffer, format);
    auto converter = av::AVAudioConverter::make(buffer.format(), format);
    if (!converter) throw AudioConverterError::failedToCreateConverter();
    converter->setSampleRateConverterAlgorithm(av::AVSampleRateConverterAlgorithm_Mastering);
    converter->setSampleRateConverterQuality(127);

    const double capacity = std::ceil(format.sampleRate() / buffer.format().sampleRate() * buffer.frameLength());
    if (capacity > std::numeric_limits<av::AVAudioFrameCount>::max()) throw AudioConverterError::failedToCreateBuffer();
    std::vector<float> samples;
    samples.reserve(static_cast<std::size_t>(capacity));
    // A zero-frame input still gets a one-frame buffer to convert into.
    av::AVAudioPCMBuffer first =
        makeBuffer(format, std::max<av::AVAudioFrameCount>(1, static_cast<av::AVAudioFrameCount>(capacity)));
    const auto input = av::singleBufferInput(buffer);
    convertInto(*converter, first, input);
    appendChannelZero(samples, first);

    // Frames the converter held back after the first call.
    av::AVAudioConverterOutputStatus status;
    do {
        av::AVAudioPCMBuffer more = makeBuffer(format, drainFrames);
        status = convertInto(*converter, more, input);
        if (status != av::AVAudioConverterOutputStatus::endOfStream && more.frameLength() == 0) {
            throw AudioConverterError::conversionFailed("the converter stopped before the end of the audio");
        }
        appendChannelZero(samples, more);
    } while (status != av::AVAudioConverterOutputStatus::endOfStream);

    if (debug_) {
        logger_.debug(fmt::format("Audio conversion: {} samples \u2192 {} samples, ratio: {}", buffer.frameLength(),
                                  samples.size(),
                                  static_cast<double>(samples.size()) / static_cast<double>(buffer.frameLength())));
    }
    return samples;
}

std::vector<float> AudioConverter::linearResample(const av::AVAudioPCMBuffer& buffer,
                                                  const av::AVAudioFormat& format) const {
    const float* const* channels = buffer.floatChannelData();
    if (channels == nullptr) throw AudioConverterError::failedToCreateBuffer();
    const av::AVAudioChannelCount channelCount = buffer.format().channelCount();
    const bool interleaved = buffer.format().isInterleaved();
    const std::size_t stride = buffer.stride();
    const std::size_t frames = buffer.frameLength();
    std::vector<float> mix(frames);
    const float scale = 1.0f / static_cast<float>(channelCount);
    for (std::size_t i = 0; i < frames; ++i) {
        float sum = 0.0f;
        for (av::AVAudioChannelCount c = 0; c < channelCount; ++c) {
            sum += interleaved ? channels[0][i * stride + c] : channels[c][i];
        }
        mix[i] = scale * sum;
    }
    const double inputRate = buffer.format().sampleRate();
    const double outputRate = format.sampleRate();
    if (inputRate == outputRate) return mix;

    const double step = inputRate / outputRate;
    std::vector<float> output(static_cast<std::size_t>(static_cast<double>(frames) / step), 0.0f);
    for (std::size_t i = 0; i < output.size(); ++i) {
        const double position = step * static_cast<double>(i);
        const auto index = static_cast<std::size_t>(position);
        const auto fraction = static_cast<float>(position - static_cast<double>(index));
        if (index + 1 < frames) {
            output[i] = mix[index] * (1.0f - fraction) + mix[index + 1] * fraction;
        } else if (index + 1 == frames) {
            output[i] = mix[index];
        }
    }
    if (debug_) {
        logger_.debug(fmt::format("Manual resampling: {} channels \u2192 mono, {:.1f}Hz \u2192 {:.1f}Hz", channelCount,
                                  inputRate, outputRate));
    }
    return output;
}

std::vector<float> AudioConverter::extractMonoFloat32(const av::AVAudioPCMBuffer& buffer) const {
    if (buffer.frameLength() == 0) return {};
    const av::AVAudioFormat& format = buffer.format();
    std::vector<float> samples;
    if (format.channelCount() == 1 && format.commonFormat() == av::AVAudioCommonFormat::pcmFormatFloat32 &&
        !format.isInterleaved()) {
        appendChannelZero(samples, buffer);
        return samples;
    }
    const av::AVAudioFormat mono = monoFloat(format.sampleRate());
    auto converter = av::AVAudioConverter::make(format, mono);
    if (!converter) throw AudioConverterError::failedToCreateConverter();
    av::AVAudioPCMBuffer output = makeBuffer(mono, buffer.frameCapacity());
    convertInto(*converter, output, av::singleBufferInput(buffer));
    appendChannelZero(samples, output);
    return samples;
}

std::vector<float> AudioConverter::resampleWithAVAudio(std::span<const float> samples, double from, double to) const {
    const av::AVAudioFormat source = monoFloat(from);
    const av::AVAudioFrameCount count = frameCount(samples.size());
    av::AVAudioPCMBuffer buffer = makeBuffer(source, count);
    buffer.setFrameLength(count);
    std::copy(samples.begin(), samples.end(), buffer.floatChannelData()[0]);
    return convertBuffer(buffer, monoFloat(to));
}

std::vector<float> AudioConverter::resample(std::span<const float> samples, double sampleRate) const {
    if (samples.empty()) return {};
    if (sampleRate == targetFormat_.sampleRate()) return std::vector<float>(samples.begin(), samples.end());
    return resampleWithAVAudio(samples, sampleRate, targetFormat_.sampleRate());
}

std::vector<float> AudioConverter::resampleAudioFile(const std::filesystem::path& url) const {
    av::AVAudioFile file(url);
    const av::AVAudioFormat format = file.processingFormat();
    const auto rate = static_cast<std::int64_t>(format.sampleRate());
    const auto limit = static_cast<std::int64_t>(maximumAudioFileSeconds * format.sampleRate());
    const double ratio = targetFormat_.sampleRate() / format.sampleRate();
    std::optional<MonoResampler> resampler;
    if (format.sampleRate() != targetFormat_.sampleRate())
        resampler.emplace(format.sampleRate(), targetFormat_.sampleRate());
    std::vector<float> samples;
    samples.reserve(static_cast<std::size_t>(std::clamp<std::int64_t>(file.length(), 0, limit) * ratio) + 16384);
    const auto blockSize = static_cast<av::AVAudioFrameCount>(rate > 4096 ? rate : 4096);
    std::int64_t read = 0;
    while (file.framePosition() < file.length()) {
        const auto frames =
            static_cast<av::AVAudioFrameCount>(std::min<std::int64_t>(file.length() - file.framePosition(), blockSize));
        av::AVAudioPCMBuffer block = makeBuffer(format, frames);
        file.read(block, frames);
        if (block.frameLength() == 0) break;
        read += block.frameLength();
        if (read > limit) {
            throw AudioConverterError::conversionFailed(
                fmt::format("{} holds more than {:.0f} hours of audio", url.string(), maximumAudioFileSeconds / 3600));
        }
        std::vector<float> mono = extractMonoFloat32(block);
        if (resampler) {
            resampler->push(mono, samples);
        } else {
            samples.insert(samples.end(), mono.begin(), mono.end());
        }
    }
    if (read == 0) return {};
    if (resampler) resampler->finish(samples);
    return samples;
}

}  // namespace tidewater

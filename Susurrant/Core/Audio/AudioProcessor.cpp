#include "Susurrant/Core/Audio/AudioProcessor.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <thread>

#include <fmt/format.h>

#include "HollowfenCore/Logging/Logging.hpp"
#include "Platform/AVAudio/AVAudioError.hpp"
#include "Susurrant/Core/Audio/AudioBufferAppending.hpp"
#include "Susurrant/Utilities/NumberText.hpp"
#include "Susurrant/Utilities/WhisperError.hpp"

namespace susurrant {

using hollowfen::Logging;
using platform::avaudio::AVAudioChannelCount;
using platform::avaudio::AVAudioCommonFormat;
using platform::avaudio::AVAudioConverter;
using platform::avaudio::AVAudioConverterInputStatus;
using platform::avaudio::AVAudioConverterOutputStatus;
using platform::avaudio::AVAudioError;
using platform::avaudio::AVAudioFormat;
using platform::avaudio::AVAudioFrameCount;
using platform::avaudio::AVAudioFramePosition;
using platform::coreml::MLMultiArray;
using platform::coreml::MLMultiArrayDataType;
using Buffer = AudioProcessor::Buffer;

namespace {

void requireExisting(const std::string& path) {
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored)) throw WhisperError::loadAudioFailed("Resource path does not exist " + path);
}

// Downloaded media may be damaged or not audio at all: that is a failure to
// load, never a crash.
AudioProcessor::File openFile(const std::string& path) {
    try {
        return AudioProcessor::File(path, AVAudioCommonFormat::pcmFormatFloat32, false);
    } catch (const AVAudioError& error) {
        throw WhisperError::loadAudioFailed(std::string("Failed to read audio file: ") + error.what());
    }
}

void logDetails(const char* what, double rate, AVAudioChannelCount channels, AVAudioFramePosition frames) {
    Logging::debug(fmt::format("{} details - Sample Rate: {} Hz, Channel Count: {}, Frame Length: {}, Duration: {}s", what,
                               doubleText(rate), channels, frames, doubleText(static_cast<double>(frames) / rate)));
}

// The frames [start, end) a time range names in a file, refused when the
// range is backwards, starts before the file or past its end, or is wider
// than one buffer can hold.
std::pair<AVAudioFramePosition, AVAudioFramePosition> frameRange(const AudioProcessor::File& file, double rate,
                                                                 std::optional<double> startTime,
                                                                 std::optional<double> endTime) {
    AVAudioFramePosition length = file.length();
    double startFrames = startTime.value_or(0) * rate;
    double endFrames = endTime ? std::min(*endTime * rate, static_cast<double>(length)) : static_cast<double>(length);
    if (!(startFrames >= 0) || !(startFrames <= endFrames)) {
        throw WhisperError::loadAudioFailed(fmt::format(
            "Cannot load {} from {} s to {} s: the start must lie between 0 and the end of the range and of the file "
            "({} s).",
            file.url().string(), startTime.value_or(0), endTime ? doubleText(*endTime) : std::string("the end"),
            doubleText(static_cast<double>(length) / rate)));
    }
    auto start = static_cast<AVAudioFramePosition>(startFrames);
    auto end = static_cast<AVAudioFramePosition>(endFrames);
    if (end - start > std::numeric_limits<AVAudioFrameCount>::max()) {
        throw WhisperError::loadAudioFailed("Cannot load " + file.url().string() +
                                            ": the range is longer than one buffer holds; load it in shorter pieces.");
    }
    return {start, end};
}

}  // namespace

Buffer AudioProcessor::loadAudio(const std::string& path, const ChannelMode& channelMode, std::optional<double> startTime,
                                 std::optional<double> endTime, std::optional<AVAudioFrameCount> maxReadFrameSize) {
    requireExisting(path);
    File file = openFile(path);
    return loadAudio(file, channelMode, startTime, endTime, maxReadFrameSize);
}

Buffer AudioProcessor::loadAudio(File& file, const ChannelMode& channelMode, std::optional<double> startTime,
                                 std::optional<double> endTime, std::optional<AVAudioFrameCount> maxReadFrameSize) {
    double rate = file.fileFormat().sampleRate();
    AVAudioChannelCount channels = file.fileFormat().channelCount();
    auto [startFrame, endFrame] = frameRange(file, rate, startTime, endTime);
    auto frameCount = static_cast<AVAudioFrameCount>(endFrame - startFrame);
    std::optional<Buffer> result;
    try {
        file.setFramePosition(startFrame);
        if (rate == 16000 && channels == 1) {
            result = Buffer::make(file.processingFormat(), frameCount);
            if (!result) throw WhisperError::loadAudioFailed("Unable to create audio buffer");
            file.read(*result, frameCount);
        } else {
            result = resampleAudio(file, 16000, 1, channelMode, frameCount,
                                   maxReadFrameSize.value_or(defaultMaxReadFrameSize));
            if (!result) throw WhisperError::loadAudioFailed("Failed to process audio buffer");
        }
    } catch (const AVAudioError& error) {
        throw WhisperError::loadAudioFailed(std::string("Failed to read audio file: ") + error.what());
    }
    logDetails("Audio source", rate, channels, file.length());
    logDetails("Audio buffer", result->format().sampleRate(), result->format().channelCount(), result->frameLength());
    Logging::logCurrentMemoryUsage("After loadAudio function");
    return std::move(*result);
}

std::optional<Buffer> AudioProcessor::resampleAudio(File& file, double toSampleRate, AVAudioChannelCount channelCount,
                                                    const ChannelMode& channelMode,
                                                    std::optional<AVAudioFrameCount> frameCount,
                                                    AVAudioFrameCount maxReadFrameSize) {
    double inputRate = file.fileFormat().sampleRate();
    AVAudioFramePosition startPosition = file.framePosition();
    AVAudioFramePosition framesToRead = frameCount ? static_cast<AVAudioFramePosition>(*frameCount) : file.length();
    AVAudioFramePosition endPosition = std::min(startPosition + framesToRead, file.length());
    auto outputFormat = AVAudioFormat::standardFormat(toSampleRate, channelCount);
    if (!outputFormat) {
        Logging::error("Failed to create output audio format");
        return std::nullopt;
    }
    Logging::debug("Resampling " + twoDecimals(static_cast<double>(framesToRead) / inputRate) + " seconds of audio");
    auto capacity = static_cast<AVAudioFrameCount>(static_cast<double>(framesToRead) / inputRate * toSampleRate);
    auto output = Buffer::make(*outputFormat, capacity);
    auto block = Buffer::make(file.processingFormat(), maxReadFrameSize);
    if (!output || !block || maxReadFrameSize == 0) {
        Logging::error("Failed to create output buffer");
        return std::nullopt;
    }
    while (file.framePosition() < endPosition) {
        AVAudioFramePosition position = file.framePosition();
        auto thisBlock = static_cast<AVAudioFrameCount>(std::min<AVAudioFramePosition>(maxReadFrameSize, endPosition - position));
        Logging::debug("Resampling " + twoDecimals(static_cast<double>(position) / inputRate) + "s - " +
                       twoDecimals(static_cast<double>(position + thisBlock) / inputRate) + "s");
        try {
            file.read(*block, thisBlock);
        } catch (const AVAudioError& error) {
            Logging::error(std::string("Error reading audio file: ") + error.what());
            return std::nullopt;
        }
        // A file shorter than it claimed has nothing more to give.
        if (block->frameLength() == 0) break;
        auto mono = convertToMono(*block, channelMode);
        if (!mono) {
            Logging::error("Failed to process audio channels");
            return std::nullopt;
        }
        auto converted = resampleAudio(*mono, outputFormat->sampleRate(), outputFormat->channelCount());
        if (!converted) {
            Logging::error("Failed to resample audio chunk");
            return std::nullopt;
        }
        if (!appendContents(*output, *converted, 0, converted->frameLength())) {
            Logging::error("Failed to append audio chunk");
            return std::nullopt;
        }
    }
    return output;
}

std::optional<Buffer> AudioProcessor::convertToMono(const Buffer& buffer, const ChannelMode& mode) {
    AVAudioChannelCount n = buffer.format().channelCount();
    AVAudioFrameCount frames = buffer.frameLength();
    if (n < 2) return buffer;
    if (!buffer.floatChannelData()) {
        Logging::error("Buffer did not contain floatChannelData.");
        return std::nullopt;
    }
    auto monoFormat = AVAudioFormat::make(AVAudioCommonFormat::pcmFormatFloat32, buffer.format().sampleRate(), 1, false);
    if (!monoFormat) {
        Logging::error("Failed to create AVAudioFormat object.");
        return std::nullopt;
    }
    auto mono = Buffer::make(*monoFormat, buffer.frameCapacity());
    if (!mono) {
        Logging::error("Failed to create mono buffer.");
        return std::nullopt;
    }
    mono->setFrameLength(frames);
    float* out = mono->floatChannelData()[0];
    std::fill(out, out + frames, 0.0f);
    // Channels are read by stride so interleaved blocks mix the same way.
    auto stride = static_cast<std::ptrdiff_t>(buffer.stride());
    auto channelSample = [&](AVAudioChannelCount channel, AVAudioFrameCount frame) {
        return buffer.format().isInterleaved() ? buffer.floatChannelData()[0][frame * stride + channel]
                                               : buffer.floatChannelData()[channel][frame];
    };
    if (mode.kind() == ChannelMode::Kind::specificChannel) {
        auto k = mode.channel();
        auto channel = static_cast<AVAudioChannelCount>(k < 0 || k >= static_cast<std::int64_t>(n) ? 0 : k);
        for (AVAudioFrameCount f = 0; f < frames; ++f) out[f] = channelSample(channel, f);
        return mono;
    }
    std::vector<AVAudioChannelCount> chosen;
    if (mode.channels() && !mode.channels()->empty()) {
        for (auto index : *mode.channels()) {
            if (index >= 0 && index < static_cast<std::int64_t>(n)) chosen.push_back(static_cast<AVAudioChannelCount>(index));
        }
        if (chosen.empty()) {
            for (AVAudioFrameCount f = 0; f < frames; ++f) out[f] = channelSample(0, f);
            Logging::debug("No valid channel indices provided, defaulting to first channel");
            return mono;
        }
    } else {
        for (AVAudioChannelCount c = 0; c < n; ++c) chosen.push_back(c);
    }
    float peak = 0;
    for (auto channel : chosen) {
        for (AVAudioFrameCount f = 0; f < frames; ++f) peak = std::max(peak, std::fabs(channelSample(channel, f)));
    }
    for (auto channel : chosen) {
        for (AVAudioFrameCount f = 0; f < frames; ++f) out[f] += channelSample(channel, f);
    }
    float sumPeak = 0;
    for (AVAudioFrameCount f = 0; f < frames; ++f) sumPeak = std::max(sumPeak, std::fabs(out[f]));
    float scale = peak / (sumPeak > 0.0001f ? sumPeak : 0.0001f);
    for (AVAudioFrameCount f = 0; f < frames; ++f) out[f] *= scale;
    return mono;
}

std::optional<Buffer> AudioProcessor::resampleAudio(const Buffer& buffer, double toSampleRate,
                                                    AVAudioChannelCount channelCount) {
    auto outputFormat = AVAudioFormat::standardFormat(toSampleRate, channelCount);
    if (!outputFormat) {
        Logging::error("Failed to create output audio format");
        return std::nullopt;
    }
    auto converter = AVAudioConverter::make(buffer.format(), *outputFormat);
    if (!converter) {
        Logging::error("Failed to create audio converter");
        return std::nullopt;
    }
    try {
        return resampleBuffer(buffer, *converter);
    } catch (const WhisperError& error) {
        Logging::error(std::string("Failed to resample buffer: ") + error.what());
        return std::nullopt;
    }
}

Buffer AudioProcessor::resampleBuffer(const Buffer& buffer, AVAudioConverter& converter) {
    double capacity = converter.outputFormat().sampleRate() * static_cast<double>(buffer.frameLength()) /
                      converter.inputFormat().sampleRate();
    if (capacity != std::floor(capacity)) {
        double rounded = std::max(1.0, std::nearbyint(capacity));
        Logging::debug("Rounding buffer frame capacity from " + doubleText(capacity) + " to " + doubleText(rounded) +
                       " to better fit new sample rate");
        capacity = rounded;
    }
    std::optional<Buffer> output;
    if (capacity <= static_cast<double>(std::numeric_limits<AVAudioFrameCount>::max())) {
        output = Buffer::make(converter.outputFormat(), static_cast<AVAudioFrameCount>(capacity));
    }
    if (!output) throw WhisperError::audioProcessingFailed("Failed to create converted buffer");
    // The block goes in once; after it the stream has ended, so the
    // resampler gives out what it still holds instead of being fed the
    // same block again.
    bool given = false;
    std::optional<AVAudioError> error;
    auto status = converter.convert(*output, error, [&](auto, AVAudioConverterInputStatus& inputStatus) -> const Buffer* {
        if (given || buffer.frameLength() == 0) {
            inputStatus = AVAudioConverterInputStatus::endOfStream;
            return nullptr;
        }
        given = true;
        inputStatus = AVAudioConverterInputStatus::haveData;
        return &buffer;
    });
    if (status == AVAudioConverterOutputStatus::error && error) {
        throw WhisperError::audioProcessingFailed(std::string("Error converting audio: ") + error->what());
    }
    return std::move(*output);
}

std::vector<float> AudioProcessor::convertBufferToArray(Buffer& buffer, std::int64_t chunkSize) {
    if (!buffer.floatChannelData()) return {};
    auto step = static_cast<AVAudioFrameCount>(std::clamp<std::int64_t>(chunkSize, 1, std::numeric_limits<AVAudioFrameCount>::max()));
    AVAudioFrameCount length = buffer.frameLength();
    float* channel = buffer.floatChannelData()[0];
    auto stride = static_cast<std::ptrdiff_t>(buffer.stride());
    std::vector<float> samples;
    samples.reserve(length);
    for (AVAudioFrameCount start = 0; start < length; start += std::min(step, length - start)) {
        AVAudioFrameCount count = std::min(step, length - start);
        for (AVAudioFrameCount f = start; f < start + count; ++f) {
            samples.push_back(channel[f * stride]);
            channel[f * stride] = 0.0f;
        }
    }
    return samples;
}

std::vector<float> AudioProcessor::loadAudioAsFloatArray(const std::string& path, const ChannelMode& channelMode,
                                                         std::optional<double> startTime, std::optional<double> endTime) {
    requireExisting(path);
    File file = openFile(path);
    double duration = static_cast<double>(file.length()) / file.fileFormat().sampleRate();
    double current = startTime.value_or(0);
    double end = std::min(endTime.value_or(duration), duration);
    if (!(current >= 0) || current > end) {
        throw WhisperError::loadAudioFailed(fmt::format(
            "Cannot load {} from {} s: the start must lie between 0 and the end ({} s).", path, doubleText(current),
            doubleText(end)));
    }
    std::vector<float> samples;
    while (current < end) {
        double pieceEnd = std::min(current + pieceSeconds, end);
        // Each piece's buffers go before the next piece is read.
        {
            Buffer piece = loadAudio(file, channelMode, current, pieceEnd, std::nullopt);
            auto pieceSamples = convertBufferToArray(piece, 1024);
            samples.insert(samples.end(), pieceSamples.begin(), pieceSamples.end());
        }
        current = pieceEnd;
    }
    return samples;
}

std::vector<Outcome<std::vector<float>>> AudioProcessor::loadAudio(const std::vector<std::string>& paths,
                                                                   const ChannelMode& channelMode) {
    std::vector<std::optional<Outcome<std::vector<float>>>> slots(paths.size());
    {
        std::vector<std::jthread> workers;
        workers.reserve(paths.size());
        for (std::size_t i = 0; i < paths.size(); ++i) {
            workers.emplace_back([&, i] {
                try {
                    slots[i] = Outcome<std::vector<float>>::success(loadAudioAsFloatArray(paths[i], channelMode));
                } catch (...) {
                    slots[i] = Outcome<std::vector<float>>::failure(std::current_exception());
                }
            });
        }
    }
    std::vector<Outcome<std::vector<float>>> outcomes;
    outcomes.reserve(paths.size());
    for (auto& slot : slots) outcomes.push_back(std::move(*slot));
    return outcomes;
}

std::optional<MLMultiArray> AudioProcessor::padOrTrimAudio(const std::vector<float>& samples, std::int64_t startAt,
                                                           std::int64_t toLength, bool) {
    auto count = static_cast<std::int64_t>(samples.size());
    if (startAt < 0 || startAt >= count) {
        Logging::error("startIndex is outside the buffer size");
        return std::nullopt;
    }
    MLMultiArray window({toLength}, MLMultiArrayDataType::float32);
    std::int64_t copied = std::min(startAt + toLength, count) - startAt;
    auto* values = static_cast<float*>(window.dataPointer());
    std::copy(samples.begin() + startAt, samples.begin() + startAt + copied, values);
    return window;
}

std::optional<MLMultiArray> AudioProcessor::padOrTrim(const std::vector<float>& samples, std::int64_t startAt,
                                                      std::int64_t toLength) const {
    return padOrTrimAudio(samples, startAt, toLength);
}

}  // namespace susurrant

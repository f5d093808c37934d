#include "AudioCommon/Audio/AudioFileLoader.hpp"

#include <string>
#include <string_view>

#include <cmath>
#include <limits>
#include <optional>

#include "AudioCommon/Audio/AudioLoadError.hpp"
#include "Platform/AVAudio/AVAudioConverter.hpp"
#include "Platform/AVAudio/AVAudioFile.hpp"
#include "Platform/AVAudio/AVAudioPCMBuffer.hpp"
#include "Platform/Files/FileIO.hpp"

namespace audiocommon::AudioFileLoader {
namespace {

std::uint32_t read32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

std::uint16_t read16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::vector<float> firstChannel(std::string_view body, std::uint16_t channels) {
    const std::size_t frames = body.size() / (2u * channels);
    std::vector<float> samples(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        samples[i] = static_cast<float>(static_cast<std::int16_t>(read16(body, 2u * channels * i))) / 32768.0f;
    }
    return samples;
}

namespace av = platform::avaudio;

constexpr std::uint64_t kFrameLimit = std::uint64_t{1} << 32;

std::optional<std::vector<std::vector<float>>> convertDrained(av::AVAudioConverter& converter,
                                                              const av::AVAudioPCMBuffer& source,
                                                              const av::AVAudioFormat& targetFormat,
                                                              std::uint64_t inputFrames, double ratio, int channels) {
    const double estimate = std::ceil(ratio * static_cast<double>(inputFrames));
    if (estimate < 0 || estimate + 4096 >= static_cast<double>(kFrameLimit)) return std::nullopt;
    auto capacity = static_cast<av::AVAudioFrameCount>(estimate + 4096);
    auto output = av::AVAudioPCMBuffer::make(targetFormat, capacity);
    if (!output) return std::nullopt;
    std::vector<std::vector<float>> lists(static_cast<std::size_t>(channels));
    for (auto& list : lists) list.reserve(capacity);
    const av::AVAudioConverterInputBlock input = av::singleBufferInput(source);
    while (true) {
        output->setFrameLength(0);
        std::optional<av::AVAudioError> error;
        const auto status = converter.convert(*output, error, input);
        const av::AVAudioFrameCount produced = output->frameLength();
        if (produced > 0 && output->floatChannelData()) {
            for (int c = 0; c < channels; ++c) {
                const float* data = output->floatChannelData()[c];
                lists[static_cast<std::size_t>(c)].insert(lists[static_cast<std::size_t>(c)].end(), data, data + produced);
            }
        }
        if (status == av::AVAudioConverterOutputStatus::error || error) return std::nullopt;
        if (status == av::AVAudioConverterOutputStatus::endOfStream) break;
        if (produced == 0) return std::nullopt;
    }
    const double expected = std::round(ratio * static_cast<double>(inputFrames));
    if (!(expected > 0) || lists.front().empty()) return std::nullopt;
    for (auto& list : lists) list.resize(static_cast<std::size_t>(expected), 0.0f);
    return lists;
}

// Converts `channels` (all of one length n > 0) from one rate to another in one converter.
std::optional<std::vector<std::vector<float>>> convert(const std::vector<std::vector<float>>& channels,
                                                       std::int64_t from, std::int64_t to, ResampleQuality quality) {
    const auto count = static_cast<av::AVAudioChannelCount>(channels.size());
    const std::uint64_t n = channels.front().size();
    auto sourceFormat = av::AVAudioFormat::standardFormat(static_cast<double>(from), count);
    auto targetFormat = av::AVAudioFormat::standardFormat(static_cast<double>(to), count);
    if (!sourceFormat || !targetFormat || n >= kFrameLimit) return std::nullopt;
    auto converter = av::AVAudioConverter::make(*sourceFormat, *targetFormat);
    auto source = av::AVAudioPCMBuffer::make(*sourceFormat, static_cast<av::AVAudioFrameCount>(n));
    if (!converter || !source) return std::nullopt;
    if (quality == ResampleQuality::mastering) {
        converter->setSampleRateConverterAlgorithm(av::AVSampleRateConverterAlgorithm_Mastering);
        converter->setSampleRateConverterQuality(std::numeric_limits<std::int64_t>::max());
    }
    source->setFrameLength(static_cast<av::AVAudioFrameCount>(n));
    for (av::AVAudioChannelCount c = 0; c < count; ++c) {
        std::copy(channels[c].begin(), channels[c].end(), source->floatChannelData()[c]);
    }
    return convertDrained(*converter, *source, *targetFormat, n, static_cast<double>(to) / static_cast<double>(from),
                          static_cast<int>(count));
}

void checkRates(std::int64_t from, std::int64_t to) {
    if (from <= 0 || to <= 0) {
        throw AudioLoadError::resamplingFailed("rates must be positive, not " + std::to_string(from) + " and " +
                                               std::to_string(to) + " samples per second");
    }
}

struct FileChannels {
    std::vector<std::vector<float>> channels;
    std::int64_t sampleRate = 0;
};

FileChannels readWhole(const std::filesystem::path& url, std::size_t wanted) {
    av::AVAudioFile file(url);
    const av::AVAudioFormat& format = file.processingFormat();
    if (file.length() < 0 || static_cast<std::uint64_t>(file.length()) >= kFrameLimit) {
        throw AudioLoadError::bufferCreationFailed();
    }
    auto buffer = av::AVAudioPCMBuffer::make(format, static_cast<av::AVAudioFrameCount>(file.length()));
    if (!buffer) throw AudioLoadError::bufferCreationFailed();
    file.read(*buffer);
    if (!buffer->floatChannelData()) throw AudioLoadError::noFloatData();
    FileChannels result;
    result.sampleRate = static_cast<std::int64_t>(format.sampleRate());
    for (std::size_t c = 0; c < wanted; ++c) {
        const std::size_t source = std::min<std::size_t>(c, format.channelCount() - 1);
        const float* data = buffer->floatChannelData()[source];
        result.channels.emplace_back(data, data + buffer->frameLength());
    }
    return result;
}

}  // namespace

std::vector<float> resample(const std::vector<float>& samples, std::int64_t from, std::int64_t to,
                            ResampleQuality quality) {
    if (from == to || samples.empty()) return samples;
    checkRates(from, to);
    auto converted = convert({samples}, from, to, quality);
    if (!converted) {
        throw AudioLoadError::resamplingFailed(std::to_string(samples.size()) + " samples from " +
                                               std::to_string(from) + " to " + std::to_string(to) + " Hz");
    }
    return std::move(converted->front());
}

std::vector<std::vector<float>> resampleStereo(const std::vector<std::vector<float>>& channels, std::int64_t from,
                                               std::int64_t to, ResampleQuality quality) {
    if (channels.empty()) return {};
    const bool together = channels.size() == 2 && from != to && !channels[0].empty() &&
                          channels[0].size() == channels[1].size();
    if (together) {
        checkRates(from, to);
        if (auto converted = convert(channels, from, to, quality)) return std::move(*converted);
    }
    // Channels of different lengths, or a pair the two-channel converter
    // refused: each on its own, so none is left at the source rate.
    std::vector<std::vector<float>> result;
    for (const auto& channel : channels) result.push_back(resample(channel, from, to, quality));
    return result;
}

std::vector<float> load(const std::filesystem::path& url, std::int64_t targetSampleRate, ResampleQuality quality) {
    FileChannels file = readWhole(url, 1);
    if (file.sampleRate == targetSampleRate) return std::move(file.channels.front());
    return resample(file.channels.front(), file.sampleRate, targetSampleRate, quality);
}

std::vector<std::vector<float>> loadStereo(const std::filesystem::path& url, std::int64_t targetSampleRate,
                                           ResampleQuality quality) {
    FileChannels file = readWhole(url, 2);
    if (file.sampleRate == targetSampleRate) return std::move(file.channels);
    return resampleStereo(file.channels, file.sampleRate, targetSampleRate, quality);
}

WAVContents loadWAV(const std::filesystem::path& url) {
    const std::string bytes = platform::files::readFile(url);
    const std::string_view data = bytes;
    if (data.size() <= 44) throw AudioLoadError::invalidWAVFile();
    if (data.substr(0, 4) != "RIFF" || data.substr(8, 4) != "WAVE") throw AudioLoadError::invalidWAVFile();
    const std::uint16_t format = read16(data, 20);
    const std::uint16_t channels = read16(data, 22);
    const std::uint32_t sampleRate = read32(data, 24);
    const std::uint16_t bits = read16(data, 34);
    if (format != 1) throw AudioLoadError::unsupportedFormat("Not PCM format");
    if (channels == 0) throw AudioLoadError::invalidWAVFile();
    if (bits != 16) throw AudioLoadError::unsupportedFormat("Not 16-bit");

    // Sizes are 32-bit, so positions are computed in 64 bits and never wrap.
    std::uint64_t position = 36;
    while (position < data.size() - 8) {
        const std::string_view id = data.substr(position, 4);
        const std::uint64_t size = read32(data, position + 4);
        const std::uint64_t body = position + 8;
        if (id == "data") {
            if (body + size > data.size()) throw AudioLoadError::invalidWAVFile();
            return {firstChannel(data.substr(body, size), channels), sampleRate};
        }
        position = body + size + (size % 2);
        if (position > data.size()) throw AudioLoadError::invalidWAVFile();
    }
    throw AudioLoadError::invalidWAVFile();
}

}  // namespace audiocommon::AudioFileLoader

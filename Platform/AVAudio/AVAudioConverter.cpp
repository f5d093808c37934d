#include "Platform/AVAudio/AVAudioConverter.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fmt/format.h>
#include <soxr.h>

namespace platform::avaudio {

namespace {

AVAudioError conversionError(const AVAudioFormat& from, const AVAudioFormat& to, const std::string& why) {
    return AVAudioError(AVAudioError::Code::conversionFailed, fmt::format("Converting audio from {} to {} failed: {}",
                                                                          from.description(), to.description(), why));
}

bool isPCM(const AVAudioFormat& format) { return format.commonFormat() != AVAudioCommonFormat::otherFormat; }

}  // namespace

AVAudioConverterInputBlock singleBufferInput(const AVAudioPCMBuffer& buffer) {
    auto given = std::make_shared<bool>(false);
    return [&buffer, given](AVAudioPacketCount, AVAudioConverterInputStatus& status) -> const AVAudioPCMBuffer* {
        if (*given || buffer.frameLength() == 0) {
            status = AVAudioConverterInputStatus::endOfStream;
            return nullptr;
        }
        *given = true;
        status = AVAudioConverterInputStatus::haveData;
        return &buffer;
    };
}

void AVAudioConverter::SoxrDeleter::operator()(soxr* resampler) const { soxr_delete(resampler); }

AVAudioConverter::AVAudioConverter(const AVAudioFormat& from, const AVAudioFormat& to,
                                   std::unique_ptr<soxr, SoxrDeleter> resampler)
    : inputFormat_(from), outputFormat_(to), resampler_(std::move(resampler)), pending_(to.channelCount()) {}

AVAudioConverter::AVAudioConverter(AVAudioConverter&&) noexcept = default;
AVAudioConverter& AVAudioConverter::operator=(AVAudioConverter&&) noexcept = default;
AVAudioConverter::~AVAudioConverter() = default;

std::unique_ptr<soxr, AVAudioConverter::SoxrDeleter> AVAudioConverter::makeResampler(const AVAudioFormat& from,
                                                                                     const AVAudioFormat& to) {
    soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
    soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    soxr_t resampler =
        soxr_create(from.sampleRate(), to.sampleRate(), to.channelCount(), &error, &io, &quality, &runtime);
    if (error) {
        soxr_delete(resampler);
        return nullptr;
    }
    return std::unique_ptr<soxr, SoxrDeleter>(resampler);
}

std::optional<AVAudioConverter> AVAudioConverter::make(const AVAudioFormat& from, const AVAudioFormat& to) {
    if (!isPCM(from) || !isPCM(to)) return std::nullopt;
    std::unique_ptr<soxr, SoxrDeleter> resampler;
    if (from.sampleRate() != to.sampleRate()) {
        resampler = makeResampler(from, to);
        if (!resampler) return std::nullopt;
    }
    return AVAudioConverter(from, to, std::move(resampler));
}

void AVAudioConverter::reset() {
    for (auto& channel : pending_) channel.clear();
    pendingOffset_ = 0;
    inputEnded_ = false;
    finished_ = false;
    if (resampler_) soxr_clear(resampler_.get());
}

float AVAudioConverter::mappedSample(const AVAudioPCMBuffer& buffer, AVAudioChannelCount channel,
                                     AVAudioFrameCount frame) const {
    AVAudioChannelCount inputs = inputFormat_.channelCount();
    AVAudioChannelCount outputs = outputFormat_.channelCount();
    if (inputs == outputs) return buffer.sampleAsFloat(channel, frame);
    if (outputs == 1) {
        float sum = 0.0f;
        for (AVAudioChannelCount c = 0; c < inputs; ++c) sum += buffer.sampleAsFloat(c, frame);
        return sum / static_cast<float>(inputs);
    }
    if (inputs == 1) return buffer.sampleAsFloat(0, frame);
    return channel < inputs ? buffer.sampleAsFloat(channel, frame) : 0.0f;
}

void AVAudioConverter::take(const AVAudioPCMBuffer& buffer) {
    AVAudioFrameCount frames = buffer.frameLength();
    bool direct = inputFormat_.isStandard() && inputFormat_.channelCount() == outputFormat_.channelCount();
    for (AVAudioChannelCount c = 0; c < outputFormat_.channelCount(); ++c) {
        std::vector<float>& channel = pending_[c];
        std::size_t before = channel.size();
        channel.resize(before + frames);
        if (direct) {
            std::memcpy(channel.data() + before, buffer.floatChannelData()[c], frames * sizeof(float));
            continue;
        }
        for (AVAudioFrameCount f = 0; f < frames; ++f) channel[before + f] = mappedSample(buffer, c, f);
    }
}

AVAudioFrameCount AVAudioConverter::pendingFrames() const {
    return static_cast<AVAudioFrameCount>(pending_[0].size() - pendingOffset_);
}

void AVAudioConverter::consumePending(AVAudioFrameCount frames) {
    pendingOffset_ += frames;
    if (pendingOffset_ == pending_[0].size()) {
        for (auto& channel : pending_) channel.clear();
        pendingOffset_ = 0;
    }
}

AVAudioPacketCount AVAudioConverter::packetsFor(AVAudioFrameCount outputFrames) const {
    double frames = std::ceil(outputFrames * inputFormat_.sampleRate() / outputFormat_.sampleRate());
    return static_cast<AVAudioPacketCount>(std::clamp(frames, 1.0, 4294967295.0));
}

AVAudioFrameCount AVAudioConverter::produce(const std::vector<float*>& planes, AVAudioFrameCount filled,
                                            AVAudioFrameCount room) {
    AVAudioChannelCount channels = outputFormat_.channelCount();
    std::vector<float*> outputs(channels);
    for (AVAudioChannelCount c = 0; c < channels; ++c) outputs[c] = planes[c] + filled;
    AVAudioFrameCount available = pendingFrames();
    if (!resampler_) {
        AVAudioFrameCount count = std::min(available, room);
        // A stream that never had input has no pending storage to copy from.
        for (AVAudioChannelCount c = 0; count > 0 && c < channels; ++c) {
            std::memcpy(outputs[c], pending_[c].data() + pendingOffset_, count * sizeof(float));
        }
        consumePending(count);
        if (count == 0 && inputEnded_) finished_ = true;
        return count;
    }
    std::vector<const float*> inputs(channels);
    for (AVAudioChannelCount c = 0; c < channels; ++c) inputs[c] = pending_[c].data() + pendingOffset_;
    std::size_t used = 0;
    std::size_t made = 0;
    // With no input left after the end, a null input asks soxr to flush its tail.
    bool flushing = available == 0 && inputEnded_;
    soxr_error_t failure = soxr_process(resampler_.get(), flushing ? nullptr : inputs.data(), available, &used,
                                        outputs.data(), room, &made);
    if (failure) throw conversionError(inputFormat_, outputFormat_, fmt::format("soxr: {}", failure));
    consumePending(static_cast<AVAudioFrameCount>(used));
    if (flushing && made == 0) finished_ = true;
    if (!flushing && used == 0 && made == 0 && available > 0) {
        throw conversionError(inputFormat_, outputFormat_, "the resampler stopped taking input.");
    }
    return static_cast<AVAudioFrameCount>(made);
}

AVAudioConverterOutputStatus AVAudioConverter::convert(AVAudioPCMBuffer& output, std::optional<AVAudioError>& error,
                                                       const AVAudioConverterInputBlock& input) {
    error.reset();
    if (output.format() != outputFormat_) {
        error = conversionError(inputFormat_, outputFormat_,
                                fmt::format("the output buffer is in {}.", output.format().description()));
        return AVAudioConverterOutputStatus::error;
    }
    output.setFrameLength(0);
    AVAudioFrameCount capacity = output.frameCapacity();
    AVAudioChannelCount channels = outputFormat_.channelCount();
    std::vector<std::vector<float>> scratch;
    std::vector<float*> planes(channels);
    if (outputFormat_.isStandard()) {
        std::copy(output.floatChannelData(), output.floatChannelData() + channels, planes.begin());
    } else {
        scratch.assign(channels, std::vector<float>(capacity));
        for (AVAudioChannelCount c = 0; c < channels; ++c) planes[c] = scratch[c].data();
    }
    AVAudioFrameCount filled = 0;
    bool ranDry = false;
    try {
        while (filled < capacity && !finished_) {
            if (pendingFrames() == 0 && !inputEnded_) {
                auto status = AVAudioConverterInputStatus::endOfStream;
                const AVAudioPCMBuffer* buffer = input(packetsFor(capacity - filled), status);
                if (status == AVAudioConverterInputStatus::endOfStream) {
                    inputEnded_ = true;
                } else if (status == AVAudioConverterInputStatus::noDataNow || !buffer || buffer->frameLength() == 0) {
                    ranDry = true;
                    break;
                } else if (buffer->format() != inputFormat_) {
                    error = conversionError(inputFormat_, outputFormat_,
                                            fmt::format("an input buffer is in {}.", buffer->format().description()));
                    return AVAudioConverterOutputStatus::error;
                } else {
                    take(*buffer);
                }
            }
            filled += produce(planes, filled, capacity - filled);
        }
    } catch (const AVAudioError& failure) {
        error = failure;
        return AVAudioConverterOutputStatus::error;
    }
    for (std::size_t c = 0; c < scratch.size(); ++c) {
        for (AVAudioFrameCount f = 0; f < filled; ++f)
            output.setSampleFromFloat(static_cast<AVAudioChannelCount>(c), f, scratch[c][f]);
    }
    output.setFrameLength(filled);
    if (finished_) return AVAudioConverterOutputStatus::endOfStream;
    if (ranDry && filled == 0) return AVAudioConverterOutputStatus::inputRanDry;
    return AVAudioConverterOutputStatus::haveData;
}

}  // namespace platform::avaudio

#include "Platform/AVAudio/AVAudioFile.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "Platform/AVAudio/AVAudioError.hpp"
#include "Platform/AVAudio/MediaDecoder.hpp"

namespace platform::avaudio {

AVAudioFile::AVAudioFile(const std::filesystem::path& url)
    : AVAudioFile(url, AVAudioCommonFormat::pcmFormatFloat32, false) {}

AVAudioFile::AVAudioFile(const std::filesystem::path& url, AVAudioCommonFormat commonFormat, bool interleaved)
    : url_(url), decoder_(std::make_unique<MediaDecoder>(url)) {
    double rate = decoder_->sampleRate();
    AVAudioChannelCount channels = decoder_->channelCount();
    fileFormat_ = AVAudioFormat::make(decoder_->encodedCommonFormat(), rate, channels, decoder_->encodedInterleaved());
    if (commonFormat != AVAudioCommonFormat::otherFormat) {
        processingFormat_ = AVAudioFormat::make(commonFormat, rate, channels, interleaved);
    }
    if (!fileFormat_ || !processingFormat_) {
        throw AVAudioError(AVAudioError::Code::invalidFormat,
                           fmt::format("Cannot read audio from {}: {} channels at {} Hz cannot be delivered as PCM; "
                                       "convert the file to WAV first.",
                                       url.string(), channels, rate));
    }
    if (auto declared = decoder_->declaredLength()) {
        length_ = *declared;
    } else {
        length_ = decoder_->countToEnd();
        decoder_->seek(0);
    }
}

AVAudioFile::~AVAudioFile() = default;
AVAudioFile::AVAudioFile(AVAudioFile&&) noexcept = default;
AVAudioFile& AVAudioFile::operator=(AVAudioFile&&) noexcept = default;

AVAudioFramePosition AVAudioFile::framePosition() const { return decoder_->position(); }

void AVAudioFile::setFramePosition(AVAudioFramePosition position) {
    if (position < 0 || position > length_) {
        throw AVAudioError(AVAudioError::Code::positionOutOfRange,
                           fmt::format("Cannot read audio from {}: frame {} lies outside its {} frames; start "
                                       "between 0 and the end.",
                                       url_.string(), position, length_));
    }
    decoder_->seek(position);
}

void AVAudioFile::read(AVAudioPCMBuffer& buffer) { read(buffer, buffer.frameCapacity()); }

void AVAudioFile::read(AVAudioPCMBuffer& buffer, AVAudioFrameCount frames) {
    if (buffer.format() != *processingFormat_) {
        throw AVAudioError(AVAudioError::Code::formatMismatch,
                           fmt::format("Cannot read {} into a buffer of {}; the buffer must be in the file's "
                                       "processing format, {}.",
                                       url_.string(), buffer.format().description(), processingFormat_->description()));
    }
    if (frames > buffer.frameCapacity()) {
        throw AVAudioError(AVAudioError::Code::bufferTooLarge,
                           fmt::format("Cannot read {} frames into a buffer of {} frames; make a larger buffer.",
                                       frames, buffer.frameCapacity()));
    }
    if (processingFormat_->isStandard()) {
        float* const* channels = buffer.floatChannelData();
        std::vector<float*> pointers(channels, channels + processingFormat_->channelCount());
        buffer.setFrameLength(decoder_->read(pointers, frames));
    } else {
        readConverted(buffer, frames);
    }
    if (buffer.frameLength() < frames) {
        length_ = decoder_->position();
    } else {
        length_ = std::max(length_, decoder_->position());
    }
}

void AVAudioFile::readConverted(AVAudioPCMBuffer& buffer, AVAudioFrameCount frames) {
    AVAudioChannelCount channelCount = processingFormat_->channelCount();
    std::vector<std::vector<float>> planes(channelCount, std::vector<float>(frames));
    std::vector<float*> pointers;
    for (auto& plane : planes) pointers.push_back(plane.data());
    AVAudioFrameCount got = decoder_->read(pointers, frames);
    for (AVAudioChannelCount c = 0; c < channelCount; ++c) {
        for (AVAudioFrameCount f = 0; f < got; ++f) buffer.setSampleFromFloat(c, f, planes[c][f]);
    }
    buffer.setFrameLength(got);
}

}  // namespace platform::avaudio

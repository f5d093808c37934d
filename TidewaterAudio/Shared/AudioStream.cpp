#include "TidewaterAudio/Shared/AudioStream.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "TidewaterAudio/Shared/AudioConverter.hpp"

namespace tidewater {

namespace {

std::int64_t samplesIn(double seconds, double sampleRate) { return std::llround(seconds * sampleRate); }

}  // namespace

AudioStream::AudioStream(double chunkDuration, std::optional<double> chunkSkip, double streamStartTime,
                         AudioStreamChunkingStrategy chunkingStrategy, AudioStreamStartupStrategy startupStrategy,
                         double sampleRate, std::optional<double> bufferCapacitySeconds)
    : sampleRate_(sampleRate),
      chunkDuration_(chunkDuration),
      chunkSkip_(chunkSkip.value_or(chunkDuration)),
      chunkSize_(samplesIn(chunkDuration, sampleRate)),
      skipSize_(samplesIn(chunkSkip_, sampleRate)),
      chunkingStrategy_(chunkingStrategy) {
    if (chunkSize_ < 1) throw AudioStreamError(AudioStreamError::Kind::invalidChunkDuration);
    if (skipSize_ < 1 || skipSize_ > chunkSize_) throw AudioStreamError(AudioStreamError::Kind::invalidChunkSkip);
    const std::int64_t capacity = samplesIn(bufferCapacitySeconds.value_or(chunkDuration + chunkSkip_), sampleRate);
    if (capacity < chunkSize_) throw AudioStreamError(AudioStreamError::Kind::bufferTooSmall);
    buffer_.assign(static_cast<std::size_t>(capacity), 0.0f);
    switch (startupStrategy) {
        case AudioStreamStartupStrategy::startSilent:
            // The zeros already in the buffer stand for leading silence.
            writeIndex_ = chunkSize_ - skipSize_;
            temporaryChunkSize_ = chunkSize_;
            bufferStartTime_ = streamStartTime - (chunkDuration - chunkSkip_);
            break;
        case AudioStreamStartupStrategy::rampUpChunkSize:
            temporaryChunkSize_ = skipSize_;
            bufferStartTime_ = streamStartTime;
            break;
        case AudioStreamStartupStrategy::waitForFullChunk:
            temporaryChunkSize_ = chunkSize_;
            bufferStartTime_ = streamStartTime;
            break;
    }
}

void AudioStream::bind(Callback callback) {
    std::unique_lock lock(mutex_);
    callback_ = std::move(callback);
}

void AudioStream::unbind() { bind(nullptr); }

bool AudioStream::hasNewChunk() const {
    std::shared_lock lock(mutex_);
    return writeIndex_ >= temporaryChunkSize_;
}

AudioStream::Callback AudioStream::currentCallback() const {
    std::shared_lock lock(mutex_);
    return callback_;
}

void AudioStream::write(std::span<const float> samples, std::optional<double> atTime) {
    if (samples.empty()) return;
    {
        std::unique_lock lock(mutex_);
        store(samples, atTime);
    }
    // Outside the lock, so that a callback may call back into the stream.
    for (Callback callback = currentCallback(); callback && hasNewChunk(); callback = currentCallback()) {
        std::optional<Chunk> chunk;
        {
            std::unique_lock lock(mutex_);
            chunk = takeChunk();
        }
        if (chunk) callback(chunk->chunk, chunk->chunkStartTime);
    }
}

void AudioStream::write(const platform::avaudio::AVAudioPCMBuffer& buffer, std::optional<double> atTime) {
    // A converter holds nothing but its target format, so one per write costs nothing.
    write(AudioConverter(sampleRate_).resampleBuffer(buffer), atTime);
}

std::optional<AudioStream::Chunk> AudioStream::readChunkIfAvailable() {
    if (!hasNewChunk()) return std::nullopt;
    std::unique_lock lock(mutex_);
    return takeChunk();
}

bool AudioStream::withChunkIfAvailable(const std::function<void(std::span<const float>, double)>& body) {
    const std::optional<Chunk> chunk = readChunkIfAvailable();
    if (!chunk) return false;
    body(chunk->chunk, chunk->chunkStartTime);
    return true;
}

void AudioStream::store(std::span<const float> samples, std::optional<double> atTime) {
    const auto length = static_cast<std::int64_t>(samples.size());
    if (!atTime) {
        appendBlock(samples);
        return;
    }
    // The stamp is the stream time at which the block ends.
    const std::int64_t end = std::llround(bufferStartTime_ * sampleRate_) + writeIndex_ + length;
    const std::int64_t gap = samplesIn(*atTime, sampleRate_) - end;
    if (gap >= 1) {
        appendZeros(gap, length);
    } else if (gap < 0) {
        writeIndex_ += gap;
        if (writeIndex_ < 0) {
            bufferStartTime_ -= static_cast<double>(-writeIndex_) / sampleRate_;
            writeIndex_ = 0;
        }
    }
    appendBlock(samples);
}

std::int64_t AudioStream::shiftTarget() const {
    return chunkingStrategy_ == AudioStreamChunkingStrategy::useMostRecent ? temporaryChunkSize_ : capacity();
}

void AudioStream::forget(std::int64_t count) {
    if (count < writeIndex_) std::copy(buffer_.begin() + count, buffer_.begin() + writeIndex_, buffer_.begin());
    // writeIndex may go negative here; prepareAppend brings it back.
    writeIndex_ -= count;
    bufferStartTime_ += static_cast<double>(count) / sampleRate_;
}

std::int64_t AudioStream::prepareAppend(std::int64_t count, std::int64_t cap, std::int64_t shift) {
    std::int64_t end = writeIndex_ + count;
    if (end > cap) {
        forget(end - shift);
        end = shift;
    }
    if (end <= 0) {
        writeIndex_ = end;
        return 0;
    }
    if (writeIndex_ >= 0) return count;
    // The oldest incoming samples fall before the buffer's start.
    const std::int64_t stored = count + writeIndex_;
    writeIndex_ = 0;
    return stored;
}

void AudioStream::appendBlock(std::span<const float> samples) {
    const auto length = static_cast<std::int64_t>(samples.size());
    const std::int64_t stored = prepareAppend(length, capacity(), shiftTarget());
    std::copy(samples.end() - stored, samples.end(), buffer_.begin() + writeIndex_);
    writeIndex_ += stored;
}

void AudioStream::appendZeros(std::int64_t gap, std::int64_t blockLength) {
    // Leaves room for the block that follows the zeros.
    const std::int64_t stored = prepareAppend(gap, capacity() - blockLength, shiftTarget() - blockLength);
    std::fill_n(buffer_.begin() + writeIndex_, stored, 0.0f);
    writeIndex_ += stored;
}

std::optional<AudioStream::Chunk> AudioStream::takeChunk() {
    if (writeIndex_ < temporaryChunkSize_) return std::nullopt;
    Chunk chunk;
    const bool full = temporaryChunkSize_ == chunkSize_;
    if (chunkingStrategy_ == AudioStreamChunkingStrategy::useMostRecent) {
        const std::int64_t start = writeIndex_ - temporaryChunkSize_;
        chunk.chunk.assign(buffer_.begin() + start, buffer_.begin() + writeIndex_);
        chunk.chunkStartTime = bufferStartTime_ + static_cast<double>(start) / sampleRate_;
        if (full) forget(writeIndex_ - overlapSize());
    } else {
        chunk.chunk.assign(buffer_.begin(), buffer_.begin() + temporaryChunkSize_);
        chunk.chunkStartTime = bufferStartTime_;
        if (full) forget(skipSize_);
    }
    if (!full) temporaryChunkSize_ = std::min(chunkSize_, temporaryChunkSize_ + skipSize_);
    return chunk;
}

}  // namespace tidewater

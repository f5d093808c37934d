#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <shared_mutex>
#include <span>
#include <vector>

#include "Platform/AVAudio/AVAudioPCMBuffer.hpp"
#include "TidewaterAudio/Shared/AudioStreamError.hpp"

namespace tidewater {

enum class AudioStreamChunkingStrategy { useFixedSkip, useMostRecent };
enum class AudioStreamStartupStrategy { startSilent, rampUpChunkSize, waitForFullChunk };

// Turns audio blocks of any size, optionally stamped with the stream time at
// which they end, into fixed-length, optionally overlapping chunks, each with
// the stream time of its first sample. Either one consumer pulls chunks, or a
// bound callback receives them on the writer's thread as blocks arrive.
class AudioStream {
public:
    using Callback = std::function<void(const std::vector<float>& chunk, double chunkStartTime)>;
    struct Chunk {
        std::vector<float> chunk;
        double chunkStartTime = 0;
    };

    // Throws AudioStreamError. The skip defaults to the duration, the
    // capacity to duration + skip.
    AudioStream(double chunkDuration, std::optional<double> chunkSkip = std::nullopt, double streamStartTime = 0,
                AudioStreamChunkingStrategy chunkingStrategy = AudioStreamChunkingStrategy::useMostRecent,
                AudioStreamStartupStrategy startupStrategy = AudioStreamStartupStrategy::startSilent,
                double sampleRate = 16000, std::optional<double> bufferCapacitySeconds = std::nullopt);

    void bind(Callback callback);
    void unbind();

    // Stores the block, then hands every complete chunk to the bound
    // callback; the callback's exception ends the write.
    void write(std::span<const float> samples, std::optional<double> atTime = std::nullopt);
    // Converted to the stream's rate, mono, first; a conversion failure
    // (AudioConverterError) writes nothing.
    void write(const platform::avaudio::AVAudioPCMBuffer& buffer, std::optional<double> atTime = std::nullopt);
    std::optional<Chunk> readChunkIfAvailable();
    // Hands the next chunk to `body` and answers true; false, without
    // calling it, when no chunk is ready. The body's exceptions pass through.
    bool withChunkIfAvailable(const std::function<void(std::span<const float> chunk, double chunkStartTime)>& body);

    double sampleRate() const { return sampleRate_; }
    double chunkDuration() const { return chunkDuration_; }
    double chunkSkip() const { return chunkSkip_; }
    double chunkOverlap() const { return chunkDuration_ - chunkSkip_; }
    std::int64_t chunkSize() const { return chunkSize_; }
    std::int64_t skipSize() const { return skipSize_; }
    std::int64_t overlapSize() const { return chunkSize_ - skipSize_; }
    AudioStreamChunkingStrategy chunkingStrategy() const { return chunkingStrategy_; }
    bool hasNewChunk() const;

private:
    std::int64_t capacity() const { return static_cast<std::int64_t>(buffer_.size()); }
    std::int64_t shiftTarget() const;
    void store(std::span<const float> samples, std::optional<double> atTime);
    void forget(std::int64_t count);
    std::int64_t prepareAppend(std::int64_t count, std::int64_t cap, std::int64_t shift);
    void appendBlock(std::span<const float> samples);
    void appendZeros(std::int64_t gap, std::int64_t blockLength);
    std::optional<Chunk> takeChunk();
    Callback currentCallback() const;

    const double sampleRate_;
    const double chunkDuration_;
    const double chunkSkip_;
    const std::int64_t chunkSize_;
    const std::int64_t skipSize_;
    const AudioStreamChunkingStrategy chunkingStrategy_;

    mutable std::shared_mutex mutex_;
    std::int64_t writeIndex_ = 0;
    Callback callback_;
    std::int64_t temporaryChunkSize_ = 0;
    double bufferStartTime_ = 0;
    std::vector<float> buffer_;
};

}  // namespace tidewater

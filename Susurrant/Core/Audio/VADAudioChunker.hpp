#pragma once

#include <memory>

#include "Susurrant/Core/Audio/AudioChunking.hpp"
#include "Susurrant/Core/Audio/VoiceActivityDetector.hpp"

namespace susurrant {

// Cuts audio in the middle of the longest quiet stretch of the second half
// of each window, so every chunk fits one model window.
class VADAudioChunker : public AudioChunking {
public:
    // No detector: an energy detector with its defaults.
    explicit VADAudioChunker(std::int64_t windowPadding = 16000, std::shared_ptr<VoiceActivityDetector> vad = nullptr);
    virtual ~VADAudioChunker() = default;

    std::int64_t windowPadding() const { return windowPadding_; }
    const VoiceActivityDetector& vad() const { return *vad_; }

    // A remainder of at most `windowPadding` samples after the last cut is
    // kept as a chunk of its own.
    std::vector<AudioChunk> chunkAll(const std::vector<float>& audioArray, std::int64_t maxChunkLength,
                                     const std::optional<DecodingOptions>& decodeOptions) override;

private:
    std::int64_t cutPoint(const std::vector<float>& audio, std::int64_t start, std::int64_t windowEnd) const;

    std::int64_t windowPadding_;
    std::shared_ptr<VoiceActivityDetector> vad_;
};

}  // namespace susurrant

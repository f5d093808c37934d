#include "Susurrant/Core/Audio/VADAudioChunker.hpp"

#include <algorithm>
#include <cstdio>

#include "HollowfenCore/Logging/Logging.hpp"
#include "Susurrant/Core/Audio/EnergyVAD.hpp"
#include "Susurrant/Utilities/WhisperError.hpp"
#include "Susurrant/Utilities/NumberText.hpp"

namespace susurrant {

namespace {

AudioChunk chunk(const std::vector<float>& audio, std::int64_t start, std::int64_t end) {
    return AudioChunk{start, std::vector<float>(audio.begin() + start, audio.begin() + end)};
}

}  // namespace

VADAudioChunker::VADAudioChunker(std::int64_t windowPadding, std::shared_ptr<VoiceActivityDetector> vad)
    : windowPadding_(windowPadding), vad_(vad ? std::move(vad) : std::make_shared<EnergyVAD>()) {}

std::int64_t VADAudioChunker::cutPoint(const std::vector<float>& audio, std::int64_t start, std::int64_t windowEnd) const {
    std::int64_t searchStart = start + (windowEnd - start) / 2;
    std::vector<float> secondHalf(audio.begin() + searchStart, audio.begin() + windowEnd);
    auto silence = vad_->findLongestSilence(vad_->voiceActivity(secondHalf));
    if (!silence) return windowEnd;
    auto [first, pastLast] = *silence;
    return searchStart + (first + (pastLast - first) / 2) * vad_->frameLengthSamples();
}

std::vector<AudioChunk> VADAudioChunker::chunkAll(const std::vector<float>& audioArray, std::int64_t maxChunkLength,
                                                  const std::optional<DecodingOptions>& decodeOptions) {
    auto n = static_cast<std::int64_t>(audioArray.size());
    if (maxChunkLength >= n) return {AudioChunk{0, audioArray}};
    std::vector<AudioChunk> chunks;
    for (auto [clipStart, clipEnd] : decodeOptions.value_or(DecodingOptions{}).prepareSeekClips(n)) {
        std::int64_t start = std::max<std::int64_t>(clipStart, 0);
        if (start >= n && start < clipEnd - windowPadding_) {
            throw WhisperError::audioProcessingFailed("startIndex is outside the buffer size");
        }
        // A clip running past the audio stops at its last sample.
        clipEnd = std::min(clipEnd, n);
        bool stalled = false;
        while (start < clipEnd - windowPadding_) {
            std::int64_t end = start + maxChunkLength >= clipEnd ? clipEnd
                                                                 : cutPoint(audioArray, start, std::min(start + maxChunkLength, n));
            if (end <= start) {
                stalled = true;
                break;
            }
            hollowfen::Logging::debug("Found chunk from " + twoDecimals(static_cast<double>(start) / 16000) + " to " +
                                      twoDecimals(static_cast<double>(end) / 16000));
            chunks.push_back(chunk(audioArray, start, end));
            start = end;
        }
        // The short remainder is speech like any other: a chunk of its own,
        // since the chunk before it already fills its window.
        if (!stalled && start < clipEnd) {
            hollowfen::Logging::debug("Found chunk from " + twoDecimals(static_cast<double>(start) / 16000) + " to " +
                                      twoDecimals(static_cast<double>(clipEnd) / 16000));
            chunks.push_back(chunk(audioArray, start, clipEnd));
        }
    }
    return chunks;
}

}  // namespace susurrant

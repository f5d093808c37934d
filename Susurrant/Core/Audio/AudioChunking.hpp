#pragma once

#include <optional>
#include <vector>

#include "Susurrant/Core/Audio/AudioChunk.hpp"
#include "Susurrant/Core/DecodingOptions.hpp"
#include "Susurrant/Core/Outcome.hpp"
#include "Susurrant/Core/TranscriptionResult.hpp"

namespace susurrant {

// Cuts long audio into chunks that are transcribed one by one.
class AudioChunking {
public:
    virtual ~AudioChunking() = default;

    // Throws WhisperError.
    virtual std::vector<AudioChunk> chunkAll(const std::vector<float>& audioArray, std::int64_t maxChunkLength,
                                             const std::optional<DecodingOptions>& decodeOptions) = 0;

    // Moves each chunk's results onto the recording's time line, in place,
    // and lists them in chunk order; a failed chunk is logged and left out.
    static TranscriptionResultList updateSeekOffsetsForResults(
        const std::vector<Outcome<TranscriptionResultList>>& chunkedResults, const std::vector<AudioChunk>& audioChunks);
};

}  // namespace susurrant

#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/TdtDecoderState.hpp"

namespace tidewater {

// The result of one decode; the four lists hold one entry per emitted token.
struct TdtHypothesis {
    float score = 0;
    std::vector<std::int64_t> ySequence;
    std::optional<TdtDecoderState> decState;
    // Encoder frames on the time line of the whole audio.
    std::vector<std::int64_t> timestamps;
    std::vector<std::int64_t> tokenDurations;
    std::vector<float> tokenConfidences;
    std::optional<std::int64_t> lastToken;
};

}  // namespace tidewater

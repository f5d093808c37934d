#pragma once

#include <cstdint>
#include <vector>

namespace qwen3asr {

// A log-mel spectrogram, mel-bin-major: bin m at frame t is data[m · timeFrames + t].
struct MelFeatures {
    std::vector<float> data;
    std::int64_t melBins = 128;
    std::int64_t timeFrames = 0;
};

}  // namespace qwen3asr

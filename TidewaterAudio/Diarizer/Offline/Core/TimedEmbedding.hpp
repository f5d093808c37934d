#pragma once

#include <cstdint>
#include <vector>

namespace tidewater {

// The embedding of one local speaker in one window, with its PLDA feature.
struct TimedEmbedding {
    std::int64_t chunkIndex = 0;
    std::int64_t speakerIndex = 0;
    std::int64_t startFrame = 0;
    std::int64_t endFrame = 0;
    std::vector<float> frameWeights;  // the chosen mask over every frame of the window
    double startTime = 0;
    double endTime = 0;
    std::vector<float> embedding256;
    std::vector<double> rho128;
};

}  // namespace tidewater

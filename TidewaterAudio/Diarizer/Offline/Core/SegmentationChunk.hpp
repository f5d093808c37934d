#pragma once

#include <cstdint>
#include <vector>

namespace tidewater {

// One analysis window as segmentation hands it to the embedding stage.
struct SegmentationChunk {
    std::int64_t chunkIndex = 0;
    double chunkOffsetSeconds = 0;
    double frameDuration = 0;
    std::vector<std::vector<float>> logProbs;        // per frame, per class
    std::vector<std::vector<float>> speakerWeights;  // per frame, per local speaker
};

}  // namespace tidewater

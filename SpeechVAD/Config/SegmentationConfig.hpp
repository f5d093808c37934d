#pragma once

#include <cstdint>
#include <vector>

namespace speechvad {

// The shape of the Pyannote segmentation network and the rate it takes.
// Every stage of the network pools by 3 whatever sincnetPoolSizes holds.
struct SegmentationConfig {
    const std::int64_t sampleRate = 16000;
    const std::vector<std::int64_t> sincnetFilters{80, 60, 60};
    const std::vector<std::int64_t> sincnetKernelSizes{251, 5, 5};
    const std::vector<std::int64_t> sincnetStrides{10, 1, 1};
    const std::vector<std::int64_t> sincnetPoolSizes{3, 3, 3};
    const std::int64_t lstmHiddenSize = 128;
    const std::int64_t lstmNumLayers = 4;
    const std::int64_t linearHiddenSize = 128;
    const std::int64_t linearNumLayers = 2;
    const std::int64_t numClasses = 7;

    static SegmentationConfig defaultConfig() { return {}; }
};

}  // namespace speechvad

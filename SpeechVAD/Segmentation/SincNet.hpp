#pragma once

#include <memory>
#include <vector>

#include "SpeechVAD/Config/SegmentationConfig.hpp"
#include "SpeechVAD/Layers/Conv1d.hpp"
#include "SpeechVAD/Segmentation/InstanceNorm.hpp"

namespace speechvad {

// The segmentation network's front end: a normalised waveform through
// convolution stages, each pooled by 3, normalised and leaky-rectified. The
// first stage's band-pass filters are ordinary learned kernels.
class SincNet : public mlxcommon::Module {
public:
    explicit SincNet(const SegmentationConfig& config);

    // w [B, 1, samples] to [B, channels, frames].
    MLXArray operator()(const MLXArray& w) const;

private:
    std::shared_ptr<InstanceNorm> wavNorm_;
    std::vector<std::shared_ptr<Conv1d>> conv_;
    std::vector<std::shared_ptr<InstanceNorm>> norm_;
};

}  // namespace speechvad

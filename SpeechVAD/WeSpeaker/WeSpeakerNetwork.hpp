#pragma once

#include <memory>
#include <vector>

#include "MLXCommon/Module/Linear.hpp"
#include "SpeechVAD/Layers/Conv2d.hpp"

namespace speechvad {

// A residual block: two 3×3 convolutions and an optional 1×1 shortcut.
class BasicBlock : public mlxcommon::Module {
public:
    BasicBlock(std::int64_t input, std::int64_t output, int stride);

    MLXArray operator()(const MLXArray& x) const;

private:
    std::shared_ptr<Conv2d> conv1_, conv2_, shortcut_;
};

// The ResNet34-style speaker embedding network over 80-band log-mel frames,
// with statistics pooling over time; its output has unit length.
class WeSpeakerNetwork : public mlxcommon::Module {
public:
    WeSpeakerNetwork();

    // x [1, frames, 80, 1] to [1, 256].
    MLXArray operator()(const MLXArray& x) const;

private:
    std::shared_ptr<Conv2d> conv1_;
    std::vector<std::vector<std::shared_ptr<BasicBlock>>> layers_;
    std::shared_ptr<mlxcommon::Linear> embedding_;
};

}  // namespace speechvad

#pragma once

#include <memory>
#include <vector>

#include "MLXCommon/Module/Linear.hpp"
#include "SpeechVAD/Config/SegmentationConfig.hpp"
#include "SpeechVAD/LSTM/LSTMStack.hpp"
#include "SpeechVAD/Segmentation/SincNet.hpp"

namespace speechvad {

// The Pyannote-style segmentation network: per output frame (270 samples
// apart) a distribution over the seven powerset classes of up to two of
// three local speakers.
class SegmentationModel : public mlxcommon::Module {
public:
    explicit SegmentationModel(const SegmentationConfig& config = SegmentationConfig::defaultConfig());

    // w [B, 1, samples] at 16 kHz to class probabilities [B, frames, 7].
    MLXArray operator()(const MLXArray& w) const;

    // 1 − p(no speaker): [B, frames].
    static MLXArray speechProbability(const MLXArray& probabilities);

    const SegmentationConfig& config() const { return config_; }

private:
    SegmentationConfig config_;
    std::shared_ptr<SincNet> sincnet_;
    std::shared_ptr<LSTMStack> lstmFwd_, lstmBwd_;
    std::vector<std::shared_ptr<mlxcommon::Linear>> linear_;
    std::shared_ptr<mlxcommon::Linear> classifier_;
};

}  // namespace speechvad

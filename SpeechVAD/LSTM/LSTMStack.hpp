#pragma once

#include <memory>
#include <vector>

#include "SpeechVAD/LSTM/LSTMLayer.hpp"

namespace speechvad {

// LSTM layers one per depth, first layer first, under the key "layers".
class LSTMStack : public mlxcommon::Module {
public:
    explicit LSTMStack(std::vector<std::shared_ptr<LSTMLayer>> layers);

    const std::vector<std::shared_ptr<LSTMLayer>>& layers() const { return layers_; }

private:
    std::vector<std::shared_ptr<LSTMLayer>> layers_;
};

// A multi-layer bidirectional LSTM: at each depth the forward layer and the
// backward layer (run over the reversed sequence, its output reversed back)
// are joined per step, [..., T, 2H]. The input itself when `forward` is
// empty; `backward` needs at least as many layers as `forward`.
MLXArray runBiLSTM(const MLXArray& x, const LSTMStack& forward, const LSTMStack& backward);

}  // namespace speechvad

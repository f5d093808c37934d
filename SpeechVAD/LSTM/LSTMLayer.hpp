#pragma once

#include <cstdint>

#include "MLXCommon/Module/Module.hpp"

namespace speechvad {

using mlxcommon::MLXArray;

// One unidirectional LSTM layer over whole sequences: "Wx" [4H, input],
// "Wh" [4H, H] and one "bias" [4H], gates in the order input, forget, cell
// candidate, output. Every call starts from zero state.
class LSTMLayer : public mlxcommon::Module {
public:
    // Parameters drawn uniformly from [−1/√H, 1/√H].
    LSTMLayer(std::int64_t inputSize, std::int64_t hiddenSize);

    // x [..., T, input] to the hidden state of every step, [..., T, H]; T ≥ 1.
    MLXArray operator()(const MLXArray& x) const;

    std::int64_t hiddenSize() const { return hiddenSize_; }

private:
    std::int64_t hiddenSize_;
};

}  // namespace speechvad

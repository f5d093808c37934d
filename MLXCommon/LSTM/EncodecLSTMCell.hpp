#pragma once

#include "MLXCommon/Module/Module.hpp"

namespace mlxcommon {

// One LSTM layer over whole sequences: "Wx" [4H, input], "Wh" [4H, H] and a
// single "bias" [4H], the gates in the order input, forget, cell candidate,
// output. Every call starts from zero state.
class EncodecLSTMCell : public Module {
public:
    EncodecLSTMCell(std::int64_t inputSize, std::int64_t hiddenSize);

    // x [B, T, input] to the hidden state of every step, [B, T, H].
    MLXArray operator()(const MLXArray& x) const;

    std::int64_t hiddenSize() const { return hiddenSize_; }

private:
    std::int64_t hiddenSize_;
};

// A forward and a backward layer over the same sequence, their hidden states
// joined per step: [B, T, Hf + Hb]. Step t of the backward half has seen
// steps T − 1 down to t.
MLXArray runBidirectional(const MLXArray& x, const EncodecLSTMCell& forward, const EncodecLSTMCell& backward);

}  // namespace mlxcommon

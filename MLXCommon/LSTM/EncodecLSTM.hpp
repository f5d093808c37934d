#pragma once

#include <memory>
#include <vector>

#include "MLXCommon/LSTM/EncodecLSTMCell.hpp"

namespace mlxcommon {

// A stack of LSTM layers of one width (child list "lstm") with a residual
// connection: y = layers(x) + x.
class EncodecLSTM : public Module {
public:
    EncodecLSTM(std::int64_t dimension, int numLayers);

    MLXArray operator()(const MLXArray& x) const;

    const std::vector<std::shared_ptr<EncodecLSTMCell>>& lstm() const { return lstm_; }

private:
    std::vector<std::shared_ptr<EncodecLSTMCell>> lstm_;
};

}  // namespace mlxcommon

#include "MLXCommon/LSTM/EncodecLSTM.hpp"

#include "Platform/MLX/Ops/Elementwise.hpp"

namespace mlxcommon {

EncodecLSTM::EncodecLSTM(std::int64_t dimension, int numLayers) {
    std::vector<std::shared_ptr<Module>> children;
    for (int i = 0; i < numLayers; ++i) {
        lstm_.push_back(std::make_shared<EncodecLSTMCell>(dimension, dimension));
        children.push_back(lstm_.back());
    }
    registerChildList("lstm", std::move(children));
}

MLXArray EncodecLSTM::operator()(const MLXArray& x) const {
    MLXArray y = x;
    for (const auto& cell : lstm_) y = (*cell)(y);
    return platform::mlx::add(y, x);
}

}  // namespace mlxcommon

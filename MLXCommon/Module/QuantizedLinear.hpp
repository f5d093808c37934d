#pragma once

#include "MLXCommon/Module/Linear.hpp"

#include <vector>

namespace mlxcommon {

// A linear layer whose weight is stored in MLX's affine quantization:
// "weight" (uint32, [output, input · bits / 32]), "scales" and "biases"
// ([output, input / groupSize]) and the optional float "bias".
class QuantizedLinear : public Linear {
public:
    // Zero placeholders of those shapes, meant to be replaced by loaded weights.
    QuantizedLinear(std::int64_t inputDimensions, std::int64_t outputDimensions, bool bias, int groupSize,
                    int bits);
    // The float layer's weight quantized, its bias kept.
    static std::shared_ptr<QuantizedLinear> fromLinear(const Linear& linear, int groupSize, int bits);

    MLXArray operator()(const MLXArray& x) const override;

    int groupSize() const { return groupSize_; }
    int bits() const { return bits_; }

private:
    QuantizedLinear(int groupSize, int bits) : groupSize_(groupSize), bits_(bits) {}

    int groupSize_;
    int bits_;
};

// Each layer applied to the same x. Quantized layers of one layout and no
// bias (a layer's q, k and v projections, or its gate and up) are computed
// in one pass, which spares a decoding step one wait for the thread pool per
// layer.
std::vector<MLXArray> applyToOneInput(const MLXArray& x, const std::vector<const Linear*>& layers);

}  // namespace mlxcommon

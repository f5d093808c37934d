#pragma once

#include "MLXCommon/Module/Module.hpp"

namespace mlxcommon {

// An embedding table stored already quantized, in the packing of
// platform::mlx::quantize: "weight" uint32 [count, dimensions · bits / 32],
// "scales" and "biases" [count, dimensions / groupSize]. Frozen at birth.
class PreQuantizedEmbedding : public Module {
public:
    PreQuantizedEmbedding(std::int64_t embeddingCount, std::int64_t dimensions, int groupSize, int bits);

    // Ids of any shape give their vectors: ids' shape + [dimensions], in the scales' type.
    MLXArray operator()(const MLXArray& ids) const;
    // The table as an output projection: x [..., dimensions] to [..., count].
    MLXArray asLinear(const MLXArray& x) const;

    int groupSize() const { return groupSize_; }
    int bits() const { return bits_; }
    std::int64_t embeddingCount() const { return embeddingCount_; }
    std::int64_t dimensions() const { return dimensions_; }

private:
    int groupSize_;
    int bits_;
    std::int64_t embeddingCount_;
    std::int64_t dimensions_;
};

}  // namespace mlxcommon

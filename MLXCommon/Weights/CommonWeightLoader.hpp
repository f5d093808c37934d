#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "MLXCommon/Layers/MLP.hpp"
#include "MLXCommon/Layers/PreQuantizedEmbedding.hpp"
#include "MLXCommon/Layers/QuantizedMLP.hpp"
#include "MLXCommon/Module/Linear.hpp"

namespace mlxcommon {

// Reads safetensors files into weight maps and copies the tensors of one
// layer, found by a key prefix, into that layer. Each looked-up name is the
// prefix immediately followed by a suffix such as ".weight"; a missing
// tensor leaves the layer's parameter as it was, and the apply operations
// never fail (loaders that need completeness check the keys themselves).
namespace CommonWeightLoader {

// One file; fails with MLXError.
WeightMap loadSafetensors(const std::filesystem::path& file);
// Every "*.safetensors" of the folder (a sharded checkpoint's parts
// included), merged in listing order, a later file winning on a repeated
// name; with a prefix only the names that begin with it, shortened by it
// when `stripPrefix`. Fails with WeightLoadingError::noWeightsFound, the
// file system's error or MLXError.
WeightMap loadAllSafetensors(const std::filesystem::path& folder, const std::optional<std::string>& prefix = {},
                             bool stripPrefix = false);

void applyEmbeddingWeights(Module& layer, const std::string& prefix, const WeightMap& weights);
void applyRMSNormWeights(Module& layer, const std::string& prefix, const WeightMap& weights);
void applyLinearWeights(Module& layer, const std::string& prefix, const WeightMap& weights);
void applyLayerNormWeights(Module& layer, const std::string& prefix, const WeightMap& weights);
// A stored [out, in, kernel] weight becomes [out, kernel, in] when `transpose`.
void applyConv1dWeights(Module& layer, const std::string& prefix, const WeightMap& weights, bool transpose);
// A stored [in, out, kernel] weight becomes [out, kernel, in] when `transpose`.
void applyConvTransposed1dWeights(Module& layer, const std::string& prefix, const WeightMap& weights,
                                  bool transpose);
// ".scales" and ".biases" only when the layer is quantized.
void applyQuantizedLinearWeights(Linear& layer, const std::string& prefix, const WeightMap& weights);
// The quantized rule when the map holds prefix + ".scales" and the layer is
// quantized, the plain one otherwise.
void applyMaybeQuantizedLinearWeights(Linear& layer, const std::string& prefix, const WeightMap& weights);
void applyQuantizedEmbeddingWeights(PreQuantizedEmbedding& layer, const std::string& prefix,
                                    const WeightMap& weights);
void applyQuantizedMLPWeights(QuantizedMLP& layer, const std::string& prefix, const WeightMap& weights);
void applyMLPWeights(MLP& layer, const std::string& prefix, const WeightMap& weights);

}  // namespace CommonWeightLoader

}  // namespace mlxcommon

#include "MLXCommon/Weights/CommonWeightLoader.hpp"

#include <utility>
#include <vector>

#include "MLXCommon/Module/QuantizedLinear.hpp"
#include "MLXCommon/Weights/WeightLoadingError.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"

namespace mlxcommon::CommonWeightLoader {
namespace {

namespace mlx = platform::mlx;

// A suffix to look up and the parameter it fills, with an optional axis order.
struct Key {
    std::string suffix;
    std::string parameter;
    std::vector<int> permutation = {};
};

void apply(Module& layer, const std::string& prefix, const WeightMap& weights, const std::vector<Key>& keys) {
    WeightMap found;
    for (const Key& key : keys) {
        auto entry = weights.find(prefix + key.suffix);
        // A layer without the parameter (a linear layer without bias) has nothing to take.
        if (entry == weights.end() || !layer.hasParameter(key.parameter)) continue;
        found[key.parameter] = key.permutation.empty() ? entry->second : mlx::transpose(entry->second, key.permutation);
    }
    if (!found.empty()) layer.update(found);
}

const std::vector<Key> kWeightAndBias = {{".weight", "weight"}, {".bias", "bias"}};
const std::vector<Key> kQuantized = {
    {".weight", "weight"}, {".scales", "scales"}, {".biases", "biases"}, {".bias", "bias"}};

}  // namespace

WeightMap loadSafetensors(const std::filesystem::path& file) { return mlx::loadSafetensors(file); }

WeightMap loadAllSafetensors(const std::filesystem::path& folder, const std::optional<std::string>& prefix,
                             bool stripPrefix) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".safetensors") files.push_back(entry.path());
    }
    if (files.empty()) throw WeightLoadingError::noWeightsFound(folder);
    WeightMap merged;
    for (const auto& file : files) {
        for (auto& [name, array] : mlx::loadSafetensors(file)) merged[name] = std::move(array);
    }
    if (!prefix) return merged;
    WeightMap kept;
    for (auto& [name, array] : merged) {
        if (name.rfind(*prefix, 0) != 0) continue;
        kept[stripPrefix ? name.substr(prefix->size()) : name] = std::move(array);
    }
    return kept;
}

void applyEmbeddingWeights(Module& layer, const std::string& prefix, const WeightMap& weights) {
    apply(layer, prefix, weights, {{".weight", "weight"}});
}

void applyRMSNormWeights(Module& layer, const std::string& prefix, const WeightMap& weights) {
    apply(layer, prefix, weights, {{".weight", "weight"}});
}

void applyLinearWeights(Module& layer, const std::string& prefix, const WeightMap& weights) {
    apply(layer, prefix, weights, kWeightAndBias);
}

void applyLayerNormWeights(Module& layer, const std::string& prefix, const WeightMap& weights) {
    apply(layer, prefix, weights, kWeightAndBias);
}

void applyConv1dWeights(Module& layer, const std::string& prefix, const WeightMap& weights, bool transpose) {
    apply(layer, prefix, weights,
          {{".weight", "weight", transpose ? std::vector<int>{0, 2, 1} : std::vector<int>{}}, {".bias", "bias"}});
}

void applyConvTransposed1dWeights(Module& layer, const std::string& prefix, const WeightMap& weights,
                                  bool transpose) {
    apply(layer, prefix, weights,
          {{".weight", "weight", transpose ? std::vector<int>{1, 2, 0} : std::vector<int>{}}, {".bias", "bias"}});
}

void applyQuantizedLinearWeights(Linear& layer, const std::string& prefix, const WeightMap& weights) {
    bool quantized = dynamic_cast<QuantizedLinear*>(&layer) != nullptr;
    apply(layer, prefix, weights, quantized ? kQuantized : kWeightAndBias);
}

void applyMaybeQuantizedLinearWeights(Linear& layer, const std::string& prefix, const WeightMap& weights) {
    bool quantized = dynamic_cast<QuantizedLinear*>(&layer) != nullptr;
    if (quantized && weights.count(prefix + ".scales")) {
        applyQuantizedLinearWeights(layer, prefix, weights);
    } else {
        applyLinearWeights(layer, prefix, weights);
    }
}

void applyQuantizedEmbeddingWeights(PreQuantizedEmbedding& layer, const std::string& prefix,
                                    const WeightMap& weights) {
    apply(layer, prefix, weights, {{".weight", "weight"}, {".scales", "scales"}, {".biases", "biases"}});
}

void applyQuantizedMLPWeights(QuantizedMLP& layer, const std::string& prefix, const WeightMap& weights) {
    applyQuantizedLinearWeights(*layer.gateProj(), prefix + ".gate_proj", weights);
    applyQuantizedLinearWeights(*layer.upProj(), prefix + ".up_proj", weights);
    applyQuantizedLinearWeights(*layer.downProj(), prefix + ".down_proj", weights);
}

void applyMLPWeights(MLP& layer, const std::string& prefix, const WeightMap& weights) {
    applyMaybeQuantizedLinearWeights(*layer.gateProj(), prefix + ".gate_proj", weights);
    applyMaybeQuantizedLinearWeights(*layer.upProj(), prefix + ".up_proj", weights);
    applyMaybeQuantizedLinearWeights(*layer.downProj(), prefix + ".down_proj", weights);
}

}  // namespace mlxcommon::CommonWeightLoader

#include "Qwen3ASR/Decoder/TextModel.hpp"

#include <limits>
#include <stdexcept>

namespace qwen3asr {

TextModel::TextModel(const TextDecoderConfig& config, bool quantized)
    : config_(config), norm_(std::make_shared<mlxcommon::RMSNorm>(config.hiddenSize, config.rmsNormEps)) {
    std::vector<std::shared_ptr<mlxcommon::Module>> children;
    for (std::int64_t i = 0; i < config.numLayers; ++i) {
        layers_.push_back(std::make_shared<TextDecoderLayer>(config, quantized));
        children.push_back(layers_.back());
    }
    registerChildList("layers", std::move(children));
    registerChild("norm", norm_);
}

std::pair<MLXArray, KVCache> TextModel::operator()(const std::optional<MLXArray>& inputIds,
                                                   const std::optional<MLXArray>& inputsEmbeds,
                                                   const std::optional<MLXArray>& attentionMask,
                                                   const std::optional<KVCache>& cache) const {
    if (!inputsEmbeds && !inputIds) throw std::invalid_argument("Either inputIds or inputsEmbeds must be provided");
    MLXArray h = inputsEmbeds ? *inputsEmbeds : embeddings(*inputIds);
    if (cache && cache->size() < layers_.size())
        throw std::invalid_argument("The cache holds " + std::to_string(cache->size()) + " entries for " +
                                    std::to_string(layers_.size()) + " decoder layers");
    const std::int64_t length = h.dim(1);
    const std::int64_t offset = cache && !cache->empty() ? cache->front().first.dim(2) : 0;
    if (length + offset > std::numeric_limits<std::int32_t>::max())
        throw std::invalid_argument("The decoder sequence is longer than 2^31 − 1 positions");
    DecoderMask mask{attentionMask, !attentionMask && length > 1};
    KVCache entries;
    entries.reserve(layers_.size());
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        std::optional<std::pair<MLXArray, MLXArray>> entry;
        if (cache) entry = (*cache)[i];
        auto [out, newEntry] = (*layers_[i])(h, mask, entry);
        h = out;
        entries.push_back(std::move(newEntry));
    }
    return {(*norm_)(h), std::move(entries)};
}

std::pair<MLXArray, KVCache> TextModel::decode(const MLXArray& inputsEmbeds,
                                               const std::optional<MLXArray>& attentionMask,
                                               const std::optional<KVCache>& cache) const {
    return (*this)(std::nullopt, inputsEmbeds, attentionMask, cache);
}

}  // namespace qwen3asr

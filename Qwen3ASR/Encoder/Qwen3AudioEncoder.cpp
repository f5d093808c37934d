#include "Qwen3ASR/Encoder/Qwen3AudioEncoder.hpp"

#include <algorithm>
#include <cmath>

#include "AudioCommon/Errors/AudioModelError.hpp"
#include "Platform/MLX/Ops/Activations.hpp"
#include "Platform/MLX/Ops/Elementwise.hpp"
#include "Platform/MLX/Ops/Indexing.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"

namespace qwen3asr {

namespace mlx = platform::mlx;

namespace {

std::int64_t rowsAfterStem(std::int64_t frames) { return (frames - 1) / 8 + 1; }

}  // namespace

Qwen3AudioEncoder::Qwen3AudioEncoder(const Qwen3AudioEncoderConfig& config)
    : config_(config), conv2d1_(std::make_shared<Conv2d>(1, config.downsampleHiddenSize, 3, 2, 1)),
      conv2d2_(std::make_shared<Conv2d>(config.downsampleHiddenSize, config.downsampleHiddenSize, 3, 2, 1)),
      conv2d3_(std::make_shared<Conv2d>(config.downsampleHiddenSize, config.downsampleHiddenSize, 3, 2, 1)),
      convOut_(std::make_shared<mlxcommon::Linear>(config.convOutInputDim, config.dModel, false)),
      lnPost_(std::make_shared<mlxcommon::LayerNorm>(config.dModel, config.layerNormEps)),
      proj1_(std::make_shared<mlxcommon::Linear>(config.dModel, config.dModel, true)),
      proj2_(std::make_shared<mlxcommon::Linear>(config.dModel, config.outputDim, true)) {
    registerChild("conv2d1", conv2d1_);
    registerChild("conv2d2", conv2d2_);
    registerChild("conv2d3", conv2d3_);
    registerChild("conv_out", convOut_);
    registerChild("ln_post", lnPost_);
    registerChild("proj1", proj1_);
    registerChild("proj2", proj2_);
    std::vector<std::shared_ptr<mlxcommon::Module>> children;
    for (std::int64_t i = 0; i < config.encoderLayers; ++i) {
        layers_.push_back(std::make_shared<AudioEncoderLayer>(config.dModel, config.encoderAttentionHeads,
                                                              config.encoderFFNDim, config.layerNormEps));
        children.push_back(layers_.back());
    }
    registerChildList("layers", std::move(children));
}

MLXArray Qwen3AudioEncoder::createSinusoidalPositionEmbeddings(std::int64_t seqLen, std::int64_t dModel) {
    const std::int64_t half = dModel / 2;
    const float step = -9.2103405f / static_cast<float>(half - 1);
    std::vector<float> table(seqLen * dModel);
    for (std::int64_t p = 0; p < seqLen; ++p)
        for (std::int64_t i = 0; i < half; ++i) {
            const float angle = static_cast<float>(p) * std::exp(static_cast<float>(i) * step);
            table[p * dModel + i] = std::sin(angle);
            table[p * dModel + half + i] = std::cos(angle);
        }
    return MLXArray(std::move(table), {1, seqLen, dModel});
}

std::int64_t Qwen3AudioEncoder::getOutputLength(std::int64_t frames) const {
    const std::int64_t full = frames / chunkLength(), rest = frames - full * chunkLength();
    const std::int64_t tail = rest <= 0 ? 0 : (rest < 9 ? 1 : (rest - 1) / 8 + 1);
    return 13 * full + tail;
}

std::vector<std::int64_t> Qwen3AudioEncoder::attentionWindows(std::int64_t frames) const {
    const std::int64_t widestChunk = rowsAfterStem(std::min(frames, chunkLength()));
    const std::int64_t window = widestChunk * (config_.nWindowInfer / chunkLength());
    const std::int64_t total = getOutputLength(frames);
    std::vector<std::int64_t> bounds{0};
    while (bounds.back() < total) bounds.push_back(std::min(bounds.back() + window, total));
    return bounds;
}

const MLXArray& Qwen3AudioEncoder::positionTable(std::int64_t length) const {
    auto found = cachedPosEmbeddings_.find(length);
    if (found == cachedPosEmbeddings_.end())
        found = cachedPosEmbeddings_.emplace(length, createSinusoidalPositionEmbeddings(length, config_.dModel)).first;
    return found->second;
}

MLXArray Qwen3AudioEncoder::stem(const MLXArray& mel, const std::vector<std::int64_t>& lengths) const {
    const std::int64_t longest = *std::max_element(lengths.begin(), lengths.end());
    std::vector<MLXArray> chunks;
    std::int64_t start = 0;
    for (std::int64_t length : lengths) {
        MLXArray chunk = mlx::slice(mel, {0, 0, start}, {1, mel.dim(1), start + length});
        chunk = mlx::squeeze(chunk, {0});
        if (length < longest) chunk = mlx::pad(chunk, {1}, {{0, longest - length}});
        chunks.push_back(chunk);
        start += length;
    }
    MLXArray x = mlx::expandDims(mlx::stack(chunks, 0), 3);  // [N, 128, Lmax, 1]
    x = mlx::gelu((*conv2d1_)(x));
    x = mlx::gelu((*conv2d2_)(x));
    x = mlx::gelu((*conv2d3_)(x));  // [N, 16, W, C]
    const std::int64_t n = x.dim(0), w = x.dim(2);
    x = mlx::reshape(mlx::transpose(x, {0, 2, 3, 1}).contiguous(), {n, w, x.dim(3) * x.dim(1)});
    return mlx::add((*convOut_)(x), positionTable(w));
}

MLXArray Qwen3AudioEncoder::operator()(const MLXArray& mel) const {
    const std::int64_t frames = mel.dim(2), c = chunkLength();
    if (frames < 1)
        throw audiocommon::AudioModelError::inferenceFailed("audio encoding", "the features hold no frames");
    std::vector<std::int64_t> lengths((frames + c - 1) / c, c);
    lengths.back() = frames % c == 0 ? c : frames % c;
    MLXArray x = stem(mel.astype(mlx::Dtype::float32), lengths);
    std::vector<MLXArray> valid;
    for (std::size_t j = 0; j < lengths.size(); ++j)
        valid.push_back(mlx::slice(x, {static_cast<std::int64_t>(j), 0, 0},
                                   {static_cast<std::int64_t>(j) + 1, rowsAfterStem(lengths[j]), x.dim(2)}));
    MLXArray h = mlx::concatenate(valid, 1);  // [1, S, dModel]
    const std::vector<std::int64_t> windows = attentionWindows(frames);
    for (const auto& layer : layers_) h = (*layer)(h, windows);
    h = mlx::squeeze(h, {0});
    return (*proj2_)(mlx::gelu((*proj1_)((*lnPost_)(h))));
}

}  // namespace qwen3asr

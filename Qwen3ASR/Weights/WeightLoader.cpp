#include "Qwen3ASR/Weights/WeightLoader.hpp"

#include <algorithm>
#include <iostream>

#include "MLXCommon/Weights/CommonWeightLoader.hpp"
#include "MLXCommon/Weights/WeightLoadingError.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"
#include "Qwen3ASR/Alignment/Qwen3ForcedAligner.hpp"
#include "Qwen3ASR/Decoder/FloatTextModel.hpp"
#include "Qwen3ASR/Decoder/QuantizedTextModel.hpp"

namespace qwen3asr::WeightLoader {

namespace fs = std::filesystem;
namespace mlx = platform::mlx;
namespace common = mlxcommon::CommonWeightLoader;

namespace {

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

void applyEncoderLayerWeights(AudioEncoderLayer& layer, const std::string& prefix, const WeightMap& weights) {
    AudioSelfAttention& attention = layer.selfAttn();
    common::applyLinearWeights(attention.qProj(), prefix + ".self_attn.q_proj", weights);
    common::applyLinearWeights(attention.kProj(), prefix + ".self_attn.k_proj", weights);
    common::applyLinearWeights(attention.vProj(), prefix + ".self_attn.v_proj", weights);
    common::applyLinearWeights(attention.outProj(), prefix + ".self_attn.out_proj", weights);
    common::applyLayerNormWeights(layer.selfAttnLayerNorm(), prefix + ".self_attn_layer_norm", weights);
    common::applyLinearWeights(layer.fc1(), prefix + ".fc1", weights);
    common::applyLinearWeights(layer.fc2(), prefix + ".fc2", weights);
    common::applyLayerNormWeights(layer.finalLayerNorm(), prefix + ".final_layer_norm", weights);
}

void applyDecoderLayerWeights(TextDecoderLayer& layer, const std::string& prefix, const WeightMap& weights,
                              const LinearApplier& linear) {
    TextAttention& attention = layer.selfAttn();
    linear(attention.qProj(), prefix + ".self_attn.q_proj", weights);
    linear(attention.kProj(), prefix + ".self_attn.k_proj", weights);
    linear(attention.vProj(), prefix + ".self_attn.v_proj", weights);
    linear(attention.oProj(), prefix + ".self_attn.o_proj", weights);
    common::applyRMSNormWeights(attention.qNorm(), prefix + ".self_attn.q_norm", weights);
    common::applyRMSNormWeights(attention.kNorm(), prefix + ".self_attn.k_norm", weights);
    common::applyRMSNormWeights(layer.inputLayerNorm(), prefix + ".input_layernorm", weights);
    common::applyRMSNormWeights(layer.postAttentionLayerNorm(), prefix + ".post_attention_layernorm", weights);
    linear(layer.mlp().gateProj(), prefix + ".mlp.gate_proj", weights);
    linear(layer.mlp().upProj(), prefix + ".mlp.up_proj", weights);
    linear(layer.mlp().downProj(), prefix + ".mlp.down_proj", weights);
}

void quantizedEmbedding(TextModel& decoder, const std::string& prefix, const WeightMap& weights) {
    common::applyQuantizedEmbeddingWeights(static_cast<QuantizedTextModel&>(decoder).embedTokens(), prefix, weights);
}

void floatEmbedding(TextModel& decoder, const std::string& prefix, const WeightMap& weights) {
    common::applyEmbeddingWeights(static_cast<FloatTextModel&>(decoder).embedTokens(), prefix, weights);
}

void quantizedLinear(mlxcommon::Linear& layer, const std::string& prefix, const WeightMap& weights) {
    common::applyQuantizedLinearWeights(layer, prefix, weights);
}

void plainLinear(mlxcommon::Linear& layer, const std::string& prefix, const WeightMap& weights) {
    common::applyLinearWeights(layer, prefix, weights);
}

}  // namespace

WeightMap loadSafetensors(const fs::path& file) { return mlx::loadSafetensors(file); }

std::vector<fs::path> safetensorFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".safetensors") files.push_back(entry.path());
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
    if (files.empty()) throw mlxcommon::WeightLoadingError::noWeightsFound(folder);
    return files;
}

WeightMap stripPrefix(const WeightMap& weights, const std::string& prefix, bool keepUnprefixed) {
    WeightMap result;
    for (const auto& [key, array] : weights) {
        if (startsWith(key, prefix))
            result.insert_or_assign(key.substr(prefix.size()), array);
        else if (keepUnprefixed)
            result.emplace(key, array);
    }
    return result;
}

WeightMap filterPrefix(const WeightMap& weights, const std::string& prefix) {
    WeightMap result;
    for (const auto& [key, array] : weights)
        if (startsWith(key, prefix)) result.emplace(key, array);
    return result;
}

void applyConv2dWeights(Conv2d& layer, const std::string& prefix, const WeightMap& weights, bool transposePyTorch) {
    WeightMap update;
    if (auto found = weights.find(prefix + ".weight"); found != weights.end())
        update.emplace("weight", transposePyTorch ? mlx::transpose(found->second, {0, 2, 3, 1}).contiguous()
                                                  : found->second);
    if (auto found = weights.find(prefix + ".bias"); found != weights.end()) update.emplace("bias", found->second);
    if (!update.empty()) layer.update(update);
}

void applyAudioEncoderComponents(Qwen3AudioEncoder& encoder, const WeightMap& weights, bool transposeConv2dPyTorch) {
    applyConv2dWeights(encoder.conv2d1(), "conv2d1", weights, transposeConv2dPyTorch);
    applyConv2dWeights(encoder.conv2d2(), "conv2d2", weights, transposeConv2dPyTorch);
    applyConv2dWeights(encoder.conv2d3(), "conv2d3", weights, transposeConv2dPyTorch);
    common::applyLinearWeights(encoder.convOut(), "conv_out", weights);
    common::applyLayerNormWeights(encoder.lnPost(), "ln_post", weights);
    common::applyLinearWeights(encoder.proj1(), "proj1", weights);
    common::applyLinearWeights(encoder.proj2(), "proj2", weights);
    for (std::size_t i = 0; i < encoder.layers().size(); ++i)
        applyEncoderLayerWeights(*encoder.layers()[i], "layers." + std::to_string(i), weights);
}

void applyTextDecoderComponents(TextModel& decoder, const WeightMap& weights, const EmbeddingApplier& embedding,
                                const LinearApplier& linear) {
    embedding(decoder, "embed_tokens", weights);
    common::applyRMSNormWeights(decoder.norm(), "norm", weights);
    for (std::size_t i = 0; i < decoder.layers().size(); ++i)
        applyDecoderLayerWeights(*decoder.layers()[i], "layers." + std::to_string(i), weights, linear);
}

void applyQuantizedTextDecoderComponents(QuantizedTextModel& decoder, const WeightMap& weights) {
    applyTextDecoderComponents(decoder, weights, quantizedEmbedding, quantizedLinear);
}

std::size_t loadWeights(Qwen3AudioEncoder& encoder, const fs::path& folder) {
    const std::vector<fs::path> files = safetensorFiles(folder);
    std::cout << "Found " << files.size() << " safetensor files" << std::endl;
    std::size_t tensors = 0;
    for (const fs::path& file : files) {
        std::cout << "Loading: " << file.filename().string() << std::endl;
        WeightMap weights = stripPrefix(loadSafetensors(file), "audio_tower.", false);
        if (weights.empty()) continue;
        applyAudioEncoderComponents(encoder, weights, false);
        tensors += weights.size();
    }
    std::cout << "Applied weights to audio encoder (" << encoder.layers().size() << " layers, " << tensors
              << " tensors)" << std::endl;
    return tensors;
}

std::size_t loadTextDecoderWeights(QuantizedTextModel& decoder, const fs::path& folder) {
    std::size_t tensors = 0;
    for (const fs::path& file : safetensorFiles(folder)) {
        WeightMap weights = stripPrefix(loadSafetensors(file), "model.", false);
        if (weights.empty()) continue;
        applyQuantizedTextDecoderComponents(decoder, weights);
        tensors += weights.size();
    }
    std::cout << "Applied weights to text decoder (" << decoder.layers().size() << " layers, " << tensors
              << " tensors)" << std::endl;
    return tensors;
}

void loadForcedAlignerWeights(Qwen3ForcedAligner& aligner, const fs::path& folder) {
    const bool quantized = dynamic_cast<QuantizedTextModel*>(&aligner.textDecoder()) != nullptr;
    std::size_t audioTensors = 0, decoderTensors = 0, headTensors = 0;
    for (const fs::path& file : safetensorFiles(folder)) {
        std::cout << "Loading: " << file.filename().string() << std::endl;
        WeightMap all = stripPrefix(loadSafetensors(file), "thinker.", true);
        WeightMap audio = stripPrefix(all, "audio_tower.", false);
        if (!audio.empty()) applyAudioEncoderComponents(aligner.audioEncoder(), audio, true);
        audioTensors += audio.size();
        WeightMap text = stripPrefix(all, "model.", false);
        if (!text.empty()) {
            if (quantized)
                applyTextDecoderComponents(aligner.textDecoder(), text, quantizedEmbedding, quantizedLinear);
            else
                applyTextDecoderComponents(aligner.textDecoder(), text, floatEmbedding, plainLinear);
        }
        decoderTensors += text.size();
        WeightMap head = filterPrefix(all, "lm_head.");
        if (!head.empty()) common::applyLinearWeights(aligner.classifyHead(), "lm_head", head);
        headTensors += head.size();
    }
    std::cout << "Audio tower: " << audioTensors << ", Text decoder: " << decoderTensors
              << ", Classify head: " << headTensors << std::endl;
    std::cout << "Applied audio encoder weights (" << aligner.audioEncoder().layers().size() << " layers)" << std::endl;
    std::cout << (quantized ? "Applied quantized text decoder weights (" : "Applied float text decoder weights (")
              << aligner.textDecoder().layers().size() << " layers)" << std::endl;
    std::cout << "Applied classify head weights" << std::endl;
}

}  // namespace qwen3asr::WeightLoader

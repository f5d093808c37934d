#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "MLXCommon/Module/Linear.hpp"
#include "Platform/MLX/IO/Safetensors.hpp"
#include "Qwen3ASR/Decoder/TextModel.hpp"
#include "Qwen3ASR/Encoder/Qwen3AudioEncoder.hpp"

namespace qwen3asr {

class QuantizedTextModel;
class Qwen3ForcedAligner;

// Copies the tensors of a model folder's safetensors files into the Qwen3
// layers by key name alone: a missing key leaves its parameter as it was,
// an unknown key is ignored. Files load in name order, a later file winning.
namespace WeightLoader {

using platform::mlx::WeightMap;

// The recognizer's audio encoder, from the keys under "audio_tower.";
// returns the number of tensors applied.
std::size_t loadWeights(Qwen3AudioEncoder& encoder, const std::filesystem::path& folder);
// The recognizer's quantized decoder, from the keys under "model."; returns
// the number of tensors applied.
std::size_t loadTextDecoderWeights(QuantizedTextModel& decoder, const std::filesystem::path& folder);
// Encoder, decoder and classification head, with or without "thinker.".
void loadForcedAlignerWeights(Qwen3ForcedAligner& aligner, const std::filesystem::path& folder);

WeightMap loadSafetensors(const std::filesystem::path& file);
// Entries ending exactly in ".safetensors", sorted by file name; throws
// WeightLoadingError::noWeightsFound when there is none.
std::vector<std::filesystem::path> safetensorFiles(const std::filesystem::path& folder);
WeightMap stripPrefix(const WeightMap& weights, const std::string& prefix, bool keepUnprefixed);
WeightMap filterPrefix(const WeightMap& weights, const std::string& prefix);

void applyAudioEncoderComponents(Qwen3AudioEncoder& encoder, const WeightMap& weights, bool transposeConv2dPyTorch);
// A PyTorch [out, in, h, w] weight becomes MLX's [out, h, w, in] when `transposePyTorch`.
void applyConv2dWeights(Conv2d& layer, const std::string& prefix, const WeightMap& weights, bool transposePyTorch);

using EmbeddingApplier = std::function<void(TextModel&, const std::string&, const WeightMap&)>;
using LinearApplier = std::function<void(mlxcommon::Linear&, const std::string&, const WeightMap&)>;
// One walk over the decoder's keys for both twins.
void applyTextDecoderComponents(TextModel& decoder, const WeightMap& weights, const EmbeddingApplier& embedding,
                                const LinearApplier& linear);
void applyQuantizedTextDecoderComponents(QuantizedTextModel& decoder, const WeightMap& weights);

}  // namespace WeightLoader

}  // namespace qwen3asr

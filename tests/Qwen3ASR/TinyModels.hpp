#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "AudioCommon/Tokenizer/Qwen3Tokenizer.hpp"
#include "Platform/MLX/IO/Safetensors.hpp"
#include "Qwen3ASR/Config/Qwen3AudioEncoderConfig.hpp"
#include "Qwen3ASR/Config/TextDecoderConfig.hpp"

namespace qwen3asr::testing {

// The tiny shapes that tests/Qwen3ASR/make_model.py writes weights for.
Qwen3AudioEncoderConfig tinyEncoderConfig();
TextDecoderConfig tinyDecoderConfig();

// Runs make_model.py: "recognizer", "echo" (with the token its prompt yields) or "aligner".
void writeModelWeights(const std::filesystem::path& folder, const std::string& kind, int seed, int token = 0);
// vocab.json, merges.txt and tokenizer_config.json of the published Qwen3
// tokenizer, with the audio and timestamp tokens of the speech models added.
void writeTokenizerFiles(const std::filesystem::path& folder);
std::shared_ptr<audiocommon::Qwen3Tokenizer> loadTokenizer();

// The expected output of one case of tests/Qwen3ASR/references.py.
platform::mlx::MLXArray numpyReference(const std::string& caseName, const platform::mlx::WeightMap& inputs,
                                       const std::map<std::string, std::string>& settings = {});
float maxDifference(const platform::mlx::MLXArray& a, const platform::mlx::MLXArray& b);

}  // namespace qwen3asr::testing

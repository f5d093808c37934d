#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Qwen3ASR/Config/TextDecoderConfig.hpp"

namespace qwen3asr {

// The published packagings of the forced aligner.
enum class ForcedAlignerVariant { mlx4bit, mlx8bit, bf16 };

namespace ForcedAlignerVariants {

const std::vector<ForcedAlignerVariant>& allCases();
std::string rawValue(ForcedAlignerVariant variant);
std::optional<ForcedAlignerVariant> fromRawValue(const std::string& rawValue);
bool usesFloatTextDecoder(ForcedAlignerVariant variant);
TextDecoderConfig textConfig(ForcedAlignerVariant variant);
// A raw value, else "bf16", "float", "8bit", "4bit" in the id (case-sensitive).
std::optional<ForcedAlignerVariant> detect(const std::string& modelId);
// quantize_config.json's "quantization"."bits": 4, 8 or 0 (bf16); else nothing.
std::optional<ForcedAlignerVariant> detectPackaging(const std::filesystem::path& folder);

}  // namespace ForcedAlignerVariants

}  // namespace qwen3asr

#include "Qwen3ASR/Alignment/ForcedAlignerVariant.hpp"

#include <fstream>

#include <nlohmann/json.hpp>

namespace qwen3asr::ForcedAlignerVariants {

const std::vector<ForcedAlignerVariant>& allCases() {
    static const std::vector<ForcedAlignerVariant> cases = {ForcedAlignerVariant::mlx4bit,
                                                            ForcedAlignerVariant::mlx8bit, ForcedAlignerVariant::bf16};
    return cases;
}

std::string rawValue(ForcedAlignerVariant variant) {
    switch (variant) {
        case ForcedAlignerVariant::mlx4bit: return "Brennholt/Qwen3-ForcedAligner-0.6B-4bit";
        case ForcedAlignerVariant::mlx8bit: return "Brennholt/Qwen3-ForcedAligner-0.6B-8bit";
        case ForcedAlignerVariant::bf16: return "Brennholt/Qwen3-ForcedAligner-0.6B-bf16";
    }
    return {};
}

std::optional<ForcedAlignerVariant> fromRawValue(const std::string& value) {
    for (ForcedAlignerVariant variant : allCases())
        if (rawValue(variant) == value) return variant;
    return std::nullopt;
}

bool usesFloatTextDecoder(ForcedAlignerVariant variant) { return variant == ForcedAlignerVariant::bf16; }

TextDecoderConfig textConfig(ForcedAlignerVariant variant) {
    return variant == ForcedAlignerVariant::mlx8bit ? TextDecoderConfig::small8bit() : TextDecoderConfig::small();
}

std::optional<ForcedAlignerVariant> detect(const std::string& modelId) {
    if (std::optional<ForcedAlignerVariant> exact = fromRawValue(modelId)) return exact;
    auto has = [&](const char* part) { return modelId.find(part) != std::string::npos; };
    if (has("bf16") || has("float")) return ForcedAlignerVariant::bf16;
    if (has("8bit")) return ForcedAlignerVariant::mlx8bit;
    if (has("4bit")) return ForcedAlignerVariant::mlx4bit;
    return std::nullopt;
}

std::optional<ForcedAlignerVariant> detectPackaging(const std::filesystem::path& folder) {
    std::ifstream file(folder / "quantize_config.json");
    if (!file) return std::nullopt;
    nlohmann::json json = nlohmann::json::parse(file, nullptr, false);
    if (!json.is_object() || !json.contains("quantization") || !json["quantization"].is_object()) return std::nullopt;
    const nlohmann::json& bits = json["quantization"]["bits"];
    if (!bits.is_number_integer()) return std::nullopt;
    switch (bits.get<int>()) {
        case 4: return ForcedAlignerVariant::mlx4bit;
        case 8: return ForcedAlignerVariant::mlx8bit;
        case 0: return ForcedAlignerVariant::bf16;
        default: return std::nullopt;
    }
}

}  // namespace qwen3asr::ForcedAlignerVariants

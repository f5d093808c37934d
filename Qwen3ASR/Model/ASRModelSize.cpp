#include "Qwen3ASR/Model/ASRModelSize.hpp"

#include <algorithm>
#include <cctype>

namespace qwen3asr::ASRModelSizes {

namespace {

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

ASRModelSize detect(const std::string& modelId) {
    return contains(modelId, "1.7B") || contains(modelId, "1.7b") ? ASRModelSize::large : ASRModelSize::small;
}

int detectBits(const std::string& modelId) {
    std::string lower = modelId;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (contains(lower, "8bit") || contains(lower, "8-bit")) return 8;
    if (contains(lower, "4bit") || contains(lower, "4-bit")) return 4;
    return detect(modelId) == ASRModelSize::large ? 8 : 4;
}

std::string defaultModelId(ASRModelSize size) {
    return size == ASRModelSize::large ? "Brennholt/Qwen3-ASR-1.7B-MLX-8bit" : "Brennholt/Qwen3-ASR-0.6B-MLX-4bit";
}

Qwen3AudioEncoderConfig audioConfig(ASRModelSize size) {
    return size == ASRModelSize::large ? Qwen3AudioEncoderConfig::large() : Qwen3AudioEncoderConfig::small();
}

TextDecoderConfig textConfig(ASRModelSize size, int bits) {
    if (size == ASRModelSize::large) return bits == 8 ? TextDecoderConfig::large8bit() : TextDecoderConfig::large();
    return bits == 8 ? TextDecoderConfig::small8bit() : TextDecoderConfig::small();
}

}  // namespace qwen3asr::ASRModelSizes

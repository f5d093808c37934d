#pragma once

#include <string>

#include "Qwen3ASR/Config/Qwen3AudioEncoderConfig.hpp"
#include "Qwen3ASR/Config/TextDecoderConfig.hpp"

namespace qwen3asr {

// The two recognizer shapes, told apart by the model id.
enum class ASRModelSize { small, large };

namespace ASRModelSizes {

// large when the id contains "1.7B" or "1.7b".
ASRModelSize detect(const std::string& modelId);
// 8 for "8bit"/"8-bit", else 4 for "4bit"/"4-bit" (any case), else 8 for large and 4 for small.
int detectBits(const std::string& modelId);
std::string defaultModelId(ASRModelSize size);
Qwen3AudioEncoderConfig audioConfig(ASRModelSize size);
TextDecoderConfig textConfig(ASRModelSize size, int bits = 4);

}  // namespace ASRModelSizes

}  // namespace qwen3asr

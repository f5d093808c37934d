#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "Qwen3ASR/Config/AudioEncoderConfig.hpp"
#include "Qwen3ASR/Config/TextDecoderConfig.hpp"

namespace qwen3asr {

// The codable description of a whole model: its two halves, the special
// token ids and the forced aligner's time classes.
struct Qwen3ASRConfig {
    AudioEncoderConfig audioEncoder;
    TextDecoderConfig textDecoder;
    std::int64_t audioTokenIndex = 151646;
    std::int64_t eosTokenId = 151645;
    std::int64_t padTokenId = 151643;
    std::int64_t classifyNum = 5000;
    float timestampSegmentTime = 0.08f;

    Qwen3ASRConfig(AudioEncoderConfig audioEncoder, TextDecoderConfig textDecoder)
        : audioEncoder(std::move(audioEncoder)), textDecoder(std::move(textDecoder)) {}

    bool operator==(const Qwen3ASRConfig&) const = default;

    static Qwen3ASRConfig small();
    static Qwen3ASRConfig large();

    nlohmann::ordered_json toJSON() const;
    // All seven keys required; throws ConfigDecodingError.
    static Qwen3ASRConfig fromJSON(const nlohmann::json& json);
};

}  // namespace qwen3asr

#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "Qwen3ASR/Config/RopeScaling.hpp"

namespace qwen3asr {

// The shape and quantization of a text decoder, and its codable form.
struct TextDecoderConfig {
    std::int64_t vocabSize = 151936;
    std::int64_t hiddenSize = 1024;
    std::int64_t numLayers = 28;
    std::int64_t numHeads = 16;
    std::int64_t numKVHeads = 8;
    std::int64_t headDim = 64;
    std::int64_t intermediateSize = 3072;
    std::int64_t maxPositionEmbeddings = 65536;
    float rmsNormEps = 1e-6f;
    float ropeTheta = 1000000.0f;
    std::optional<RopeScaling> ropeScaling;
    bool tieWordEmbeddings = true;
    std::int64_t groupSize = 64;
    std::int64_t bits = 4;

    bool operator==(const TextDecoderConfig&) const = default;

    static TextDecoderConfig small();
    static TextDecoderConfig small8bit();
    static TextDecoderConfig large();
    static TextDecoderConfig large8bit();

    nlohmann::ordered_json toJSON() const;
    // Every key but "ropeScaling" required; throws ConfigDecodingError.
    static TextDecoderConfig fromJSON(const nlohmann::json& json);
};

}  // namespace qwen3asr

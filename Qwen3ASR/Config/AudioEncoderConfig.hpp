#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace qwen3asr {

// The codable description of an audio encoder that travels with a model.
// No layer is built from it (the encoder takes Qwen3AudioEncoderConfig).
struct AudioEncoderConfig {
    std::int64_t inputDim = 128;
    std::int64_t hiddenDim = 1024;
    std::int64_t numLayers = 18;
    std::int64_t numHeads = 16;
    std::int64_t kernelSize = 3;
    std::int64_t headDim = 64;
    std::int64_t ffnDim = 4096;
    std::int64_t maxSourcePositions = 1500;
    float layerNormEps = 1e-5f;
    float attentionDropout = 0;
    float dropoutRate = 0;
    float layerdrop = 0;
    std::int64_t numMelBins = 128;
    std::string projectorHiddenAct = "silu";

    bool operator==(const AudioEncoderConfig&) const = default;

    static AudioEncoderConfig small();
    static AudioEncoderConfig large();

    nlohmann::ordered_json toJSON() const;
    // Every key required; throws ConfigDecodingError.
    static AudioEncoderConfig fromJSON(const nlohmann::json& json);
};

}  // namespace qwen3asr

#include "Qwen3ASR/Config/Qwen3ASRConfig.hpp"

#include "Qwen3ASR/Config/JSONFields.hpp"

namespace qwen3asr {

Qwen3ASRConfig Qwen3ASRConfig::small() { return {AudioEncoderConfig::small(), TextDecoderConfig::small()}; }

Qwen3ASRConfig Qwen3ASRConfig::large() { return {AudioEncoderConfig::large(), TextDecoderConfig::large()}; }

nlohmann::ordered_json Qwen3ASRConfig::toJSON() const {
    return {{"audioEncoder", audioEncoder.toJSON()},
            {"textDecoder", textDecoder.toJSON()},
            {"audioTokenIndex", audioTokenIndex},
            {"eosTokenId", eosTokenId},
            {"padTokenId", padTokenId},
            {"classifyNum", classifyNum},
            {"timestampSegmentTime", timestampSegmentTime}};
}

Qwen3ASRConfig Qwen3ASRConfig::fromJSON(const nlohmann::json& json) {
    using namespace JSONFields;
    Qwen3ASRConfig c(AudioEncoderConfig::fromJSON(object(json, "audioEncoder")),
                     TextDecoderConfig::fromJSON(object(json, "textDecoder")));
    c.audioTokenIndex = integer(json, "audioTokenIndex");
    c.eosTokenId = integer(json, "eosTokenId");
    c.padTokenId = integer(json, "padTokenId");
    c.classifyNum = integer(json, "classifyNum");
    c.timestampSegmentTime = number(json, "timestampSegmentTime");
    return c;
}

}  // namespace qwen3asr

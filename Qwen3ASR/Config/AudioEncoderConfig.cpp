#include "Qwen3ASR/Config/AudioEncoderConfig.hpp"

#include "Qwen3ASR/Config/JSONFields.hpp"

namespace qwen3asr {

AudioEncoderConfig AudioEncoderConfig::small() {
    AudioEncoderConfig c;
    c.hiddenDim = 768;
    c.numLayers = 12;
    c.numHeads = 12;
    c.ffnDim = 3072;
    return c;
}

AudioEncoderConfig AudioEncoderConfig::large() {
    AudioEncoderConfig c;
    c.numLayers = 24;
    return c;
}

nlohmann::ordered_json AudioEncoderConfig::toJSON() const {
    return {{"inputDim", inputDim},
            {"hiddenDim", hiddenDim},
            {"numLayers", numLayers},
            {"numHeads", numHeads},
            {"kernelSize", kernelSize},
            {"headDim", headDim},
            {"ffnDim", ffnDim},
            {"maxSourcePositions", maxSourcePositions},
            {"layerNormEps", layerNormEps},
            {"attentionDropout", attentionDropout},
            {"dropoutRate", dropoutRate},
            {"layerdrop", layerdrop},
            {"numMelBins", numMelBins},
            {"projectorHiddenAct", projectorHiddenAct}};
}

AudioEncoderConfig AudioEncoderConfig::fromJSON(const nlohmann::json& json) {
    using namespace JSONFields;
    AudioEncoderConfig c;
    c.inputDim = integer(json, "inputDim");
    c.hiddenDim = integer(json, "hiddenDim");
    c.numLayers = integer(json, "numLayers");
    c.numHeads = integer(json, "numHeads");
    c.kernelSize = integer(json, "kernelSize");
    c.headDim = integer(json, "headDim");
    c.ffnDim = integer(json, "ffnDim");
    c.maxSourcePositions = integer(json, "maxSourcePositions");
    c.layerNormEps = number(json, "layerNormEps");
    c.attentionDropout = number(json, "attentionDropout");
    c.dropoutRate = number(json, "dropoutRate");
    c.layerdrop = number(json, "layerdrop");
    c.numMelBins = integer(json, "numMelBins");
    c.projectorHiddenAct = text(json, "projectorHiddenAct");
    return c;
}

}  // namespace qwen3asr
